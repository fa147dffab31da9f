// The four enumerations of `time` and their conversions to the core.
#include <array>

#include "py/time/date.hpp"
#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane::py {

// These integers are positions in FREQUENCIES, which both frequency conversions use, so a member
// appended here needs its core value at the same position there.
const EnumDef EnumTraits<PyFrequency>::def{
    "orvane.time",
    "Frequency",
    "A coupon or fixing frequency.\n\n"
    "Only four frequencies are exposed; new members are appended so that\n"
    "existing integer values never change.",
    {{"Annual", 0}, {"Semiannual", 1}, {"Quarterly", 2}, {"Monthly", 3}},
};

// No table stands between these integers and the core: the conversions cast them directly, so each
// must equal the number of the core enumerator it names, or a rate would silently use another
// convention.
const EnumDef EnumTraits<PyCompounding>::def{
    "orvane.time",
    "Compounding",
    "Conventions used to compound a rate over time.",
    {{"Simple", 0}, {"Compounded", 1}, {"Continuous", 2}, {"SimpleThenCompounded", 3}, {"CompoundedThenSimple", 4}},
};

// The integers index BDC_CORE, so they need to follow that table's order and not the core
// enumeration's own numbering.
const EnumDef EnumTraits<PyBusinessDayConvention>::def{
    "orvane.time",
    "BusinessDayConvention",
    "A holiday-rolling rule. Every core variant is covered; the four listed\n"
    "last are appended, so the integer values of the first three are unchanged.",
    {{"ModifiedFollowing", 0},
     {"Following", 1},
     {"Unadjusted", 2},
     {"Preceding", 3},
     {"ModifiedPreceding", 4},
     {"HalfMonthModifiedFollowing", 5},
     {"Nearest", 6}},
};

// As with Compounding, the values are cast to the core and back, so they must match the core
// numbering exactly.
const EnumDef EnumTraits<PyDateGeneration>::def{
    "orvane.time",
    "DateGeneration",
    "The rule a Schedule generates its dates by.\n\n"
    "Backward and Forward roll from one end of the range to the other; Zero\n"
    "keeps only the two endpoints; the ThirdWednesday and Twentieth families\n"
    "snap the interior dates onto an IMM Wednesday or the twentieth of the\n"
    "month; a Schedule builds under the three CDS rules (OldCDS, CDS, CDS2015),\n"
    "which SpreadCdsHelper rejects.",
    {{"Backward", 0},
     {"Forward", 1},
     {"Zero", 2},
     {"ThirdWednesday", 3},
     {"ThirdWednesdayInclusive", 4},
     {"Twentieth", 5},
     {"TwentiethIMM", 6},
     {"OldCDS", 7},
     {"CDS", 8},
     {"CDS2015", 9}},
};

namespace time_enums_detail {

// The position is the Python value: 2, which Python calls Quarterly, selects Frequency::Quarterly.
// Reordering the entries would change the conversion in both directions.
constexpr std::array<Frequency, 4> FREQUENCIES = {Frequency::Annual, Frequency::Semiannual, Frequency::Quarterly,
                                                   Frequency::Monthly};
// Indexed by the Python value.
constexpr std::array<BusinessDayConvention, 7> BDC_CORE = {
    BusinessDayConvention::ModifiedFollowing, BusinessDayConvention::Following,
    BusinessDayConvention::Unadjusted,        BusinessDayConvention::Preceding,
    BusinessDayConvention::ModifiedPreceding, BusinessDayConvention::HalfMonthModifiedFollowing,
    BusinessDayConvention::Nearest,
};

}  // namespace time_enums_detail

// The bounds-checked at() makes a value outside 0 to 3 throw std::out_of_range instead of reading
// past the table; a negative one becomes a huge index and throws too.
Frequency frequency_to_inner(PyFrequency f) { return time_enums_detail::FREQUENCIES.at(static_cast<std::size_t>(f)); }

PyFrequency frequency_from_inner(Frequency f) {
    const auto& all = time_enums_detail::FREQUENCIES;
    // Searches the table backwards from core value to position, so Monthly matches at i = 3 and
    // comes back as Python value 3.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == f) return static_cast<PyFrequency>(i);
    // A core frequency outside the four in the table ends here with an error that names it, never
    // with a substitute.
    throw_plain_error(fmt("frequency {} is not exposed to Python", f));
}

// The cast checks no range, so an out-of-range number would pass through unchanged.
DateGeneration date_generation_to_inner(PyDateGeneration g) { return static_cast<DateGeneration>(g); }
PyDateGeneration date_generation_from_inner(DateGeneration g) { return static_cast<PyDateGeneration>(g); }

BusinessDayConvention business_day_convention_to_inner(PyBusinessDayConvention c) {
    return time_enums_detail::BDC_CORE.at(static_cast<std::size_t>(c));
}

// Inverse of the lookup above through the same table: Nearest is found at position 6. A new core
// convention must be added to both BDC_CORE and the Python members, since a miss ends in fatal.
PyBusinessDayConvention business_day_convention_from_inner(BusinessDayConvention c) {
    const auto& table = time_enums_detail::BDC_CORE;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == c) return static_cast<PyBusinessDayConvention>(i);
    // every core member has a Python member
    fatal(fmt("business day convention {} has no Python member", c));
}

Compounding compounding_to_inner(PyCompounding c) { return static_cast<Compounding>(c); }
PyCompounding compounding_from_inner(Compounding c) { return static_cast<PyCompounding>(c); }

}  // namespace orvane::py
