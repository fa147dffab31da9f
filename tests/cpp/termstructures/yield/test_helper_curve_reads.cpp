// What the iterative bootstrap's shortcut on local interpolations rests on:
// a helper's price reads the curve at no date past its latest relevant date.
// A recording curve logs the latest time each helper kind's price reads on
// every weekday of 2019-2025; then strips of those kinds, built on every
// bootstrap, reprice every helper within the bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/cashflows/rate_averaging.hpp"
#include "core/indexes/bma_index.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/global_bootstrap.hpp"
#include "core/termstructures/local_bootstrap.hpp"
#include "core/termstructures/yield/bma_swap_rate_helper.hpp"
#include "core/termstructures/yield/bond_helper.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/fra_rate_helper.hpp"
#include "core/termstructures/yield/futures_rate_helper.hpp"
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/overnight_index_future_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/imm.hpp"
#include "core/time/schedule.hpp"

namespace orvane::helper_curve_reads_test {

using Helpers = std::vector<std::shared_ptr<RateHelper>>;

// exp(-3% t) on Actual/365 (Fixed) times, so a time read is a whole number
// of days; keeps the latest time asked.
class RecordingCurve final : public YieldTermStructure {
public:
    explicit RecordingCurve(Date reference)
        : base_(TermStructureBase::with_reference_date(reference, std::nullopt, Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The largest date there is, so that a read far out is recorded and not refused as lying past
    // the end of the curve.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] Real discount_impl(Real t) const override {
        // Pricing goes through this const method, which is why the two records below are mutable.
        latest = std::max(latest, t);
        ++reads;
        return std::exp(-0.03 * t);
    }
    // A value below any time on the curve, so a helper that reads nothing can't appear to have
    // read too far.
    mutable Real latest = -1.0;
    mutable std::size_t reads = 0;

private:
    TermStructureBase base_;
};

// Makes a new quote on each call, so no two helpers share one.
Handle<Quote> quote(Real value) { return Handle<Quote>(std::shared_ptr<Quote>(SimpleQuote::make(value))); }

// One Settings object through the years: SOFR, €STR and Euribor fixings of
// every business day before the evaluation date, and on every other day the
// evaluation date's own, so that both the stored and the forecast first
// fixing are read.
struct Market {
    // Members are initialised in the order they are declared: the settings have to come before the
    // indexes that take them, and the flat curve before the indexes that forecast on it.
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<YieldTermStructure> flat =
        FlatForward::with_rate(Date(2, Month::January, 2018), 0.02, Actual365Fixed::make(), Compounding::Continuous,
                               Frequency::Annual);
    // An empty handle gives these indexes no forecasting curve of their own, which leaves the
    // projection to the curve a helper is linked to. The _flat variants and libor forecast on the
    // fixed flat curve instead.
    std::shared_ptr<OvernightIndex> sofr = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), settings));
    std::shared_ptr<OvernightIndex> estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), settings));
    std::shared_ptr<IborIndex> euribor3m = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    std::shared_ptr<IborIndex> euribor6m = Euribor::six_months(Handle<YieldTermStructure>(), settings);
    std::shared_ptr<IborIndex> euribor3m_flat = Euribor::three_months(Handle<YieldTermStructure>(flat), settings);
    std::shared_ptr<IborIndex> euribor6m_flat = Euribor::six_months(Handle<YieldTermStructure>(flat), settings);
    std::shared_ptr<IborIndex> libor = IborIndex::make(
        "USDLibor", Period(3, TimeUnit::Months), 2, Currency::usd(),
        UnitedStates::make(unitedstates::Market::GovernmentBond), BusinessDayConvention::ModifiedFollowing, true,
        Actual360::make(), Handle<YieldTermStructure>(flat), settings);
    std::shared_ptr<BMAIndex> bma = BMAIndex::make(Handle<YieldTermStructure>(), settings);
    // The first date whose fixings are not stored yet. It starts four months before the first
    // tested day because the running futures average over past fixings: on 2 January 2019 the
    // quarterly one reaches back to 17 October 2018.
    Date stored = Date(1, Month::September, 2018);

    // Moves to `today`, storing the fixings before it (and its own on odd serials).
    void move_to(Date today) {
        // Dates have to be passed in rising order, each one once, because the stored date only
        // moves forward. Days skipped by the caller, such as weekends or the gap between sampled
        // dates, are filled in here.
        for (; stored < today; stored = stored + 1) add_fixings(stored);
        settings->set_evaluation_date(today);
        // Serial parity alternates from day to day, and as a week has seven days, a given weekday
        // is odd in one week and even in the next. Both cases therefore occur on each weekday.
        if (today.serial_number() % 2 == 1) {
            add_fixings(today);
            // Counts today as done, so that the loop of the next call doesn't add the same fixing
            // twice.
            stored = stored + 1;
        }
    }

private:
    void add_fixings(Date d) const {
        // Generic because the overnight and the Ibor indexes are held by different pointer types.
        // Each index is asked whether it fixes on the date, since their holidays differ.
        const auto add = [d](const auto& index) {
            if (index->valid_fixing_date(d)) index->add_fixing(d, 0.02);
        };
        add(sofr);
        add(estr);
        add(euribor3m);
        add(euribor6m);
        // Kept out of the lambda because its fixings have another level, 1.5% instead of 2%.
        if (bma->valid_fixing_date(d)) bma->add_fixing(d, 0.015);
    }
};

// Helpers of one kind on the market's evaluation date.
struct Kind {
    std::string name;
    // Called anew for each date, since the helpers' dates follow from the evaluation date.
    std::function<Helpers(const Market&, Date)> make;
};

std::shared_ptr<RateHelper> sofr_future(const Market& m, Date today, int months_ahead, Frequency frequency) {
    Date month = today + Period(months_ahead, TimeUnit::Months);
    // Quarterly contracts exist for March, June, September and December here, so the month is
    // moved forward to the next multiple of three: November plus three months is February, which
    // becomes March. The year is read after this walk and so follows a step over the year end.
    if (frequency == Frequency::Quarterly)
        while (static_cast<int>(month.month()) % 3 != 0) month = month + Period(1, TimeUnit::Months);
    return SofrFutureRateHelper::make(quote(97.0), static_cast<std::uint32_t>(month.month()), month.year(), frequency,
                                      Handle<Quote>(), m.settings);
}

// A future over [start, end) averaged or compounded: the ones the SOFR
// contracts do not give (monthly compounded, quarterly averaged).
std::shared_ptr<RateHelper> overnight_future(const Market& m, Date start, Date end, RateAveraging averaging) {
    return OvernightIndexFutureRateHelper::make(quote(97.0), start, end, m.sofr, Handle<Quote>(), averaging);
}

std::shared_ptr<RateHelper> ois(const Market& m, const std::shared_ptr<OvernightIndex>& index, std::uint32_t settlement,
                                Period tenor, std::uint32_t lag, Period forward_start = Period(0, TimeUnit::Days)) {
    // The pillar is the last relevant date, so the empty custom pillar date goes unused.
    return OISRateHelper::try_new(settlement, tenor, quote(0.03), index, std::nullopt, lag,
                                  BusinessDayConvention::Following, Frequency::Annual, forward_start, Handle<Quote>(),
                                  Pillar::LastRelevantDate, Date(), RateAveraging::Compound, m.settings);
}

std::shared_ptr<RateHelper> swap(const Market& m, int years, Real spread, Period forward_start) {
    // The floating leg uses the six-month index without a curve of its own, so its forecasts read
    // the curve being tested.
    return SwapRateHelper::try_with_details(quote(0.03), Period(years, TimeUnit::Years), Target::make(),
                                            Frequency::Annual, BusinessDayConvention::ModifiedFollowing,
                                            Thirty360::with_convention(Thirty360::Convention::BondBasis), m.euribor6m,
                                            quote(spread), forward_start);
}

std::shared_ptr<RateHelper> bond(const Market& m, Date today, int years, Real coupon) {
    // Starting five months back puts the bond inside its first six-month coupon period, so accrued
    // interest enters the price. A two-year bond therefore has about nineteen months left.
    const Date issue = today - Period(5, TimeUnit::Months);
    const Schedule schedule(issue, issue + Period(years, TimeUnit::Years), Period(6, TimeUnit::Months),
                            Target::make(), BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                            DateGeneration::Backward, false);
    // The schedule keeps its unadjusted dates while payments follow the Following convention: a
    // coupon date on a Saturday is paid on the next business day, so the last payment can come
    // after the schedule's end.
    return FixedRateBondHelper::make(quote(100.0), 2, schedule, {coupon},
                                     Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                     BusinessDayConvention::Following, issue, 100.0, 100.0, std::nullopt, std::nullopt,
                                     Target::make(), BusinessDayConvention::Unadjusted, false, BondPriceType::Clean,
                                     m.settings);
}

std::vector<Kind> kinds() {
    using enum TimeUnit;
    // The lambdas below copy this one with [=], because they are stored in the returned vector and
    // outlive this call; a reference would dangle.
    const auto months = [](int n) { return Period(n, Months); };
    return {
        {"deposit", [](const Market& m, Date) -> Helpers {
             return {DepositRateHelper::make(quote(0.03), m.euribor3m),
                     DepositRateHelper::make(quote(0.03), m.euribor6m)};
         }},
        {"FRA", [=](const Market& m, Date) -> Helpers {
             // The first two differ only in the last flag, so both of its settings are priced on
             // the same dates.
             return {FraRateHelper::try_new(quote(0.03), months(3), m.euribor3m, true),
                     FraRateHelper::try_new(quote(0.03), months(3), m.euribor3m, false),
                     FraRateHelper::try_new(quote(0.03), months(18), m.euribor6m, true)};
         }},
        {"IMM future", [](const Market& m, Date today) -> Helpers {
             // The second contract is searched from the first one's date, so the two follow each
             // other on the cycle.
             const Date first = imm::next_date(today, true);
             return {FuturesRateHelper::from_index(quote(97.0), first, m.euribor3m, Handle<Quote>(), FuturesType::Imm),
                     FuturesRateHelper::from_index(quote(97.0), imm::next_date(first, true), m.euribor3m,
                                                   Handle<Quote>(), FuturesType::Imm)};
         }},
        {"SOFR monthly future", [](const Market& m, Date today) -> Helpers {
             // The contract of the current month mixes stored fixings with forecasts, while next
             // month's has no past part.
             return {sofr_future(m, today, 0, Frequency::Monthly), sofr_future(m, today, 1, Frequency::Monthly)};
         }},
        {"SOFR quarterly future", [=](const Market& m, Date today) -> Helpers {
             // the contract running now (its reference quarter started up to three months ago) and the next
             Helpers out;
             for (int ahead : {-3, 0}) {
                 const Date start = Date::nth_weekday(3, Weekday::Wednesday, (today + months(ahead)).month(),
                                                      (today + months(ahead)).year());
                 // Three months from a third Wednesday need not be one, so the end is looked up
                 // again in its month: 17 October 2018 leads to 17 January 2019, a Thursday, and
                 // the end becomes the 16th.
                 const Date next = start + months(3);
                 const Date end = Date::nth_weekday(3, Weekday::Wednesday, next.month(), next.year());
                 // Past the third Wednesday of this month the earlier contract has ended. On 17
                 // January 2019 the one from October ended the day before and is left out.
                 if (end > today) out.push_back(overnight_future(m, start, end, RateAveraging::Compound));
             }
             out.push_back(sofr_future(m, today, 3, Frequency::Quarterly));
             return out;
         }},
        {"overnight future, other averaging", [=](const Market& m, Date today) -> Helpers {
             const Date month(1, today.month(), today.year());
             const Date quarter = Date::nth_weekday(3, Weekday::Wednesday, (today + months(1)).month(),
                                                    (today + months(1)).year());
             // Serves only to find the month and year of the end; the end itself is that month's
             // third Wednesday.
             const Date quarter_end = quarter + months(3);
             return {overnight_future(m, month, month + months(1), RateAveraging::Compound),
                     overnight_future(m, month + months(1), month + months(2), RateAveraging::Compound),
                     overnight_future(m, quarter,
                                      Date::nth_weekday(3, Weekday::Wednesday, quarter_end.month(), quarter_end.year()),
                                      RateAveraging::Simple),
                     // ends on the evaluation date's weekend or holiday when there is one ahead
                     overnight_future(m, today - 20, today + 3, RateAveraging::Simple),
                     overnight_future(m, today - 20, today + 3, RateAveraging::Compound)};
         }},
        {"swap", [=](const Market& m, Date) -> Helpers {
             // Zero, positive and negative spreads are paired with a spot start and with starts
             // one and six months forward.
             return {swap(m, 2, 0.0, Period(0, Days)), swap(m, 5, 0.001, months(1)), swap(m, 10, -0.0005, months(6))};
         }},
        {"OIS", [=](const Market& m, Date) -> Helpers {
             Helpers out;
             // Three settlements, two lags and four tenors make 24 helpers. Settlement 1 takes
             // SOFR and the others €STR, so both calendars are covered, and the one-day tenor
             // leaves the least room between start and end.
             for (std::uint32_t settlement : {0u, 1u, 2u})
                 for (std::uint32_t lag : {0u, 2u})
                     for (const Period tenor : {Period(1, Days), Period(1, Weeks), months(1), Period(3, Years)})
                         out.push_back(ois(m, settlement == 1 ? m.sofr : m.estr, settlement, tenor, lag));
             out.push_back(ois(m, m.sofr, 2, Period(2, Years), 2, months(3)));
             return out;
         }},
        {"Ibor-Ibor basis", [](const Market& m, Date) -> Helpers {
             Helpers out;
             // The flag tells which leg is solved for. That leg gets the index without a curve,
             // and the other leg forecasts on the flat curve, so only one leg depends on the curve
             // being tested.
             for (bool base : {true, false})
                 out.push_back(IborIborBasisSwapRateHelper::try_new(
                     quote(0.001), Period(5, Years), 2, Target::make(), BusinessDayConvention::ModifiedFollowing, false,
                     base ? m.euribor3m : m.euribor3m_flat, base ? m.euribor6m_flat : m.euribor6m,
                     Handle<YieldTermStructure>(m.flat), base));
             return out;
         }},
        {"BMA swap", [=](const Market& m, Date) -> Helpers {
             // The quote of 0.7 is a fraction of Libor and not a rate. Libor forecasts on the flat
             // curve, which leaves the BMA leg to the tested one.
             return {BMASwapRateHelper::make(quote(0.7), Period(2, Years), 2,
                                             UnitedStates::make(unitedstates::Market::GovernmentBond), months(1),
                                             BusinessDayConvention::Following,
                                             ActualActual::with_convention(ActualActual::Convention::ISDA), m.bma,
                                             m.libor)};
         }},
        {"bond", [](const Market& m, Date today) -> Helpers {
             return {bond(m, today, 2, 0.025), bond(m, today, 7, 0.035)};
         }},
    };
}

// Counts for one kind over all tested days. The helper and read counts show that the check had
// something to check.
struct Tally {
    std::size_t helpers = 0;
    std::size_t reads = 0;
    std::size_t past_pillar = 0;  // latest relevant date after the pillar: passes run
    std::size_t past_latest_relevant = 0;
};

TEST(HelperCurveReads, NoPriceReadsPastItsLatestRelevantDate) {
    Market market;
    const auto all = kinds();
    std::map<std::string, Tally> tallies;
    for (Date today(2, Month::January, 2019); today <= Date(31, Month::December, 2025); today = today + 1) {
        // Only weekends are skipped. Holidays stay in, because an evaluation date that is no
        // business day moves the start dates.
        if (today.weekday() == Weekday::Saturday || today.weekday() == Weekday::Sunday) continue;
        // Has to run before the helpers are made, since they take their dates from the evaluation
        // date in the settings.
        market.move_to(today);
        const auto curve = std::make_shared<RecordingCurve>(today);
        for (const Kind& kind : all) {
            // Creates the entry even if each helper of the kind turns out to be expired, so the
            // check for a positive count below still sees that kind.
            Tally& tally = tallies[kind.name];
            for (const auto& helper : kind.make(market, today)) {
                SCOPED_TRACE(::testing::Message()
                             << kind.name << " on " << fmt("{}", today) << ": " << helper->description());
                if (helper->pillar_date() <= today) continue;  // expired: takes no node
                helper->set_term_structure(curve);
                // Reset after linking and right before pricing, so that the record holds the reads
                // of this helper's price alone, although the helpers of a day share one curve.
                curve->latest = -1.0;
                curve->reads = 0;
                // The implied quote is what triggers the reads. Being finite shows that a price
                // was worked out, without which the record would mean nothing.
                ASSERT_TRUE(std::isfinite(helper->implied_quote()));
                const Date relevant = helper->latest_relevant_date();
                ++tally.helpers;
                tally.reads += curve->reads;
                if (relevant > helper->pillar_date()) ++tally.past_pillar;
                // No tolerance is needed: both times come from the same day counter and reference
                // date, so a read on the latest relevant date itself gives an equal number and
                // passes.
                if (curve->latest > curve->time_from_reference(relevant)) {
                    ++tally.past_latest_relevant;
                    // Multiplying by 365 turns an Actual/365 time back into days: 91 / 365 becomes
                    // 91.
                    ADD_FAILURE() << "reads " << curve->latest * 365.0 << " days after " << fmt("{}", today)
                                  << ", latest relevant date " << fmt("{}", relevant);
                }
            }
        }
    }
    for (const auto& [name, tally] : tallies) {
        std::printf("  %-36s %6zu helpers %9zu reads %6zu past the pillar %zu past the latest relevant date\n",
                    name.c_str(), tally.helpers, tally.reads, tally.past_pillar, tally.past_latest_relevant);
        // A kind without a single priced helper would pass the next check for want of data.
        EXPECT_GT(tally.helpers, 0u) << name;
        EXPECT_EQ(tally.past_latest_relevant, 0u) << name;
    }
}

// Strips of every kind above on one date, quoted off a curve near 2-3%.
std::vector<std::pair<std::string, Helpers>> strips(const Market& m, Date today) {
    using enum TimeUnit;
    std::vector<std::pair<std::string, Helpers>> out;
    Helpers sofr;
    // Seven contracts from the current month on, at prices from 98.00 down to 97.88, that is rates
    // from 2.00% to 2.12%. They end well before the two-year swap that follows, so the pillars
    // keep their order.
    for (int k = 0; k < 7; ++k) {
        const Date month = today + Period(k, Months);
        sofr.push_back(SofrFutureRateHelper::make(quote(98.0 - 0.02 * k), static_cast<std::uint32_t>(month.month()),
                                                  month.year(), Frequency::Monthly, Handle<Quote>(), m.settings));
    }
    const std::pair<int, Real> ois_quotes[] = {{2, 0.023}, {3, 0.024}, {5, 0.026}, {10, 0.031}};
    for (const auto& [years, rate] : ois_quotes)
        sofr.push_back(OISRateHelper::try_new(2, Period(years, Years), quote(rate), m.sofr, std::nullopt, 2,
                                              BusinessDayConvention::Following, Frequency::Annual, Period(0, Days),
                                              Handle<Quote>(), Pillar::LastRelevantDate, Date(),
                                              RateAveraging::Compound, m.settings));
    out.emplace_back("SOFR monthly futures then OIS", sofr);

    Helpers quarterly;
    Date month = today;
    for (int k = 0; k < 4; ++k) {
        // Steps at least one month, so each round reaches a new contract: from January the months
        // are March, June, September and December, while from March the first is June.
        do month = month + Period(1, Months);
        while (static_cast<int>(month.month()) % 3 != 0);
        quarterly.push_back(SofrFutureRateHelper::make(quote(97.5 - 0.05 * k),
                                                       static_cast<std::uint32_t>(month.month()), month.year(),
                                                       Frequency::Quarterly, Handle<Quote>(), m.settings));
    }
    // One more year on each tenor gives swaps of 3, 4, 6 and 11 years, all maturing after the
    // fourth contract, which ends some fifteen months out at the latest.
    for (const auto& [years, rate] : ois_quotes)
        if (years > 1) quarterly.push_back(ois(m, m.sofr, 2, Period(years + 1, Years), 2));
    out.emplace_back("SOFR quarterly futures then OIS", quarterly);

    Helpers euribor{DepositRateHelper::make(quote(0.025), m.euribor3m)};
    // The search starts where the deposit roughly ends, so the first future carries on from it and
    // the pillars stay apart.
    Date imm = imm::next_date(today + Period(3, Months), true);
    // Each round moves to the next date of the cycle. The third contract ends before the two-year
    // swap does.
    for (int k = 0; k < 3; ++k, imm = imm::next_date(imm, true))
        euribor.push_back(FuturesRateHelper::from_index(quote(97.4 - 0.03 * k), imm, m.euribor3m, Handle<Quote>(),
                                                        FuturesType::Imm));
    euribor.push_back(swap(m, 2, 0.0, Period(0, Days)));
    euribor.push_back(swap(m, 5, 0.001, Period(1, Months)));
    euribor.push_back(swap(m, 10, -0.0005, Period(6, Months)));
    out.emplace_back("Euribor deposit, futures, swaps", euribor);

    // the overnight rate at the stored fixing: on days that store today's it is known
    Helpers estr{OISRateHelper::try_new(0, Period(1, Days), quote(0.02), m.estr, std::nullopt, 0,
                                        BusinessDayConvention::Following, Frequency::Annual, Period(0, Days),
                                        Handle<Quote>(), Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                        m.settings)};
    // These swaps settle in two days and start after the overnight one above, which settles at
    // once.
    for (const Period tenor : {Period(1, Weeks), Period(1, Months), Period(6, Months), Period(1, Years),
                               Period(3, Years), Period(10, Years)})
        estr.push_back(ois(m, m.estr, 2, tenor, 2));
    out.emplace_back("ESTR OIS", estr);

    Helpers basis{DepositRateHelper::make(quote(0.025), m.euribor3m)};
    for (int years : {1, 2, 5})
        basis.push_back(IborIborBasisSwapRateHelper::try_new(
            quote(-0.001), Period(years, Years), 2, Target::make(), BusinessDayConvention::ModifiedFollowing, false,
            m.euribor3m, m.euribor6m_flat, Handle<YieldTermStructure>(m.flat), true));
    out.emplace_back("basis swaps", basis);

    Helpers bonds;
    // Coupons rise with maturity, 2.4%, 2.6%, 3.0% and 3.4%, and all four bonds are priced at 100,
    // so the yields rise along with them.
    for (int years : {2, 3, 5, 7}) bonds.push_back(bond(m, today, years, 0.02 + 0.002 * years));
    out.emplace_back("bonds", bonds);

    Helpers bma;
    for (int years : {1, 2, 3})
        bma.push_back(BMASwapRateHelper::make(quote(0.7), Period(years, Years), 2,
                                              UnitedStates::make(unitedstates::Market::GovernmentBond),
                                              Period(1, Months), BusinessDayConvention::Following,
                                              ActualActual::with_convention(ActualActual::Convention::ISDA), m.bma,
                                              m.libor));
    out.emplace_back("BMA swaps", bma);
    return out;
}

// The worst |quote error| of a built curve; none for a refusal.
template <class Curve>
std::optional<Real> worst_miss(const std::shared_ptr<Curve>& curve, const Helpers& helpers) {
    // The curve is built on its first read, so this discount sets off the bootstrap. A CoreError
    // from it counts as a refusal; any other exception passes through and fails the test.
    try {
        (void)curve->discount(0.01);
    } catch (const CoreError&) {
        return std::nullopt;
    }
    Real worst = 0.0;
    // Reads the helpers as the bootstrap left them, linked to this curve, so it has to run before
    // another curve is built on the same helpers.
    for (const auto& helper : helpers) worst = std::max(worst, std::fabs(helper->quote_error()));
    return worst;
}

// Builds and measures in one expression: the temporary curve lives until the errors have been
// taken, and only the number leaves this function. The same helpers can then go into the next
// bootstrap.
template <class T, class I, class B = IterativeBootstrap>
std::optional<Real> build(Date today, const Helpers& helpers, B bootstrap = B()) {
    return worst_miss(PiecewiseYieldCurve<T, I, B>::with_bootstrap(today, helpers, Actual365Fixed::make(),
                                                                   std::move(bootstrap)),
                      helpers);
}

TEST(HelperCurveReads, EveryBuiltStripRepricesOnEveryBootstrap) {
    using Build = std::optional<Real> (*)(Date, const Helpers&);
    // The curves are of unrelated template types. Lambdas without captures convert to one plain
    // function pointer type, which lets a single table hold them all.
    const std::pair<const char*, Build> bootstraps[] = {
        {"iterative log-linear discount", [](Date t, const Helpers& h) { return build<Discount, LogLinear>(t, h); }},
        {"iterative linear zero", [](Date t, const Helpers& h) { return build<ZeroYield, Linear>(t, h); }},
        {"iterative flat forward", [](Date t, const Helpers& h) { return build<ForwardRate, BackwardFlat>(t, h); }},
        {"iterative convex-monotone",
         [](Date t, const Helpers& h) { return build<ForwardRate, ConvexMonotone>(t, h); }},
        {"iterative cubic zero", [](Date t, const Helpers& h) { return build<ZeroYield, Cubic>(t, h); }},
        {"global log-linear discount",
         [](Date t, const Helpers& h) { return build<Discount, LogLinear, GlobalBootstrap>(t, h); }},
        {"local convex-monotone",
         [](Date t, const Helpers& h) { return build<ForwardRate, ConvexMonotone, LocalBootstrap>(t, h); }},
    };
    Market market;
    // For each bootstrap the number of curves built and refused, summed over strips and dates.
    std::map<std::string, std::pair<std::size_t, std::size_t>> built_refused;
    // every 13th weekday: each weekday comes round, and month ends among them
    std::size_t weekday = 0;
    for (Date today(2, Month::January, 2019); today <= Date(31, Month::December, 2025); today = today + 1) {
        if (today.weekday() == Weekday::Saturday || today.weekday() == Weekday::Sunday) continue;
        // The counter goes up on skipped weekdays too. Thirteen weekdays are two weeks and three
        // days, so from Wednesday the samples fall on Monday, Thursday, Tuesday, Friday and then
        // Wednesday again.
        if (weekday++ % 13 != 0) continue;
        market.move_to(today);
        // The strips are made once per date and shared by the seven bootstraps, each of which
        // links the helpers to a curve of its own.
        for (const auto& [strip, helpers] : strips(market, today)) {
            for (const auto& [name, make] : bootstraps) {
                SCOPED_TRACE(::testing::Message() << strip << " on " << fmt("{}", today) << ", " << name);
                const std::optional<Real> miss = make(today, helpers);
                auto& [built, refused] = built_refused[std::string(name)];
                // A refusal is counted and does not fail the test; the claim covers only the
                // curves that were built.
                if (!miss) {
                    ++refused;
                    continue;
                }
                ++built;
                // The bound holds for the worst helper of the strip, so one badly repriced quote
                // is enough to fail.
                EXPECT_LE(*miss, REPRICING_TOLERANCE);
            }
        }
    }
    // The refusals are printed so that a rise in their number can be seen, since no check here
    // limits them.
    for (const auto& [name, counts] : built_refused)
        std::printf("  %-32s %5zu built %4zu refused\n", name.c_str(), counts.first, counts.second);
}

}  // namespace orvane::helper_curve_reads_test
