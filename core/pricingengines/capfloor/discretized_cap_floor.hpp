// DiscretizedCapFloor: a cap, floor or collar laid on a short-rate lattice.
// An optionlet fixing after the reference date is valued at its start as an
// option on the discount bond paying at its end; one that has fixed by then
// (started or not) and pays later is a known amount added at its payment, as
// the closed-form engines value it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/instruments/cap_floor.hpp"
#include "core/methods/lattices/discretized_asset.hpp"
#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class DiscretizedCapFloor final : public DiscretizedAsset {
public:
    DiscretizedCapFloor(const CapFloorArguments& arguments, Date reference_date, const DayCounter& day_counter);

    void reset(std::size_t size) override;
    // All start times, then all end times, negative ones included.
    [[nodiscard]] std::vector<Real> mandatory_times() const override;

    [[nodiscard]] const std::vector<Real>& start_times() const noexcept { return start_times_; }
    [[nodiscard]] const std::vector<Real>& end_times() const noexcept { return end_times_; }

protected:
    void pre_adjust_values_impl() override;
    void post_adjust_values_impl() override;

private:
    std::vector<Real> start_times_;
    std::vector<Real> end_times_;
    std::vector<Real> accrual_times_;
    std::vector<Real> nominals_;
    std::vector<Real> gearings_;
    std::vector<std::optional<Real>> cap_rates_;
    std::vector<std::optional<Real>> floor_rates_;
    std::vector<std::optional<Real>> forwards_;
    // fixed on or before the reference date, accrual not yet started
    std::vector<bool> fixed_;
    CapFloorType type_;
    // rolled back once per optionlet; its values are reused between coupons
    DiscretizedDiscountBond bond_;
};

}  // namespace orvane
