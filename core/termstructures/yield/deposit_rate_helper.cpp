/*
 * Implies a deposit rate by forecasting an index fixing off the curve being bootstrapped. Each
 * date computation either replaces the dates together and clears the recorded failure, or records
 * a failure and leaves them as they were. Pricing looks at that record first, then has the curve
 * calculated, and only then asks the index copy, which reads the curve through the handle that
 * set_term_structure links.
 */
#include "core/termstructures/yield/deposit_rate_helper.hpp"

#include <utility>

#include "core/indexes/ibor_index.hpp"
#include "core/quotes/simple_quote.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<DepositRateHelper> DepositRateHelper::make(Handle<Quote> quote,
                                                           const std::shared_ptr<const IborIndex>& index) {
    ORV_ASSERT(index != nullptr, "a deposit helper needs an index");
    auto helper = make_self_linked<DepositRateHelper>(Key(), std::move(quote), *index);
    // The date computation records its failure instead of throwing, so the status is turned into
    // an exception here and no caller receives a helper without dates.
    helper->initialize_dates();
    if (helper->status_) throw *helper->status_;
    return helper;
}

std::shared_ptr<DepositRateHelper> DepositRateHelper::from_rate(const std::shared_ptr<const IborIndex>& index,
                                                                Real rate) {
    return make(make_quote_handle(rate), index);
}

// forwarding_ is declared before index_, so the handle already exists when the index is cloned
// onto it.
DepositRateHelper::DepositRateHelper(Key, Handle<Quote> quote, const IborIndex& index,
                                     SelfLink<DepositRateHelper> self)
    : index_(index.clone_with(forwarding_)),
      base_(RateHelperBase::new_relative(std::move(quote), index.settings(), true, self.relink())) {}

void DepositRateHelper::initialize_dates() {
    // Results go to locals first: a throw halfway, say from maturity_date, then leaves no member
    // half updated.
    Date earliest, fixing, maturity;
    auto failure = rate_helper_detail::capture([&] {
        const Date today = rate_helper_detail::evaluation_date(base_);
        // With a Monday-to-Friday calendar, a Saturday evaluation date becomes Monday, and the
        // value date is taken from Monday.
        const Date reference = index_->fixing_calendar().adjust(today, BusinessDayConvention::Following);
        earliest = index_->value_date(reference);
        fixing = index_->fixing_date(earliest);
        maturity = index_->maturity_date(earliest);
    });
    if (failure) {
        status_ = std::move(failure);
        return;
    }
    base_.set_earliest_date(earliest);
    base_.set_latest_date(maturity);
    base_.set_maturity_date(maturity);
    base_.set_latest_relevant_date(maturity);
    base_.set_pillar_date(maturity);
    fixing_date_ = fixing;
    status_.reset();
}

Real DepositRateHelper::implied_quote() const {
    if (status_) throw *status_;
    // a stale curve bootstraps first, so a refused one answers with its refusal
    rate_helper_detail::require_calculated(*base_.term_structure());
    return index_->fixing(fixing_date_, true);
}

void DepositRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    // A strong link would let the helper keep the curve alive, which becomes an ownership cycle if
    // the curve holds its helpers.
    rate_helper_detail::link_weakly(forwarding_, curve);
    base_.set_term_structure(curve);
}

std::string DepositRateHelper::description() const { return fmt("{} deposit", index_->tenor()); }

std::vector<HelperDetail> DepositRateHelper::details() const {
    return {{"day counter", index_->day_counter().name()},
            {"calendar", index_->fixing_calendar().name()},
            {"convention", fmt("{}", index_->business_day_convention())},
            {"end of month", index_->end_of_month() ? "yes" : "no"},
            {"fixing days", fmt("{}", index_->fixing_days())},
            {"index", index_->name()}};
}

}  // namespace orvane
