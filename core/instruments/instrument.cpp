/*
 * Caches a valuation and decides when it has to be redone. Each result accessor calls calculate()
 * first, which returns at once if the cache is current, fills in expired values, or runs
 * perform_calculations(). The lazy state is shared with the updater, the observer registered with
 * the engine and the inputs, so a change there can make the cache stale without pricing anything.
 * By default a calculation passes arguments to the engine and brings its results back through
 * store_results().
 */
#include "core/instruments/instrument.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

// observable_ and updater_ are both derived from lazy_, so lazy_ must stay declared ahead of them.
Instrument::Instrument()
    : lazy_(LazyObject::make(true)),
      observable_(lazy_->borrow()->observable()),
      updater_(LazyUpdater::make(lazy_, false)) {}

// Registrations with the engine and the inputs die with the updater; the
// observables prune them.
Instrument::~Instrument() = default;

void Instrument::calculate() const {
    if (lazy_->borrow()->calculated()) return;
    if (is_expired()) {
        setup_expired();
        // The expired path bypasses LazyObject::calculate(), so it sets the flag itself. If
        // setup_expired() throws, the flag stays unset and the next query tries again.
        LazyObject::mark_calculated(lazy_);
        return;
    }
    LazyObject::calculate(lazy_, [this] { perform_calculations(); });
}

void Instrument::recalculate() const {
    const bool was_frozen = LazyObject::begin_recalculation(lazy_);
    // Both ways out must end the recalculation, since that call receives the earlier frozen state.
    try {
        calculate();
    } catch (...) {
        LazyObject::end_recalculation(lazy_, was_frozen);
        throw;
    }
    LazyObject::end_recalculation(lazy_, was_frozen);
}

Real Instrument::npv() const {
    calculate();
    ORV_REQUIRE(results_.npv.has_value(), "NPV not provided");
    return *results_.npv;
}

Real Instrument::error_estimate() const {
    calculate();
    ORV_REQUIRE(results_.error_estimate.has_value(), "error estimate not provided");
    return *results_.error_estimate;
}

Date Instrument::valuation_date() const {
    calculate();
    ORV_REQUIRE(results_.valuation_date.has_value(), "valuation date not provided");
    return *results_.valuation_date;
}

const AdditionalValue& Instrument::additional(std::string_view name) const {
    calculate();
    const auto it = results_.additional_results.find(name);
    ORV_REQUIRE(it != results_.additional_results.end(), "{} not provided", name);
    // The reference points into the stored results and lasts only until they are replaced;
    // result() copies the value straight away.
    return *it->second;
}

void Instrument::fail_wrong_type(std::string_view name) {
    ORV_FAIL("{} does not hold the requested type", name);
}

void Instrument::set_pricing_engine(std::shared_ptr<PricingEngine> engine) {
    // Unregistering comes first so that installing the same engine again leaves the updater
    // registered; in the other order the new registration would be removed.
    if (engine_) engine_->observable().unregister_observer(updater_);
    if (engine) engine->observable().register_observer(updater_);
    engine_ = std::move(engine);
    // The new engine is already in place here, so an observer that queries the instrument during
    // the notification is priced with it.
    if (auto deferred = LazyObject::deferred_update(lazy_)) deferred->notify_observers();
}

void Instrument::set_pricing_engine_silent(std::shared_ptr<PricingEngine> engine) {
    ORV_ASSERT(engine != nullptr, "silent engine change needs an engine");
    if (engine_) engine_->observable().unregister_observer(updater_);
    engine->observable().register_observer(updater_);
    engine_ = std::move(engine);
    LazyObject::mark_stale(lazy_);
}

bool Instrument::register_with(const Observable& observable) const {
    return observable.register_observer(updater_);
}

bool Instrument::unregister_with(const Observable& observable) const {
    return observable.unregister_observer(updater_);
}

void Instrument::freeze() const { LazyObject::freeze(lazy_); }

void Instrument::unfreeze() const { LazyObject::unfreeze(lazy_); }

// The error estimate becomes zero, not absent, so error_estimate() still answers after expiry,
// whereas valuation_date() fails.
void Instrument::setup_expired() const {
    results_.npv = 0.0;
    results_.error_estimate = 0.0;
    results_.valuation_date.reset();
    results_.additional_results.clear();
}

void Instrument::setup_arguments(Arguments& /*arguments*/) const {
    fatal("setup_arguments not provided by this instrument");
}

void Instrument::fetch_results(const Results& results) const {
    const InstrumentResults* valuation = results.as_instrument_results();
    ORV_REQUIRE(valuation != nullptr, "no results returned from pricing engine");
    store_results(*valuation);
}

void Instrument::perform_calculations() const {
    ORV_REQUIRE(engine_ != nullptr, "null pricing engine");
    // Our own reference: the engine may be replaced while it calculates.
    const std::shared_ptr<PricingEngine> engine = engine_;
    // Held until the function returns, so the engine stays in exclusive use while its results are
    // copied. Being declared after the local reference, it is released before that reference is.
    const PricingEngine::Use use(*engine);
    engine->reset();
    Arguments& arguments = engine->arguments_mut();
    setup_arguments(arguments);
    arguments.validate();
    engine->calculate();
    fetch_results(engine->results());
}

void Instrument::store_results(const InstrumentResults& record) const {
    // The one place where every engine's results reach an instrument: a value
    // that overflowed is refused here, naming it, before anything is copied,
    // so the stored valuation stays the last finite one.
    record.require_finite();
    results_.npv = record.npv;
    results_.error_estimate = record.error_estimate;
    results_.valuation_date = record.valuation_date;
    results_.additional_results = record.additional_results;
}

}  // namespace orvane
