/*
 * Exposes two credit default swap engines to Python, together with three enumerations that tune
 * the ISDA one. Each constructor passes its curve handles, recovery rate and settings to a core
 * factory and wraps the shared engine that comes back. The ISDA constructor then applies its three
 * options through setters before the wrapper exists. The Python enumerations cross into the core
 * by integer value, so the tables here, the C++ enums and the core enums have to agree.
 */
#include "py/pricingengines/cds_engines.hpp"

#include <optional>
#include <utility>

#include "py/settings.hpp"
#include "py/termstructures/default_probability_term_structure.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The integers are what isda_new casts to the core's NumericalFix, so NoFix has to stay 0 and
// Taylor 1 as long as the core numbers them so. The Python default is Taylor, not the member with
// value 0.
const EnumDef EnumTraits<PyNumericalFix>::def{
    "orvane.pricingengines",
    "NumericalFix",
    "How the ISDA engine keeps the integrands' f + h denominators away from zero.\n\n"
    "NoFix adds 10^-50 to them instead; Taylor replaces the quotient by its Taylor\n"
    "expansion once f + h falls below 10^-4. The no-fix member is called NoFix\n"
    "because None cannot name a member in Python.",
    {{"NoFix", 0}, {"Taylor", 1}},
};

// The documented shift is half a day on a 365-day year: 0.5 / 365 = 1/730, about 0.00137 years.
// Value 0 means that the bias is included, so this must not be read as an off/on flag.
const EnumDef EnumTraits<PyAccrualBias>::def{
    "orvane.pricingengines",
    "AccrualBias",
    "Whether the premium leg carries the standard model's half-day accrual bias.\n\n"
    "The bias shifts the accrual's start time back by 1/730 of a year. HalfDayBias\n"
    "includes it as the ISDA standard model did before its version 1.8.2; NoBias\n"
    "leaves it out as from 1.8.2 on.",
    {{"HalfDayBias", 0}, {"NoBias", 1}},
};

// Flat is listed first with value 0, yet isda_new falls back to Piecewise, value 1, when the
// argument is omitted. As an example of the difference, a curve node in the middle of a coupon
// period splits it into two steps under Piecewise and leaves it as one step under Flat.
const EnumDef EnumTraits<PyForwardsInCouponPeriod>::def{
    "orvane.pricingengines",
    "ForwardsInCouponPeriod",
    "How the ISDA engine treats forward rates inside a coupon period.\n\n"
    "Piecewise subdivides each period at the integration grid's own nodes; Flat\n"
    "integrates each period in a single step. The two differ only where the grid\n"
    "has nodes strictly inside a coupon period, so two flat curves price\n"
    "identically under either.",
    {{"Flat", 0}, {"Piecewise", 1}},
};

namespace cds_engines_binding {

// The refusals both CDS engines raise when built.
#define ORV_CDS_ENGINE_RAISES                                                         \
    "\n"                                                                          \
    "\n"                                                                          \
    "Raises:\n"                                                                   \
    "    OrvaneError: \"engine and probability curve must share settings\" for a\n"\
    "        probability curve following another Settings object than settings\n" \
    "        (a FlatHazardRate.moving built on another one, or a curve over\n"    \
    "        helpers on another), \"engine and discount curve must share\n"       \
    "        settings\" for such a discount curve; nothing else fails at\n"       \
    "        construction."

// The closing literal is joined to ORV_CDS_ENGINE_RAISES by the compiler. The raw string ends
// without a newline, so the two newlines that open the macro supply the blank line before the
// Raises section.
constexpr const char* MID_POINT_DOC = R"(MidPointCdsEngine(probability, recovery, discount, settings)
--

Value credit default swaps period by period at the mid-point.

Each live premium period is priced against the default probability over that
period, with the default placed at the period's mid-point.

The engine copies both curve handles, so it keeps the curves alive and sees
every later change of the quotes behind them. It values a contract against the
evaluation date of its own settings: the contract it prices must carry the same
Settings object, and nothing compares the two. On another Settings object, the
engine's evaluation date moves the value, with no error raised, and the
contract's own decides only when it has expired (0.0 from then on). A missing
evaluation date is reported when a contract is priced.

Args:
    probability (DefaultProbabilityTermStructure): The credit curve.
    recovery (float): The recovery rate, as a fraction of the notional.
    discount (YieldTermStructure): The discount curve.
    settings (Settings): The explicit settings supplying today's date.)" ORV_CDS_ENGINE_RAISES;

// The three defaults in the signature line are plain text. The values really used are the value_or
// fallbacks in isda_new, so a changed default has to be edited there, in this line and in the Args
// section.
constexpr const char* ISDA_DOC =
    R"(IsdaCdsEngine(probability, recovery, discount, settings, numerical_fix=NumericalFix.Taylor, accrual_bias=AccrualBias.HalfDayBias, forwards_in_coupon_period=ForwardsInCouponPeriod.Piecewise)
--

Value credit default swaps under the ISDA standard CDS model.

Both legs are integrated over the pillar dates of the two curves the engine is
built with rather than over the premium schedule alone.

The engine copies both curve handles, so it keeps the curves alive and sees
every later change of the quotes behind them. It values a contract against the
evaluation date of its own settings: the contract it prices must carry the same
Settings object, and nothing compares the two; the contract's own decides only
when it has expired (0.0 from then on). The model's requirements (both
curves counting Act/365 (Fixed) and referenced at the evaluation date, a
contract settling accrual and paying at default time) are checked when a
contract is priced.

Args:
    probability (DefaultProbabilityTermStructure): The credit curve.
    recovery (float): The recovery rate, as a fraction of the notional.
    discount (YieldTermStructure): The discount curve.
    settings (Settings): The explicit settings supplying today's date.
    numerical_fix (NumericalFix): The guard of the integrands' denominators;
        NumericalFix.Taylor by default.
    accrual_bias (AccrualBias): Whether the half-day accrual bias applies;
        AccrualBias.HalfDayBias by default.
    forwards_in_coupon_period (ForwardsInCouponPeriod): How forwards inside a
        coupon period are integrated; ForwardsInCouponPeriod.Piecewise by
        default.)" ORV_CDS_ENGINE_RAISES;

#undef ORV_CDS_ENGINE_RAISES

// Recovery is second in Python but last in the core call. It is a fraction, so 40 percent is
// passed as 0.4, and no range check is made here.
PyMidPointCdsEngine mid_point_new(const PyDefaultProbabilityTermStructure& probability, double recovery,
                                  CurveArg discount, const PySettings& settings) {
    // The credit curve's handle is copied, because the Python object that owns it is const and
    // stays in use. The discount argument was received by value, so its handle can be moved.
    return PyMidPointCdsEngine{MidPointCdsEngine::make(probability.handle, std::move(discount.handle), std::nullopt,
                                                       settings.inner, recovery)};
}

// Each option arrives as an Opt, which lets an omitted argument be told from a given one and keeps
// the defaults in this function rather than in the core.
PyIsdaCdsEngine isda_new(const PyDefaultProbabilityTermStructure& probability, double recovery, CurveArg discount,
                         const PySettings& settings, Opt<PyNumericalFix> numerical_fix, Opt<PyAccrualBias> accrual_bias,
                         Opt<PyForwardsInCouponPeriod> forwards_in_coupon_period) {
    // The factory takes no options, so the engine is held in a local until the setters below have
    // run.
    auto engine =
        IsdaCdsEngine::make(probability.handle, std::move(discount.handle), std::nullopt, settings.inner, recovery);
    // With numerical_fix omitted, value_or gives Taylor, whose integer 1 is then cast to the core
    // enumeration. All three setters are called even when nothing was given, so the defaults
    // promised to Python hold whatever the core engine starts with.
    engine->set_numerical_fix(static_cast<NumericalFix>(numerical_fix.value_or(PyNumericalFix::Taylor)));
    engine->set_accrual_bias(static_cast<AccrualBias>(accrual_bias.value_or(PyAccrualBias::HalfDayBias)));
    engine->set_forwards_in_coupon_period(static_cast<ForwardsInCouponPeriod>(
        forwards_in_coupon_period.value_or(PyForwardsInCouponPeriod::Piecewise)));
    // Wrapping comes last, so Python never sees an engine with its options half applied. The move
    // hands over the local's ownership without another reference count change.
    return PyIsdaCdsEngine{std::move(engine)};
}

}  // namespace cds_engines_binding

// The class gets a constructor and nothing else; the engine's settings and curves cannot be read
// back through it.
PyTypeObject* PyMidPointCdsEngine::create_type() {
    namespace b = cds_engines_binding;
    return ClassBuilder<PyMidPointCdsEngine>(b::MID_POINT_DOC).init<&b::mid_point_new>().create();
}

// The three options have no setter in Python, so they are fixed at construction; a different
// choice needs a new engine.
PyTypeObject* PyIsdaCdsEngine::create_type() {
    namespace b = cds_engines_binding;
    return ClassBuilder<PyIsdaCdsEngine>(b::ISDA_DOC).init<&b::isda_new>().create();
}

}  // namespace orvane::py
