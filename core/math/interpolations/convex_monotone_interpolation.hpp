// Convex-monotone interpolation of forward rates (Hagan and West, "Interpolation
// methods for curve construction", 2006): node j >= 1 carries the average of
// the curve over [x(j-1), x(j)]; each section gets a shape through estimated
// node values with that average, chosen so that the curve neither overshoots
// nor oscillates, optionally floored at zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

// The shape of one section; never fails (a degenerate shape may give inf or NaN).
class SectionHelper {
public:
    virtual ~SectionHelper() = default;
    [[nodiscard]] virtual Real value(Real x) const = 0;
    [[nodiscard]] virtual Real primitive(Real x) const = 0;
    // the value the shape reaches at the section's right end
    [[nodiscard]] virtual Real f_next() const = 0;
};

struct ConvexMonotoneSettings {
    Real quadraticity;  // weight of the quadratic shape, 0 to 1
    Real monotonicity;  // 0 to 1: how far the break point may move from the section's middle
    bool force_positive;
};

class ConvexMonotoneInterpolation {
public:
    // `pinned`: a node index and the value that replaces its estimate (the
    // local bootstrap's carried-over node). `constant_last_period`: the last
    // section is held flat at y(n-1).
    ConvexMonotoneInterpolation(std::vector<Real> x, std::vector<Real> y, const ConvexMonotoneSettings& settings,
                                bool constant_last_period = false,
                                std::optional<std::pair<std::size_t, Real>> pinned = std::nullopt);

    [[nodiscard]] Real value(Real x) const { return helper_for(x).value(x); }
    // The integral from x0 to x.
    [[nodiscard]] Real primitive(Real x) const { return helper_for(x).primitive(x); }

    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    // helper k serves [x(k), x(k+1)]
    [[nodiscard]] std::size_t section_count() const noexcept { return sections_.size(); }
    [[nodiscard]] const SectionHelper& section(std::size_t k) const { return *sections_.at(k); }
    [[nodiscard]] bool constant_last_period() const noexcept { return constant_last_period_; }
    // The first section j (1 to n-1, over [x(j-1), x(j)]) whose shape does not
    // keep its average y(j): its primitive at either end strays, by more than
    // rounding, from the sum of y(k)·(x(k) - x(k-1)) up to there, so the
    // primitive jumps at that end. `y` holds the ordinates the interpolation
    // was built from. A zero-floored shape asked to carry a negative average
    // is such a section; every other shape keeps its average.
    [[nodiscard]] std::optional<std::size_t> section_off_average(std::span<const Real> y) const;
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }
    void set_allow_extrapolation(bool allow) noexcept { allow_extrapolation_ = allow; }

private:
    [[nodiscard]] const SectionHelper& helper_for(Real x) const {
        ORV_CHECK_INTERPOLATION_RANGE(x, x_.front(), x_.back(), allow_extrapolation_);
        if (x >= x_.back()) return *extrapolation_;
        // the number of interior nodes at or below x
        const std::size_t n = x_.size();
        std::size_t k = 0;
        if (n > 2) {
            const Real* first = x_.data() + 1;
            const Real* last = x_.data() + (n - 1);
            k = static_cast<std::size_t>(std::upper_bound(first, last, x) - first);
        }
        return *sections_[k];
    }

    std::vector<Real> x_;
    std::vector<std::shared_ptr<const SectionHelper>> sections_;
    std::shared_ptr<const SectionHelper> extrapolation_;
    bool allow_extrapolation_ = false;
    bool constant_last_period_ = false;
};

// The selector: builds with its settings, nothing pinned, last period not held flat.
struct ConvexMonotone {
    Real quadraticity;
    Real monotonicity;
    bool force_positive;

    [[nodiscard]] ConvexMonotoneInterpolation interpolate(std::span<const Real> x, std::span<const Real> y) const;

    // The local bootstrap's growth step: the first window is built from
    // scratch; later ones keep the node value where the previous
    // interpolation's last free section ended. The last period is held flat
    // until the curve reaches its final node count.
    [[nodiscard]] ConvexMonotoneInterpolation local_interpolate(std::span<const Real> x, std::span<const Real> y,
                                                                std::size_t window,
                                                                const ConvexMonotoneInterpolation* previous,
                                                                std::size_t final_count) const;
};

// A selector that can also grow an interpolation window by window.
template <class S>
concept LocalInterpolator =
    Interpolator<S> && requires(const S& s, std::span<const Real> x) {
        s.local_interpolate(x, x, std::size_t{}, nullptr, std::size_t{});
    };

}  // namespace orvane
