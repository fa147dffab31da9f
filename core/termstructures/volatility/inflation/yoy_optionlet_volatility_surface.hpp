// YoYOptionletVolatilitySurface: volatilities of year-on-year inflation
// caplets and floorlets by fixing date and strike. Every query carries an
// observation lag by which the fixing date is moved back before the surface
// is read. Declared here with the operations that year-on-year coupon pricers
// and cap/floor engines read; the surfaces implement them.
#pragma once

#include <memory>

#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class YoYOptionletVolatilitySurface : public AsObservable {
public:
    // The date from which total variances are measured; the surface's
    // reference-date or period errors otherwise.
    [[nodiscard]] virtual Date base_date() const = 0;
    // The volatility of the optionlet fixing at `date` moved back by
    // `observation_lag`, struck at `strike`; the surface's range errors
    // otherwise.
    [[nodiscard]] virtual Real volatility(Date date, const Period& observation_lag, Real strike) const = 0;
    // The volatility squared times the year fraction from base_date() to the
    // lag-adjusted date.
    [[nodiscard]] virtual Real total_variance(Date date, const Period& observation_lag, Real strike) const = 0;
    // The volatility at the base date; by default "base volatility, for
    // base_date(), not set".
    [[nodiscard]] virtual Real base_level() const;
    // The Settings object whose evaluation date the surface's reference date
    // follows; none by default.
    [[nodiscard]] virtual std::shared_ptr<Settings> settings() const { return nullptr; }
    // The Settings whose evaluation date moves the surface's values, which
    // the checks compare: by default the one its reference date follows; a
    // surface that is also a term structure answers as one.
    [[nodiscard]] virtual std::shared_ptr<Settings> followed_settings() const { return settings(); }

protected:
    YoYOptionletVolatilitySurface() = default;
    YoYOptionletVolatilitySurface(const YoYOptionletVolatilitySurface&) = default;
    YoYOptionletVolatilitySurface& operator=(const YoYOptionletVolatilitySurface&) = default;
};

}  // namespace orvane
