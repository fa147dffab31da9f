// A curve moving on a Settings object reads its evaluation date: every object
// that reads such a curve next to another Settings (its own, or its index's)
// refuses a curve moving on another object when it is made, before it
// registers with the curve; on one Settings it builds.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/indexes/bma_index.hpp"
#include "core/indexes/currency.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/indexes/swap_index.hpp"
#include "core/instruments/forward_rate_agreement.hpp"
#include "core/instruments/make_ois.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/position.hpp"
#include "core/models/shortrate/calibrationhelpers/cap_helper.hpp"
#include "core/models/shortrate/calibrationhelpers/swaption_helper.hpp"
#include "core/pricingengines/bond/discounting_bond_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/cds_helper.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::moving_curve_settings_test {
namespace {

// Both Settings get this one date, and the fixed curve and the hazard curve start on it, so no
// case can succeed or fail because two dates differ.
const Date TODAY(5, Month::March, 2025);

// Wraps a new SimpleQuote as a Quote handle. The test keeps no pointer to the quote itself, so its
// value stays what the case passed in.
Handle<Quote> quote(Real value) { return Handle<Quote>(std::shared_ptr<Quote>(SimpleQuote::make(value))); }

// The object's Settings A, and a twin B (the same date, another object)
// that the curve moves on.
struct Sides {
    // Default member initializers run before the constructor body, so both Settings already exist
    // when the body sets their dates and hands them to moving(). The two handles below start out
    // default and are filled only at the end of that body.
    std::shared_ptr<Settings> a = Settings::make();
    std::shared_ptr<Settings> b = Settings::make();
    Handle<YieldTermStructure> moving_on_b;
    Handle<YieldTermStructure> moving_on_a;

    // The dates are set before the curves are made, so each curve is tied to a Settings that can
    // already answer. Because A and B hold equal dates, a check that compared evaluation dates
    // would find no difference; only comparing the objects themselves can tell the two curves
    // apart.
    Sides() {
        a->set_evaluation_date(TODAY);
        b->set_evaluation_date(TODAY);
        moving_on_b = moving(b);
        moving_on_a = moving(a);
    }
    // Makes a flat 3% curve whose reference date is worked out from the evaluation date of the
    // Settings passed in, with zero settlement days on the Target calendar. Calling it with A or
    // with B gives curves that differ in nothing but that object.
    static Handle<YieldTermStructure> moving(const std::shared_ptr<Settings>& settings) {
        return Handle<YieldTermStructure>(std::shared_ptr<YieldTermStructure>(
            FlatForward::moving_with_rate(0, Target::make(), Actual365Fixed::make(), Compounding::Continuous,
                                          Frequency::Annual, settings, 0.03)));
    }
    // forecasting off a curve on a fixed date
    [[nodiscard]] static Handle<YieldTermStructure> fixed() {
        // No Settings goes into this curve: its reference date is TODAY itself. That ties it to
        // neither A nor B, so it can sit next to either one, both as a forecasting curve and as
        // the last curve the test expects to be accepted.
        return Handle<YieldTermStructure>(std::shared_ptr<YieldTermStructure>(FlatForward::with_rate(
            TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)));
    }
    // The index reads the Settings given but forecasts off the fixed curve. An index over the
    // curve under test could be refused itself, with the index's own message, before the outer
    // object had looked at its discount curve.
    [[nodiscard]] static std::shared_ptr<IborIndex> euribor(const std::shared_ptr<Settings>& s) {
        return Euribor::six_months(fixed(), s);
    }
};

// (object, refusal, build(settings, curve)): the object on `settings` over `curve`.
using Build = std::function<void(const Sides&, const std::shared_ptr<Settings>&, const Handle<YieldTermStructure>&)>;
// One row of the table. The refusal holds only the start of the expected message and the test
// appends the rest, so "helper and discount curve" is matched as "helper and discount curve must
// share settings".
struct Case {
    std::string object;
    std::string refusal;
    // Returns nothing and drops the object it makes, so a refusal can only show as an error raised
    // during the call.
    Build build;
};

// Lists one way to build each object that takes a curve next to a Settings. The lambdas that use
// the locals five or thirty capture them by copy, because they run after this function has
// returned and a captured reference would dangle by then; the others capture nothing. In a new row
// the curve under test should be the only argument that can move on another Settings, or the
// refusal could come from a different object.
std::vector<Case> cases() {
    const Period five(5, TimeUnit::Years);
    const DayCounter thirty = Thirty360::with_convention(Thirty360::Convention::BondBasis);
    return {
        {"IborIndex", "index and forwarding curve",
         [](const Sides&, const auto& s, const auto& c) { (void)Euribor::six_months(c, s); }},
        {"BMAIndex", "index and forwarding curve",
         [](const Sides&, const auto& s, const auto& c) { (void)BMAIndex::make(c, s); }},
        {"SwapIndex with an exogenous discount", "swap index and discount curve",
         [=](const Sides& m, const auto& s, const auto& c) {
             (void)SwapIndex::with_exogenous_discount("EuriborSwapIsdaFixA", five, 2, Currency::eur(),
                                                      Target::make(), Period(1, TimeUnit::Years),
                                                      BusinessDayConvention::ModifiedFollowing, thirty,
                                                      m.euribor(s), c, s);
         }},
        {"SwapRateHelper", "helper and discount curve",
         [=](const Sides& m, const auto& s, const auto& c) {
             (void)SwapRateHelper::try_with_details(quote(0.03), five, Target::make(), Frequency::Annual,
                                                    BusinessDayConvention::ModifiedFollowing, thirty, m.euribor(s),
                                                    Handle<Quote>(), Period(0, TimeUnit::Days), c);
         }},
        {"OISRateHelper", "helper and discount curve",
         [=](const Sides&, const auto& s, const auto& c) {
             (void)OISRateHelper::try_new(2, five, quote(0.03),
                                          OvernightIndex::make(Estr::make(Sides::fixed(), s)), c, 0,
                                          BusinessDayConvention::Following, Frequency::Annual,
                                          Period(0, TimeUnit::Days), Handle<Quote>(), Pillar::LastRelevantDate, Date(),
                                          RateAveraging::Compound, s);
         }},
        {"IborIborBasisSwapRateHelper", "helper and discount curve",
         [=](const Sides&, const auto& s, const auto& c) {
             (void)IborIborBasisSwapRateHelper::try_new(
                 quote(0.001), five, 2, Target::make(), BusinessDayConvention::ModifiedFollowing, false,
                 Euribor::three_months(Handle<YieldTermStructure>(), s),
                 Euribor::six_months(Handle<YieldTermStructure>(), s), c, true);
         }},
        {"SpreadCdsHelper", "helper and discount curve",
         [=](const Sides&, const auto& s, const auto& c) {
             (void)SpreadCdsHelper::make(quote(0.01), five, 0, Target::make(), Frequency::Quarterly,
                                         BusinessDayConvention::Following, DateGeneration::CDS2015, 0.4,
                                         Actual360::make(), c, s);
         }},
        {"UpfrontCdsHelper", "helper and discount curve",
         [=](const Sides&, const auto& s, const auto& c) {
             (void)UpfrontCdsHelper::with_terms(quote(0.02), five, 0, Target::make(), Frequency::Quarterly,
                                                BusinessDayConvention::Following, DateGeneration::CDS2015, 0.4, 0.01,
                                                Actual360::make(), c, CdsHelperTerms{}, 3, s);
         }},
        {"YearOnYearInflationSwapHelper", "helper and nominal curve",
         [](const Sides&, const auto& s, const auto& c) {
             // The index is made on the same Settings as the helper and takes no curve here, which
             // leaves the nominal curve as the one argument that can disagree. The local pointer
             // keeps the index alive while the helper is made from the dereferenced object. The
             // maturity below is five years after TODAY.
             const auto index = YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                                        Period(1, TimeUnit::Months), Currency::eur(), s);
             (void)YearOnYearInflationSwapHelper::make(quote(0.02), Period(3, TimeUnit::Months),
                                                       Date(5, Month::March, 2030), Target::make(),
                                                       BusinessDayConvention::Following, Actual365Fixed::make(),
                                                       *index, CpiInterpolationType::Flat, c, Pillar::MaturityDate,
                                                       Date(), s);
         }},
        {"DiscountingSwapEngine", "engine and discount curve",
         [](const Sides&, const auto& s, const auto& c) {
             (void)DiscountingSwapEngine::make(c, std::nullopt, std::nullopt, std::nullopt, s);
         }},
        {"MidPointCdsEngine", "engine and discount curve",
         [](const Sides&, const auto& s, const auto& c) {
             // The hazard curve starts on the fixed TODAY and is given no Settings, so the
             // discount curve is the only one the engine can find moving on another object.
             const Handle<DefaultProbabilityTermStructure> hazard(
                 FlatHazardRate::make(TODAY, quote(0.02), Actual365Fixed::make()));
             (void)MidPointCdsEngine::make(hazard, c, std::nullopt, s, 0.4);
         }},
        {"DiscountingBondEngine", "engine and discount curve",
         [](const Sides&, const auto& s, const auto& c) { (void)DiscountingBondEngine::make(c, std::nullopt, s); }},
        {"ForwardRateAgreement", "FRA and discount curve",
         [](const Sides& m, const auto& s, const auto& c) {
             (void)ForwardRateAgreement::make(m.euribor(s), Date(9, Month::September, 2025), Position::Long, c, 0.03,
                                              1e6);
         }},
        {"MakeVanillaSwap", "swap and discount curve",
         [=](const Sides& m, const auto& s, const auto& c) {
             (void)MakeVanillaSwap(five, m.euribor(s), 0.03, Period(0, TimeUnit::Days), s)
                 .with_discounting_term_structure(c)
                 .build();
         }},
        {"MakeOis", "swap and discount curve",
         [=](const Sides&, const auto& s, const auto& c) {
             (void)MakeOis(five, OvernightIndex::make(Estr::make(Sides::fixed(), s)), 0.03,
                           Period(0, TimeUnit::Days), s)
                 .with_discounting_term_structure(c)
                 .build();
         }},
        {"SwaptionHelper", "helper and discount curve",
         [=](const Sides& m, const auto& s, const auto& c) {
             (void)SwaptionHelper::make(Period(2, TimeUnit::Years), five, quote(0.2), m.euribor(s),
                                        Period(1, TimeUnit::Years), thirty, Actual365Fixed::make(), c,
                                        CalibrationErrorType::RelativePriceError, 100.0, std::nullopt, std::nullopt,
                                        VolatilityType::ShiftedLognormal, 0.0);
         }},
        {"CapHelper", "helper and discount curve",
         [=](const Sides& m, const auto& s, const auto& c) {
             (void)CapHelper::try_new(five, quote(0.2), m.euribor(s), Frequency::Annual, Actual365Fixed::make(),
                                      false, c, CalibrationErrorType::RelativePriceError,
                                      VolatilityType::ShiftedLognormal, 0.0);
         }},
    };
}

// Runs each row three times on Settings A: over the curve moving on B, which must be refused, then
// over the curve moving on A and over the fixed one, which must both build. The accepted runs show
// that the refusal comes from the curve's Settings and not from some other argument of the row.
TEST(MovingCurveSettings, EveryObjectRefusesACurveMovingOnAnotherSettingsBeforeItRegisters) {
    for (const Case& c : cases()) {
        // The same lines run for each row, so a failure would not say which object it concerns
        // without this label.
        SCOPED_TRACE(c.object);
        // New Settings and curves for each row, so nothing registered by an earlier row enters the
        // count below.
        const Sides m;
        // Taken once the curves exist and before the build, so the baseline holds whatever is
        // registered already and the later comparison sees only what the refused build added.
        const std::size_t registered = m.moving_on_b.observable()->registration_count();
        EXPECT_CORE_ERROR(c.build(m, m.a, m.moving_on_b), c.refusal + " must share settings");
        // An equal count means the check came before registration. An object that registered first
        // and then raised the error could leave an entry behind on a curve it never got to use.
        EXPECT_EQ(m.moving_on_b.observable()->registration_count(), registered);
        // a curve moving on the object's own Settings, or one on a fixed date
        c.build(m, m.a, m.moving_on_a);
        // Nothing catches an error here, so an unwanted refusal ends the test as a failure.
        c.build(m, m.a, Sides::fixed());
    }
}

}  // namespace
}  // namespace orvane::moving_curve_settings_test
