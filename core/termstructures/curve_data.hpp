// CurveData: the node store of every bootstrapped curve (yield, credit,
// inflation, volatility): node dates, times and values, the interpolation
// over them, the latest date the curve covers and whether the values are a
// complete solution that the next bootstrap may start from.
//
// The store sits in a borrow-checked cell owned by its curve. Rebuilding the
// interpolation is the inner step of every bootstrap objective, so it builds
// into a spare interpolation (reusing that one's storage) and swaps it in on
// success: once the storage has grown to the node count, a rebuild allocates
// nothing, and a failed rebuild leaves the previous interpolation in place.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// A selector that can rebuild an interpolation of its own in place.
template <class I>
concept InPlaceInterpolator =
    Interpolator<I> && requires(const I& s, InterpolationOf<I>& target, std::span<const Real> x) {
        s.interpolate_into(target, x, x);
    };

// Working buffers a bootstrap keeps from one calculation to the next, so a
// recalculation reuses their storage. Their contents mean nothing between
// calculations.
struct BootstrapScratch {
    std::vector<std::size_t> order;   // helper positions in pillar order
    std::vector<Date> pillars;        // pillar date of each helper, input order
    std::vector<Date> dates;          // node dates being assembled
    std::vector<Real> times;          // node times being assembled
    std::vector<Real> previous;       // node values before the current pass
    std::vector<Real> errors;         // quote error of each node's helper, for the repricing check
    std::vector<Real> first_pass;     // node values after the first pass, where passes repeat
    std::vector<Real> start;          // node values a joint solve starts from
};

template <Interpolator I>
class CurveData {
public:
    using interpolation_type = InterpolationOf<I>;

    std::vector<Date> dates;
    std::vector<Real> times;
    std::vector<Real> data;
    std::optional<Date> max_date;
    bool valid = false;
    // Not part of the node state: storage a bootstrap borrows while it runs.
    BootstrapScratch scratch;

    // The interpolation over the leading nodes, or null while none is built.
    [[nodiscard]] const interpolation_type* interpolation() const noexcept {
        return active_ >= 0 ? &*slots_[active_] : nullptr;
    }

    // Whether every section of the interpolation in use keeps the average its
    // nodes give it: a shape floored at zero may not, and such nodes make no
    // curve. Always, for schemes without a floor; never without an interpolation.
    [[nodiscard]] bool keeps_section_averages() const {
        const interpolation_type* in_use = interpolation();
        if (in_use == nullptr) return false;
        if constexpr (requires(const interpolation_type& i, std::span<const Real> y) { i.section_off_average(y); }) {
            return !in_use->section_off_average(std::span<const Real>(data.data(), in_use->x().size()));
        } else {
            return true;
        }
    }

    // `data` becomes n copies of `value`; `valid` becomes false.
    void reset_data(std::size_t n, Real value) {
        data.assign(n, value);
        valid = false;
    }

    // Copies `new_dates` and `new_times` in as the node grid (into the
    // storage already held) and drops the interpolation.
    void set_pillars(std::span<const Date> new_dates, std::span<const Real> new_times) {
        dates.assign(new_dates.begin(), new_dates.end());
        times.assign(new_times.begin(), new_times.end());
        active_ = -1;
    }

    // Builds the interpolation over nodes 0 to `last` with `interpolator`.
    // On failure the scheme's CoreError propagates and the previous
    // interpolation (or its absence) stays.
    void rebuild(const I& interpolator, std::size_t last) {
        const std::span<const Real> x(times.data(), last + 1);
        const std::span<const Real> y(data.data(), last + 1);
        const int target = active_ == 0 ? 1 : 0;
        build_into(target, interpolator, x, y);
        active_ = target;
    }

    // Makes `interpolation`, built elsewhere, the one in use (the local
    // bootstrap grows its interpolation window by window).
    void install(interpolation_type interpolation) {
        const int target = active_ == 0 ? 1 : 0;
        slots_[target].emplace(std::move(interpolation));
        active_ = target;
    }

    // Grows the storage of both interpolation slots to the whole node grid,
    // so that the rebuilds of a calculation allocate nothing. Changes no
    // visible state; nodes the scheme refuses just leave the storage smaller.
    void reserve_interpolation(const I& interpolator) {
        if constexpr (InPlaceInterpolator<I>) {
            const std::size_t n = times.size() < data.size() ? times.size() : data.size();
            const std::span<const Real> x(times.data(), n);
            const std::span<const Real> y(data.data(), n);
            for (int slot = 0; slot < 2; ++slot) {
                if (slot == active_) continue;
                try {
                    build_into(slot, interpolator, x, y);
                } catch (const CoreError&) {
                    // the spare is rebuilt before it is read
                }
            }
        }
    }

private:
    void build_into(int slot, const I& interpolator, std::span<const Real> x, std::span<const Real> y) {
        auto& target = slots_[slot];
        if constexpr (InPlaceInterpolator<I>) {
            if (target) {
                interpolator.interpolate_into(*target, x, y);
                return;
            }
        }
        target.emplace(interpolator.interpolate(x, y));
    }

    // Two interpolations: the one in use and the spare the next rebuild fills.
    std::optional<interpolation_type> slots_[2];
    int active_ = -1;  // the slot in use, -1 for none
};

}  // namespace orvane
