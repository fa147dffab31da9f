// Instrument: a priced product that caches its valuation, learns through the
// observer pattern that an input changed, and recalculates only when queried
// again. Most instruments value themselves through a shared PricingEngine:
// setup_arguments fills the engine's arguments, the engine calculates, and
// fetch_results copies its results back.
//
// A concrete instrument supplies is_expired and, for the engine sequence,
// setup_arguments; it may replace setup_expired, fetch_results and
// perform_calculations. Everything else is provided here, once.
//
// Lazy state: the instrument's LazyObject (calculated, frozen, failed,
// always_forward on, updating), shared with its updater, the observer it
// registers with its inputs. The updater drops (does not queue) a
// notification that finds it busy. A calculated instrument answers every
// accessor after one flag read.
#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "core/instruments/instrument_results.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Instrument : public AsObservable {
public:
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // The instrument's observers register here.
    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    // ---- provided operations ----
    // Brings the stored results up to date: nothing when calculated; the
    // expired values when is_expired() says so (frozen or not); otherwise,
    // unless frozen, perform_calculations(). An error of is_expired leaves
    // every flag as it was; an error of the calculation leaves the
    // instrument failed and not calculated, its stored results untouched.
    void calculate() const;
    // A fresh calculation now, even when frozen (which it stays), then a
    // notification of the observers whether the calculation succeeded or not.
    void recalculate() const;
    // "NPV not provided" when the stored results hold none.
    [[nodiscard]] Real npv() const;
    // "error estimate not provided" when absent.
    [[nodiscard]] Real error_estimate() const;
    // "valuation date not provided" when absent.
    [[nodiscard]] Date valuation_date() const;
    // A copy of the additional result `name`: "{name} not provided" when
    // there is none, "{name} does not hold the requested type" when it holds
    // another type.
    template <class T>
    [[nodiscard]] T result(std::string_view name) const;

    // ---- state ----
    [[nodiscard]] bool is_calculated() const { return lazy_->borrow()->calculated(); }
    [[nodiscard]] bool is_frozen() const { return lazy_->borrow()->frozen(); }
    [[nodiscard]] const std::shared_ptr<PricingEngine>& pricing_engine() const noexcept { return engine_; }
    // The stored valuation.
    [[nodiscard]] const InstrumentResults& stored_results() const noexcept { return results_; }

    // Replaces the engine (null removes it): moves the updater's
    // registration from the old engine to the new one, then invalidates the
    // instrument and tells its observers, as a notification would (nothing
    // is told while frozen or already updating).
    void set_pricing_engine(std::shared_ptr<PricingEngine> engine);
    // Installs `engine` (never null) and invalidates the instrument without
    // notifying anybody: for an engine that prices this instrument
    // internally.
    void set_pricing_engine_silent(std::shared_ptr<PricingEngine> engine);
    // Registers the instrument's updater with another observable; returns
    // whether it was newly registered.
    bool register_with(const Observable& observable) const;
    bool unregister_with(const Observable& observable) const;
    // Stops recalculation and forwarding.
    void freeze() const;
    // Notifies the observers when the instrument was frozen.
    void unfreeze() const;

protected:
    // Empty results, no engine, no registration.
    Instrument();

    // Whether the instrument has expired against its Settings object.
    [[nodiscard]] virtual bool is_expired() const = 0;
    // Default: npv 0.0, error estimate 0.0, no valuation date, no
    // additional results.
    virtual void setup_expired() const;
    // Fills the engine's arguments after checking their type. The default is
    // a fatal fault: an instrument that keeps the engine sequence supplies it.
    virtual void setup_arguments(Arguments& arguments) const;
    // Default: store_results of the record's valuation part; "no results
    // returned from pricing engine" when it has none.
    virtual void fetch_results(const Results& results) const;
    // Default: the engine sequence (reset, setup_arguments, validate,
    // calculate, fetch_results) with the engine used exclusively; "null
    // pricing engine" without an engine.
    virtual void perform_calculations() const;

    // Copies the three values and the additional results (values shared)
    // once the record's require_finite() has passed; a non-finite value
    // fails naming it and leaves the stored results as they were.
    void store_results(const InstrumentResults& record) const;
    // The stored valuation, for the instrument's own setup_expired and
    // fetch_results.
    [[nodiscard]] InstrumentResults& results_mut() const noexcept { return results_; }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }
    [[nodiscard]] const std::shared_ptr<Cell<LazyUpdater>>& updater() const noexcept { return updater_; }

private:
    [[nodiscard]] const AdditionalValue& additional(std::string_view name) const;
    [[noreturn]] static void fail_wrong_type(std::string_view name);

    mutable InstrumentResults results_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    std::shared_ptr<PricingEngine> engine_;
};

template <class T>
T Instrument::result(std::string_view name) const {
    const AdditionalValue& value = additional(name);
    const T* held = std::get_if<T>(&value);
    if (held == nullptr) fail_wrong_type(name);
    return *held;
}

}  // namespace orvane
