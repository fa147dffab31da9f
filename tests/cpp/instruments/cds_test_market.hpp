// A small credit market for the CDS tests: a Settings object with an
// evaluation date, a flat hazard-rate curve and a flat discount curve behind
// relinkable handles, both referenced on the evaluation date and counting
// Actual/365 (Fixed), and the standard quarterly CDS schedule.
#pragma once

#include <memory>

#include "core/instruments/credit_default_swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"
#include "core/time/schedule.hpp"

namespace orvane::testing {

struct CdsTestMarket {
    explicit CdsTestMarket(Date today_, Real hazard = 0.02, Real rate = 0.03) : today(today_) {
        settings->set_evaluation_date(today);
        hazard_quote = SimpleQuote::make(hazard);
        probability.link_to(FlatHazardRate::make(today, Handle<Quote>(hazard_quote), Actual365Fixed::make()));
        discount.link_to(
            FlatForward::with_rate(today, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    }

    // Quarterly CDS dates from `start` to `end` on weekdays, Following.
    [[nodiscard]] static Schedule cds_schedule(Date start, Date end, DateGeneration rule = DateGeneration::CDS) {
        return Schedule(start, end, Period(3, TimeUnit::Months), WeekendsOnly::make(), BusinessDayConvention::Following,
                        BusinessDayConvention::Unadjusted, rule, false);
    }

    Date today;
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<SimpleQuote> hazard_quote;
    RelinkableHandle<DefaultProbabilityTermStructure> probability;
    RelinkableHandle<YieldTermStructure> discount;
};

}  // namespace orvane::testing
