#include "core/time/imm.hpp"

namespace orvane {

namespace imm_detail {

// The first n-th `weekday` of an eligible month strictly after d. The n-th
// weekday always falls on day 7n - 6 to 7n, so `day_limit` is 7n.
Date next_nth_weekday(Date d, bool main_cycle, std::int32_t n, Weekday weekday, std::int32_t day_limit) {
    const std::int32_t step = main_cycle ? 3 : 1;
    for (;;) {
        std::int32_t m = static_cast<std::int32_t>(d.month());
        std::int32_t y = d.year();
        if (m % step != 0 || d.day_of_month() > day_limit) {
            m = (m / step + 1) * step;
            if (m > 12) {
                m -= 12;
                ++y;
            }
        }
        const Date candidate = Date::nth_weekday(n, weekday, static_cast<Month>(m), y);
        if (candidate > d) return candidate;
        // d lies between the candidate and the day limit: the day after the
        // limit moves the search on to the next eligible month
        d = Date(day_limit + 1, static_cast<Month>(m), y);
    }
}

}  // namespace imm_detail

bool imm::is_imm_date(Date d, bool main_cycle) {
    if (d.weekday() != Weekday::Wednesday) return false;
    const std::int32_t day = d.day_of_month();
    if (day < 15 || day > 21) return false;
    if (!main_cycle) return true;
    const auto m = static_cast<std::int32_t>(d.month());
    return m % 3 == 0;
}

Date imm::next_date(Date d, bool main_cycle) {
    return imm_detail::next_nth_weekday(d, main_cycle, 3, Weekday::Wednesday, 21);
}

Date asx::next_date(Date d, bool main_cycle) {
    return imm_detail::next_nth_weekday(d, main_cycle, 2, Weekday::Friday, 14);
}

}  // namespace orvane
