// Caps on six-month Euribor on the flat 5% market with a Hull-White model
// (a = 0.1, sigma = 0.01), for the discretized cap/floor, tree cap/floor
// engine and cap helper tests.
#pragma once

#include <memory>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"

namespace orvane::hull_white_cap_test {

struct CapMarket {
    swap_index_test::SwapMarket m{Date(10, Month::January, 2024), 0.05};
    std::shared_ptr<Cell<HullWhite>> model = HullWhite::make(m.curve, 0.1, 0.01);

    // Semiannual coupons on 100 from today + `start_months` over `years` years.
    [[nodiscard]] CapFloor::IborLeg coupons(int start_months, int years) const {
        const Date start = m.today + Period(start_months, TimeUnit::Months);
        const Schedule schedule(start, start + Period(years, TimeUnit::Years), Period(6, TimeUnit::Months),
                                Target::make(), BusinessDayConvention::ModifiedFollowing,
                                BusinessDayConvention::ModifiedFollowing, DateGeneration::Forward, false);
        return IborLeg(schedule, m.euribor).with_notionals({100.0}).coupons();
    }
    [[nodiscard]] CapFloorArguments arguments(const CapFloor& instrument) const {
        CapFloorArguments a;
        instrument.fill_arguments(a);
        return a;
    }
};

}  // namespace orvane::hull_white_cap_test
