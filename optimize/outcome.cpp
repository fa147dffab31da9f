/*
 * Turns the reason a run stopped into readable text and builds the result record from it. The
 * constructor derives both the success flag and the message from the one termination value, so the
 * three agree when the object is created. Multipliers are attached afterwards.
 */
#include "optimize/outcome.hpp"

#include <utility>

namespace orvane::opt {

std::string_view termination_text(Termination t) noexcept {
    switch (t) {
        case Termination::ConvergedXTol: return "converged: step below the x tolerance";
        case Termination::ConvergedFTol: return "converged: change below the f tolerance";
        case Termination::ConvergedGTol: return "converged: gradient below the g tolerance";
        case Termination::MaxIterations: return "maximum number of iterations reached";
        case Termination::MaxEvaluations: return "maximum number of function evaluations reached";
        case Termination::Cancelled: return "stopped by the callback";
        case Termination::Nonfinite: return "a nonfinite value ended the search";
        case Termination::LineSearchFailed:
            return "line search failed: no step satisfies the strong Wolfe conditions";
        case Termination::Infeasible: return "the constraints are infeasible";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the caller then
    // gets an empty view.
    return "";
}

void display(std::string& out, Termination t) { out += termination_text(t); }

Minimize::Minimize(std::vector<double> x_, std::size_t nit_, std::size_t nfev_, std::size_t njev_,
                   Termination termination_, double fun_)
    : x(std::move(x_)),
      fun(fun_),
      nit(nit_),
      nfev(nfev_),
      njev(njev_),
      termination(termination_),
      success(is_success(termination_)),
      message(termination_text(termination_)) {}

// Consumes the object it is called on: its vectors and message are moved into the result, not
// copied.
Minimize Minimize::with_multipliers(std::vector<double> values) && {
    Minimize out = std::move(*this);
    out.multipliers = std::move(values);
    return out;
}

}  // namespace orvane::opt
