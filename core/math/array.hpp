// Array: the dense vector of reals of the numerical toolkit. A plain value:
// it owns its elements, copies are deep, arithmetic returns fresh arrays.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/types.hpp"

namespace orvane {

class Array {
public:
    Array() = default;
    // element for element (the system uses the two-element form)
    Array(std::initializer_list<Real> values) : data_(values) {}
    explicit Array(std::vector<Real> values) : data_(std::move(values)) {}

    // n elements, all 0.0
    [[nodiscard]] static Array with_size(std::size_t n);
    // n elements, all equal to value
    [[nodiscard]] static Array filled(std::size_t n, Real value);

    [[nodiscard]] std::size_t size() const noexcept { return data_.size(); }
    [[nodiscard]] bool empty() const noexcept { return data_.empty(); }

    // Unchecked, as for std::vector: indices come from the library's own loops.
    [[nodiscard]] Real& operator[](std::size_t i) noexcept { return data_[i]; }
    [[nodiscard]] Real operator[](std::size_t i) const noexcept { return data_[i]; }

    [[nodiscard]] std::span<Real> data() noexcept { return data_; }
    [[nodiscard]] std::span<const Real> data() const noexcept { return data_; }
    [[nodiscard]] const std::vector<Real>& values() const noexcept { return data_; }

    auto begin() noexcept { return data_.begin(); }
    auto end() noexcept { return data_.end(); }
    auto begin() const noexcept { return data_.begin(); }
    auto end() const noexcept { return data_.end(); }

    friend bool operator==(const Array&, const Array&) = default;

private:
    std::vector<Real> data_;
};

// Element-wise sum; the lengths must agree (fatal "array size mismatch").
[[nodiscard]] Array operator+(const Array& a, const Array& b);
// Every element multiplied by the scalar.
[[nodiscard]] Array operator*(const Array& a, Real scalar);

// "Array { data: [1.0, 2.5] }"
void display_debug(std::string& out, const Array& a);

}  // namespace orvane
