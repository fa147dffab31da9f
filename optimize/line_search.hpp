// The strong-Wolfe line search (Nocedal and Wright, Numerical Optimization,
// algorithms 3.5 and 3.6) with cubic / quadratic interpolation in the zoom.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "optimize/counters.hpp"
#include "optimize/finite_difference.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/vector_ops.hpp"

namespace orvane::opt {

struct WolfeSettings {
    std::optional<double> step;  // absolute difference step for gradients at trial points
    double c1;                   // sufficient decrease
    double c2;                   // curvature
    double initial_step;
    double max_step;
    std::size_t max_trials;
};

enum class LineSearchFailure : std::uint8_t { NotDescent = 0, NoStep = 1 };

[[nodiscard]] std::string_view line_search_failure_text(LineSearchFailure f) noexcept;
void display(std::string& out, LineSearchFailure f);

// A trial step with its value and, when computed, its slope along d.
struct Trial {
    double alpha;
    double f;
    double s;
    bool has_slope;
};

// The zoom's next step: the cubic (hi with slope) or quadratic minimiser,
// safeguarded into the middle 80% of the interval.
[[nodiscard]] double interpolate(const Trial& lo, const Trial& hi) noexcept;

// The start of a search: point, value and gradient.
struct LineStart {
    std::span<const double> x;
    double f;
    std::span<const double> g;
};

struct LineSearchOutcome {
    enum class Kind : std::uint8_t { Accepted, Failed, Stopped };
    Kind kind;
    LineSearchFailure failure = LineSearchFailure::NoStep;  // when Failed
    Termination stop = Termination::MaxEvaluations;         // when Stopped
    double alpha = 0.0;                                     // when Accepted
    double f = 0.0;                                         // when Accepted
};

namespace wolfe_detail {

template <class O>
class Search {
public:
    Search(Counters& counters, O& objective, FiniteDifference scheme, const LineStart& start,
           std::span<const double> d, const WolfeSettings& settings, std::span<double> x, std::span<double> g,
           std::span<double> work)
        : counters_(counters),
          objective_(objective),
          scheme_(scheme),
          start_(start),
          d_(d),
          settings_(settings),
          s0_(dot(start.g, d)),
          x_(x),
          g_(g),
          work_(work) {}

    LineSearchOutcome run() {
        const double s0 = s0_;
        if (!(s0 < 0.0)) return failed(LineSearchFailure::NotDescent);
        double alpha = std::min(settings_.initial_step, settings_.max_step);
        Trial previous{0.0, start_.f, s0, true};
        for (;;) {
            double f = 0.0;
            if (auto out = value(alpha, f)) return *out;
            if (f > start_.f + alpha * settings_.c1 * s0 || (previous.alpha > 0.0 && f >= previous.f))
                return zoom(previous, Trial{alpha, f, 0.0, false});
            double s = 0.0;
            if (auto out = slope(f, s)) return *out;
            if (std::fabs(s) <= -settings_.c2 * s0) return accepted(alpha, f);
            if (s >= 0.0) return zoom(Trial{alpha, f, s, true}, previous);
            if (alpha >= settings_.max_step) return failed(LineSearchFailure::NoStep);
            previous = Trial{alpha, f, s, true};
            alpha = std::min(2.0 * alpha, settings_.max_step);
        }
    }

private:
    static LineSearchOutcome failed(LineSearchFailure why) {
        return {LineSearchOutcome::Kind::Failed, why, Termination::MaxEvaluations, 0.0, 0.0};
    }
    static LineSearchOutcome stopped(Termination t) {
        return {LineSearchOutcome::Kind::Stopped, LineSearchFailure::NoStep, t, 0.0, 0.0};
    }
    static LineSearchOutcome accepted(double alpha, double f) {
        return {LineSearchOutcome::Kind::Accepted, LineSearchFailure::NoStep, Termination::MaxEvaluations, alpha, f};
    }

    // The value at x0 + alpha d, left in x_; an outcome when the search ends.
    std::optional<LineSearchOutcome> value(double alpha, double& f) {
        if (trials_ >= settings_.max_trials) return failed(LineSearchFailure::NoStep);
        ++trials_;
        const std::size_t n = std::min(start_.x.size(), d_.size());
        for (std::size_t i = 0; i < n; ++i) x_[i] = start_.x[i] + alpha * d_[i];
        if (!counters_.take_evaluation()) return stopped(Termination::MaxEvaluations);
        f = call_value(objective_, std::span<const double>(x_));
        if (!std::isfinite(f)) return stopped(Termination::Nonfinite);
        return std::nullopt;
    }

    // The slope along d at the trial point in x_, its gradient left in g_.
    std::optional<LineSearchOutcome> slope(double f, double& s) {
        if (auto stop = gradient_with_step(counters_, objective_, std::span<const double>(x_), scheme_,
                                           settings_.step, g_, f, work_))
            return stopped(*stop);
        s = dot(g_, d_);
        return std::nullopt;
    }

    LineSearchOutcome zoom(Trial lo, Trial hi) {
        const double s0 = s0_;
        while (std::fabs(hi.alpha - lo.alpha) > std::max(std::fabs(lo.alpha), std::fabs(hi.alpha)) * 0x1p-52) {
            const double alpha = interpolate(lo, hi);
            double f = 0.0;
            if (auto out = value(alpha, f)) return *out;
            if (f <= start_.f + alpha * settings_.c1 * s0 && f < lo.f) {
                double s = 0.0;
                if (auto out = slope(f, s)) return *out;
                if (std::fabs(s) <= -settings_.c2 * s0) return accepted(alpha, f);
                if (s * (hi.alpha - lo.alpha) >= 0.0) hi = lo;
                lo = Trial{alpha, f, s, true};
            } else {
                hi = Trial{alpha, f, 0.0, false};
            }
        }
        return failed(LineSearchFailure::NoStep);
    }

    Counters& counters_;
    O& objective_;
    FiniteDifference scheme_;
    const LineStart& start_;
    std::span<const double> d_;
    const WolfeSettings& settings_;
    double s0_;
    std::size_t trials_ = 0;
    std::span<double> x_;
    std::span<double> g_;
    std::span<double> work_;
};

}  // namespace wolfe_detail

// Searches along d from start for a step meeting the strong Wolfe conditions.
// On acceptance the point and its gradient are left in x and g (n entries
// each); `work` (n entries) is scratch for difference gradients. Every value
// is counted; objective errors propagate.
template <class O>
[[nodiscard]] LineSearchOutcome strong_wolfe(Counters& counters, O& objective, FiniteDifference scheme,
                                             const LineStart& start, std::span<const double> d,
                                             const WolfeSettings& settings, std::span<double> x,
                                             std::span<double> g, std::span<double> work) {
    return wolfe_detail::Search<O>(counters, objective, scheme, start, d, settings, x, g, work).run();
}

}  // namespace orvane::opt
