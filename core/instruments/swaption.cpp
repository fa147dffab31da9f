/*
 * Wraps a fixed-versus-floating swap with an exercise and settlement terms, and passes all of them
 * to an engine through one argument record. The swap fills its own part of that record, and
 * validation then checks the swap part before the option terms. Swap and swaption must hold the
 * same Settings object, which keeps their dates consistent.
 */
#include "core/instruments/swaption.hpp"

#include <utility>

#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

void SwaptionArguments::validate() const {
    swap_arguments.validate();
    ORV_REQUIRE(swap != nullptr, "swap not set");
    ORV_REQUIRE(exercise != nullptr, "exercise not set");
    // Type and method are not compared at construction, so a mismatched pair is accepted there and
    // refused when the arguments are validated.
    check_type_and_method_consistency(settlement_type, settlement_method);
}

std::shared_ptr<Swaption> Swaption::make(std::shared_ptr<FixedVsFloatingSwap> swap,
                                         std::shared_ptr<const Exercise> exercise, SettlementType settlement_type,
                                         SettlementMethod settlement_method, std::shared_ptr<Settings> settings) {
    return std::make_shared<Swaption>(Key{}, std::move(swap), std::move(exercise), settlement_type,
                                      settlement_method, std::move(settings));
}

Swaption::Swaption(Key, std::shared_ptr<FixedVsFloatingSwap> swap, std::shared_ptr<const Exercise> exercise,
                   SettlementType settlement_type, SettlementMethod settlement_method,
                   std::shared_ptr<Settings> settings)
    : swap_(std::move(swap)),
      exercise_(std::move(exercise)),
      settings_(std::move(settings)),
      settlement_type_(settlement_type),
      settlement_method_(settlement_method) {
    // Must come first, since the next check and the registrations dereference these pointers.
    ORV_ASSERT(swap_ != nullptr && exercise_ != nullptr && settings_ != nullptr,
               "a swaption needs a swap, an exercise and settings");
    // the exercise follows this Settings, the swap (and so its index) its own
    ORV_REQUIRE(swap_->settings() == settings_, "swaption and swap must share settings");
    (void)register_with(swap_->observable());
    (void)register_with(settings_->observable());
}

// Only the last exercise date counts: with several dates, the swaption stays alive after the
// earlier ones have passed.
bool Swaption::is_expired() const { return date_has_occurred(exercise_->last_date(), *settings_); }

void Swaption::setup_arguments(Arguments& arguments) const {
    auto* args = exact_record_cast<SwaptionArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong argument type");
    // The engine receives the swap twice: as legs and multipliers in the nested record, and as the
    // shared object itself.
    swap_->fill_arguments(args->swap_arguments);
    args->swap = swap_;
    args->exercise = exercise_;
    args->settlement_type = settlement_type_;
    args->settlement_method = settlement_method_;
}

}  // namespace orvane
