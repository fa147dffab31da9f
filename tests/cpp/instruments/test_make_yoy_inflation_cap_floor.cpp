/*
 * Builds year-on-year inflation caps and floors through a fluent builder and checks the strip that
 * comes out: its dates, its coupon terms, its strikes, and the errors for inputs that do not fit
 * together. Each test takes a YoYMarket, whose index, nominal curve and settings object belong
 * together, and chains options onto the local builder() helper until build() returns the
 * instrument. Some mismatches are refused while the chain is still being written and others not
 * before build(), so whether an error check calls build() is part of what it tests.
 */
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace make_yoy_inflation_cap_floor_test {

using yoy_test::constant_surface;
using yoy_test::YoYMarket;

const Period THREE_MONTHS(3, TimeUnit::Months);

// Returns the number of start dates it was handed as the NPV. A two-year floor must therefore
// price to exactly 2.0, which proves that the engine given to the builder is attached and receives
// one argument entry per optionlet, with no market model involved.
class CountingEngine final : public GenericEngine<YoYInflationCapFloorArguments, InstrumentResults> {
public:
    void calculate() override { results_.npv = static_cast<Real>(arguments_.start_dates.size()); }
};

// Fills in the terms the tests share, leaving type, length and settings to vary. A null settings
// argument means the market's own object; passing another market's settings is how the mismatch
// test gets a builder that disagrees with its index.
MakeYoYInflationCapFloor builder(const YoYMarket& m, std::int32_t years, CapFloorType type = CapFloorType::Cap,
                                 std::shared_ptr<Settings> settings = nullptr) {
    return MakeYoYInflationCapFloor(type, m.index, years, Target::make(), THREE_MONTHS, CpiInterpolationType::Flat,
                                    settings ? settings : m.settings);
}

TEST(MakeYoYInflationCapFloor, AnnualStripFromTheSpotDateWithTheDefaults) {
    const YoYMarket m;
    const auto cap = builder(m, 5).with_strike(0.03).build();
    // Five years give five annual coupons, and the single strike is repeated for each of them.
    ASSERT_EQ(cap->optionlet_count(), 5u);
    EXPECT_EQ(cap->cap_floor_type(), CapFloorType::Cap);
    EXPECT_EQ(cap->cap_rates(), std::vector<Real>(5, 0.03));
    const auto& coupons = cap->coupons();
    // today (Friday 15 March 2024) is the spot date with no fixing days
    EXPECT_EQ(coupons.front()->accrual_start_date(), Date(15, Month::March, 2024));
    EXPECT_EQ(coupons.back()->accrual_end_date(), Date(15, Month::March, 2029));
    // accrual dates unadjusted, payments Modified Following: 15 March 2025 is a Saturday
    EXPECT_EQ(coupons.front()->accrual_end_date(), Date(15, Month::March, 2025));
    EXPECT_EQ(coupons.front()->date(), Date(17, Month::March, 2025));
    // Nothing but a strike was set, so these values are the builder's defaults. They apply to each
    // coupon, not just the first.
    for (const auto& c : coupons) {
        EXPECT_EQ(c->nominal(), 1e6);
        EXPECT_EQ(c->gearing(), 1.0);
        EXPECT_EQ(c->spread(), 0.0);
        EXPECT_EQ(c->fixing_days(), 0u);
        EXPECT_EQ(c->day_counter(), Thirty360::with_convention(Thirty360::Convention::BondBasis));
        // The pricer comes with the coupon. The Strikes test depends on this when it reads rate()
        // from built coupons without attaching one itself.
        EXPECT_NE(c->pricer(), nullptr);
    }
    // With no engine option the instrument is built unpriced, so a caller has to attach an engine
    // before asking for an NPV.
    EXPECT_EQ(cap->pricing_engine(), nullptr);

    // Overrides the defaults one by one. The strip is the same calendar shape as above, so the
    // first payment again starts from Saturday 15 March 2025, but Preceding moves it back to
    // Friday the 14th instead of on to Monday the 17th.
    const auto floor = builder(m, 2, CapFloorType::Floor)
                           .with_strike(0.01)
                           .with_nominal(100.0)
                           .with_payment_day_counter(Actual365Fixed::make())
                           .with_payment_adjustment(BusinessDayConvention::Preceding)
                           .with_pricing_engine(std::make_shared<CountingEngine>())
                           .build();
    EXPECT_EQ(floor->cap_floor_type(), CapFloorType::Floor);
    EXPECT_EQ(floor->coupons()[0]->nominal(), 100.0);
    EXPECT_EQ(floor->coupons()[0]->date(), Date(14, Month::March, 2025));
    EXPECT_EQ(floor->npv(), 2.0);
}

TEST(MakeYoYInflationCapFloor, TrimmingTheStrip) {
    const YoYMarket m;
    // The untrimmed strip supplies the reference dates: the trimmed strips below must reproduce
    // its periods, not merely have the right count.
    const auto all = builder(m, 5).with_strike(0.03).build();
    const Date last_start = all->coupons().back()->accrual_start_date();
    const Date second_start = all->coupons()[1]->accrual_start_date();

    const auto without_first = builder(m, 5).with_strike(0.03).with_first_caplet_excluded().build();
    ASSERT_EQ(without_first->optionlet_count(), 4u);
    EXPECT_EQ(without_first->coupons().front()->accrual_start_date(), second_start);

    // An optionlet is the last period of the strip, so a five-year builder yields the fifth year
    // alone and not a single five-year period.
    const auto optionlet = builder(m, 5).with_strike(0.03).as_optionlet().build();
    ASSERT_EQ(optionlet->optionlet_count(), 1u);
    EXPECT_EQ(optionlet->coupons().front()->accrual_start_date(), last_start);

    // Combining both options still leaves the last period, because dropping the first of five does
    // not touch it.
    const auto both = builder(m, 5).with_strike(0.03).with_first_caplet_excluded().as_optionlet().build();
    ASSERT_EQ(both->optionlet_count(), 1u);
    EXPECT_EQ(both->coupons().front()->accrual_start_date(), last_start);

    // With one year the same coupon is both first and last. Keeping the last leaves one coupon,
    // while excluding the first leaves none, and an empty strip is refused at build().
    EXPECT_EQ(builder(m, 1).with_strike(0.03).as_optionlet().build()->optionlet_count(), 1u);
    EXPECT_CORE_ERROR((void)builder(m, 1).with_strike(0.03).with_first_caplet_excluded().build(), "no coupons given");
}

TEST(MakeYoYInflationCapFloor, StartDate) {
    const YoYMarket m;
    // two business days to Tuesday 19 March, then one month on
    const auto forward = builder(m, 2)
                             .with_strike(0.03)
                             .with_fixing_days(2)
                             .with_forward_start(Period(1, TimeUnit::Months))
                             .build();
    // The order matters: the fixing days are counted from 15 March first, and the month is added
    // to the result.
    EXPECT_EQ(forward->start_date(), Date(19, Month::April, 2024));
    // the coupons' fixing dates follow their own periods, not the fixing days
    EXPECT_EQ(forward->coupons()[0]->fixing_days(), 0u);

    // an effective date needs no evaluation date; fixing days and forward start are then unused
    const YoYMarket undated(false);
    const auto effective = builder(undated, 2)
                               .with_strike(0.03)
                               .with_fixing_days(2)
                               .with_forward_start(Period(1, TimeUnit::Months))
                               .with_effective_date(Date(1, Month::June, 2024))
                               .build();
    // 1 June 2024 is a Saturday and is kept as given, in line with the unadjusted accrual dates.
    // Two years on from it gives the maturity.
    EXPECT_EQ(effective->start_date(), Date(1, Month::June, 2024));
    EXPECT_EQ(effective->maturity_date(), Date(1, Month::June, 2026));

    const char* no_evaluation_date =
        "no evaluation date set: MakeYoYInflationCapFloor needs a reference date to derive the start date";
    // The market without an evaluation date can still make a builder; the failure comes at
    // build(), when the spot date has to be derived.
    EXPECT_CORE_ERROR((void)builder(undated, 2).with_strike(0.03).build(), no_evaluation_date);
    // the start date comes before the strike checks
    EXPECT_CORE_ERROR((void)builder(undated, 2).with_strike(0.03).with_atm_strike(undated.nominal).build(),
                      no_evaluation_date);
}

TEST(MakeYoYInflationCapFloor, RefusesAnIndexOnAnotherSettingsObject) {
    // Refused when the builder is made, before any option is set; the same
    // date on another Settings object is still another one.
    const YoYMarket m;
    // Has the same date as the first market but its own settings object, so the comparison must be
    // by identity and not by value.
    const YoYMarket other;
    EXPECT_CORE_ERROR((void)builder(m, 2, CapFloorType::Cap, other.settings),
                      "cap/floor and index must share settings");
}

TEST(MakeYoYInflationCapFloor, RefusesAnEngineOrAnAtmCurveOnAnotherSettingsObject) {
    // The built coupons fix on the builder's index; an engine forecasts on
    // its own, an ATM curve moving on another Settings dates the strike.
    const YoYMarket m;
    const YoYMarket other;
    // Makes a Black engine that lives wholly on the given market, so one lambda serves both the
    // refused and the accepted case.
    const auto engine = [](const YoYMarket& market) {
        return YoYInflationCapFloorEngine::black(market.index, constant_surface(market.today, 0.3), market.nominal);
    };
    // There is no build() here: the option itself compares the settings and throws.
    EXPECT_CORE_ERROR((void)builder(m, 2).with_strike(0.03).with_pricing_engine(engine(other)),
                      "cap/floor and engine must share settings");
    // A moving curve takes its reference date from the evaluation date of the settings it holds,
    // which here are the other market's.
    const Handle<YieldTermStructure> moving(FlatForward::moving_with_rate(
        0, Target::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, other.settings, 0.05));
    EXPECT_CORE_ERROR((void)builder(m, 2).with_atm_strike(moving), "cap/floor and ATM curve must share settings");
    // on the builder's own Settings: built and priced as before
    const auto cap = builder(m, 2).with_strike(0.03).with_pricing_engine(engine(m)).build();
    EXPECT_GT(cap->npv(), 0.0);
    (void)builder(m, 2).with_pricing_engine(std::make_shared<CountingEngine>());
}

TEST(MakeYoYInflationCapFloor, Strikes) {
    const YoYMarket m;
    // The two sources of a strike exclude each other, and having neither is an error too. Collar
    // is refused because a single strike cannot describe its two legs.
    EXPECT_CORE_ERROR((void)builder(m, 2).with_strike(0.03).with_atm_strike(m.nominal).build(),
                      "explicit strike and ATM curve both given");
    EXPECT_CORE_ERROR((void)builder(m, 2).build(), "no strike and no ATM curve given");
    EXPECT_CORE_ERROR((void)builder(m, 2, CapFloorType::Collar).with_strike(0.03).build(),
                      "only Cap/Floor types allowed in this constructor");

    // a rising year-on-year curve: the optionlet's ATM strike is its own forward
    const auto rising = InterpolatedYoYInflationCurve<Linear>::make(
        m.today, {Date(1, Month::January, 2024), Date(1, Month::January, 2040)}, {0.02, 0.04}, Frequency::Monthly,
        Actual365Fixed::make());
    const auto index = YoYInflationIndex::with_term_structure(
        YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                Period(1, TimeUnit::Months), Currency::eur(), m.settings),
        Handle<YoYInflationTermStructure>(rising));
    // Returns a fresh builder on each call, so as_optionlet() on one chain cannot leak into the
    // strip built from the other.
    auto make = [&] {
        return MakeYoYInflationCapFloor(CapFloorType::Floor, index, 5, Target::make(), THREE_MONTHS,
                                        CpiInterpolationType::Flat, m.settings)
            .with_atm_strike(m.nominal);
    };
    const auto strip = make().build();
    const auto optionlet = make().as_optionlet().build();
    const Real last_forward = optionlet->coupons().back()->rate();
    // With one coupon there is nothing to average, so the strike equals that coupon's forward, and
    // also the last forward of the full strip.
    EXPECT_NEAR(optionlet->floor_rates()[0], last_forward, 1e-14);
    EXPECT_NEAR(optionlet->floor_rates()[0], strip->coupons().back()->rate(), 1e-14);
    // the strip's ATM strike averages the rising forwards
    EXPECT_NEAR(strip->floor_rates()[0], strip->atm_rate(*m.nominal.current_link()), 1e-15);
    // The curve climbs 0.02 over 16 years, about 0.00125 a year. The average of five coupons sits
    // roughly two years before the last one, so the gap is near 0.0025 and clears the 0.001
    // margin.
    EXPECT_LT(strip->floor_rates()[0], last_forward - 1e-3);
    EXPECT_GT(strip->floor_rates()[0], strip->coupons().front()->rate());

    // A handle linked to nothing counts as no curve at all, so this ends in the same error as
    // leaving the option out.
    EXPECT_CORE_ERROR((void)builder(m, 2).with_atm_strike(Handle<YieldTermStructure>(nullptr)).build(),
                      "no strike and no ATM curve given");
}

}  // namespace make_yoy_inflation_cap_floor_test
}  // namespace orvane
