#include "core/quotes/simple_quote.hpp"

#include "core/error.hpp"

namespace orvane {

std::shared_ptr<SimpleQuote> SimpleQuote::make(std::optional<Real> value) {
    return std::make_shared<SimpleQuote>(value);
}

Real SimpleQuote::value() const {
    ORV_REQUIRE(value_.has_value(), "invalid SimpleQuote");
    return *value_;
}

void SimpleQuote::set_value(Real value) {
    if (value_.has_value() && !(value != *value_)) return;
    // Stored first: observers that read the quote while notified see the new value.
    value_ = value;
    observable_.notify_observers();
}

Handle<Quote> make_quote_handle(Real value) { return Handle<Quote>(SimpleQuote::make(value)); }

}  // namespace orvane
