// OISRateHelper: fits the par fixed rate of an overnight-indexed swap, with
// an optional overnight spread and an optional exogenous discount curve.
//
// The swap is built by MakeOis on a private copy of the caller's overnight
// index (forecasting on a handle the helper owns) and discounted on a second
// private handle; a bootstrap points the forwarding handle at the curve being
// built and the discounting handle at the exogenous curve when one is linked
// at that moment, else at the curve being built. The swap is rebuilt whenever
// the evaluation date of the given Settings moves; a failed rebuild keeps the
// last good swap and dates and is reported by implied_quote until a later one
// succeeds.
//
// The helper observes its quote, the evaluation date, the spread quote and
// the exogenous discount handle; of its index's fixings, only those its price
// reads (the overnight fixings of today or earlier, for a swap settling
// today; FixingReads).
//
// Dates: latest relevant = the latest of the maturity, the last payment of
// each leg and the swap's last fixing end; the latest date is the latest
// relevant date (not the pillar).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>

#include "core/cashflows/rate_averaging.hpp"
#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/fixing_reads.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class OvernightIndex;
class OvernightIndexedSwap;
class Settings;

class OISRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "helper and index must share settings" unless `settings` is
    // the index's very object, then with the error of the first rebuild: the
    // builder's errors (among them "no evaluation date set: MakeOIS needs a
    // reference date to derive the start date"), the swap's last-fixing
    // error, the pillar messages or "helper dates exceed supported range". A
    // null index or Settings is a fatal fault.
    [[nodiscard]] static std::shared_ptr<OISRateHelper> try_new(
        std::uint32_t settlement_days, Period tenor, Handle<Quote> quote,
        const std::shared_ptr<const OvernightIndex>& index,
        std::optional<Handle<YieldTermStructure>> exogenous_discount, std::uint32_t payment_lag,
        BusinessDayConvention payment_convention, Frequency payment_frequency, Period forward_start,
        Handle<Quote> overnight_spread, Pillar pillar, Date custom_pillar_date, RateAveraging averaging_method,
        std::shared_ptr<Settings> settings);

    OISRateHelper(Key, std::uint32_t settlement_days, Period tenor, Handle<Quote> quote, const OvernightIndex& index,
                  std::optional<Handle<YieldTermStructure>> exogenous_discount, std::uint32_t payment_lag,
                  BusinessDayConvention payment_convention, Frequency payment_frequency, Period forward_start,
                  Handle<Quote> overnight_spread, Pillar pillar, Date custom_pillar_date,
                  RateAveraging averaging_method, std::shared_ptr<Settings> settings,
                  SelfLink<OISRateHelper> self);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // -(overnight NPV + spread * overnight BPS / 1bp) / (fixed BPS / 1bp), the
    // swap repriced in place on the curve's current nodes.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // Never throws: a failure is recorded and the last good swap and dates stay.
    void initialize_dates() override;

    [[nodiscard]] const std::shared_ptr<OvernightIndexedSwap>& swap() const noexcept { return swap_; }
    [[nodiscard]] const std::shared_ptr<OvernightIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const Handle<Quote>& overnight_spread() const noexcept { return spread_; }
    [[nodiscard]] const std::optional<Handle<YieldTermStructure>>& exogenous_discount() const noexcept {
        return exogenous_discount_;
    }
    [[nodiscard]] const std::optional<CoreError>& status() const noexcept { return status_; }

private:
    Pillar pillar_;
    Date custom_pillar_date_;
    Period tenor_;
    Period forward_start_;
    RelinkableHandle<YieldTermStructure> forwarding_;
    RelinkableHandle<YieldTermStructure> discounting_;
    std::shared_ptr<OvernightIndex> index_;
    RateHelperBase base_;
    // the stored fixings the swap's price reads
    FixingReads fixing_reads_;
    Handle<Quote> spread_;
    std::shared_ptr<Settings> settings_;
    std::optional<CoreError> status_;
    std::shared_ptr<OvernightIndexedSwap> swap_;
    std::optional<Handle<YieldTermStructure>> exogenous_discount_;
    std::uint32_t settlement_days_;
    std::uint32_t payment_lag_;
    Frequency payment_frequency_;
    RateAveraging averaging_method_;
    BusinessDayConvention payment_convention_;
};

}  // namespace orvane
