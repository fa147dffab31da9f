/*
 * Provides array construction, elementwise sum, scalar product and debug text; the operators leave
 * their operands unchanged and return a new array.
 */
#include "core/math/array.hpp"

#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane {

Array Array::with_size(std::size_t n) { return Array(std::vector<Real>(n, 0.0)); }

Array Array::filled(std::size_t n, Real value) { return Array(std::vector<Real>(n, value)); }

Array operator+(const Array& a, const Array& b) {
    // The loop indexes b by a's length, so unequal sizes must stop here.
    ORV_ASSERT(a.size() == b.size(), "array size mismatch");
    Array sum = Array::with_size(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) sum[i] = a[i] + b[i];
    return sum;
}

Array operator*(const Array& a, Real scalar) {
    Array product = Array::with_size(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) product[i] = a[i] * scalar;
    return product;
}

// Appends to out, keeping whatever text it already holds.
void display_debug(std::string& out, const Array& a) {
    out += "Array { data: ";
    display(out, debug_reals(a.data()));
    out += " }";
}

}  // namespace orvane
