/*
 * Checks the base that bootstrap helpers share: the link to a curve, the default dates, the choice
 * of pillar, re-dating when the evaluation date moves, and the texts that describe helpers in
 * errors. A helper compares its quote with the rate implied by the curve it is linked to, and
 * holds that curve weakly, so the test that owns the curve decides when the link ends. The last
 * two tests call the message functions directly with made-up helpers.
 */
#include "core/termstructures/bootstrap_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::bootstrap_helper_test {

using bootstrap_testing::FunctionHelper;
using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using bootstrap_testing::RelativeSimpleRateHelper;
using bootstrap_testing::SimpleRateHelper;
using termstructure_testing::Watch;

const char* const NOT_SET = "term structure not set to this instance of bootstrap helper";

// The continuous rate on Actual/365 Fixed makes the growth over one 365-day year exactly
// exp(rate), the number that the expectations below rely on.
std::shared_ptr<YieldTermStructure> flat(Real rate) {
    return FlatForward::with_rate(reference(), rate, Actual365Fixed::make(), Compounding::Continuous,
                                  Frequency::Annual);
}

// A helper without a live curve must fail with a clear message, both before it is linked and after
// the curve has gone.
TEST(BootstrapHelper, PricesOnlyOnALiveLinkedCurve) {
    auto quote = SimpleQuote::make(0.03);
    auto helper = SimpleRateHelper::make(quote_handle(quote), reference() + Period(1, TimeUnit::Years));
    EXPECT_CORE_ERROR((void)helper->implied_quote(), NOT_SET);
    EXPECT_CORE_ERROR((void)helper->quote_error(), NOT_SET);
    // The quote can be read without any curve.
    EXPECT_EQ(helper->base().quote_value(), 0.03);

    auto curve = flat(0.03);
    helper->set_term_structure(curve);
    // Over one year the simple rate is exp(0.03) - 1, about 0.030455, so the quote error is about
    // -0.000455.
    const Real simple = (std::exp(0.03) - 1.0);
    EXPECT_NEAR(helper->implied_quote(), simple, 1e-14);
    EXPECT_NEAR(helper->quote_error(), 0.03 - simple, 1e-14);
    // the link is weak: dropping the curve unlinks it
    helper->base().register_curve_owner(curve);
    EXPECT_TRUE(helper->base().has_curve_owner());
    // This is the last strong reference. Resetting it destroys the curve and ends both the pricing
    // link and the owner entry.
    curve.reset();
    EXPECT_CORE_ERROR((void)helper->implied_quote(), NOT_SET);
    EXPECT_FALSE(helper->base().has_curve_owner());
}

// A helper can serve several curves and counts as owned while one of them lives. Dropping a leaves
// b as an owner, and dropping b leaves none. Registering c afterwards must work although both
// earlier entries are dead.
TEST(BootstrapHelper, OwnerRegistrationPrunesDeadCurves) {
    auto helper = SimpleRateHelper::make(quote_handle(SimpleQuote::make(0.03)), reference() + 30);
    auto a = flat(0.01);
    auto b = flat(0.02);
    helper->base().register_curve_owner(a);
    helper->base().register_curve_owner(b);
    a.reset();
    EXPECT_TRUE(helper->base().has_curve_owner());
    b.reset();
    EXPECT_FALSE(helper->base().has_curve_owner());
    auto c = flat(0.03);
    helper->base().register_curve_owner(c);
    EXPECT_TRUE(helper->base().has_curve_owner());
    c.reset();
    EXPECT_FALSE(helper->base().has_curve_owner());
}

// Neither helper is linked to a curve, so reading the curve first would give the NOT_SET message.
// The quote's own error shows that the quote is read first.
TEST(BootstrapHelper, QuoteErrorReportsTheQuoteFirst) {
    auto empty = FunctionHelper::make(Handle<Quote>(), reference() + 30, [](const YieldTermStructure&) { return 0.0; });
    EXPECT_CORE_ERROR((void)empty->quote_error(), "empty Handle cannot be dereferenced");
    auto invalid = FunctionHelper::make(quote_handle(SimpleQuote::make()), reference() + 30,
                                        [](const YieldTermStructure&) { return 0.0; });
    EXPECT_CORE_ERROR((void)invalid->quote_error(), "invalid SimpleQuote");
}

// A helper may set just some of its dates, and the others are then derived from those. A specific
// date wins over a general one: maturity_date() uses its own date, then the latest relevant date,
// then the latest date or the pillar.
TEST(BootstrapHelper, DateDefaultsFallBackInOrder) {
    const Date d1 = reference() + 10, d2 = reference() + 20;
    RateHelperBase base(Handle<Quote>{});
    // Probe overrides just the pure requirements, so the date methods under test are the defaults.
    // It keeps a reference, so dates set on the base later are visible through it, and the base
    // must outlive it.
    struct Probe final : RateHelper {
        explicit Probe(const RateHelperBase& b) : b_(b) {}
        const RateHelperBase& base() const override { return b_; }
        Real implied_quote() const override { return 0.0; }
        const RateHelperBase& b_;
    } probe(base);
    // Pillar and latest date can stand in for each other, yet with neither set the result is a
    // null date.
    EXPECT_EQ(probe.earliest_date(), Date());
    EXPECT_EQ(probe.maturity_date(), Date());
    EXPECT_EQ(probe.latest_relevant_date(), Date());
    EXPECT_EQ(probe.pillar_date(), Date());
    EXPECT_EQ(probe.latest_date(), Date());

    base.set_pillar_date(d1);
    EXPECT_EQ(probe.maturity_date(), d1);
    EXPECT_EQ(probe.latest_relevant_date(), d1);
    EXPECT_EQ(probe.latest_date(), d1);
    EXPECT_EQ(probe.pillar_date(), d1);

    RateHelperBase latest_only(Handle<Quote>{});
    // The reverse direction: with the latest date alone, the pillar falls back to it.
    latest_only.set_latest_date(d2);
    Probe other(latest_only);
    EXPECT_EQ(other.pillar_date(), d2);
    EXPECT_EQ(other.maturity_date(), d2);

    // The pillar d1 is still set on this base, so the next checks show which date wins when
    // several are present.
    base.set_latest_date(d2);
    base.set_latest_relevant_date(d2 + 1);
    EXPECT_EQ(probe.maturity_date(), d2 + 1);
    base.set_maturity_date(d2 + 2);
    EXPECT_EQ(probe.maturity_date(), d2 + 2);
    // Once set, the pillar is not affected by the dates added after it.
    EXPECT_EQ(probe.pillar_date(), d1);
}

// The custom range runs from the earliest date to the latest relevant date, which here lies 20
// days after the maturity. Both ends are accepted, and one day beyond either is refused. The other
// two choices ignore the custom date, so a null one does no harm there.
TEST(Pillar, ResolvesToTheChosenDateWithinTheInstrumentsRange) {
    const Date earliest = reference(), maturity = reference() + 100, relevant = reference() + 120;
    EXPECT_EQ(resolve_pillar(Pillar::MaturityDate, Date(), earliest, maturity, relevant), maturity);
    EXPECT_EQ(resolve_pillar(Pillar::LastRelevantDate, Date(), earliest, maturity, relevant), relevant);
    EXPECT_EQ(resolve_pillar(Pillar::CustomDate, earliest, earliest, maturity, relevant), earliest);
    EXPECT_EQ(resolve_pillar(Pillar::CustomDate, relevant, earliest, maturity, relevant), relevant);
    EXPECT_CORE_ERROR((void)resolve_pillar(Pillar::CustomDate, Date(), earliest, maturity, relevant),
                      "custom pillar date must be provided");
    EXPECT_CORE_ERROR((void)resolve_pillar(Pillar::CustomDate, earliest - 1, earliest, maturity, relevant),
                      "pillar date must be later than or equal to the instrument's earliest date");
    EXPECT_CORE_ERROR((void)resolve_pillar(Pillar::CustomDate, relevant + 1, earliest, maturity, relevant),
                      "pillar date must be before or equal to the instrument's latest relevant date");
}

// The last argument of make decides whether a helper follows the evaluation date. Both helpers
// share one quote and one Settings object, so any difference between them comes from that flag.
TEST(BootstrapHelper, TrackingHelpersRedateOncePerEvaluationDateChange) {
    auto settings = Settings::make();
    settings->set_evaluation_date(reference());
    auto quote = SimpleQuote::make(0.02);
    auto tracking = RelativeSimpleRateHelper::make(quote_handle(quote), settings, Period(1, TimeUnit::Years), true);
    auto fixed = RelativeSimpleRateHelper::make(quote_handle(quote), settings, Period(1, TimeUnit::Years), false);
    Watch heard(tracking->observable());
    Watch heard_fixed(fixed->observable());
    // The dates are set up once during construction, so the counter starts at 1 and later checks
    // look for increases.
    EXPECT_EQ(tracking->initializations, 1);

    settings->set_evaluation_date(reference());  // unchanged: nothing happens
    EXPECT_EQ(tracking->initializations, 1);
    EXPECT_EQ(heard.count(), 0);

    settings->set_evaluation_date(reference() + 1);
    EXPECT_EQ(tracking->initializations, 2);
    // The pillar is recomputed from the new date, one day later than before the move.
    EXPECT_EQ(tracking->pillar_date(), reference() + 1 + Period(1, TimeUnit::Years));
    // Re-dating must notify once, not once for the date and again for the helper's own change.
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(fixed->initializations, 1);
    EXPECT_EQ(heard_fixed.count(), 0);

    // a quote change notifies without re-dating
    quote->set_value(0.025);
    EXPECT_EQ(tracking->initializations, 2);
    EXPECT_EQ(heard.count(), 2);
    EXPECT_EQ(fixed->initializations, 1);
    // The fixed helper heard nothing of the date change, so this is its first notification, while
    // the tracking helper is at its second.
    EXPECT_EQ(heard_fixed.count(), 1);
}

TEST(BootstrapHelper, RelativeBaseWithoutSettingsIsAFatalFault) {
    // Asking for relative dates without settings is a programming error, so it ends in a fatal
    // fault and not in a CoreError that a caller could catch.
    EXPECT_FATAL((void)RateHelperBase::new_relative(quote_handle(SimpleQuote::make(0.02)), nullptr, true, {}),
                 "a helper with relative dates needs a Settings object");
}

// The report ranks helpers by how far the curve misses their quote once they are left out. Each
// Removal holds the label, the signed miss that is printed and the distance used for sorting.
// Sorted, the distances run NaN, 49.97, 0.005, 0.005, 0.001, which gives e, c, b, d, a.
TEST(BootstrapHelper, ARemovalReportListsTheQuotesFurthestOffFirst) {
    using bootstrap_helper_detail::Removal;
    using bootstrap_helper_detail::with_removals;
    const CoreError refusal("refused", "core/x.cpp", 1);
    // distances in units of rate: a futures price missed by 0.5 (0.005) lies as far off as a rate missed by 0.005,
    // and ties keep the order given; a distance that cannot be told (NaN) comes first
    const std::vector<Removal> given{{"a", 0.001, 0.001}, {"b", 0.5, bootstrap_helper_detail::rate_distance(97.0, 0.5)},
                                     {"c", -49.97, 49.97}, {"d", 0.005, 0.005}, {"e", 0.2, std::nan("")}};
    EXPECT_EQ(with_removals(refusal, given, "").message(),
              "refused; the other helpers fit without any one of 5 quotes: without the quote of e, on a curve that "
              "misses it by 0.2; without the quote of c, on a curve that misses it by -49.97; without the quote of b, "
              "on a curve that misses it by 0.5; without the quote of d, on a curve that misses it by 0.005; without "
              "the quote of a, on a curve that misses it by 0.001");
    // The distance drops the sign of the miss. For a quote as small as 0.03 it is the miss itself.
    EXPECT_EQ(bootstrap_helper_detail::rate_distance(0.03, -0.01), 0.01);
    // A quote of large magnitude is read on a scale of 100, so 2.0 becomes 0.02, and the negative
    // sign of the quote makes no difference.
    EXPECT_EQ(bootstrap_helper_detail::rate_distance(-120.0, 2.0), 0.02);
}

// Labels start from the description, quote and dates. Helpers that agree on these are twins and
// get extra details, and those that still read the same get an ordinal. Details shared by the
// whole group are left out, since they would tell nothing apart.
TEST(BootstrapHelper, LabelsThatReadTheSameAreToldApartByTheFirstDetailsThatDiffer) {
    using bootstrap_helper_detail::LabelParts;
    const Date maturity(17, Month::January, 2029);
    // The quote defaults to 0.03 and the dates are the same throughout, so two calls with equal
    // arguments give true twins.
    const auto swap = [&](std::string calendar, std::string index, std::optional<Real> quote = 0.03) {
        return LabelParts{"5Y swap, annual", quote, maturity, maturity,
                          {{"calendar", std::move(calendar)}, {"index", std::move(index)}}};
    };
    // The bracket is left open because an ordinal may follow the dates inside it.
    const std::string dates = "(maturity 2029-01-17, pillar 2029-01-17";
    // [0] and [1] differ in their calendar only, [2] from [1] in its index only, [3] is [0] again, [4] has no
    // twin, [5] lacks the index detail, [6] has no readable quote
    const std::vector<LabelParts> strip{swap("TARGET", "E"), swap("US", "E"), swap("US", "S"),
                                        swap("TARGET", "E"), swap("TARGET", "E", 0.04),
                                        LabelParts{"5Y swap, annual", 0.05, maturity, maturity, {{"calendar", "US"}}},
                                        swap("TARGET", "E", std::nullopt)};
    // Labels come back in the order of these indices. Entry 5 is skipped here and used in the next
    // check.
    const std::vector<std::size_t> named{0, 1, 2, 3, 4, 6};
    EXPECT_EQ(bootstrap_helper_detail::distinct_labels(strip, named),
              (std::vector<std::string>{
                  "the 5Y swap, annual, calendar TARGET, index E, quoted 0.03 " + dates + "; the 1st of 2 helpers so "
                  "described)",
                  "the 5Y swap, annual, calendar US, index E, quoted 0.03 " + dates + ")",
                  "the 5Y swap, annual, calendar US, index S, quoted 0.03 " + dates + ")",
                  "the 5Y swap, annual, calendar TARGET, index E, quoted 0.03 " + dates + "; the 2nd of 2 helpers so "
                  "described)",
                  "the 5Y swap, annual, quoted 0.04 " + dates + ")",
                  "the 5Y swap, annual, its quote unreadable " + dates + ")"}));
    // a detail one twin lacks tells it apart as "none"
    const std::vector<LabelParts> partial{swap("US", "E", 0.05), strip[5]};
    const std::vector<std::size_t> both{0, 1};
    EXPECT_EQ(bootstrap_helper_detail::distinct_labels(partial, both),
              (std::vector<std::string>{"the 5Y swap, annual, index E, quoted 0.05 " + dates + ")",
                                        "the 5Y swap, annual, index none, quoted 0.05 " + dates + ")"}));
    // ordinals past the third
    const std::vector<LabelParts> many(13, swap("TARGET", "E"));
    // Ordinals count positions in the full list, not among the helpers named: index 3 is the 4th
    // of 13, although it is the first label asked for. Indices 10 to 12 check that 11, 12 and 13
    // take "th" and not the endings of 1, 2 and 3.
    const std::vector<std::size_t> some{3, 10, 11, 12};
    const auto labels = bootstrap_helper_detail::distinct_labels(many, some);
    const std::vector<std::string> places{"4th", "11th", "12th", "13th"};
    for (std::size_t k = 0; k < some.size(); ++k)
        EXPECT_EQ(labels[k], "the 5Y swap, annual, quoted 0.03 " + dates + "; the " + places[k] +
                                 " of 13 helpers so described)");
}

}  // namespace orvane::bootstrap_helper_test
