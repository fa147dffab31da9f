// OvernightIndexFutureRateHelper: fits the quoted price of a future on an
// overnight index over an explicit reference period [value date, maturity
// date), the period's overnight rates averaged or compounded; the implied
// price is the price of an OvernightIndexFuture valued off the curve being
// built, convexity adjustment included. SofrFutureRateHelper builds one for
// a listed SOFR future from its reference month and year.
//
// Dates: earliest = value date; maturity = maturity date; pillar = the
// maturity date (for MaturityDate and LastRelevantDate alike) or a custom
// date inside the period (both ends inclusive). Latest and latest relevant =
// the latest date the price reads: the maturity date, or the first business
// day after it where the last overnight rate still forecast runs past a
// maturity that is not a business day (an averaged month ending on a
// weekend reads the forward to the Monday after it). That date follows the
// evaluation date, which the helper observes with its price and convexity
// quotes and the fixings of the index; the pillar never moves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/cashflows/rate_averaging.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class OvernightIndex;
class OvernightIndexFuture;
class Settings;

class OvernightIndexFutureRateHelper final : public RateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "futures price handle is empty", the custom pillar messages
    // ("custom pillar date must be provided", "custom pillar date before
    // start of reference period", "custom pillar date after end of reference
    // period") and the future's construction error. A null index is a fatal
    // fault.
    [[nodiscard]] static std::shared_ptr<OvernightIndexFutureRateHelper> make(
        Handle<Quote> price, Date value_date, Date maturity_date, const std::shared_ptr<const OvernightIndex>& index,
        Handle<Quote> convexity_adjustment, RateAveraging averaging_method, Pillar pillar = Pillar::LastRelevantDate,
        Date custom_pillar_date = Date());

    OvernightIndexFutureRateHelper(Key, Handle<Quote> price, Date value_date, Date maturity_date, Date pillar_date,
                                   const OvernightIndex& index, Handle<Quote> convexity_adjustment,
                                   RateAveraging averaging_method);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // The future's price off the linked curve's current nodes.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // The index's: its fixings and evaluation date split the period into
    // known and forecast parts.
    [[nodiscard]] std::shared_ptr<Settings> pricing_settings() const override;
    // The latest date the price reads on the current evaluation date (the
    // maturity date when that cannot be told: the price then fails).
    [[nodiscard]] Date latest_relevant_date() const override;
    [[nodiscard]] Date latest_date() const override { return latest_relevant_date(); }

    [[nodiscard]] const std::shared_ptr<OvernightIndexFuture>& future() const noexcept { return future_; }
    // The future's convexity adjustment (0.0 without a quote).
    [[nodiscard]] Real convexity_adjustment() const;

private:
    RateHelperBase base_;
    RelinkableHandle<YieldTermStructure> forwarding_;
    std::shared_ptr<OvernightIndexFuture> future_;
};

struct SofrFutureRateHelper {
    SofrFutureRateHelper() = delete;
    // Quarterly: from the third Wednesday of the reference month to the third
    // Wednesday three months later, compounded; Monthly: the calendar month,
    // averaged; on a new SOFR index with `settings`. Fails with "only monthly
    // and quarterly SOFR futures accepted", "month {} outside
    // January-December range [1,12]", "year {} out of bound. It must be in
    // [1901,2199]", "helper dates exceed supported range" (a period ending
    // after 2199), then as OvernightIndexFutureRateHelper::make.
    [[nodiscard]] static std::shared_ptr<OvernightIndexFutureRateHelper> make(
        Handle<Quote> price, std::uint32_t reference_month, std::int32_t reference_year, Frequency reference_frequency,
        Handle<Quote> convexity_adjustment, std::shared_ptr<Settings> settings,
        Pillar pillar = Pillar::LastRelevantDate, Date custom_pillar_date = Date());
};

}  // namespace orvane
