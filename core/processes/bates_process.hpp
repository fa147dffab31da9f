// BatesProcess: the Heston process with independent log-normal jumps of
// constant intensity in the spot, as the Bates model and engine read it. The
// diffusion part is a HestonProcess; the jumps are three numbers. Immutable:
// a model that changes parameters builds a new one with with_parameters.
//
// Bates parameter vector, in order: theta, kappa, sigma, rho, v0, nu, delta,
// lambda.
#pragma once

#include <memory>

#include "core/math/array.hpp"
#include "core/patterns/handle.hpp"
#include "core/processes/heston_process.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class BatesProcess {
    struct Key {
        explicit Key() = default;
    };

public:
    // Validates the parameters first, then needs non-null reference dates on
    // both curves ("Bates curves require non-null reference dates") and a
    // finite positive spot ("Bates spot must be finite and positive").
    [[nodiscard]] static std::shared_ptr<BatesProcess> make(Handle<YieldTermStructure> risk_free,
                                                            Handle<YieldTermStructure> dividend, Handle<Quote> s0,
                                                            Real v0, Real kappa, Real theta, Real sigma, Real rho,
                                                            Real lambda, Real nu, Real delta);

    // The rules every Bates parameter vector obeys (see the .cpp for the
    // order of the checks and their messages).
    static void validate_parameters(const Array& params);

    // A new process on the same three handles with the parameters of an
    // eight-value vector, unvalidated (callers validate first).
    [[nodiscard]] std::shared_ptr<BatesProcess> with_parameters(const Array& params) const;

    // [spot, v0], the spot read live and checked again.
    [[nodiscard]] Array initial_values() const;
    // The risk-free curve's time of `date`; "Bates time requires a non-null
    // date", "Bates risk-free curve requires a non-null reference date".
    [[nodiscard]] Real time(Date date) const;

    [[nodiscard]] const std::shared_ptr<HestonProcess>& heston() const noexcept { return heston_; }
    [[nodiscard]] Real lambda() const noexcept { return lambda_; }
    [[nodiscard]] Real nu() const noexcept { return nu_; }
    [[nodiscard]] Real delta() const noexcept { return delta_; }

    BatesProcess(Key, std::shared_ptr<HestonProcess> heston, Real lambda, Real nu, Real delta)
        : heston_(std::move(heston)), lambda_(lambda), nu_(nu), delta_(delta) {}

private:
    std::shared_ptr<HestonProcess> heston_;
    Real lambda_;
    Real nu_;
    Real delta_;
};

}  // namespace orvane
