// FuturesRateHelper: fits the quoted price of an interest-rate future over an
// absolute window [start, maturity] fixed at construction, with an optional
// convexity-adjustment quote:
//   implied price = 100 * (1 - (forward + convexity adjustment)),
//   forward = (P(start) / P(maturity) - 1) / year fraction,
// discount factors read off the curve being built without extrapolation.
//
// The start must follow the futures type's date convention: an IMM date (a
// Wednesday on day 15..21), an ASX date (a Friday on day 8..14), or anything
// for Custom. The helper observes its price and convexity quotes; its dates
// never move.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;

// The date convention a futures start date must follow.
enum class FuturesType : std::uint8_t { Imm = 0, Asx = 1, Custom = 2 };

class FuturesRateHelper final : public RateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Maturity: `calendar` advancing the start by length_in_months months with
    // `convention` and `end_of_month`; year fraction: `day_counter` from start
    // to maturity with both as reference period. Fails with "{} is not a
    // valid IMM date" / "{} is not a valid ASX date", or "helper dates exceed
    // supported range" when the maturity would leave 1901..2199.
    [[nodiscard]] static std::shared_ptr<FuturesRateHelper> make(Handle<Quote> price, Date start_date,
                                                                 std::uint32_t length_in_months, Calendar calendar,
                                                                 BusinessDayConvention convention, bool end_of_month,
                                                                 const DayCounter& day_counter,
                                                                 Handle<Quote> convexity_adjustment,
                                                                 FuturesType type);
    // Maturity: the index fixing calendar advancing the start by the index
    // tenor with the index convention, end of month off; the index day counter.
    [[nodiscard]] static std::shared_ptr<FuturesRateHelper> from_index(Handle<Quote> price, Date start_date,
                                                                       const std::shared_ptr<const IborIndex>& index,
                                                                       Handle<Quote> convexity_adjustment,
                                                                       FuturesType type);
    // Imm and Asx: an end date must be after the start ("end date ({}) must
    // be greater than start date ({})"); without one the maturity is the
    // third next IMM (ASX) date after the start, any month counting. Custom:
    // the end date is required ("a Custom futures helper requires an explicit
    // end date") and taken as given.
    [[nodiscard]] static std::shared_ptr<FuturesRateHelper> from_end_date(Handle<Quote> price, Date start_date,
                                                                          std::optional<Date> end_date,
                                                                          const DayCounter& day_counter,
                                                                          Handle<Quote> convexity_adjustment,
                                                                          FuturesType type);

    FuturesRateHelper(Key, Handle<Quote> price, Date start, Date maturity, Real year_fraction,
                      Handle<Quote> convexity_adjustment);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;

    // 0.0 when the convexity handle is empty, else its quote's value (whose
    // errors propagate).
    [[nodiscard]] Real convexity_adjustment() const;
    [[nodiscard]] const Handle<Quote>& convexity_handle() const noexcept { return convexity_; }
    [[nodiscard]] Real year_fraction() const noexcept { return year_fraction_; }

private:
    RateHelperBase base_;
    Handle<Quote> convexity_;
    Real year_fraction_;
};

}  // namespace orvane
