// Status and OptimizeResult of the `optimize` submodule.
#include "py/optimize/minimize.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// status() casts a run's termination code straight to PyStatus, so each integer here has to equal
// the core's code for the same outcome; changing a number would mislabel results with no error.
// Values 0 to 2 are the converged outcomes, 3 to 8 the runs that stopped for another reason.
const EnumDef EnumTraits<PyStatus>::def{
    "orvane.optimize",
    "Status",
    "Why a minimize run stopped.\n\n"
    "The integer values are fixed and append-only: new members only ever take new values.",
    {{"ConvergedXTol", 0},
     {"ConvergedFTol", 1},
     {"ConvergedGTol", 2},
     {"MaxIterations", 3},
     {"MaxEvaluations", 4},
     {"Cancelled", 5},
     {"Nonfinite", 6},
     {"LineSearchFailed", 7},
     {"Infeasible", 8}},
};

namespace optimize_result_binding {

constexpr const char* RESULT_DOC = "The outcome of a minimize run: the best point found and why it stopped.";
constexpr const char* X_DOC = "The best point found, as a new float64 array.";
constexpr const char* FUN_DOC = "The objective value the method reported at x.";
constexpr const char* NIT_DOC = "The number of iterations completed.";
constexpr const char* NFEV_DOC = "The number of objective evaluations.";
constexpr const char* NJEV_DOC = "The number of gradient evaluations, analytic or by finite differences.";
constexpr const char* STATUS_DOC = "Why the run stopped, as a Status member.";
constexpr const char* SUCCESS_DOC = "True exactly when the run converged (one of the three Converged statuses).";
constexpr const char* MESSAGE_DOC = "Why the run stopped, in words.";

// The span is only a view of the stored point; the array is built anew on each access. Writing to
// it leaves the result untouched: after r.x[0] = 5, reading r.x[0] again gives the stored value.
nanobind::object x(const PyOptimizeResult& self) { return fresh_array_copy(std::span<const double>(self.x)); }
double fun(const PyOptimizeResult& self) { return self.fun; }
std::size_t nit(const PyOptimizeResult& self) { return self.nit; }
std::size_t nfev(const PyOptimizeResult& self) { return self.nfev; }
std::size_t njev(const PyOptimizeResult& self) { return self.njev; }
// The conversion goes by number alone and checks nothing: termination 4 comes out as
// MaxEvaluations.
PyStatus status(const PyOptimizeResult& self) { return static_cast<PyStatus>(self.termination); }
// Read from its own stored field rather than worked out from status; the two agree because
// from_core takes both from the same run.
bool success(const PyOptimizeResult& self) { return self.success; }
std::string message(const PyOptimizeResult& self) { return self.message; }

}  // namespace optimize_result_binding

PyTypeObject* PyOptimizeResult::create_type() {
    namespace b = optimize_result_binding;
    return ClassBuilder<PyOptimizeResult>(b::RESULT_DOC)
        .property<&b::x>("x", b::X_DOC)
        .property<&b::fun>("fun", b::FUN_DOC)
        .property<&b::nit>("nit", b::NIT_DOC)
        .property<&b::nfev>("nfev", b::NFEV_DOC)
        .property<&b::njev>("njev", b::NJEV_DOC)
        .property<&b::status>("status", b::STATUS_DOC)
        .property<&b::success>("success", b::SUCCESS_DOC)
        .property<&b::message>("message", b::MESSAGE_DOC)
        .create();
}

// Fields are filled by position, so this list has to follow the member order of PyOptimizeResult.
// The counts nit, nfev and njev stand side by side, and swapping two of them could go unnoticed by
// the compiler. The const result is copied from, so the caller's object stays intact.
PyObject* PyOptimizeResult::from_core(const opt::Minimize& result) {
    return make_instance<PyOptimizeResult>(PyOptimizeResult{result.x, result.fun, result.nit, result.nfev,
                                                            result.njev, result.termination, result.success,
                                                            result.message});
}

}  // namespace orvane::py
