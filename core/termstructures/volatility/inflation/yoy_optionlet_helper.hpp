// Year-on-year optionlet volatility helpers: a quoted year-on-year cap or
// floor price and the instrument that reprices it off the volatility curve
// being bootstrapped. The instrument's engine reads its volatility through a
// relinkable handle that the helper points, weakly, at that curve.
#pragma once

#include <cstdint>
#include <memory>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YoYInflationCapFloor;

// The helper interface of year-on-year optionlet volatility curves, with the
// shared quote-error and date-fallback rules.
using YoYOptionletVolatilityHelper = BootstrapHelper<YoYOptionletVolatilitySurface>;

class YoYOptionletHelper final : public YoYOptionletVolatilityHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // A `length_years` cap or floor from MakeYoYInflationCapFloor (type,
    // index, length, calendar, lag, interpolation, settings; then nominal,
    // fixing days, strike, payment day counter and engine); its errors pass
    // through; "helper and engine must share settings" first when `engine`
    // is a year-on-year cap/floor engine over an index on another Settings
    // object. The earliest and latest dates are the fixing dates of the
    // first and last coupons. `volatility` must be the handle `engine` reads.
    [[nodiscard]] static std::shared_ptr<YoYOptionletHelper> make(
        Real nominal, Real strike, Handle<Quote> quote, CapFloorType type, const Period& observation_lag,
        DayCounter day_counter, Calendar calendar, std::uint32_t fixing_days,
        std::shared_ptr<const YoYInflationIndex> index, CpiInterpolationType interpolation,
        std::int32_t length_years, std::shared_ptr<PricingEngine> engine,
        RelinkableHandle<YoYOptionletVolatilitySurface> volatility, std::shared_ptr<Settings> settings);

    YoYOptionletHelper(Key, Handle<Quote> quote, std::shared_ptr<YoYInflationCapFloor> cap_floor,
                       RelinkableHandle<YoYOptionletVolatilitySurface> volatility);

    [[nodiscard]] const BootstrapHelperBase<YoYOptionletVolatilitySurface>& base() const override { return base_; }
    // The instrument's NPV after making it drop its cached value.
    [[nodiscard]] Real implied_quote() const override;
    // Links the curve weakly in the base, then relinks the volatility handle
    // weakly to it (which tells the engine and the instrument).
    void set_term_structure(const std::shared_ptr<YoYOptionletVolatilitySurface>& curve) const override;
    // The cap/floor's Settings, which its index shares.
    [[nodiscard]] std::shared_ptr<Settings> pricing_settings() const override;

    [[nodiscard]] const std::shared_ptr<YoYInflationCapFloor>& cap_floor() const noexcept { return cap_floor_; }
    [[nodiscard]] const RelinkableHandle<YoYOptionletVolatilitySurface>& volatility() const noexcept {
        return volatility_;
    }

private:
    BootstrapHelperBase<YoYOptionletVolatilitySurface> base_;
    std::shared_ptr<YoYInflationCapFloor> cap_floor_;
    RelinkableHandle<YoYOptionletVolatilitySurface> volatility_;
    // The instrument's updater listens here, so the helper can invalidate it.
    std::shared_ptr<const Observable> invalidate_;
    // Held while the instrument reprices: a re-entry is an internal fault.
    BorrowFlag pricing_;
};

}  // namespace orvane
