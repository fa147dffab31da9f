// Payoffs: what an option pays at exercise as a function of the underlying
// price. Engines and the Black calculator tell concrete striked payoffs apart
// by their exact run-time type.
#pragma once

#include <string>

#include "core/instruments/option_type.hpp"
#include "core/types.hpp"

namespace orvane {

class Payoff {
public:
    virtual ~Payoff() = default;
    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual std::string description() const = 0;
    // The payoff at underlying price `price`.
    [[nodiscard]] virtual Real value(Real price) const = 0;

protected:
    Payoff() = default;
    Payoff(const Payoff&) = default;
    Payoff& operator=(const Payoff&) = default;
};

class TypePayoff : public Payoff {
public:
    [[nodiscard]] virtual OptionType option_type() const = 0;
};

class StrikedTypePayoff : public TypePayoff {
public:
    [[nodiscard]] virtual Real strike() const = 0;
};

// max(S - K, 0) for a call, max(K - S, 0) for a put.
class PlainVanillaPayoff final : public StrikedTypePayoff {
public:
    PlainVanillaPayoff(OptionType type, Real strike) noexcept : type_(type), strike_(strike) {}

    // "Vanilla"
    [[nodiscard]] std::string name() const override;
    // "Vanilla Call, 100 strike"
    [[nodiscard]] std::string description() const override;
    // A NaN difference stays NaN.
    [[nodiscard]] Real value(Real price) const override;
    [[nodiscard]] OptionType option_type() const override { return type_; }
    [[nodiscard]] Real strike() const override { return strike_; }

private:
    OptionType type_;
    Real strike_;
};

}  // namespace orvane
