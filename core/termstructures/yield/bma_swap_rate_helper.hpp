// BMASwapRateHelper: fits the fair Ibor fraction of a BMA municipal swap,
// the fraction of an IBOR rate that, paid against the weekly BMA index,
// gives the swap a zero value. It bootstraps the curve that forecasts the BMA
// index: the BMA leg forecasts on a private BMA index over a handle the
// helper relinks weakly to the curve being built, while the IBOR leg
// forecasts on the IBOR index's own forwarding curve, which also discounts
// the swap.
//
// The swap follows the evaluation date of the indexes' Settings: it is
// rebuilt whenever that date moves. The helper observes its quote, the
// evaluation date, both indexes' forwarding curves and, of their fixings,
// those the swap's price reads (coupons fixing today or earlier;
// FixingReads). A failed rebuild keeps the last good swap
// and dates, and implied_quote reports the failure until a later rebuild
// succeeds.
//
// Dates: earliest = the swap's start; maturity = the swap's maturity; latest,
// latest relevant and pillar = the value date of the BMA fixing of the first
// Wednesday after the adjusted maturity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>

#include "core/error.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/fixing_reads.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class BMAIndex;
class BMASwap;
class IborIndex;
class Settings;

class BMASwapRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails, in this order, with "BMA fraction quote is empty", "BMA and Ibor
    // indexes must share settings", "BMA settlement days outside supported
    // range", "BMA periods must use calendar units" and "BMA periods must be
    // positive and within supported range" (tenor, then BMA period, then the
    // IBOR tenor), then with the error of the first date initialisation.
    // Null indexes are fatal faults.
    [[nodiscard]] static std::shared_ptr<BMASwapRateHelper> make(
        Handle<Quote> quote, Period tenor, std::uint32_t settlement_days, Calendar calendar, Period bma_period,
        BusinessDayConvention bma_convention, DayCounter bma_day_counter, std::shared_ptr<const BMAIndex> bma_index,
        std::shared_ptr<const IborIndex> libor_index);

    BMASwapRateHelper(Key, Handle<Quote> quote, Period tenor, std::uint32_t settlement_days, Calendar calendar,
                      Period bma_period, BusinessDayConvention bma_convention, DayCounter bma_day_counter,
                      std::shared_ptr<const BMAIndex> bma_index, std::shared_ptr<const IborIndex> libor_index,
                      SelfLink<BMASwapRateHelper> self);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // The stored initialisation error; then the curve link's error; then the
    // swap's fair Ibor fraction, recalculated off the curve's current nodes.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // Never throws: the outcome is stored (see try_initialize_dates).
    void initialize_dates() override;
    // Recomputes the swap and dates from the evaluation date held in the
    // base's relative state. Fails with "evaluation date is not set", "BMA
    // evaluation date outside supported range" (outside serials
    // 381..109560), "invalid BMA schedule or date range" (a date leaving the
    // supported range or a schedule that cannot be generated), and the
    // swap's, maturity's and value date's own errors. A failure is stored for
    // implied_quote and the last good swap and dates stay.
    void try_initialize_dates();

    [[nodiscard]] std::shared_ptr<BMASwap> swap() const { return *swap_.borrow(); }
    [[nodiscard]] std::optional<CoreError> initialization_error() const { return *initialization_error_.borrow(); }

private:
    RateHelperBase base_;
    Period tenor_;
    Period bma_period_;
    Calendar calendar_;
    DayCounter bma_day_counter_;
    std::shared_ptr<const BMAIndex> bma_index_;
    std::shared_ptr<const IborIndex> libor_index_;
    // the stored fixings each leg's price reads
    FixingReads bma_reads_;
    FixingReads libor_reads_;
    std::shared_ptr<Settings> settings_;
    RelinkableHandle<YieldTermStructure> term_structure_handle_;
    mutable Cell<std::shared_ptr<BMASwap>> swap_{nullptr};
    mutable Cell<std::optional<CoreError>> initialization_error_{std::optional<CoreError>()};
    std::uint32_t settlement_days_;
    BusinessDayConvention bma_convention_;
};

}  // namespace orvane
