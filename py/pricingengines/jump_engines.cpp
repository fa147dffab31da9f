/*
 * Binds the Bates engine and the Merton jump-diffusion engine to Python. Each constructor function
 * fills in omitted arguments and builds a core engine on the model or process held by its Python
 * argument. The range checks are left to the core, so its error texts reach the caller. The
 * wrappers keep only a PricingEngine pointer, which confines the concrete engine types to this
 * translation unit.
 */
#include "py/pricingengines/jump_engines.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/error.hpp"
#include "core/pricingengines/vanilla/bates_engine.hpp"
#include "core/pricingengines/vanilla/jump_diffusion_engine.hpp"
#include "py/models/bates_model.hpp"
#include "py/processes/merton76_process.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace jump_engines_binding {

// The range 1 to 192 is enforced by the core, so this text has to follow any change there.
constexpr const char* BATES_DOC = R"(BatesEngine(model, integration_order=144)
--

European plain-vanilla Bates pricing by Gauss-Laguerre integration.

The engine shares the model's core object and sees set_params and
calibrations. It fills the NPV only.

Args:
    model (BatesModel): The model, shared.
    integration_order (int): The Gauss-Laguerre order, 1 to 192.

Raises:
    OrvaneError: "Bates integration order must be in 1..=192".)";

constexpr const char* JUMP_DIFFUSION_DOC =
    R"(JumpDiffusionEngine(process, relative_accuracy=1e-4, max_iterations=100)
--

European Merton pricing by a convergent Poisson mixture of Black prices.

The engine shares the process and reads its live spot, curves and jump
quotes when it prices. It values European plain-vanilla options with their
greeks; a series that does not reach the accuracy within max_iterations
terms fails when the option is priced.

Args:
    process (Merton76Process): The process, shared.
    relative_accuracy (float): The relative size of the last term that
        ends the series.
    max_iterations (int): The most terms summed, 1 to 100000.

Raises:
    OrvaneError: "relative accuracy must be finite and positive", "max
        iterations must be between 1 and 100000", then the process's spot
        and jump errors, the first that applies.)";

PyBatesEngine bates_new(const PyBatesModel& model, Opt<std::size_t> integration_order) {
    // An order of 0 or 193 is passed on unchanged for make to refuse.
    return {BatesEngine::make(model.model, integration_order.value_or(144))};
}

PyJumpDiffusionEngine jump_diffusion_new(const PyMerton76Process& process, Opt<double> relative_accuracy,
                                         Opt<std::size_t> max_iterations) {
    const double accuracy = relative_accuracy.value_or(1e-4);
    // The core takes 32 bits, and a bare cast would let a huge limit wrap into range: 4294967301,
    // which is 2^32 + 5, would turn into 5 and be accepted. It is replaced by one above the core's
    // limit, 100001 by the docstring's figure, while 100 passes unchanged.
    const std::size_t iterations = max_iterations.value_or(100);
    // a limit beyond 32 bits is refused like any other out of range, with the
    // accuracy still checked first
    const auto narrowed = iterations > JumpDiffusionEngine::MAX_ITERATIONS_LIMIT
                              ? JumpDiffusionEngine::MAX_ITERATIONS_LIMIT + 1
                              : static_cast<std::uint32_t>(iterations);
    // The iteration limit goes before the accuracy here, the reverse of the Python order. Both are
    // numbers, so a swap could compile.
    return {JumpDiffusionEngine::make(process.inner, narrowed, accuracy)};
}

}  // namespace jump_engines_binding

PyTypeObject* PyBatesEngine::create_type() {
    namespace b = jump_engines_binding;
    return ClassBuilder<PyBatesEngine>(b::BATES_DOC).init<&b::bates_new>().create();
}

PyTypeObject* PyJumpDiffusionEngine::create_type() {
    namespace b = jump_engines_binding;
    return ClassBuilder<PyJumpDiffusionEngine>(b::JUMP_DIFFUSION_DOC).init<&b::jump_diffusion_new>().create();
}

}  // namespace orvane::py
