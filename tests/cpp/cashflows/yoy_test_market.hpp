// A small year-on-year market for the inflation coupon tests: a quoted
// monthly index with history up to January 2024 and a flat 2.5% curve beyond,
// a flat nominal curve and a constant year-on-year optionlet surface.
#pragma once

#include <cmath>
#include <memory>

#include "core/error.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/patterns/handle.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::yoy_test {

// The same volatility at every date and strike, measured from a fixed base
// date in Actual/365 (Fixed) years.
class ConstantYoYTestSurface final : public YoYOptionletVolatilitySurface {
public:
    ConstantYoYTestSurface(Date base_date, Real volatility) : base_date_(base_date), volatility_(volatility) {}

    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Date base_date() const override { return base_date_; }
    [[nodiscard]] Real volatility(Date date, const Period& observation_lag, Real) const override {
        const Date observed = subtract_within_range(date, observation_lag);
        ORV_REQUIRE(observed >= base_date_, "date ({}) is before base date ({})", observed, base_date_);
        return volatility_;
    }
    [[nodiscard]] Real total_variance(Date date, const Period& observation_lag, Real strike) const override {
        const Real vol = volatility(date, observation_lag, strike);
        const Date observed = subtract_within_range(date, observation_lag);
        return vol * vol * day_counter_.year_fraction(base_date_, observed);
    }
    void notify() const { observable_.notify_observers(); }

private:
    Observable observable_;
    Date base_date_;
    Real volatility_;
    DayCounter day_counter_ = Actual365Fixed::make();
};

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

// Today 15 March 2024; "Generic CPI", monthly, one-month availability lag;
// history October 2023 - January 2024: 3.0%, 3.1%, 3.2%, 3.3%; a flat 2.5%
// curve based on 1 January 2024; a flat 5% continuous nominal curve.
// Without an evaluation date, everything is as above but the Settings carry
// no date.
struct YoYMarket {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{15, Month::March, 2024};
    std::shared_ptr<YoYInflationIndex> index;
    std::shared_ptr<YoYInflationTermStructure> curve;
    Handle<YieldTermStructure> nominal;

    explicit YoYMarket(bool with_evaluation_date = true) {
        if (with_evaluation_date) settings->set_evaluation_date(today);
        curve = InterpolatedYoYInflationCurve<Linear>::make(
            today, {Date(1, Month::January, 2024), Date(1, Month::January, 2040)}, {0.025, 0.025},
            Frequency::Monthly, Actual365Fixed::make());
        index = YoYInflationIndex::with_term_structure(
            YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                    Period(1, TimeUnit::Months), Currency::eur(), settings),
            Handle<YoYInflationTermStructure>(curve));
        index->add_fixing(Date(1, Month::October, 2023), 0.030);
        index->add_fixing(Date(1, Month::November, 2023), 0.031);
        index->add_fixing(Date(1, Month::December, 2023), 0.032);
        index->add_fixing(Date(1, Month::January, 2024), 0.033);
        nominal = Handle<YieldTermStructure>(FlatForward::with_rate(today, 0.05, Actual365Fixed::make(),
                                                                    Compounding::Continuous, Frequency::Annual));
    }
};

inline Handle<YoYOptionletVolatilitySurface> constant_surface(Date base_date, Real volatility) {
    return Handle<YoYOptionletVolatilitySurface>(std::make_shared<ConstantYoYTestSurface>(base_date, volatility));
}

}  // namespace orvane::yoy_test
