/*
 * Prices discount bonds, bond options and lattices under a Hull-White short rate laid over a
 * Vasicek model. make() leaves only the speed and the volatility free and registers the model with
 * its curve, while generate_arguments() refreshes the initial rate. The closed formulas take their
 * discounts and forwards straight from the curve, so they reproduce it without using that rate.
 * tree() reaches the same fit numerically, by solving for a shift at each time step.
 */
#include "core/models/shortrate/hull_white.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/methods/lattices/short_rate_tree.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/methods/lattices/trinomial_tree.hpp"
#include "core/models/parameter.hpp"
#include "core/models/shortrate/hull_white_dynamics.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"

namespace orvane {

namespace {

// Below this speed (the square root of machine epsilon) every expression
// that divides by a takes its a -> 0 limit.
constexpr Real SMALL_SPEED = 1.4901161193847656e-08;

// (1 - exp(-a tau)) / a, or tau.
Real exponent_b(Real a, Real tau) { return a < SMALL_SPEED ? tau : (1.0 - std::exp(-a * tau)) / a; }

}  // namespace

std::shared_ptr<Cell<HullWhite>> HullWhite::make(const Handle<YieldTermStructure>& term_structure, Real a,
                                                 Real sigma) {
    const std::shared_ptr<YieldTermStructure> curve = term_structure.current_link();
    // An unusable curve makes creation fail here if this query throws, whereas
    // generate_arguments() swallows a CoreError. The constructor then replaces this rate with the
    // curve's zero rate at time 0 when that is finite.
    const Real r0 = curve->forward_rate(0.0, 0.0, Compounding::Continuous, Frequency::NoFrequency, false).rate();
    Vasicek vasicek = Vasicek::make(r0, a, 0.0, sigma, 0.0);
    // b and lambda take no part in Hull-White: no free values, value 0
    vasicek.store().set_argument(1, Parameter());
    vasicek.store().set_argument(3, Parameter());

    // The model must already sit in its cell before it can be registered, so the observer is
    // stored in a second step.
    auto model = make_shared_cell<HullWhite>(Key(), std::move(vasicek), term_structure);
    auto observer = register_with_term_structure(model, term_structure);
    model->borrow_mut()->curve_observer_ = std::move(observer);
    return model;
}

// The orvane:: prefix selects the free function; the bare name would find this member.
std::shared_ptr<Settings> HullWhite::followed_settings() const { return orvane::followed_settings(term_structure_); }

HullWhite::HullWhite(Key, Vasicek vasicek, Handle<YieldTermStructure> term_structure)
    : vasicek_(std::move(vasicek)), term_structure_(std::move(term_structure)) {
    generate_arguments();
}

void HullWhite::generate_arguments() {
    try {
        const std::shared_ptr<YieldTermStructure> curve = term_structure_.current_link();
        const Real rate = curve->zero_rate(0.0, Compounding::Continuous, Frequency::NoFrequency, false).rate();
        if (std::isfinite(rate)) vasicek_.set_r0(rate);
    } catch (const CoreError&) {
        // an unusable curve leaves r0 as it was; its queries report the fault
    }
}

Real HullWhite::b(Real t, Real maturity) const { return exponent_b(a(), maturity - t); }

// The factor A in the bond price A * exp(-B * r), with B from b(t, maturity). At t = 0 the
// volatility term vanishes and A is discount(maturity) * exp(B * forward), so a short rate equal
// to the forward gives back the curve's own discount.
Real HullWhite::a(Real t, Real maturity) const {
    ORV_REQUIRE(!term_structure_.is_empty(), "the Hull-White model requires a non-empty term-structure handle");
    const std::shared_ptr<YieldTermStructure> curve = term_structure_.current_link();
    Real discount_t = 0.0;
    Real discount_maturity = 0.0;
    try {
        discount_t = curve->discount(t, false);
        discount_maturity = curve->discount(maturity, false);
    } catch (const CoreError& e) {
        ORV_FAIL("the Hull-White model's discount is well-defined on its curve does not hold: {}", e.message());
    }
    Real forward = 0.0;
    try {
        forward = curve->forward_rate(t, t, Compounding::Continuous, Frequency::NoFrequency, false).rate();
    } catch (const CoreError& e) {
        ORV_FAIL("the Hull-White model's forward rate is well-defined on its curve does not hold: {}", e.message());
    }
    const Real speed = a();
    const Real sigma_b = sigma() * b(t, maturity);
    // The limit of this expression as the speed goes to zero is 2t. For t = 5 it is 10, against
    // about 6.32 at a speed of 0.1.
    const Real c = speed < SMALL_SPEED ? 2.0 * t : (1.0 - std::exp(-2.0 * speed * t)) / speed;
    return discount_maturity / discount_t * std::exp(b(t, maturity) * forward - 0.25 * (sigma_b * sigma_b) * c);
}

Real HullWhite::discount(Real t) const { return term_structure_.current_link()->discount(t, false); }

// Black's formula on the bond price, with deviation sigma * B * sqrt(v). Speed 0.1, sigma 0.01,
// expiry 1 and bond maturity 5 give B = 3.297, v = 0.906 and a deviation near 0.0314. Strike and
// bond are both discounted to today beforehand, hence the discount factor of 1 in the call.
Real HullWhite::discount_bond_option(OptionType type, Real strike, Real maturity, Real bond_maturity) const {
    const Real speed = a();
    const Real v = speed < SMALL_SPEED ? maturity : 0.5 * (1.0 - std::exp(-2.0 * speed * maturity)) / speed;
    const Real std_dev = sigma() * exponent_b(speed, bond_maturity - maturity) * std::sqrt(v);
    const Real bond = discount(bond_maturity);
    const Real expiry = discount(maturity);
    return black_formula(type, strike * expiry, bond, std_dev, 1.0, 0.0);
}

Real HullWhite::discount_bond_option_with_start(OptionType type, Real strike, Real maturity, Real bond_start,
                                                Real bond_maturity) const {
    const Real speed = a();
    const Real vol = sigma();
    Real std_dev;
    if (speed < SMALL_SPEED) {
        std_dev = vol * exponent_b(speed, bond_maturity - bond_start) * std::sqrt(maturity);
    } else {
        const Real T = maturity;
        const Real S = bond_start;
        const Real U = bond_maturity;
        // Equals (exp(-speed * S) - exp(-speed * U))^2 * (exp(2 * speed * T) - 1), so it cannot be
        // negative in exact arithmetic. With S = T the deviation becomes the one in
        // discount_bond_option().
        const Real c = std::exp(-2.0 * speed * (S - T)) - std::exp(-2.0 * speed * S) -
                       2.0 * (std::exp(-speed * (S + U - 2.0 * T)) - std::exp(-speed * (S + U))) +
                       std::exp(-2.0 * speed * (U - T)) - std::exp(-2.0 * speed * U);
        // Rounding can push c just below zero when the bond's start and maturity nearly coincide,
        // and the square root would then be NaN.
        std_dev = vol / (speed * std::sqrt(2.0 * speed)) * std::sqrt(std::fmax(c, 0.0));
    }
    const Real bond = discount(bond_maturity);
    const Real start = discount(bond_start);
    return black_formula(type, strike * start, bond, std_dev, 1.0, 0.0);
}

std::shared_ptr<TreeLattice1D> HullWhite::tree(const TimeGrid& grid) const {
    const Real speed = a();
    const Real vol = sigma();
    // The dynamics hold this same object, so values set in the loop below reach the lattice that
    // is already built on them.
    const auto fitting = std::make_shared<NumericalImpl>();
    auto dynamics = std::make_shared<const HullWhiteDynamics>(
        Parameter::custom(Array(), std::make_shared<NoConstraint>(), fitting),
        OrnsteinUhlenbeckProcess::make(speed, vol, 0.0, 0.0));
    auto trinomial = TrinomialTree::make(*dynamics->process(), grid, false);
    auto short_rate_tree = std::make_shared<const ShortRateTree>(trinomial, dynamics, grid, 0.0);
    auto lattice = TreeLattice1D::make(short_rate_tree, grid);

    // Fit phi step by step: phi_i makes the state prices of level i, carried
    // one step at the shifted rates, reprice the curve's discount at t_{i+1}.
    fitting->reset();
    const TrinomialTree& tree = *trinomial;
    const auto times = grid.times();
    const auto dt = grid.steps();
    // Steps must run in order, because the state prices of level i rest on the shifts of the
    // levels before it. The last grid point starts no step and gets no shift.
    for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
        const Real discount_next = term_structure_.current_link()->discount(times[i + 1], false);
        const std::vector<Real>& state_prices = lattice->state_prices_view(i);
        const Real x_first = tree.underlying(i, 0);
        const Real dx = tree.dx(i);
        Real value = 0.0;
        for (std::size_t j = 0; j < state_prices.size(); ++j) {
            const Real x = x_first + static_cast<Real>(j) * dx;
            value += state_prices[j] * std::exp(-x * dt[i]);
        }
        // Solves value * exp(-phi * dt) = discount_next for phi. At the root the state price is 1
        // and x is 0, so value is 1; a discount of 0.97 over one year gives phi = ln(1 / 0.97),
        // about 0.0305.
        fitting->set(times[i], std::log(value / discount_next) / dt[i]);
    }
    return lattice;
}

}  // namespace orvane
