// BMAIndex: the weekly US municipal swap rate. It fixes once a week, on
// Wednesday or, when that is a holiday of the US government-bond calendar,
// the first business day after it; each fixing applies from its value date
// (one business day later) to the next fixing's value date. Named "BMA1W
// Actual/Actual (ISDA)", USD, forecast on a forwarding curve reached through
// a handle that may be empty or relinked.
#pragma once

#include <memory>

#include "core/indexes/interest_rate_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class Settings;

// The latest Wednesday on or before `date`; fatal for a date whose previous
// Wednesday falls before 1901-01-01.
[[nodiscard]] Date previous_wednesday(Date date);

class BMAIndex final : public InterestRateIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // Never fails. The forwarder listens to the handle.
    [[nodiscard]] static std::shared_ptr<BMAIndex> make(Handle<YieldTermStructure> forwarding,
                                                        std::shared_ptr<Settings> settings);
    BMAIndex(Key, Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings);

    [[nodiscard]] const InterestRateIndexBase& base() const override { return base_; }
    // A business day in 1901-01-08..2199-12-31 with no business day from its
    // week's Wednesday up to the day before.
    [[nodiscard]] bool valid_fixing_date(Date date) const override;
    // The value date of the next weekly fixing: "BMA value date outside
    // supported range" outside 1901-01-08..2199-12-17.
    [[nodiscard]] Date maturity_date(Date value_date) const override;
    // (D(start) / D(end) − 1) / t over the fixing's value date and maturity:
    // "BMA forecasting curve is empty" first, then the date and curve errors.
    [[nodiscard]] Real forecast_fixing(Date fixing_date) const override;

    // The weekly fixing dates around [start, end]: the Wednesdays from the one
    // on or before start to the one on or before end + 7 days, each moved to
    // the next business day when a holiday. Fails with "fixing schedule start
    // is after end" and "fixing schedule outside supported dates".
    [[nodiscard]] Schedule fixing_schedule(Date start, Date end) const;

    [[nodiscard]] const Handle<YieldTermStructure>& forwarding_term_structure() const noexcept { return forwarding_; }

private:
    InterestRateIndexBase base_;
    Handle<YieldTermStructure> forwarding_;
};

}  // namespace orvane
