// Quote: a single observable market value (a rate, a price, a volatility)
// that curves, helpers, processes and engines read through a Handle<Quote>.
#pragma once

#include "core/patterns/observer.hpp"
#include "core/types.hpp"

namespace orvane {

class Quote : public AsObservable {
public:
    // The current value; throws CoreError when the quote holds none.
    [[nodiscard]] virtual Real value() const = 0;
    // Whether the quote holds a value.
    [[nodiscard]] virtual bool is_valid() const = 0;
};

}  // namespace orvane
