// HestonMarket: the validated market and contract inputs of a European
// plain-vanilla option on a Heston process, shared by the Heston-family
// engines. Reading them runs the checks in a fixed order, so every engine
// built on it reports the same first failure.
#pragma once

#include "core/instruments/one_asset_option.hpp"
#include "core/instruments/option_type.hpp"
#include "core/processes/heston_process.hpp"
#include "core/types.hpp"

namespace orvane {

struct HestonMarket {
    Real kappa;
    Real theta;
    Real sigma;
    Real rho;
    Real v0;
    Real maturity;  // t >= 0, the process's time of the exercise date
    Real discount;  // risk-free discount factor to the exercise date
    Real forward;   // S Dq / Dr
    Real strike;
    OptionType type;

    // Checks the exercise (present, European, non-null date) and the payoff
    // (present, plain vanilla), reads the curves' reference dates, the time,
    // the spot and both discounts, then requires spot, strike, maturity,
    // discounts and forward positive and finite, in that order; the maturity
    // may be 0 (the option is at its expiry), a negative or non-finite one
    // fails with "positive finite maturity required".
    [[nodiscard]] static HestonMarket from_process(const OptionArguments& arguments, const HestonProcess& process);

    // The value of an option at its expiry (t = 0), as the Black-Scholes
    // engines give it: the discounted intrinsic value of the forward,
    // D max(F - K, 0) for a call and D max(K - F, 0) for a put.
    [[nodiscard]] Real expiry_value() const noexcept;
};

}  // namespace orvane
