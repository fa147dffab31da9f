/*
 * Builds two forwarding curves that depend on each other and returns them as a pair of handles.
 * The inputs are checked first; then basis helpers are created on index copies that forecast
 * through two internal handles, each strip becomes a curve, and a MultiCurve links the handles to
 * those curves. The order is forced: the helpers need the handles before any curve exists, and the
 * curves need the finished helpers.
 */
#include "core/termstructures/yield/joint_yield_curves.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/termstructures/yield/multi_curve.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

using Member = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;

// Whether the helper's curve link reaches a curve that still exists.
bool linked(const RateHelper& helper) {
    // The base reports a missing link by throwing, so a CoreError here is the negative answer and
    // not a failure.
    try {
        (void)helper.base().term_structure();
        return true;
    } catch (const CoreError&) {
        return false;
    }
}

// Runs before any helper is built or adopted, so a rejected strip leaves the caller's helpers as
// they were.
void check_plain_helpers(const std::vector<std::shared_ptr<RateHelper>>& first,
                         const std::vector<std::shared_ptr<RateHelper>>& second,
                         const std::shared_ptr<Settings>& settings) {
    // One list spans both strips, so a helper given once in each strip is a duplicate too. Helpers
    // are compared by address: two separate helpers with equal terms pass.
    std::vector<const RateHelper*> seen;
    seen.reserve(first.size() + second.size());
    for (const auto* strip : {&first, &second}) {
        for (const auto& helper : *strip) {
            ORV_ASSERT(helper != nullptr, "null bootstrap helper given");
            ORV_REQUIRE(!helper->base().has_curve_owner() && !linked(*helper), "helper already belongs to a curve");
            ORV_REQUIRE(std::find(seen.begin(), seen.end(), helper.get()) == seen.end(), "duplicate joint helper");
            seen.push_back(helper.get());
            // A helper that reports no settings is accepted; any other must use the very Settings
            // object of the indexes, since an equal copy would not follow the same evaluation
            // date.
            const std::shared_ptr<Settings> priced_on = helper->pricing_settings();
            ORV_REQUIRE(priced_on == nullptr || priced_on == settings, "helper settings differ from joint indices");
        }
    }
}

}  // namespace

JointYieldCurves JointYieldCurves::make(Date reference_date, std::vector<std::shared_ptr<RateHelper>> first_helpers,
                                        std::vector<std::shared_ptr<RateHelper>> second_helpers,
                                        const std::vector<BasisSwapHelperConfig>& basis_templates,
                                        const DayCounter& day_counter, Real accuracy) {
    ORV_REQUIRE(!reference_date.is_null(), "joint reference date must not be null");
    ORV_REQUIRE(std::isfinite(accuracy) && accuracy > 0.0, "accuracy must be finite and positive");
    ORV_REQUIRE(!basis_templates.empty(), "joint curves require basis helpers on both members");

    // The first template fixes the pair of index objects that the loop below holds every template
    // to.
    const std::shared_ptr<const IborIndex>& base = basis_templates.front().base_index;
    const std::shared_ptr<const IborIndex>& other = basis_templates.front().other_index;
    ORV_ASSERT(base != nullptr && other != nullptr, "a basis template needs two indexes");
    ORV_REQUIRE(base != other, "joint indices must be distinct");
    ORV_REQUIRE(base->settings() == other->settings(), "joint indices must share settings");
    bool fits_base = false;
    bool fits_other = false;
    for (const auto& config : basis_templates) {
        ORV_REQUIRE(config.base_index == base && config.other_index == other,
                    "basis templates must use the same index objects");
        (config.bootstrap_base_curve ? fits_base : fits_other) = true;
    }
    // Flags of true, true, false set both markers and pass; true, true leaves fits_other unset and
    // fails, because no basis helper would then fit the second curve.
    ORV_REQUIRE(fits_base && fits_other, "joint curves require basis helpers on both members");
    check_plain_helpers(first_helpers, second_helpers, base->settings());

    // Both handles must stay empty until the curves are added, as add_bootstrapped_curve refuses a
    // linked one. The index copies already forecast through them and see the curves once they are
    // linked.
    const RelinkableHandle<YieldTermStructure> first_internal;
    const RelinkableHandle<YieldTermStructure> second_internal;
    const std::shared_ptr<const IborIndex> base_copy = base->clone_with(first_internal);
    const std::shared_ptr<const IborIndex> other_copy = other->clone_with(second_internal);
    for (const auto& config : basis_templates) {
        // With bootstrap_base_curve set, the helper joins the first strip: it forecasts the base
        // index off its own curve and the other index through second_internal. That cross reading
        // is what couples the two members.
        auto helper = config.build_with(base_copy, other_copy);
        (config.bootstrap_base_curve ? first_helpers : second_helpers).push_back(std::move(helper));
    }

    const auto member = [&](std::vector<std::shared_ptr<RateHelper>> strip) {
        GlobalBootstrap strategy =
            GlobalBootstrap::with_fallible_penalties({}, {}, accuracy, std::nullopt, {}, {});
        return Member::with_bootstrap(reference_date, std::move(strip), day_counter, std::move(strategy));
    };
    const std::shared_ptr<Member> member0 = member(std::move(first_helpers));
    const std::shared_ptr<Member> member1 = member(std::move(second_helpers));

    const std::shared_ptr<MultiCurve> multi = MultiCurve::make(accuracy);
    Handle<YieldTermStructure> first = multi->add_bootstrapped_curve(first_internal, member0);
    Handle<YieldTermStructure> second = multi->add_bootstrapped_curve(second_internal, member1);
    // The internal links are weak, so each handle retains the MultiCurve; holding either one keeps
    // both members alive.
    return JointYieldCurves({std::move(first).retaining(multi), std::move(second).retaining(multi)});
}

Handle<YieldTermStructure> JointYieldCurves::curve(std::size_t member) const {
    // The index is unsigned, so the upper bound alone keeps the array access in range.
    ORV_REQUIRE(member <= 1, "joint curve member must be 0 or 1");
    return curves_[member];
}

}  // namespace orvane
