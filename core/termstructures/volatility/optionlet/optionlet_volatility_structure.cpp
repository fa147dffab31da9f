/*
 * Answers smile and tenor queries by reducing each to a range-checked lookup by time or date and
 * then to the raw operation a concrete surface supplies. Tenor queries turn the tenor into an
 * option date and hand over to the date query, which does the checks.
 */
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"

namespace orvane {

std::shared_ptr<SmileSection> OptionletVolatilityStructure::smile_section(Real option_time,
                                                                          bool extrapolate) const {
    check_range_time(option_time, extrapolate);
    return smile_section_impl(option_time);
}

std::shared_ptr<SmileSection> OptionletVolatilityStructure::smile_section_date(Date option_date,
                                                                               bool extrapolate) const {
    // The range is checked on the date itself and the conversion to a time comes after, so a date
    // the check rejects never reaches the surface.
    check_range_date(option_date, extrapolate);
    return smile_section_impl(time_from_reference(option_date));
}

std::shared_ptr<SmileSection> OptionletVolatilityStructure::smile_section_tenor(const Period& option_tenor,
                                                                                bool extrapolate) const {
    return smile_section_date(option_date_from_tenor(option_tenor), extrapolate);
}

Real OptionletVolatilityStructure::volatility_tenor(const Period& option_tenor, Real strike,
                                                    bool extrapolate) const {
    return volatility_date(option_date_from_tenor(option_tenor), strike, extrapolate);
}

Real OptionletVolatilityStructure::black_variance_tenor(const Period& option_tenor, Real strike,
                                                        bool extrapolate) const {
    return black_variance_date(option_date_from_tenor(option_tenor), strike, extrapolate);
}

}  // namespace orvane
