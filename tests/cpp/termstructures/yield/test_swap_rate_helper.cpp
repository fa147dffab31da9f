/*
 * Checks a swap rate helper from three sides: the par rate it implies on a given curve, the dates
 * and notifications it produces, and the curve nodes obtained when a bootstrap uses it. A typical
 * test builds a Market with a fixed evaluation date, creates a helper, links it to a curve with
 * set_term_structure, and only then asks for implied_quote. Reference values come from a
 * separately built vanilla swap, from leg sensitivities, or from a second helper or curve. The
 * later tests bootstrap whole curves and compare their nodes, first against a fresh build and then
 * against helpers that reprice the full swap.
 */
#include "core/termstructures/yield/swap_rate_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::swap_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;
using termstructure_testing::Watch;

// A Monday. With two business days of settlement, swaps start on Wednesday 17 January 2024, which
// is the base for the dates expected below.
const Date TODAY(15, Month::January, 2024);

DayCounter bond_basis() { return Thirty360::with_convention(Thirty360::Convention::BondBasis); }

// Builds a five-year helper with its own 3% quote, leaving the test to vary one argument. A
// discount of nullopt means no separate discount curve, which is different from passing an empty
// handle: an empty handle can be linked later and is then used. The custom date matters only
// together with Pillar::CustomDate.
std::shared_ptr<SwapRateHelper> five_year(const Market& market, Handle<Quote> spread = Handle<Quote>(),
                                          std::optional<Handle<YieldTermStructure>> discount = std::nullopt,
                                          Frequency frequency = Frequency::Annual,
                                          Pillar pillar = Pillar::LastRelevantDate, Date custom = Date()) {
    return SwapRateHelper::try_with_details(handle_of(SimpleQuote::make(0.03)), Period(5, TimeUnit::Years),
                                            Target::make(), frequency, BusinessDayConvention::ModifiedFollowing,
                                            bond_basis(), market.euribor6m, std::move(spread),
                                            Period(0, TimeUnit::Days), std::move(discount), pillar, custom);
}

TEST(SwapRateHelper, QuotesTheFairRateOfItsSwap) {
    Market market(TODAY);
    const auto helper = five_year(market);
    const auto& swap = *helper->swap();
    // Five annual periods need six dates, and ten semiannual ones need eleven. The fixed frequency
    // comes from the helper's argument, the floating one from the six-month index.
    EXPECT_EQ(swap.fixed_schedule().size(), 6U);   // annual
    EXPECT_EQ(swap.float_schedule().size(), 11U);  // semiannual, from the index
    EXPECT_EQ(swap.fixed_schedule().calendar().name(), Target::make().name());
    EXPECT_EQ(helper->earliest_date(), Date(17, Month::January, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(17, Month::January, 2029));

    const auto curve = flat_curve(TODAY, 0.03);
    helper->set_term_structure(curve);
    // The reference swap must forecast from the same curve as the helper, so the index is cloned
    // onto it. Passing nullopt as the fixed rate makes the builder solve for the par rate, which
    // fixed_rate() then returns.
    const auto index = market.euribor6m->clone_with(Handle<YieldTermStructure>(curve));
    const auto reference = MakeVanillaSwap(Period(5, TimeUnit::Years), index, std::nullopt,
                                           Period(0, TimeUnit::Days), market.settings)
                               .with_fixed_leg_tenor(Period(1, TimeUnit::Years))
                               .with_fixed_leg_day_count(bond_basis())
                               .build();
    EXPECT_NEAR(helper->implied_quote(), reference->fixed_rate(), 1e-14);
    EXPECT_NEAR(helper->implied_quote(), helper->swap()->fair_rate(), 1e-14);
}

TEST(SwapRateHelper, SpreadRaisesTheImpliedRateByTheBpsRatio) {
    Market market(TODAY);
    const auto spread = SimpleQuote::make(0.001);
    const auto plain = five_year(market);
    const auto spreaded = five_year(market, handle_of(spread));
    const auto curve = flat_curve(TODAY, 0.03);
    plain->set_term_structure(curve);
    spreaded->set_term_structure(curve);
    const Real base = plain->implied_quote();
    const auto& swap = *spreaded->swap();
    // A spread s on the floating leg adds s times that leg's rate sensitivity to its value, and
    // the fixed rate must rise by s times floating over fixed sensitivity to balance it. The
    // absolute values drop the pay and receive signs. The ratio is not exactly 1, because the two
    // legs differ in payment frequency and day count.
    const Real ratio = std::fabs(swap.floating_leg_bps()) / std::fabs(swap.fixed_leg_bps());
    EXPECT_NEAR(spreaded->implied_quote() - base, 0.001 * ratio, 1e-14);
    // the spread quote is observed
    Watch heard(spreaded->observable());
    spread->set_value(0.002);
    // Exactly one notice is expected for one change of the spread quote; a second registration
    // with the same quote would show up here as an extra count.
    EXPECT_EQ(heard.count(), 1);
}

TEST(SwapRateHelper, OnceFrequencyGivesOneFixedPeriod) {
    Market market(TODAY);
    const auto helper = five_year(market, Handle<Quote>(), std::nullopt, Frequency::Once);
    // Two dates, start and maturity, bound the single fixed period that covers the whole five
    // years.
    EXPECT_EQ(helper->swap()->fixed_schedule().size(), 2U);
}

TEST(SwapRateHelper, LatestDateIsThePillar) {
    Market market(TODAY);
    // Between the swap's start on 17 January 2024 and its maturity on 17 January 2029, so it is
    // accepted as a pillar.
    const Date custom(1, Month::January, 2029);
    const auto helper = five_year(market, Handle<Quote>(), std::nullopt, Frequency::Annual, Pillar::CustomDate,
                                  custom);
    EXPECT_EQ(helper->pillar_date(), custom);
    EXPECT_EQ(helper->latest_date(), custom);
    // Moving the pillar ahead of maturity changes latest_date but not the span of curve the swap
    // needs: latest_relevant_date still reaches at least to maturity.
    EXPECT_GE(helper->latest_relevant_date(), helper->maturity_date());
    EXPECT_EQ(five_year(market, Handle<Quote>(), std::nullopt, Frequency::Annual, Pillar::MaturityDate)->latest_date(),
              Date(17, Month::January, 2029));
}

TEST(SwapRateHelper, ExogenousDiscountIsChosenWhenTheBootstrapLinks) {
    Market market(TODAY);
    // Left empty on purpose while the helper is built. The helper keeps the handle, so a link made
    // afterwards is still visible to it.
    RelinkableHandle<YieldTermStructure> discount;
    const auto helper = five_year(market, Handle<Quote>(), Handle<YieldTermStructure>(discount));
    const auto forwarding = flat_curve(TODAY, 0.03);
    // The comparison helper has no discount handle at all, so it forecasts and discounts on the
    // same curve.
    const auto own = five_year(market);
    own->set_term_structure(forwarding);
    // empty when linked: discounted on the curve being built
    helper->set_term_structure(forwarding);
    EXPECT_DOUBLE_EQ(helper->implied_quote(), own->implied_quote());

    // linked before the next bootstrap: used
    discount.link_to(flat_curve(TODAY, 0.01));  // held by the caller's handle
    // Linking again is what makes the helper look at the handle a second time, as a new bootstrap
    // would; the choice between own and separate discounting belongs to this call.
    helper->set_term_structure(forwarding);
    // The forwards of a flat 3% curve are nearly equal, so discounting at 1% moves the par rate
    // only slightly. The bound of 1e-6 is small enough for that, yet far above rounding.
    EXPECT_GT(std::fabs(helper->implied_quote() - own->implied_quote()), 1e-6);
}

TEST(SwapRateHelper, ExogenousDiscountChangesReachTheHelpersObservers) {
    Market market(TODAY);
    const auto rate = SimpleQuote::make(0.01);
    const auto discount = FlatForward::make(TODAY, handle_of(rate), Actual365Fixed::make(), Compounding::Continuous,
                                            Frequency::Annual);
    // The chain under test runs from the rate quote to the flat curve, through this handle to the
    // helper, and on to the helper's observers.
    RelinkableHandle<YieldTermStructure> handle(discount);
    const auto helper = five_year(market, Handle<Quote>(), Handle<YieldTermStructure>(handle));
    Watch heard(helper->observable());
    rate->set_value(0.015);
    EXPECT_EQ(heard.count(), 1);
    // Pointing the handle at another curve is itself a change, so it must notify once even though
    // no quote moved.
    handle.link_to(flat_curve(TODAY, 0.02));
    EXPECT_EQ(heard.count(), 2);
}

TEST(SwapRateHelper, DatesFollowTheEvaluationDate) {
    Market market(TODAY);
    const auto helper = five_year(market, Handle<Quote>(), std::nullopt, Frequency::Annual, Pillar::MaturityDate);
    // Kept to show that rebuilding the swap for a new date leaves the helper attached to the very
    // same quote link.
    const Handle<Quote> quote = helper->quote();
    // One day later the start moves from 17 to 18 January 2024, and the maturity and pillar follow
    // to 18 January 2029 without a call to the helper.
    market.settings->set_evaluation_date(Date(16, Month::January, 2024));
    EXPECT_EQ(helper->earliest_date(), Date(18, Month::January, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(18, Month::January, 2029));
    EXPECT_EQ(helper->pillar_date(), Date(18, Month::January, 2029));
    EXPECT_TRUE(helper->quote().same_link(quote));
}

TEST(SwapRateHelper, FailedRebuildKeepsTheLastSwapAndReportsTheError) {
    Market market(TODAY);
    const auto helper = five_year(market, Handle<Quote>(), std::nullopt, Frequency::Annual, Pillar::CustomDate,
                                  Date(1, Month::January, 2029));
    const auto curve = flat_curve(TODAY, 0.03);
    helper->set_term_structure(curve);
    const Real before = helper->implied_quote();
    // Holding the swap lets the test check for the same object afterwards, not merely an equal
    // one.
    const auto swap = helper->swap();
    // one week later the custom pillar falls before the earliest date
    market.settings->set_evaluation_date(Date(22, Month::January, 2029));
    // A swap started from 22 January 2029 would begin after the custom pillar of 1 January 2029,
    // so the rebuild is refused. Changing the evaluation date does not throw; the accessors go on
    // answering from the last good swap, and the stored error appears when a rate is asked for.
    EXPECT_EQ(helper->pillar_date(), Date(1, Month::January, 2029));
    EXPECT_EQ(helper->swap(), swap);
    EXPECT_CORE_ERROR((void)helper->implied_quote(),
                      "pillar date must be later than or equal to the instrument's earliest date");
    // Going back to a workable date triggers another rebuild, which clears the error and restores
    // the earlier rate with the curve still linked.
    market.settings->set_evaluation_date(TODAY);
    EXPECT_NEAR(helper->implied_quote(), before, 1e-15);
}

TEST(SwapRateHelper, ConstructionErrors) {
    // These settings carry no evaluation date, so the swap's start cannot be derived and
    // construction fails at once instead of at first use.
    const auto settings = Settings::make();
    const auto index = Euribor::six_months(Handle<YieldTermStructure>(), settings);
    EXPECT_CORE_ERROR((void)SwapRateHelper::try_with_details(handle_of(SimpleQuote::make(0.03)),
                                                             Period(5, TimeUnit::Years), Target::make(),
                                                             Frequency::Annual,
                                                             BusinessDayConvention::ModifiedFollowing, bond_basis(),
                                                             index),
                      "no evaluation date set: MakeVanillaSwap needs a reference date to derive the start date");
    Market market(TODAY);
    // Two hundred years from 2024 lies beyond the last date the library can represent; the helper
    // reports this in its own words.
    EXPECT_CORE_ERROR((void)SwapRateHelper::try_with_details(handle_of(SimpleQuote::make(0.03)),
                                                             Period(200, TimeUnit::Years), Target::make(),
                                                             Frequency::Annual,
                                                             BusinessDayConvention::ModifiedFollowing, bond_basis(),
                                                             market.euribor6m),
                      "helper dates exceed supported range");
    // The fixed leg's tenor is derived from the frequency, and OtherFrequency corresponds to no
    // period length. Frequency::Once, by contrast, is accepted, as an earlier test shows.
    EXPECT_CORE_ERROR((void)SwapRateHelper::try_with_details(handle_of(SimpleQuote::make(0.03)),
                                                             Period(5, TimeUnit::Years), Target::make(),
                                                             Frequency::OtherFrequency,
                                                             BusinessDayConvention::ModifiedFollowing, bond_basis(),
                                                             market.euribor6m),
                      "cannot build a Period from an unknown frequency");
}

// A forwarding curve bootstrapped against an exogenous discount curve follows
// that curve: once its quotes move, it holds the nodes a fresh build gives.
TEST(SwapRateHelper, ForwardingCurveRebootstrapsWhenItsDiscountCurveMoves) {
    using Curve = PiecewiseYieldCurve<Discount, LogLinear>;
    Market market(TODAY);
    // The discount curve rests on a single one-year deposit, so moving one quote moves all of it
    // beyond the reference date.
    const auto discount_index = Euribor::make(Period(1, TimeUnit::Years), Handle<YieldTermStructure>(),
                                              market.settings);
    const auto discount_quote = SimpleQuote::make(0.025);
    const auto discount = Curve::make(
        TODAY, {DepositRateHelper::make(handle_of(discount_quote), discount_index)}, Actual365Fixed::make());
    const Handle<YieldTermStructure> discount_handle(discount);

    // Builds new helpers and a new curve on each call while sharing the discount handle. That
    // makes a second call after the move an independent answer for the same market.
    auto forwarding_curve = [&] {
        std::vector<std::shared_ptr<RateHelper>> helpers;
        for (const auto& [years, rate] : {std::pair{2, 0.031}, {5, 0.032}})
            helpers.push_back(SwapRateHelper::try_with_details(
                handle_of(SimpleQuote::make(rate)), Period(years, TimeUnit::Years), Target::make(),
                Frequency::Annual, BusinessDayConvention::ModifiedFollowing, bond_basis(), market.euribor6m,
                Handle<Quote>(), Period(0, TimeUnit::Days), discount_handle));
        auto curve = Curve::make(TODAY, helpers, Actual365Fixed::make());
        // The discount curve ends at its one-year deposit but the swaps pay for up to five years,
        // so extrapolation has to be on before the forwarding curve's nodes are first read.
        discount->enable_extrapolation();
        return curve;
    };
    const auto forwarding = forwarding_curve();
    // Copied by value, so the recalculation after the quote change cannot alter the old nodes.
    const std::vector<Real> before = forwarding->data();

    Watch heard(forwarding->observable());
    discount_quote->set_value(0.015);
    // Both swap helpers hold the discount handle, so the test asks for at least one notice and
    // does not fix the number.
    EXPECT_GE(heard.count(), 1);
    const std::vector<Real> after = forwarding->data();
    const std::vector<Real> fresh = forwarding_curve()->data();
    ASSERT_EQ(after.size(), fresh.size());
    // The old curve may start its solve from its previous nodes and the fresh one cannot, so the
    // two agree to solver accuracy and not necessarily bit for bit.
    for (std::size_t k = 0; k < fresh.size(); ++k) EXPECT_NEAR(after[k], fresh[k], 1e-13) << k;
    // Guards against an empty success: if discounting had no effect on the nodes, the comparison
    // above would pass even without a rebuild.
    EXPECT_GT(std::fabs(after.back() - before.back()), 1e-5);
}

// The same helper without the node-solve hint: it reprices its whole swap at
// every step of a solve.
class WholeSwap final : public RateHelper {
public:
    // Shares ownership of the real helper and forwards to it. Since base() returns the inner
    // helper's base, the quote, dates and observers are those of the wrapped helper; what the
    // wrapper does not forward falls back to the RateHelper defaults, and that is how the hint
    // disappears.
    explicit WholeSwap(std::shared_ptr<SwapRateHelper> inner) : inner_(std::move(inner)) {}
    [[nodiscard]] const RateHelperBase& base() const override { return inner_->base(); }
    [[nodiscard]] Real implied_quote() const override { return inner_->implied_quote(); }
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override {
        inner_->set_term_structure(curve);
    }

private:
    std::shared_ptr<SwapRateHelper> inner_;
};

// Deposits and par swaps to 20 years on one set of quotes; `whole` hides the
// node-solve hint from the swap helpers.
struct MainRoad {
    // Shared by the helpers of both curves, so one set_value moves the two bootstraps together.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    Market market{TODAY};

    MainRoad() {
        // Sixteen rates serve two deposits and fourteen swaps. They fall from 3.5% at k = 0 to
        // about 3.09% near k = 12, then turn up to 3.125% at k = 15, which gives the curves some
        // shape.
        for (int k = 0; k < 16; ++k) quotes.push_back(SimpleQuote::make(0.035 - 0.0007 * k + 0.00003 * k * k));
    }
    // Returns new helpers each time, because a helper is linked to one curve at a time and the two
    // curves under comparison must not share any.
    std::vector<std::shared_ptr<RateHelper>> helpers(bool whole, Pillar pillar,
                                                     std::optional<Handle<YieldTermStructure>> discount) const {
        std::vector<std::shared_ptr<RateHelper>> out;
        out.push_back(DepositRateHelper::make(handle_of(quotes[0]), market.euribor3m));
        out.push_back(DepositRateHelper::make(handle_of(quotes[1]), market.euribor6m));
        const int years[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 25};
        // Swap k takes quote k + 2, after the two deposits: quote 2 is the one-year swap and quote
        // 9 is years[7], the eight-year swap. A longer list of years needs more quotes in the
        // constructor.
        for (std::size_t k = 0; k < std::size(years); ++k) {
            auto helper = SwapRateHelper::try_with_details(
                handle_of(quotes[k + 2]), Period(years[k], TimeUnit::Years), Target::make(), Frequency::Annual,
                BusinessDayConvention::ModifiedFollowing, bond_basis(), market.euribor6m, Handle<Quote>(),
                Period(0, TimeUnit::Days), discount, pillar);
            if (whole)
                out.push_back(std::make_shared<WholeSwap>(std::move(helper)));
            else
                out.push_back(std::move(helper));
        }
        return out;
    }
};

// Bootstraps two curves from the same quotes, one with plain swap helpers and one with wrapped
// ones, and requires equal nodes after each quote move. The coupon setting and today's fixing are
// put in place before any helper is built.
template <class Curve>
void expect_same_nodes_as_whole_repricing(bool at_par, Pillar pillar, bool exogenous, bool todays_fixing) {
    MainRoad road;
    road.market.settings->set_using_at_par_coupons(at_par);
    // the first floating coupons then read the history instead of the curve
    if (todays_fixing) road.market.euribor6m->add_fixing(TODAY, 0.0342);
    std::optional<Handle<YieldTermStructure>> discount;
    if (exogenous) discount = Handle<YieldTermStructure>(flat_curve(TODAY, 0.028));
    const auto tail = Curve::make(TODAY, road.helpers(false, pillar, discount), Actual365Fixed::make());
    const auto whole = Curve::make(TODAY, road.helpers(true, pillar, discount), Actual365Fixed::make());
    tail->enable_extrapolation();
    whole->enable_extrapolation();
    // fresh, then warm starts after a move in the middle and at the short end
    for (const auto& [quote, move] : {std::pair{std::size_t{0}, 0.0}, {9, 0.0001}, {2, -0.0002}}) {
        // Moves add up: the third round still contains the one basis point added in the second.
        // The zero move of the first round leaves the quotes as they were.
        road.quotes[quote]->set_value(road.quotes[quote]->value() + move);
        const std::vector<Real> expected = whole->data();
        const std::vector<Real> got = tail->data();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "quote " << quote << " node " << k);
            // Exact equality is intended. The solver picks its next trial from the previous
            // errors, so a last-digit difference in one repricing could change the path and the
            // final node; a tolerance would hide that.
            EXPECT_EQ(got[k], expected[k]);
        }
    }
}

TEST(SwapRateHelper, NodeSolveRepricingOnlyTheTailKeepsEveryNodeBitForBit) {
    struct Case {
        bool at_par;
        Pillar pillar;
        bool exogenous;
        bool todays_fixing;
    };
    // Each row flips one switch of the first, apart from the third, which combines index-tenor
    // forecasting with a pillar at maturity.
    const Case cases[] = {
        {true, Pillar::LastRelevantDate, false, false},
        {false, Pillar::LastRelevantDate, false, false},
        // index-tenor windows end past the maturity: the passes repeat on the full grid
        {false, Pillar::MaturityDate, false, false},
        {true, Pillar::LastRelevantDate, true, false},
        {true, Pillar::LastRelevantDate, false, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The curve type travels as an empty type_identity value, so the lambda can deduce it
        // without a curve being created.
        const auto same = [&]<class Curve>(std::type_identity<Curve>) {
            expect_same_nodes_as_whole_repricing<Curve>(c.at_par, c.pillar, c.exogenous, c.todays_fixing);
        };
        same(std::type_identity<PiecewiseYieldCurve<Discount, LogLinear>>{});
        same(std::type_identity<PiecewiseYieldCurve<ZeroYield, Linear>>{});
        same(std::type_identity<PiecewiseYieldCurve<ForwardRate, BackwardFlat>>{});
        // In the three cases above, solving a node leaves the curve before the previous node
        // unchanged. Cubic pieces also depend on neighbouring nodes, so earlier coupons can move
        // too and repricing only the tail has to allow for it.
        same(std::type_identity<PiecewiseYieldCurve<Discount, Cubic>>{});
    }
}

TEST(SwapRateHelper, DescribesItselfByItsTenorStartAndFixedFrequency) {
    Market market(TODAY);
    // The start is left out here because the forward start is zero days; the one-year start
    // further down adds the words "starting in 1Y".
    EXPECT_EQ(five_year(market)->description(), "5Y swap, annual");
    EXPECT_EQ(five_year(market, Handle<Quote>(), std::nullopt, Frequency::Semiannual)->description(),
              "5Y swap, semiannual");
    const auto forward = SwapRateHelper::try_with_details(
        handle_of(SimpleQuote::make(0.03)), Period(5, TimeUnit::Years), Target::make(), Frequency::Quarterly,
        BusinessDayConvention::ModifiedFollowing, bond_basis(), market.euribor6m, Handle<Quote>(),
        Period(1, TimeUnit::Years));
    EXPECT_EQ(forward->description(), "5Y swap starting in 1Y, quarterly");
}

}  // namespace orvane::swap_rate_helper_test
