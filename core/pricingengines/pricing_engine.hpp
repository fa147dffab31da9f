// PricingEngine: the interchangeable calculator behind an instrument. The
// instrument writes its terms into the engine's Arguments record, the engine
// computes into its Results record, and the instrument copies the results
// back. Records are recognised by their exact run-time type.
#pragma once

#include <typeinfo>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"

namespace orvane {

class InstrumentResults;

// The terms an instrument hands to its engine.
class Arguments {
public:
    virtual ~Arguments() = default;
    // Throws CoreError naming the inconsistency.
    virtual void validate() const = 0;

protected:
    Arguments() = default;
    Arguments(const Arguments&) = default;
    Arguments& operator=(const Arguments&) = default;
};

// What an engine computes. Every results record embeds an InstrumentResults
// and returns it from as_instrument_results().
class Results {
public:
    virtual ~Results() = default;
    // Clears every field.
    virtual void reset() = 0;
    // The record's valuation part; null for a record without one.
    [[nodiscard]] virtual const InstrumentResults* as_instrument_results() const = 0;

protected:
    Results() = default;
    Results(const Results&) = default;
    Results& operator=(const Results&) = default;
};

// The record as T when its run-time type is exactly T (a record derived
// from T is another kind); null otherwise.
template <class T>
[[nodiscard]] T* exact_record_cast(Arguments& record) noexcept {
    return typeid(record) == typeid(T) ? static_cast<T*>(&record) : nullptr;
}
template <class T>
[[nodiscard]] const T* exact_record_cast(const Results& record) noexcept {
    return typeid(record) == typeid(T) ? static_cast<const T*>(&record) : nullptr;
}

class PricingEngine : public AsObservable {
public:
    // Instruments register their updater with observable().
    [[nodiscard]] virtual Arguments& arguments_mut() = 0;
    [[nodiscard]] virtual const Results& results() const = 0;
    // Clears the results record.
    virtual void reset() = 0;
    // Computes the results from the arguments; throws CoreError.
    virtual void calculate() = 0;

    // True while an instrument runs this engine.
    [[nodiscard]] bool in_use() const noexcept { return in_use_.is_borrowed(); }

    // Exclusive use of the engine for one reset-to-fetch sequence. An engine
    // already in use (a calculation that re-enters it) throws CoreError
    // "pricing engine re-entered while it calculates".
    class Use {
    public:
        explicit Use(const PricingEngine& engine);
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { flag_->release_exclusive(); }

    private:
        const BorrowFlag* flag_;
    };

protected:
    PricingEngine() = default;
    PricingEngine(const PricingEngine&) = delete;
    PricingEngine& operator=(const PricingEngine&) = delete;

private:
    BorrowFlag in_use_;
};

}  // namespace orvane
