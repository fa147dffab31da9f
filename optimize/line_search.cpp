/*
 * Turns line-search failures into text and picks the next trial step inside a zoom interval.
 */
#include "optimize/line_search.hpp"

namespace orvane::opt {

std::string_view line_search_failure_text(LineSearchFailure f) noexcept {
    switch (f) {
        case LineSearchFailure::NotDescent: return "the search direction is not a descent direction";
        case LineSearchFailure::NoStep: return "no step satisfies the strong Wolfe conditions";
    }
    return "";
}

void display(std::string& out, LineSearchFailure f) { out += line_search_failure_text(f); }

double interpolate(const Trial& lo, const Trial& hi) noexcept {
    double alpha = 0.0;
    if (hi.has_slope) {
        const double d1 = lo.s + hi.s - 3.0 * (lo.f - hi.f) / (lo.alpha - hi.alpha);
        const double sign = hi.alpha - lo.alpha >= 0.0 ? 1.0 : -1.0;
        const double d2 = sign * std::sqrt(d1 * d1 - lo.s * hi.s);
        alpha = hi.alpha - (hi.alpha - lo.alpha) * (hi.s + d2 - d1) / (hi.s - lo.s + 2.0 * d2);
    } else {
        const double delta = hi.alpha - lo.alpha;
        // Minimiser of the parabola through both values and lo's slope: lo at 0 with f = 1 and s =
        // -2, hi at 1 with f = 1, give 0.5.
        alpha = lo.alpha - delta * delta * lo.s / (2.0 * (hi.f - lo.f - delta * lo.s));
    }
    const double mid = (lo.alpha + hi.alpha) / 2.0;
    // A negative square root argument or a zero denominator above ends up here as a non-finite
    // alpha, and bisection takes over.
    if (!std::isfinite(alpha)) return mid;
    const double w = std::fabs(hi.alpha - lo.alpha);
    const double low = std::min(lo.alpha, hi.alpha) + 0.1 * w;
    const double high = std::max(lo.alpha, hi.alpha) - 0.1 * w;
    if (!(alpha >= low && alpha <= high)) return mid;
    return alpha;
}

}  // namespace orvane::opt
