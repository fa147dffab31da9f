/*
 * Binds a basis swap helper and the assembly that fits two forwarding curves together.
 * Constructing a helper gathers its inputs into a config, builds a core helper from it and keeps
 * both: the core helper serves the inherited RateHelper interface, and the config serves as a
 * template. Constructing the joint curves copies only those configs, so a helper object can
 * outlive or be reused beside the assembly. The members are then handed out one by one as ordinary
 * yield curves, and the solve waits until one of them is queried.
 */
#include "py/termstructures/joint_yield_curves.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "py/indexes/ibor_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace joint_yield_curves_binding {

// The signature's ten names follow basis_new in order. The two indexes have the same type, so
// exchanging them would still compile but would move the spread to the other leg.
constexpr const char* BASIS_DOC =
    R"(IborIborBasisSwapRateHelper(quote, tenor, settlement_days, calendar, convention, end_of_month, base_index, other_index, discount, bootstrap_base_curve)
--

A basis spread helper, with the spread paid on the base-index leg.

It fits the quoted spread of a floating-versus-floating swap between two
IBOR indexes, starting at spot and running for tenor, discounted on
discount. With bootstrap_base_curve True the base index forecasts off the
curve being bootstrapped and the other index off its own curve; with False
the reverse. Both legs roll on calendar with convention; end_of_month
applies to the legs' schedules, never to the maturity itself.

The helper also keeps its construction inputs: JointYieldCurves copies them
into private helpers of its own, and the helper itself stays independent and
is never assigned to a joint curve. Its quote and date inspectors remain
usable, but implied_quote needs a curve of its own (a single-curve bootstrap
that uses it). Quotes, indexes and discount curves are retained.

Args:
    quote (SimpleQuote): The basis spread, in rate units; later set_value
        calls reach the helper.
    tenor (Period): The swap length.
    settlement_days (int): Business days from the evaluation date to spot.
    calendar (Calendar): The calendar of spot, maturity and both schedules.
    convention (BusinessDayConvention): The roll of every swap date.
    end_of_month (bool): The end-of-month rule of the legs' schedules.
    base_index (IborIndex): The index of the leg that pays the spread.
    other_index (IborIndex): The index of the other leg.
    discount (YieldTermStructure): The curve both legs are discounted on.
    bootstrap_base_curve (bool): True to fit the base index's curve, False
        to fit the other index's curve.

Raises:
    OrvaneError: "basis indices must share settings" if the indexes hold
        different Settings objects; "helper and discount curve must share
        settings" if discount follows another Settings object than theirs;
        if the settlement days, a tenor or the index fixing days leave the
        supported date range, a tenor is not in days, weeks, months or
        years, or the first swap cannot be built.
    OverflowError: If settlement_days is negative or too large.)";

// The accuracy default shown here is text only; the number in use is the one in joint_new, and
// both must agree.
constexpr const char* JOINT_DOC =
    R"(JointYieldCurves(reference_date, first_helpers, second_helpers, basis_helpers, day_counter, accuracy=1e-10)
--

Two mutually coupled Discount/LogLinear/GlobalBootstrap curves.

Member 0 forecasts the base index and member 1 the other index of the
basis helpers. Each member is fitted to its own strip of plain helpers and
to the basis helpers built for it, all nodes of both in one
Levenberg-Marquardt solve that runs on the first query of either member.

The basis helpers must include both bootstrap sides and share the same
index objects and settings. The plain helper strips are reserved for this
assembly and must not be reused by another curve. Returned curves retain
both members and the joint owner after the Python object is collected; no
internal helper or forwarding link escapes.

Args:
    reference_date (Date): The reference date of both members.
    first_helpers (Sequence[RateHelper]): The plain helpers of member 0.
    second_helpers (Sequence[RateHelper]): The plain helpers of member 1.
    basis_helpers (Sequence[IborIborBasisSwapRateHelper]): The templates of
        the coupling basis helpers; those with bootstrap_base_curve True fit
        member 0, the others member 1.
    day_counter (DayCounter): The day counter of both members' times.
    accuracy (float): The tolerance of the joint solve.

Raises:
    OrvaneError: If the reference date is null, the accuracy is not finite
        and positive, the basis helpers are missing on either side, use one
        index object for both legs, indexes on different Settings or other
        index objects than the first, or a plain helper already belongs to a
        curve, appears twice or follows other Settings than the indexes
        ("helper settings differ from joint indices"). A failing joint
        solve is raised by the member query that ran it.)";

constexpr const char* CURVE_DOC = R"(curve($self, member)
--

Return member 0 or 1, retaining the complete joint assembly.

Each call returns a new object; objects of one member share one curve,
so enable_extrapolation() on one is seen by the others.

Args:
    member (int): 0 for the base index's curve, 1 for the other's.

Returns:
    YieldTermStructure: The member.

Raises:
    OrvaneError: If member is above 1.
    OverflowError: If member is negative.)";

// The spread is a rate, so 12 basis points is passed as a quote of 0.0012. The quote is held
// through its handle, not read as a number here, which is why later changes to it reach the
// helper. settlement_days is unsigned, so a negative count is refused while the argument is
// converted, before this body runs.
PyIborIborBasisSwapRateHelper basis_new(QuoteArg quote, const PyPeriod& tenor,
                                        std::uint32_t settlement_days, const PyCalendar& calendar,
                                        PyBusinessDayConvention convention, bool end_of_month,
                                        const PyIborIndex& base_index, const PyIborIndex& other_index,
                                        CurveArg discount, bool bootstrap_base_curve) {
    // The values are matched to the config by position, so their order must follow its fields. The
    // quote and discount arguments were taken by value and can give up their handles, whereas the
    // two indexes are copied from objects that Python still holds.
    BasisSwapHelperConfig config{std::move(quote.handle),
                                 tenor.inner,
                                 settlement_days,
                                 calendar.guarded_calendar(),
                                 business_day_convention_to_inner(convention),
                                 end_of_month,
                                 base_index.inner,
                                 other_index.inner,
                                 std::move(discount.handle),
                                 bootstrap_base_curve};
    // the swap's dates roll on the calendar: a stop outside its years is an OrvaneError
    std::shared_ptr<RateHelper> helper = guarded_date_call([&] { return config.build(); });
    // The config is moved only now because build() needed it intact; moving it earlier would have
    // left the build with emptied handles. The helper goes to the RateHelper base and the config
    // stays beside it for joint_new.
    return PyIborIborBasisSwapRateHelper(std::move(helper), std::move(config));
}

PyJointYieldCurves joint_new(Date reference_date, const std::vector<Ref<PyRateHelper>>& first_helpers,
                             const std::vector<Ref<PyRateHelper>>& second_helpers,
                             const std::vector<Ref<PyIborIborBasisSwapRateHelper>>& basis_helpers,
                             const PyDayCounter& day_counter, Opt<double> accuracy) {
    // Collects the construction inputs instead of the built helpers. The joint assembly makes
    // private helpers from these copies, so the Python objects are never tied to a joint curve and
    // may appear in several assemblies.
    std::vector<BasisSwapHelperConfig> templates;
    templates.reserve(basis_helpers.size());
    // Keeps the caller's order. The side each template serves is carried by its own flag: flags
    // True, True and False give member 0 two coupling helpers and member 1 one, while a list with
    // only one side present is refused.
    for (const auto& helper : basis_helpers) templates.push_back(helper->config);
    return PyJointYieldCurves{guarded_date_call([&] {
        // The plain strips are treated differently from the basis templates: their core helpers
        // themselves are passed on, which is why a strip cannot serve a second curve. The guard
        // covers construction only, as a failing solve surfaces later from the query that triggers
        // it. An omitted accuracy becomes 1e-10.
        return JointYieldCurves::make(reference_date, core_helpers(first_helpers), core_helpers(second_helpers),
                                      templates, day_counter.inner, accuracy.value_or(1e-10));
    })};
}

// The unsigned parameter turns a negative member into a conversion error, and the core refuses
// values above 1.
PyYieldTermStructure curve(const PyJointYieldCurves& self, std::uint64_t member) {
    // Wraps the member in a new Python object on each call, but the curve inside is shared, so a
    // setting changed through one wrapper shows in the others. Fetching a member does not start
    // the solve.
    return PyYieldTermStructure{self.inner.curve(member)};
}

}  // namespace joint_yield_curves_binding

PyTypeObject* PyIborIborBasisSwapRateHelper::create_type() {
    namespace b = joint_yield_curves_binding;
    // Only the constructor is registered, because quote and date inspectors are inherited from the
    // bound RateHelper base.
    return ClassBuilder<PyIborIborBasisSwapRateHelper>(b::BASIS_DOC).init<&b::basis_new>().create();
}

PyTypeObject* PyJointYieldCurves::create_type() {
    namespace b = joint_yield_curves_binding;
    // The assembly is not itself a curve: it has no rate queries, and curve() is the way to reach
    // either member.
    return ClassBuilder<PyJointYieldCurves>(b::JOINT_DOC).init<&b::joint_new>().method<&b::curve>(b::CURVE_DOC).create();
}

}  // namespace orvane::py
