/*
 * Tests the Bates process, a Heston process with added jumps, in three respects: which parameters
 * it accepts and in what order it checks them, what it checks in the market when built, and how it
 * follows the market afterwards. The process keeps handles instead of copied values, so a spot or
 * curve that was good at construction can still make a later query fail. Tests therefore change
 * the market both before and after calling make.
 */
#include "core/processes/bates_process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/cpp/models/equity/heston_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::bates_process_test {

using equity_test::Market;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();

// A curve whose reference date is the null date (a structure may replace
// reference_date), discounting at 3%.
class NullDateCurve final : public YieldTermStructure {
public:
    // The base holds a real reference date, while the override below returns the null date. Code
    // sees the null date just when it asks through the virtual reference_date.
    NullDateCurve()
        : base_(TermStructureBase::with_reference_date(Date(15, Month::May, 2024), std::nullopt,
                                                       Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(31, Month::December, 2199); }
    [[nodiscard]] Date reference_date() const override { return Date(); }
    [[nodiscard]] Real discount_impl(Real t) const override { return std::exp(-0.03 * t); }

private:
    TermStructureBase base_;
};

// theta, kappa, sigma, rho, v0, nu, delta, lambda
Array valid() { return Array(std::vector<Real>{0.05, 1.5, 0.3, -0.6, 0.04, -0.1, 0.2, 0.5}); }

// Builds a fresh valid set and replaces one entry, so a row breaks a single rule. The index i must
// be 0 to 7, in the order given above valid.
Array with(std::size_t i, Real value) {
    Array p = valid();
    p[i] = value;
    return p;
}

// Rows that break one rule pin its message; rows that break two pin which rule is tested first.
TEST(BatesProcess, ValidationRulesInOrder) {
    struct Case {
        const char* name;
        Array params;
        const char* message;  // null: accepted
    };
    Array jumpless = with(7, 0.0);
    jumpless[6] = 0.0;
    // exp(700) is about 1e304 and still fits a double, but multiplying it by an intensity of 1e300
    // does not. The product has to be checked as well as the exponential.
    Array overflowing = with(5, 700.0);
    overflowing[6] = 0.0;
    overflowing[7] = 1e300;
    // Breaks two rules at once, rho = 2 and an overflowing exp(800). The rho message must win.
    Array compensation_and_rho = with(5, 800.0);
    compensation_and_rho[3] = 2.0;
    // The jump compensation rests on exp(nu + delta^2 / 2). It overflows at nu = 800, falls to
    // zero at nu = -800, and for delta = 1e200 the square itself overflows. The value 1.0000000001
    // shows that the bound on rho has no slack, and negative zero counts as zero, hence as not
    // positive.
    const std::vector<Case> cases = {
        {"valid", valid(), nullptr},
        {"rho -1", with(3, -1.0), nullptr},
        {"rho 1", with(3, 1.0), nullptr},
        {"no jumps", jumpless, nullptr},
        {"nu 700 with a modest intensity", with(5, 700.0), nullptr},
        {"seven values", Array(std::vector<Real>(7, 0.1)), "Bates model requires eight parameters"},
        {"nine values", Array(std::vector<Real>(9, 0.1)), "Bates model requires eight parameters"},
        {"NaN lambda", with(7, NaN), "Bates parameters must be finite"},
        {"infinite nu", with(5, INF), "Bates parameters must be finite"},
        {"zero theta", with(0, 0.0), "Bates theta, kappa, sigma and v0 must be positive"},
        {"negative-zero v0", with(4, -0.0), "Bates theta, kappa, sigma and v0 must be positive"},
        {"negative sigma", with(2, -0.3), "Bates theta, kappa, sigma and v0 must be positive"},
        {"rho just above 1", with(3, 1.0000000001), "Bates rho must lie in [-1, 1]"},
        {"negative delta", with(6, -1e-300), "Bates delta and lambda must be non-negative"},
        {"negative lambda", with(7, -1.0), "Bates delta and lambda must be non-negative"},
        {"nu 800 overflows", with(5, 800.0), "Bates jump compensation is not representable"},
        {"nu -800 underflows", with(5, -800.0), "Bates jump compensation is not representable"},
        {"lambda times compensation overflows", overflowing, "Bates jump compensation is not representable"},
        {"huge delta", with(6, 1e200), "Bates jump compensation is not representable"},
        {"rho before compensation", compensation_and_rho, "Bates rho must lie in [-1, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null message marks a row that must be accepted.
        if (c.message)
            EXPECT_CORE_ERROR(BatesProcess::validate_parameters(c.params), c.message);
        else
            EXPECT_NO_THROW(BatesProcess::validate_parameters(c.params));
    }
}

// make takes its numbers in another order than the parameter array: v0, kappa, theta, sigma, rho,
// lambda, nu, delta, against theta, kappa, sigma, rho, v0, nu, delta, lambda in the array.
// Swapping the two orders compiles without complaint.
std::shared_ptr<BatesProcess> make(const Market& m, Real rho = -0.6) {
    return BatesProcess::make(m.risk_free, m.dividend, m.s0, 0.04, 1.5, 0.05, 0.3, rho, 0.5, -0.1, 0.2);
}

// The parameters are passed through without arithmetic, so they are compared exactly. Their values
// differ from one another, which exposes any two that were exchanged.
TEST(BatesProcess, MakeHoldsAHestonPartWithTheMartingaleScheme) {
    const Market m;
    const auto p = make(m);
    EXPECT_EQ(p->lambda(), 0.5);
    EXPECT_EQ(p->nu(), -0.1);
    EXPECT_EQ(p->delta(), 0.2);
    const auto& h = *p->heston();
    EXPECT_EQ(h.v0(), 0.04);
    EXPECT_EQ(h.kappa(), 1.5);
    EXPECT_EQ(h.theta(), 0.05);
    EXPECT_EQ(h.sigma(), 0.3);
    EXPECT_EQ(h.rho(), -0.6);
    EXPECT_EQ(h.discretization(), HestonProcess::Discretization::QuadraticExponentialMartingale);
    EXPECT_EQ(p->initial_values(), (Array{100.0, 0.04}));
    EXPECT_NEAR(p->time(Date(15, Month::May, 2025)), 1.0, 1e-15);
}

// Rows with several faults fix the order of the checks. A null curve with a zero spot reports the
// curve, and adding rho = 1.5 reports the parameter.
TEST(BatesProcess, MakeChecksParametersThenCurvesThenSpot) {
    struct Case {
        const char* name;
        Real spot;
        bool null_curve;
        Real rho;
        const char* message;
    };
    const Case cases[] = {
        {"zero spot", 0.0, false, -0.6, "Bates spot must be finite and positive"},
        {"negative spot", -1.0, false, -0.6, "Bates spot must be finite and positive"},
        {"NaN spot", NaN, false, -0.6, "Bates spot must be finite and positive"},
        {"null reference date", 100.0, true, -0.6, "Bates curves require non-null reference dates"},
        {"null curve and zero spot", 0.0, true, -0.6, "Bates curves require non-null reference dates"},
        {"parameter first", 0.0, true, 1.5, "Bates rho must lie in [-1, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Market m;
        // The market is spoiled before make is called, since these checks run during construction.
        m.spot->set_value(c.spot);
        if (c.null_curve) m.dividend.link_to(std::make_shared<NullDateCurve>());
        EXPECT_CORE_ERROR((void)make(m, c.rho), c.message);
    }
    // An empty handle fails with the handle's own message, before any text of the process.
    Market empty;
    empty.risk_free.link_to(nullptr);
    EXPECT_CORE_ERROR((void)make(empty), "empty Handle cannot be dereferenced");
}

TEST(BatesProcess, QueriesFollowTheLiveMarket) {
    Market m;
    const auto p = make(m);
    // The process was built on a good spot. A zero spot now fails in initial_values, and a later
    // good value makes the same object usable again.
    m.spot->set_value(0.0);
    EXPECT_CORE_ERROR((void)p->initial_values(), "Bates spot must be finite and positive");
    m.spot->set_value(120.0);
    EXPECT_EQ(p->initial_values()[0], 120.0);

    EXPECT_CORE_ERROR((void)p->time(Date()), "Bates time requires a non-null date");
    // Relinking replaces the curve under an existing process. time reads its reference date from
    // the risk-free curve at the moment of the call.
    m.risk_free.link_to(std::make_shared<NullDateCurve>());
    EXPECT_CORE_ERROR((void)p->time(Date(15, Month::May, 2025)),
                      "Bates risk-free curve requires a non-null reference date");
}

TEST(BatesProcess, WithParametersKeepsTheHandles) {
    Market m;
    const auto p = make(m);
    // These values are in array order: theta 0.06, kappa 2, sigma 0.4, rho 0.2, v0 0.03, nu 0.05,
    // delta 0.1, lambda 1.
    const auto q = p->with_parameters(Array(std::vector<Real>{0.06, 2.0, 0.4, 0.2, 0.03, 0.05, 0.1, 1.0}));
    EXPECT_EQ(p->lambda(), 0.5);  // the original is unchanged
    EXPECT_EQ(q->lambda(), 1.0);
    EXPECT_EQ(q->nu(), 0.05);
    EXPECT_EQ(q->delta(), 0.1);
    EXPECT_EQ(q->heston()->theta(), 0.06);
    EXPECT_EQ(q->heston()->kappa(), 2.0);
    EXPECT_EQ(q->heston()->sigma(), 0.4);
    EXPECT_EQ(q->heston()->rho(), 0.2);
    EXPECT_EQ(q->heston()->v0(), 0.03);
    // The new process shares the link itself, not just the quote behind it, so it follows the same
    // spot as the first.
    EXPECT_TRUE(q->heston()->s0().same_link(m.s0));
    m.spot->set_value(90.0);
    EXPECT_EQ(q->initial_values(), (Array{90.0, 0.03}));
}

}  // namespace orvane::bates_process_test
