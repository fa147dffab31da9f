/*
 * Computes the default payout: 100 at recovery 0.4 pays 60.
 */
#include "core/instruments/claim.hpp"

namespace orvane {

Real FaceValueClaim::amount(Date /*default_date*/, Real notional, Real recovery_rate) const {
    return notional * (1.0 - recovery_rate);
}

}  // namespace orvane
