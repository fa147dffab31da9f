#include "core/termstructures/yield/fixing_reads.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "core/cashflows/average_bma_coupon.hpp"
#include "core/cashflows/floating_rate_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/settings.hpp"

namespace orvane {

// The dates read and the values the history held for them (none where it
// held nothing) when they were last looked at.
struct FixingReads::Record {
    std::shared_ptr<const Settings> settings;
    std::string key;
    std::vector<Date> dates;
    std::vector<std::optional<Real>> values;

    // Looks the dates up again; true, with the new values recorded, when one
    // differs in any bit (a NaN stored again is no change).
    bool refresh() {
        bool changed = false;
        for (std::size_t k = 0; k < dates.size(); ++k) {
            const std::optional<Real> now = settings->fixing_by_key(key, dates[k]);
            if (same(now, values[k])) continue;
            values[k] = now;
            changed = true;
        }
        return changed;
    }

    static bool same(std::optional<Real> a, std::optional<Real> b) noexcept {
        if (a.has_value() != b.has_value()) return false;
        return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
    }
};

// Registered with the notifier of the index name; the helper's forwarder is
// registered with `heard`, which it notifies only when a read value changed.
class FixingReads::Watch final : public Observer {
public:
    explicit Watch(std::shared_ptr<Cell<Record>> record) : record_(std::move(record)) {}

    void update() override {
        // the record is released before the helper hears: its forwarder may
        // compute the dates again
        const bool changed = record_->borrow_mut()->refresh();
        if (changed) heard_.notify_observers();
    }

    [[nodiscard]] const Observable& heard() const noexcept { return heard_; }

private:
    std::shared_ptr<Cell<Record>> record_;
    Observable heard_;
};

FixingReads::FixingReads(const InterestRateIndex& index, const ResetThenNotify::CellPtr& forwarder)
    : record_(make_shared_cell<Record>(Record{index.base().settings(), index.base().fixing_key(), {}, {}})),
      watch_(make_shared_cell<Watch>(record_)) {
    watch_->borrow()->heard().register_observer(forwarder);
    index.base().settings()->fixing_notifier(index.base().fixing_key())->register_observer(watch_);
}

void FixingReads::read(std::vector<Date> dates) const {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    auto record = record_->borrow_mut();
    record->values.clear();
    for (const Date date : dates) record->values.push_back(record->settings->fixing_by_key(record->key, date));
    record->dates = std::move(dates);
}

namespace fixing_reads_detail {

void append_history_dates(const Leg& leg, Date today, std::vector<Date>& dates) {
    for (const auto& flow : leg) {
        if (const auto* floating = dynamic_cast<const FloatingRateCoupon*>(flow.get())) {
            if (const auto* overnight = dynamic_cast<const OvernightIndexedCoupon*>(floating)) {
                const OvernightSchedule& schedule = *overnight->schedule();
                if (schedule.size() == 0 || schedule.fixing_date(0) > today) return;
                for (std::size_t k = 0; k < schedule.size() && schedule.fixing_date(k) <= today; ++k)
                    dates.push_back(schedule.fixing_date(k));
            } else {
                const Date date = floating->fixing_date();
                if (date > today) return;
                dates.push_back(date);
            }
        } else if (const auto* bma = dynamic_cast<const AverageBMACoupon*>(flow.get())) {
            // every weekly fixing but the last, whose week starts at the end
            const std::vector<Date>& fixings = bma->fixing_dates();
            if (fixings.empty() || fixings.front() > today) return;
            for (std::size_t k = 0; k + 1 < fixings.size() && fixings[k] <= today; ++k)
                dates.push_back(fixings[k]);
        }
    }
}

}  // namespace fixing_reads_detail

}  // namespace orvane
