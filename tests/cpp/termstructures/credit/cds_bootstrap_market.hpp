// A CDS quote strip for the credit bootstrap tests: a Settings object with
// an evaluation date, a flat Actual/365 (Fixed) discount curve referenced on
// it behind a relinkable handle, and running-spread quotes for standard
// quarterly contracts (one business day to protection, CDS dates, weekday
// calendar, Actual/360) from 1 to 10 years.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/cds_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"

namespace orvane::testing {

struct CdsBootstrapMarket {
    static constexpr Real RECOVERY = 0.4;

    explicit CdsBootstrapMarket(Date today_) : today(today_) {
        settings->set_evaluation_date(today);
        discount.link_to(
            FlatForward::with_rate(today, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
        const int years[] = {1, 2, 3, 4, 5, 7, 10};
        const Real spreads[] = {0.0050, 0.0065, 0.0080, 0.0092, 0.0100, 0.0115, 0.0130};
        for (std::size_t k = 0; k < 7; ++k) {
            tenors.emplace_back(years[k], TimeUnit::Years);
            quotes.push_back(SimpleQuote::make(spreads[k]));
        }
    }

    [[nodiscard]] std::shared_ptr<SpreadCdsHelper> spread_helper(std::size_t k, PricingModel model,
                                                                 DateGeneration rule = DateGeneration::CDS) const {
        CdsHelperTerms terms;
        terms.model = model;
        return SpreadCdsHelper::with_terms(Handle<Quote>(quotes[k]), tenors[k], 1, WeekendsOnly::make(),
                                           Frequency::Quarterly, BusinessDayConvention::Following, rule, RECOVERY,
                                           Actual360::make(), discount, settings, terms);
    }

    [[nodiscard]] std::vector<std::shared_ptr<DefaultProbabilityHelper>> spread_helpers(PricingModel model) const {
        std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers;
        for (std::size_t k = 0; k < quotes.size(); ++k) helpers.push_back(spread_helper(k, model));
        return helpers;
    }

    Date today;
    std::shared_ptr<Settings> settings = Settings::make();
    RelinkableHandle<YieldTermStructure> discount;
    std::vector<Period> tenors;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
};

}  // namespace orvane::testing
