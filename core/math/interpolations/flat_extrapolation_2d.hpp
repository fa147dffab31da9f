// FlatExtrapolator2D: outside the grid, the value on the nearest edge or
// corner, whatever the wrapped interpolation's own flag.
#pragma once

#include <algorithm>
#include <utility>

#include "core/math/interpolations/interpolation_2d.hpp"

namespace orvane {

template <class I>
class FlatExtrapolator2D final : public Interpolation2D {
public:
    explicit FlatExtrapolator2D(I inner) : inner_(std::move(inner)) {}

    // A NaN coordinate stays NaN and fails in the wrapped interpolation.
    [[nodiscard]] Real value(Real x, Real y) const override {
        return inner_.value(std::clamp(x, inner_.x_min(), inner_.x_max()),
                            std::clamp(y, inner_.y_min(), inner_.y_max()));
    }
    [[nodiscard]] Real x_min() const override { return inner_.x_min(); }
    [[nodiscard]] Real x_max() const override { return inner_.x_max(); }
    [[nodiscard]] Real y_min() const override { return inner_.y_min(); }
    [[nodiscard]] Real y_max() const override { return inner_.y_max(); }
    [[nodiscard]] bool is_in_range(Real x, Real y) const override { return inner_.is_in_range(x, y); }
    void set_extrapolation(bool allow) override { inner_.set_extrapolation(allow); }

    [[nodiscard]] const I& inner() const noexcept { return inner_; }

private:
    I inner_;
};

}  // namespace orvane
