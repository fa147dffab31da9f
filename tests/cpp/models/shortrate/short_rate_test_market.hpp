// Curves for the short-rate model and lattice tests: a flat continuous curve
// and a sloping curve that can refuse to discount beyond a horizon.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::short_rate_test {

inline const Date TODAY(15, Month::May, 2024);

// 5% continuous Actual/365 (Fixed).
inline std::shared_ptr<YieldTermStructure> flat(Real rate = 0.05) {
    return FlatForward::with_rate(TODAY, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
}

// Zero rate 0.02 + 0.004 t; discounting beyond `horizon` fails with "curve
// horizon passed" although the time is inside the curve's range.
class SlopedCurve final : public YieldTermStructure {
public:
    explicit SlopedCurve(Real horizon = 1e9)
        : base_(TermStructureBase::with_reference_date(TODAY, std::nullopt, Actual365Fixed::make())),
          horizon_(horizon) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(31, Month::December, 2199); }
    [[nodiscard]] Real discount_impl(Real t) const override {
        ORV_REQUIRE(t <= horizon_, "curve horizon passed");
        return std::exp(-(0.02 + 0.004 * t) * t);
    }

private:
    TermStructureBase base_;
    Real horizon_;
};

inline std::shared_ptr<YieldTermStructure> sloped(Real horizon = 1e9) {
    return std::make_shared<SlopedCurve>(horizon);
}

}  // namespace orvane::short_rate_test
