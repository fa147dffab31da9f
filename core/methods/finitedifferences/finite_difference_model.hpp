// FiniteDifferenceModel: drives a time-stepping scheme backwards from one time
// to an earlier one in equal steps, landing exactly on every stopping time in
// between and applying a step condition after every step.
//
// A scheme offers set_step(dt) and step(a, t) (the values one step of dt
// earlier than t). Example:
//     FiniteDifferenceModel<DouglasScheme> model(scheme, {0.3});
//     model.rollback(values, 1.0, 0.0, 4, &conditions);
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/methods/finitedifferences/stepconditions/step_condition.hpp"
#include "core/types.hpp"

namespace orvane {

namespace finite_difference_model_detail {

// "trying to roll back from {} to {}"
[[noreturn]] void fail_rollback_direction(Real from, Real to);
// Sorted in the total order of reals, equal neighbours removed.
[[nodiscard]] std::vector<Real> sorted_stopping_times(std::span<const Real> times);

// Within this distance of the target time a step lands on the target.
inline constexpr Real SNAP_TO_TARGET = 1.4901161193847656e-8;

// Steps between interrupt polls for a grid of `points`: about 2^14 point
// updates between two polls, so a poll costs nothing next to the steps on a
// small grid and comes every step on a large one.
[[nodiscard]] constexpr std::uint32_t steps_per_poll(std::size_t points) noexcept {
    constexpr std::size_t POINTS_PER_POLL = std::size_t{1} << 14;
    return points >= POINTS_PER_POLL ? 1u : static_cast<std::uint32_t>(POINTS_PER_POLL / (points + 1));
}

}  // namespace finite_difference_model_detail

template <class Scheme>
class FiniteDifferenceModel {
public:
    FiniteDifferenceModel(Scheme scheme, std::span<const Real> stopping_times)
        : scheme_(std::move(scheme)),
          stopping_times_(finite_difference_model_detail::sorted_stopping_times(stopping_times)) {}

    // Rolls `a` back from `from` to `to` (from >= to, else CoreError "trying to
    // roll back from {} to {}") in `steps` equal steps, with `condition` (may
    // be null) applied after each step and at each stopping time. The first
    // scheme error, or an interrupt (polled between steps), ends the rollback
    // with `a` partially rolled back.
    void rollback(Array& a, Real from, Real to, std::size_t steps, const StepCondition* condition) {
        if (!(from >= to)) finite_difference_model_detail::fail_rollback_direction(from, to);
        const Real dt = (from - to) / static_cast<Real>(steps);
        scheme_.set_step(dt);

        if (!stopping_times_.empty() && condition != nullptr && stopping_times_.back() == from)
            condition->apply_to(a, from);

        InterruptPoller poller(finite_difference_model_detail::steps_per_poll(a.size()));
        Real t = from;
        for (std::size_t i = 0; i < steps; ++i) {
            poller.tick();
            Real now = t;
            Real next = (i + 1 == steps) ? to : t - dt;
            if (std::fabs(to - next) < finite_difference_model_detail::SNAP_TO_TARGET) next = to;

            bool hit = false;
            for (std::size_t j = stopping_times_.size(); j-- > 0;) {
                const Real s = stopping_times_[j];
                if (next <= s && s < now) {
                    scheme_.set_step(now - s);
                    scheme_.step(a, now);
                    if (condition != nullptr) condition->apply_to(a, s);
                    now = s;
                    hit = true;
                }
            }
            if (hit) {
                if (next < now) {
                    scheme_.set_step(now - next);
                    scheme_.step(a, now);
                    if (condition != nullptr) condition->apply_to(a, next);
                }
                scheme_.set_step(dt);
            } else {
                scheme_.step(a, now);
                if (condition != nullptr) condition->apply_to(a, next);
            }
            t = t - dt;
        }
    }

    [[nodiscard]] Scheme& scheme() noexcept { return scheme_; }
    [[nodiscard]] std::span<const Real> stopping_times() const noexcept { return stopping_times_; }

private:
    Scheme scheme_;
    std::vector<Real> stopping_times_;
};

}  // namespace orvane
