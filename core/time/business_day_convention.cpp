/*
 * Gives each rolling convention its fixed text name and appends that name to a string.
 */
#include "core/time/business_day_convention.hpp"

#include "support/fatal.hpp"

namespace orvane {

std::string_view business_day_convention_name(BusinessDayConvention c) {
    switch (c) {
        case BusinessDayConvention::Following: return "Following";
        case BusinessDayConvention::ModifiedFollowing: return "ModifiedFollowing";
        case BusinessDayConvention::Preceding: return "Preceding";
        case BusinessDayConvention::ModifiedPreceding: return "ModifiedPreceding";
        case BusinessDayConvention::Unadjusted: return "Unadjusted";
        case BusinessDayConvention::HalfMonthModifiedFollowing: return "HalfMonthModifiedFollowing";
        case BusinessDayConvention::Nearest: return "Nearest";
    }
    // The enum's underlying byte can hold values beyond the named ones, for example a cast from 7;
    // such a value matches no case and ends here.
    fatal("unknown business day convention");
}

// Appends, so text already in out is kept.
void display(std::string& out, BusinessDayConvention c) { out += business_day_convention_name(c); }

}  // namespace orvane
