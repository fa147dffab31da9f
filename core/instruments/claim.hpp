// Claim: what the protection seller of a credit default swap pays on
// default. FaceValueClaim is the standard one: the notional less what the
// defaulted debt recovers.
#pragma once

#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Claim {
public:
    virtual ~Claim() = default;
    // The payment due on a default at `default_date`.
    [[nodiscard]] virtual Real amount(Date default_date, Real notional, Real recovery_rate) const = 0;
    // The concrete claim, for callers that recognise claim kinds
    // (dynamic_cast the result).
    [[nodiscard]] virtual const Claim* as_any() const noexcept = 0;

protected:
    Claim() = default;
    Claim(const Claim&) = default;
    Claim& operator=(const Claim&) = default;
};

class FaceValueClaim final : public Claim {
public:
    // notional × (1 − recovery_rate), whatever the default date.
    [[nodiscard]] Real amount(Date default_date, Real notional, Real recovery_rate) const override;
    [[nodiscard]] const Claim* as_any() const noexcept override { return this; }
};

}  // namespace orvane
