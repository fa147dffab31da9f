// Swaption: the option to enter an underlying fixed-versus-floating swap on
// the dates of an exercise, settled physically or in cash. Engines read a
// SwaptionArguments record and return InstrumentResults. The settlement pair
// is checked when the swaption is priced, not when it is built.
#pragma once

#include <memory>

#include "core/instruments/exercise.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/settlement.hpp"
#include "core/pricingengines/pricing_engine.hpp"

namespace orvane {

class Settings;

class SwaptionArguments final : public Arguments {
public:
    // The underlying swap's own record, filled by the swap; kept as a member
    // so that its run-time type is exactly the swap's.
    FixedVsFloatingSwapArguments swap_arguments;
    std::shared_ptr<FixedVsFloatingSwap> swap;
    std::shared_ptr<const Exercise> exercise;
    SettlementType settlement_type = SettlementType::Physical;
    SettlementMethod settlement_method = SettlementMethod::PhysicalOTC;

    // The swap's checks, then "swap not set", "exercise not set" and the
    // settlement pair.
    void validate() const override;
};

class Swaption final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // Registers with the swap and with `settings`; fails only with "swaption
    // and swap must share settings" unless `settings` is the swap's very
    // object (null arguments are fatal faults).
    [[nodiscard]] static std::shared_ptr<Swaption> make(std::shared_ptr<FixedVsFloatingSwap> swap,
                                                        std::shared_ptr<const Exercise> exercise,
                                                        SettlementType settlement_type,
                                                        SettlementMethod settlement_method,
                                                        std::shared_ptr<Settings> settings);
    Swaption(Key, std::shared_ptr<FixedVsFloatingSwap> swap, std::shared_ptr<const Exercise> exercise,
             SettlementType settlement_type, SettlementMethod settlement_method, std::shared_ptr<Settings> settings);

    [[nodiscard]] const std::shared_ptr<FixedVsFloatingSwap>& underlying_swap() const noexcept { return swap_; }
    [[nodiscard]] const std::shared_ptr<const Exercise>& exercise() const noexcept { return exercise_; }
    [[nodiscard]] SettlementType settlement_type() const noexcept { return settlement_type_; }
    [[nodiscard]] SettlementMethod settlement_method() const noexcept { return settlement_method_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    // The last exercise date has occurred under the event rule.
    [[nodiscard]] bool is_expired() const override;
    // "wrong argument type"; the swap's own set-up errors pass through.
    void setup_arguments(Arguments& arguments) const override;

    std::shared_ptr<FixedVsFloatingSwap> swap_;
    std::shared_ptr<const Exercise> exercise_;
    std::shared_ptr<Settings> settings_;
    SettlementType settlement_type_;
    SettlementMethod settlement_method_;
};

}  // namespace orvane
