// InterpolatedCurve: the node store of every curve defined by explicit nodes:
// node times, node values and the interpolation built over them by a selector
// (Linear, LogLinear, Cubic, BackwardFlat). It knows nothing of what the
// values mean; the owning curve keeps its node dates.
#pragma once

#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

namespace interpolated_curve_detail {
// Node dates to node times from `reference`, refusing an empty list, unsorted
// or repeated dates and dates that the day counter maps to the same time.
[[nodiscard]] std::vector<Real> times_from_dates(std::span<const Date> dates, Date reference,
                                                 const DayCounter& day_counter);
// Throws "interpolation not set up: call setup_interpolation first".
[[noreturn]] void fail_not_set_up();
}  // namespace interpolated_curve_detail

template <Interpolator I>
class InterpolatedCurve {
public:
    using interpolation_type =
        std::remove_cvref_t<decltype(std::declval<const I&>().interpolate(std::span<const Real>(),
                                                                          std::span<const Real>()))>;

    [[nodiscard]] static std::vector<Real> times_from_dates(std::span<const Date> dates, Date reference,
                                                            const DayCounter& day_counter) {
        return interpolated_curve_detail::times_from_dates(dates, reference, day_counter);
    }

    // The nodes, with no interpolation yet.
    InterpolatedCurve(std::vector<Real> times, std::vector<Real> data, I interpolator = I())
        : times_(std::move(times)), data_(std::move(data)), interpolator_(std::move(interpolator)) {}

    // Builds the interpolation over copies of the current nodes. On failure
    // the selector's error propagates and the previous interpolation stays.
    void setup_interpolation() {
        interpolation_type built = interpolator_.interpolate(times_, data_);
        interpolation_ = std::move(built);
    }

    // The interpolation, or "interpolation not set up: call
    // setup_interpolation first" while none has been built.
    [[nodiscard]] const interpolation_type& interpolation() const {
        if (!interpolation_) interpolated_curve_detail::fail_not_set_up();
        return *interpolation_;
    }
    // The interpolation, or null while none has been built.
    [[nodiscard]] const interpolation_type* interpolation_if_set() const noexcept {
        return interpolation_ ? &*interpolation_ : nullptr;
    }

    [[nodiscard]] std::span<const Real> times() const noexcept { return times_; }
    [[nodiscard]] std::span<const Real> data() const noexcept { return data_; }
    // Write access for owners that move their nodes (a bootstrap); the
    // interpolation reflects the change after the next setup_interpolation.
    [[nodiscard]] std::vector<Real>& times_mut() noexcept { return times_; }
    [[nodiscard]] std::vector<Real>& data_mut() noexcept { return data_; }
    [[nodiscard]] const I& interpolator() const noexcept { return interpolator_; }

private:
    std::vector<Real> times_;
    std::vector<Real> data_;
    std::optional<interpolation_type> interpolation_;
    I interpolator_;
};

extern template class InterpolatedCurve<Linear>;
extern template class InterpolatedCurve<LogLinear>;
extern template class InterpolatedCurve<Cubic>;
extern template class InterpolatedCurve<BackwardFlat>;

}  // namespace orvane
