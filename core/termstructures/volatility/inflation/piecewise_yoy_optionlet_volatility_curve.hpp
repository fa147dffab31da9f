// PiecewiseYoYOptionletVolatilityCurve: year-on-year optionlet volatilities
// for one narrow strike band, linear in time, whose nodes are bootstrapped so
// that quoted year-on-year caps or floors reprice. Node 0 sits on the base
// date and holds the base volatility; one node per alive helper pillar.
//
// Lazy: nothing is bootstrapped until the first query; a helper's change or
// an evaluation-date change marks the curve stale and tells its observers,
// and the next query bootstraps again. The helpers hold the curve only
// weakly: it must stay owned while it is bootstrapped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_helper.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface_base.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_traits.hpp"

namespace orvane {

class PiecewiseYoYOptionletVolatilityCurve final : public YoYOptionletVolatilitySurface, public TermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using traits_type = YoYOptionletVolatilityTraits;
    using interpolator_type = Linear;
    using helper_type = YoYOptionletVolatilityHelper;
    using term_structure_type = YoYOptionletVolatilitySurface;

    static constexpr Real DEFAULT_ACCURACY = 1e-12;

    // "no bootstrap helpers given" for an empty list; "curve and helpers
    // must share settings" unless every helper prices on the very `settings`
    // object (a helper that reads none is not asked); then the curve listens
    // to every helper and to the evaluation date. Nothing is bootstrapped. A
    // null helper is a fatal fault.
    [[nodiscard]] static std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve> make(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        DayCounter day_counter, const Period& observation_lag, Frequency frequency, bool index_is_interpolated,
        Real min_strike, Real max_strike, std::optional<Real> base_volatility,
        std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers, std::shared_ptr<Settings> settings);

    PiecewiseYoYOptionletVolatilityCurve(Key, YoYOptionletVolatilitySurfaceBase base, Real min_strike,
                                         Real max_strike, std::optional<Real> base_volatility,
                                         std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers);

    // The curve's own notifier: helper and evaluation-date changes arrive here.
    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] ObserverPtr updater() const override { return updater_; }

    // Bootstraps unless the nodes are up to date; throws the failure, and
    // the next query tries again.
    void calculate() const;

    // ---- year-on-year optionlet surface ----
    // Calculates first (its error is returned).
    [[nodiscard]] Date base_date() const override;
    // The range check comes before the bootstrap's error, so a query out of
    // range reports the range; then "curve not bootstrapped: no
    // interpolation available" or the interpolation at the date's time.
    [[nodiscard]] Real volatility(Date date, const Period& observation_lag, Real strike) const override;
    [[nodiscard]] Real total_variance(Date date, const Period& observation_lag, Real strike) const override;
    // The base volatility given at construction.
    [[nodiscard]] Real base_level() const override;

    // ---- term structure ----
    [[nodiscard]] const TermStructureBase& base() const override { return base_.term_structure(); }
    [[nodiscard]] std::shared_ptr<Settings> settings() const override { return base_.term_structure().settings(); }
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override {
        return TermStructure::followed_settings();
    }
    // With nodes: the reference date advanced by ceil(last node time) years
    // on the calendar (the null date when the reference date fails); without
    // nodes, the reference date. Does not calculate.
    [[nodiscard]] Date max_date() const override;

    [[nodiscard]] const YoYOptionletVolatilitySurfaceBase& surface_base() const noexcept { return base_; }
    [[nodiscard]] Real min_strike() const noexcept { return min_strike_; }
    [[nodiscard]] Real max_strike() const noexcept { return max_strike_; }
    // Copies of the nodes, after calculating.
    [[nodiscard]] std::vector<Date> dates() const;
    [[nodiscard]] std::vector<Real> times() const;
    [[nodiscard]] std::vector<Real> data() const;

    // ---- what the bootstrap uses ----
    [[nodiscard]] Date initial_date() const { return base_.base_date(); }
    [[nodiscard]] Real initial_value() const { return base_level(); }
    [[nodiscard]] Real time_from_reference(Date date) const override { return base_.time_from_reference(date); }
    // "curve dropped before bootstrap" when the curve is gone.
    [[nodiscard]] std::shared_ptr<YoYOptionletVolatilitySurface> term_structure_shared() const;
    [[nodiscard]] std::span<const std::shared_ptr<YoYOptionletVolatilityHelper>> helpers() const noexcept {
        return helpers_;
    }
    [[nodiscard]] Real accuracy() const noexcept { return DEFAULT_ACCURACY; }
    [[nodiscard]] Cell<CurveData<Linear>>& node_store() const noexcept { return store_; }
    [[nodiscard]] const Linear& interpolator() const noexcept { return interpolator_; }

private:
    // The max date from the node store as it stands.
    [[nodiscard]] Date node_max_date() const;

    YoYOptionletVolatilitySurfaceBase base_;
    Real min_strike_;
    Real max_strike_;
    std::optional<Real> base_volatility_;
    std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers_;
    IterativeBootstrap bootstrap_;
    mutable Cell<CurveData<Linear>> store_{CurveData<Linear>()};
    Linear interpolator_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    std::weak_ptr<YoYOptionletVolatilitySurface> self_;
};

}  // namespace orvane
