/*
 * Turns the quoted price of an overnight-index future into a constraint for a curve bootstrap. The
 * factory checks its input and settles the pillar, then the constructor builds a future on a clone
 * of the index that forecasts from the helper's own relinkable handle. A bootstrap first calls
 * set_term_structure, which points that handle at the curve, and then implied_quote, which
 * reprices the future on it and needs the curve already set. The SOFR factory only derives the
 * period and averaging from a contract month, then goes through the general factory.
 */
#include "core/termstructures/yield/overnight_index_future_rate_helper.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_index_future.hpp"
#include "core/settings.hpp"
#include "core/time/period.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<OvernightIndexFutureRateHelper> OvernightIndexFutureRateHelper::make(
    Handle<Quote> price, Date value_date, Date maturity_date, const std::shared_ptr<const OvernightIndex>& index,
    Handle<Quote> convexity_adjustment, RateAveraging averaging_method, Pillar pillar, Date custom_pillar_date) {
    ORV_ASSERT(index != nullptr, "an overnight-index future helper needs an index");
    ORV_REQUIRE(!price.is_empty(), "futures price handle is empty");
    Date pillar_date = maturity_date;
    if (pillar == Pillar::CustomDate) {
        // Tested before the range checks, so that an omitted date is reported as missing and not
        // as lying outside the period.
        ORV_REQUIRE(!custom_pillar_date.is_null(), "custom pillar date must be provided");
        ORV_REQUIRE(custom_pillar_date >= value_date, "custom pillar date before start of reference period");
        ORV_REQUIRE(custom_pillar_date <= maturity_date, "custom pillar date after end of reference period");
        pillar_date = custom_pillar_date;
    }
    return std::make_shared<OvernightIndexFutureRateHelper>(Key(), std::move(price), value_date, maturity_date,
                                                            pillar_date, *index, std::move(convexity_adjustment),
                                                            averaging_method);
}

// Members initialise in declaration order: base_, forwarding_, future_. The convexity handle is
// therefore registered with while still intact and moved into the future only afterwards, and
// forwarding_ exists before the index is cloned onto it. Reordering the member declarations would
// break both.
OvernightIndexFutureRateHelper::OvernightIndexFutureRateHelper(Key, Handle<Quote> price, Date value_date,
                                                               Date maturity_date, Date pillar_date,
                                                               const OvernightIndex& index,
                                                               Handle<Quote> convexity_adjustment,
                                                               RateAveraging averaging_method)
    : base_([&] {
          auto [observable, forwarder] = ResetThenNotify::forwarder();
          convexity_adjustment.register_observer(forwarder);
          return RateHelperBase::assemble(std::move(price), std::move(observable), std::move(forwarder), nullptr);
      }()),
      future_(OvernightIndexFuture::make(index.clone_with(forwarding_), value_date, maturity_date,
                                         std::move(convexity_adjustment), averaging_method)) {
    // Past fixings and the evaluation date decide which part of the period is
    // known: both must reach the curves although the dates never move.
    const auto& settings = index.settings();
    settings->register_fixing_observer(index.name(), base_.forwarder());
    settings->observable().register_observer(base_.forwarder());
    base_.set_earliest_date(value_date);
    base_.set_latest_date(maturity_date);
    base_.set_maturity_date(maturity_date);
    base_.set_latest_relevant_date(maturity_date);
    base_.set_pillar_date(pillar_date);
}

std::shared_ptr<Settings> OvernightIndexFutureRateHelper::pricing_settings() const {
    return future_->index()->settings();
}

Real OvernightIndexFutureRateHelper::implied_quote() const {
    // a stale curve bootstraps before the future calculates
    rate_helper_detail::require_calculated(*base_.term_structure());
    // Forced on each call, because the bootstrap changes the node values between trials and a
    // price kept from an earlier trial would mislead the solver.
    future_->recalculate();
    return future_->npv();
}

void OvernightIndexFutureRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    // The curve holds its helpers by shared pointer, so an owning link back from the helper would
    // form a cycle and neither would be freed.
    rate_helper_detail::link_weakly(forwarding_, curve);
    base_.set_term_structure(curve);
}

// Worked out afresh on each call, since the answer moves with the evaluation date. If the future
// or the Settings throws a CoreError, the maturity date stored by the constructor is returned
// instead.
Date OvernightIndexFutureRateHelper::latest_relevant_date() const {
    try {
        return future_->latest_forecast_date(future_->index()->settings()->evaluation_date());
    } catch (const CoreError&) {
        return base_.latest_relevant_date();
    }
}

Real OvernightIndexFutureRateHelper::convexity_adjustment() const { return future_->convexity_adjustment(); }

std::shared_ptr<OvernightIndexFutureRateHelper> SofrFutureRateHelper::make(
    Handle<Quote> price, std::uint32_t reference_month, std::int32_t reference_year, Frequency reference_frequency,
    Handle<Quote> convexity_adjustment, std::shared_ptr<Settings> settings, Pillar pillar, Date custom_pillar_date) {
    ORV_ASSERT(settings != nullptr, "a SOFR future helper needs a Settings object");
    ORV_REQUIRE(reference_frequency == Frequency::Quarterly || reference_frequency == Frequency::Monthly,
                "only monthly and quarterly SOFR futures accepted");
    // Must precede the cast to Month below, which checks nothing itself.
    ORV_REQUIRE(reference_month >= 1 && reference_month <= 12, "month {} outside January-December range [1,12]",
                reference_month);
    ORV_REQUIRE(reference_year >= Date::MIN_YEAR && reference_year <= Date::MAX_YEAR,
                "year {} out of bound. It must be in [1901,2199]", reference_year);
    const auto month = static_cast<Month>(reference_month);
    Date start, end;
    RateAveraging averaging;
    // A valid reference year can still give an end date out of range: December 2199 ends in 2200
    // for either frequency. The guard covers the date arithmetic for that case.
    rate_helper_detail::guard_dates([&] {
        if (reference_frequency == Frequency::Quarterly) {
            start = Date::nth_weekday(3, Weekday::Wednesday, month, reference_year);
            const Date later = start + Period(3, TimeUnit::Months);
            // Adding three months only finds the right month and year; the third Wednesday has to
            // be looked up again. For March 2024 the start is 20 March, three months later is 20
            // June, but the period ends on 19 June. Taking the year from the shifted date carries
            // a December contract into the next year.
            end = Date::nth_weekday(3, Weekday::Wednesday, later.month(), later.year());
            averaging = RateAveraging::Compound;
        } else {
            start = Date(1, month, reference_year);
            end = start + Period(1, TimeUnit::Months);
            averaging = RateAveraging::Simple;
        }
    });
    // The forwarding handle can stay empty because the helper's constructor clones the index onto
    // its own handle.
    const auto index = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), std::move(settings)));
    return OvernightIndexFutureRateHelper::make(std::move(price), start, end, index, std::move(convexity_adjustment),
                                                averaging, pillar, custom_pillar_date);
}

std::string OvernightIndexFutureRateHelper::description() const {
    return fmt("overnight-index future from {} to {}", base_.earliest_date(), base_.maturity_date());
}

// Reading the convexity adjustment can throw, so a CoreError is caught here and the text stays
// "unreadable"; otherwise, describing a helper in an error message could itself fail.
std::vector<HelperDetail> OvernightIndexFutureRateHelper::details() const {
    std::string convexity = "unreadable";
    try {
        convexity = fmt("{}", short_form(future_->convexity_adjustment()));
    } catch (const CoreError&) {
        // named as unreadable
    }
    return {{"index", future_->index()->name()}, {"convexity adjustment", std::move(convexity)}};
}

}  // namespace orvane
