// Test-only rate helpers for the bootstrap tests: one quoting the simple rate
// from the curve's reference date to a date, one whose implied quote is any
// function of the curve, and a strip builder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/period.hpp"

namespace orvane::bootstrap_testing {

inline Date reference() { return Date(15, Month::January, 2025); }

[[nodiscard]] inline Handle<Quote> quote_handle(const std::shared_ptr<SimpleQuote>& quote) {
    return Handle<Quote>(std::shared_ptr<Quote>(quote));
}

// Quotes the simple rate (1/D - 1)/tau from the curve's reference date to
// `rate_end` (its pillar unless given; a later date becomes its latest
// relevant date, so its node depends on the next one). Counts its pricings.
class SimpleRateHelper final : public RateHelper {
public:
    SimpleRateHelper(Handle<Quote> quote, Date pillar, Date rate_end)
        : base_(std::move(quote)), rate_end_(rate_end.is_null() ? pillar : rate_end) {
        base_.set_pillar_date(pillar);
        base_.set_latest_relevant_date(rate_end_);
        base_.set_earliest_date(reference());
    }
    [[nodiscard]] static std::shared_ptr<SimpleRateHelper> make(Handle<Quote> quote, Date pillar,
                                                                Date rate_end = Date()) {
        return std::make_shared<SimpleRateHelper>(std::move(quote), pillar, rate_end);
    }

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override {
        const auto curve = base_.term_structure();
        ++pricings;
        const Real tau = curve->time_from_reference(rate_end_);
        return (1.0 / curve->discount_date(rate_end_) - 1.0) / tau;
    }

    mutable std::uint64_t pricings = 0;

private:
    RateHelperBase base_;
    Date rate_end_;
};

// A helper whose implied quote is `implied(curve)`; dates as given.
class FunctionHelper final : public RateHelper {
public:
    using Implied = std::function<Real(const YieldTermStructure&)>;
    FunctionHelper(Handle<Quote> quote, Date pillar, Date latest_relevant, Implied implied)
        : base_(std::move(quote)), implied_(std::move(implied)) {
        base_.set_pillar_date(pillar);
        base_.set_latest_relevant_date(latest_relevant);
    }
    [[nodiscard]] static std::shared_ptr<FunctionHelper> make(Handle<Quote> quote, Date pillar, Implied implied,
                                                              Date latest_relevant = Date()) {
        return std::make_shared<FunctionHelper>(std::move(quote), pillar, latest_relevant, std::move(implied));
    }
    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override { return implied_(*base_.term_structure()); }

private:
    RateHelperBase base_;
    Implied implied_;
};

// A simple-rate helper whose pillar is `tenor` after the evaluation date; it
// follows the evaluation date when `tracks` is set.
class RelativeSimpleRateHelper final : public RateHelper, public RelativeDateRateHelper {
public:
    struct Key {};
    RelativeSimpleRateHelper(Key, Handle<Quote> quote, std::shared_ptr<Settings> settings, Period tenor, bool tracks,
                             const SelfLink<RelativeSimpleRateHelper>& self)
        : base_(RateHelperBase::new_relative(std::move(quote), std::move(settings), tracks, self.relink())),
          tenor_(tenor) {}
    [[nodiscard]] static std::shared_ptr<RelativeSimpleRateHelper> make(Handle<Quote> quote,
                                                                        std::shared_ptr<Settings> settings,
                                                                        Period tenor, bool tracks) {
        auto helper = make_self_linked<RelativeSimpleRateHelper>(Key{}, std::move(quote), std::move(settings), tenor,
                                                                 tracks);
        helper->initialize_dates();
        return helper;
    }

    void initialize_dates() override {
        ++initializations;
        const Date today = *base_.relative_state()->borrow()->evaluation_date;
        base_.set_earliest_date(today);
        base_.set_pillar_date(today + tenor_);
    }
    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override {
        const auto curve = base_.term_structure();
        const Date end = base_.pillar_date();
        const Real tau = curve->time_from_reference(end);
        return (1.0 / curve->discount_date(end) - 1.0) / tau;
    }

    int initializations = 0;

private:
    RateHelperBase base_;
    Period tenor_;
};

// A strip of simple-rate helpers: 1, 2, 3, 6 and 9 months, then 1 to `years`
// years, quoting 2% rising by 0.1% per pillar.
struct Strip {
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<RateHelper>> helpers;
    std::vector<Date> pillars;

    explicit Strip(int years = 20) {
        std::vector<Period> tenors;
        for (int m : {1, 2, 3, 6, 9}) tenors.emplace_back(m, TimeUnit::Months);
        for (int y = 1; y <= years; ++y) tenors.emplace_back(y, TimeUnit::Years);
        for (std::size_t k = 0; k < tenors.size(); ++k) {
            quotes.push_back(SimpleQuote::make(0.02 + 0.001 * static_cast<Real>(k)));
            pillars.push_back(reference() + tenors[k]);
            helpers.push_back(SimpleRateHelper::make(quote_handle(quotes.back()), pillars.back()));
        }
    }
    // The discount factor that reprices helper k exactly.
    [[nodiscard]] Real exact_discount(std::size_t k) const {
        const Real tau = Actual365Fixed::make().year_fraction(reference(), pillars[k]);
        return 1.0 / (1.0 + quotes[k]->value() * tau);
    }
};

}  // namespace orvane::bootstrap_testing
