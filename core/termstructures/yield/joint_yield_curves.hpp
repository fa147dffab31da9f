// JointYieldCurves: two IBOR forwarding curves fitted together. Member 0
// forecasts a base index and member 1 an other index; each has its own strip
// of plain helpers, and basis-swap helpers couple them. Both members are
// Discount/LogLinear curves with the global strategy, added to one
// MultiCurve, so one Levenberg-Marquardt solve fits every node of both.
//
// The basis helpers come as templates: the joint curves build private
// helpers from them on copies of the two indexes that forecast off the
// members. The caller's plain helpers are adopted by the members and may not
// belong to any other curve. Nothing internal is handed back: the caller
// gets two handles, each of which keeps the whole assembly alive.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class JointYieldCurves {
public:
    // Validates, in this order (identity, not equality, of indexes, Settings
    // and helpers): "joint reference date must not be null"; "accuracy must
    // be finite and positive"; "joint curves require basis helpers on both
    // members" (no template); "joint indices must be distinct" and "joint
    // indices must share settings" (the first template's indexes); "basis
    // templates must use the same index objects"; "joint curves require
    // basis helpers on both members" (templates on one side only); then for
    // every plain helper, first strip first: "helper already belongs to a
    // curve", "duplicate joint helper", "helper settings differ from joint
    // indices". Then builds the index copies, a basis helper per template
    // (its errors pass through), the members and the joint solve. Nothing is
    // bootstrapped yet.
    [[nodiscard]] static JointYieldCurves make(Date reference_date,
                                               std::vector<std::shared_ptr<RateHelper>> first_helpers,
                                               std::vector<std::shared_ptr<RateHelper>> second_helpers,
                                               const std::vector<BasisSwapHelperConfig>& basis_templates,
                                               const DayCounter& day_counter, Real accuracy);

    // A copy of member 0's or 1's handle (still keeping the assembly alive);
    // "joint curve member must be 0 or 1" otherwise.
    [[nodiscard]] Handle<YieldTermStructure> curve(std::size_t member) const;

private:
    explicit JointYieldCurves(std::array<Handle<YieldTermStructure>, 2> curves) : curves_(std::move(curves)) {}
    std::array<Handle<YieldTermStructure>, 2> curves_;
};

}  // namespace orvane
