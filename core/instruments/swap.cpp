/*
 * Holds a set of legs with their signs, hands them to an engine through an argument record and
 * keeps the per-leg results that come back. A getter first triggers the calculation and then reads
 * the stored entry, so results are mutable state behind const methods. An expired swap gets zeros
 * instead of engine results. The result vectors are sized once in the constructor, and both
 * fetching and reading depend on that size matching the number of legs.
 */
#include "core/instruments/swap.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace swap_detail {

// One stored entry per leg from the engine's list: all absent for an empty
// list, the values (absent where null) for a list of the right length.
void copy_leg_values(std::vector<std::optional<Real>>& stored, const std::vector<Real>& engine,
                     std::string_view what) {
    // An empty list means the engine did not supply this figure. Clearing the entries keeps values
    // of an earlier calculation from being read as current, and the getters then report "result
    // not available".
    if (engine.empty()) {
        for (auto& entry : stored) entry.reset();
        return;
    }
    // Past this point both lists have the same length, so one index serves both.
    ORV_REQUIRE(engine.size() == stored.size(), "wrong number of leg {} returned", what);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (engine[i] == NULL_REAL)
            stored[i].reset();
        else
            stored[i] = engine[i];
    }
}

}  // namespace swap_detail

void SwapArguments::validate() const {
    ORV_REQUIRE(legs.size() == payer.size(), "number of legs and multipliers differ");
}

void SwapResults::reset() {
    InstrumentResults::reset();
    npv_date_discount.reset();
    leg_npv.clear();
    leg_bps.clear();
    start_discounts.clear();
    end_discounts.clear();
}

void SwapResults::require_finite() const {
    InstrumentResults::require_finite();
    require_finite_result("NPV-date discount", npv_date_discount);
    // The name paired with each list goes into the message: a NaN in the second entry of leg_bps
    // gives "non-finite leg #1 BPS: ...".
    const std::pair<const std::vector<Real>*, std::string_view> lists[] = {
        {&leg_npv, "NPV"}, {&leg_bps, "BPS"}, {&start_discounts, "start discount"}, {&end_discounts, "end discount"}};
    for (const auto& [list, what] : lists)
        for (std::size_t i = 0; i < list->size(); ++i)
            ORV_REQUIRE(std::isfinite((*list)[i]), "non-finite leg #{} {}: {}", i, what, (*list)[i]);
}

Swap::Swap(std::vector<Leg> legs, const std::vector<bool>& payer, std::shared_ptr<Settings> settings)
    : legs_(std::move(legs)), settings_(std::move(settings)) {
    // The count is compared with legs_, not with the parameter, which has already been moved from.
    ORV_REQUIRE(payer.size() == legs_.size(), "size mismatch between payer ({}) and legs ({})", payer.size(),
                legs_.size());
    ORV_ASSERT(settings_ != nullptr, "a swap needs a Settings object");
    register_with(settings_->observable());
    // A change in a single cash flow must reach the swap, so each one is observed. The pointers
    // are dereferenced here, so a leg must not contain a null flow.
    for (const Leg& leg : legs_)
        for (const auto& flow : leg) register_with(flow->observable());
    payer_.reserve(payer.size());
    // The sign is seen from the holder: flags {true, false} become multipliers {-1, 1}.
    for (const bool paid : payer) payer_.push_back(paid ? -1.0 : 1.0);
    // These four vectors keep this length for the life of the swap. copy_leg_values measures
    // engine lists against it, and per_leg indexes them after checking against legs_ alone.
    leg_npv_.assign(legs_.size(), 0.0);
    leg_bps_.assign(legs_.size(), 0.0);
    start_discounts_.assign(legs_.size(), 0.0);
    end_discounts_.assign(legs_.size(), 0.0);
    npv_date_discount_ = 0.0;
}

std::shared_ptr<Swap> Swap::make(std::vector<Leg> legs, const std::vector<bool>& payer,
                                 std::shared_ptr<Settings> settings) {
    return std::make_shared<Swap>(std::move(legs), payer, std::move(settings));
}

std::shared_ptr<Swap> Swap::two_leg(Leg first, Leg second, std::shared_ptr<Settings> settings) {
    std::vector<Leg> legs;
    legs.reserve(2);
    legs.push_back(std::move(first));
    legs.push_back(std::move(second));
    return make(std::move(legs), {true, false}, std::move(settings));
}

// The list is taken by reference because calculate() may rewrite it: the entry must be read after
// that call, and a copy made by the caller would hold old values.
Real Swap::per_leg(const std::vector<std::optional<Real>>& values, std::size_t i) const {
    ORV_REQUIRE(i < legs_.size(), "leg #{} doesn't exist!", i);
    calculate();
    ORV_REQUIRE(values[i].has_value(), "result not available");
    return *values[i];
}

Real Swap::leg_npv(std::size_t i) const { return per_leg(leg_npv_, i); }
Real Swap::leg_bps(std::size_t i) const { return per_leg(leg_bps_, i); }
Real Swap::start_discounts(std::size_t i) const { return per_leg(start_discounts_, i); }
Real Swap::end_discounts(std::size_t i) const { return per_leg(end_discounts_, i); }

Real Swap::npv_date_discount() const {
    calculate();
    ORV_REQUIRE(npv_date_discount_.has_value(), "result not available");
    return *npv_date_discount_;
}

Date Swap::maturity_date() const {
    ORV_REQUIRE(!legs_.empty(), "no legs given");
    Date latest;
    for (const Leg& leg : legs_) {
        // A leg without flows throws here, so one empty leg makes the whole query fail even if the
        // others have dates.
        const Date d = CashFlows::maturity_date(leg);
        // The null date marks that no leg has been seen yet, so the first leg's date is taken
        // without a comparison.
        if (latest.is_null() || d > latest) latest = d;
    }
    return latest;
}

void Swap::deep_update() const {
    if (auto deferred = LazyObject::deferred_update(lazy())) deferred->notify_observers();
}

bool Swap::is_expired() const {
    // One flow still to occur settles the answer. Scanning from the back finds it soonest when
    // flows are in date order, but the result does not depend on that order.
    for (const Leg& leg : legs_)
        for (auto it = leg.rbegin(); it != leg.rend(); ++it)
            if (!(*it)->has_occurred(*settings_)) return false;
    return true;
}

void Swap::setup_expired() const {
    Instrument::setup_expired();
    // Zeros are stored, not absent values, so the getters return 0.0 for an expired swap and do
    // not throw.
    for (auto* list : {&leg_npv_, &leg_bps_, &start_discounts_, &end_discounts_})
        for (auto& entry : *list) entry = 0.0;
    npv_date_discount_ = 0.0;
}

void Swap::setup_arguments(Arguments& arguments) const {
    // The cast accepts this exact record type only. Code with a record that derives from or
    // contains SwapArguments has to go through fill_swap_arguments instead.
    auto* swap_arguments = exact_record_cast<SwapArguments>(arguments);
    ORV_REQUIRE(swap_arguments != nullptr, "wrong argument type");
    fill_swap_arguments(*swap_arguments);
}

void Swap::fill_swap_arguments(SwapArguments& arguments) const {
    // Assigned element by element so that the record's vectors keep their
    // capacity from one calculation to the next.
    arguments.legs.resize(legs_.size());
    for (std::size_t i = 0; i < legs_.size(); ++i) arguments.legs[i].assign(legs_[i].begin(), legs_[i].end());
    arguments.payer.assign(payer_.begin(), payer_.end());
}

void Swap::fetch_results(const Results& results) const {
    const auto* swap_results = exact_record_cast<SwapResults>(results);
    ORV_REQUIRE(swap_results != nullptr, "wrong result type");
    fetch_swap_results(*swap_results);
}

void Swap::fetch_swap_results(const SwapResults& results) const {
    // The steps store as they go: if a later list has the wrong length, the exception leaves the
    // earlier lists already replaced.
    store_results(results);
    swap_detail::copy_leg_values(leg_npv_, results.leg_npv, "NPV");
    swap_detail::copy_leg_values(leg_bps_, results.leg_bps, "BPS");
    swap_detail::copy_leg_values(start_discounts_, results.start_discounts, "start discounts");
    swap_detail::copy_leg_values(end_discounts_, results.end_discounts, "end discounts");
    // An absent optional and one holding NULL_REAL both end as absent, so the getter has a single
    // case to test.
    if (results.npv_date_discount && *results.npv_date_discount != NULL_REAL)
        npv_date_discount_ = results.npv_date_discount;
    else
        npv_date_discount_.reset();
}

}  // namespace orvane
