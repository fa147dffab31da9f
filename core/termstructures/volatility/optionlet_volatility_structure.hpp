// OptionletVolatilityStructure: caplet (optionlet) volatilities by option
// expiry and strike. Declared here with the operations the IBOR coupon pricer
// reads; the surfaces themselves, and the volatility queries built on the raw
// volatility, belong with the volatility structures.
#pragma once

#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class OptionletVolatilityStructure : public TermStructure {
public:
    // The Black variance (volatility squared times the time to the date) of
    // an optionlet expiring on `option_date` and struck at `strike`; throws the
    // surface's range and strike errors. For a normal surface it is a normal
    // variance.
    [[nodiscard]] virtual Real black_variance_date(Date option_date, Real strike, bool extrapolate = false) const = 0;
    // The shift added to forwards and strikes by shifted-lognormal surfaces.
    [[nodiscard]] virtual Real displacement() const = 0;
    [[nodiscard]] virtual VolatilityType volatility_type() const = 0;

protected:
    OptionletVolatilityStructure() = default;
};

}  // namespace orvane
