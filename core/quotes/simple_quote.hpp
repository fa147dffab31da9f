// SimpleQuote: the library's one kind of quote, a value set by its owner that
// notifies its observers when it really changes.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/quote.hpp"
#include "core/types.hpp"

namespace orvane {

// Shared by std::shared_ptr (it cannot be copied); holders read it through
// Handle<Quote>. Registering with the quote is registering with its embedded
// observable.
class SimpleQuote final : public Quote {
public:
    // A quote built with a value is valid at once; without one, value() fails
    // until set_value() is called.
    explicit SimpleQuote(std::optional<Real> value = std::nullopt) noexcept : value_(value) {}
    [[nodiscard]] static std::shared_ptr<SimpleQuote> make(std::optional<Real> value = std::nullopt);

    [[nodiscard]] const Observable& observable() const override { return observable_; }
    // Throws CoreError "invalid SimpleQuote" when no value is held.
    [[nodiscard]] Real value() const override;
    [[nodiscard]] bool is_valid() const override { return value_.has_value(); }

    // Stores `value` and then notifies the observers, unless the quote already
    // holds a value equal to it under floating-point ==: so NaN always counts
    // as a change, and 0.0 <-> -0.0 does not (the old zero stays). Accepts any
    // real, NaN and infinities included.
    void set_value(Real value);

private:
    Observable observable_;
    std::optional<Real> value_;
};

// A new SimpleQuote holding `value`, behind a new handle that nothing else
// reaches: a constant that can be observed.
[[nodiscard]] Handle<Quote> make_quote_handle(Real value);

}  // namespace orvane
