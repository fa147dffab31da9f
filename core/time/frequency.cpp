/*
 * Maps each frequency to its fixed display name and appends that name to a string.
 */
#include "core/time/frequency.hpp"

namespace orvane {

// OtherFrequency breaks out to the final return, and a number cast to the type that matches no
// case ends there too, so the name is never empty. The views point at string literals.
std::string_view frequency_name(Frequency f) {
    switch (f) {
        case Frequency::NoFrequency: return "No-Frequency";
        case Frequency::Once: return "Once";
        case Frequency::Annual: return "Annual";
        case Frequency::Semiannual: return "Semiannual";
        case Frequency::EveryFourthMonth: return "Every-Fourth-Month";
        case Frequency::Quarterly: return "Quarterly";
        case Frequency::Bimonthly: return "Bimonthly";
        case Frequency::Monthly: return "Monthly";
        case Frequency::EveryFourthWeek: return "Every-fourth-week";
        case Frequency::Biweekly: return "Biweekly";
        case Frequency::Weekly: return "Weekly";
        case Frequency::Daily: return "Daily";
        case Frequency::OtherFrequency: break;
    }
    // any value outside the table is as unknown as OtherFrequency itself
    return "Unknown frequency";
}

void display(std::string& out, Frequency f) { out += frequency_name(f); }

}  // namespace orvane
