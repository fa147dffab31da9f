#include "core/methods/montecarlo/longstaff_schwartz_path_pricer.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/general_linear_least_squares.hpp"
#include "support/fatal.hpp"

namespace orvane {

LongstaffSchwartzPathPricer::LongstaffSchwartzPathPricer(const TimeGrid& time_grid,
                                                         std::shared_ptr<const EarlyExercisePathPricer<Path>> pricer,
                                                         const Handle<YieldTermStructure>& discount_curve)
    : pricer_(std::move(pricer)), n_(time_grid.size()) {
    ORV_REQUIRE(n_ >= 2, "at least two exercise times required");
    if (!pricer_) fatal("the Longstaff-Schwartz pricer needs an early-exercise pricer");
    const auto curve = discount_curve.current_link();
    df_.reserve(n_ - 1);
    for (std::size_t i = 0; i + 1 < n_; ++i)
        df_.push_back(curve->discount(time_grid[i + 1], false) / curve->discount(time_grid[i], false));
    basis_ = pricer_->basis_system();
    coefficients_.resize(n_ - 2);

    // consecutive degrees of one family share one weight and one recurrence
    for (std::size_t k = 0; k < basis_.size(); ++k) {
        const auto* f = basis_[k].target<LsmBasisFunction>();
        if (f != nullptr && !runs_.empty()) {
            BasisRun& last = runs_.back();
            if (last.family && last.type == f->type && last.first_degree + last.count == f->degree) {
                ++last.count;
                continue;
            }
        }
        runs_.push_back(f != nullptr ? BasisRun{k, 1, true, f->degree, f->type}
                                     : BasisRun{k, 1, false, 0, LsmPolynomialType::Monomial});
    }
}

void LongstaffSchwartzPathPricer::basis_values(Real x, Real* out) const {
    for (const BasisRun& run : runs_) {
        if (run.family)
            LsmBasisSystem::values(run.first_degree, run.type, x, std::span<Real>(out + run.begin, run.count));
        else
            out[run.begin] = basis_[run.begin](x);
    }
}

Real LongstaffSchwartzPathPricer::continuation_value(const Array& coefficients, Real x) const {
    // the basis of the usual small sizes on the stack; larger ones one by one
    constexpr std::size_t kStackBasis = 16;
    Real c = -0.0;
    if (basis_.size() <= kStackBasis) {
        Real values[kStackBasis];
        basis_values(x, values);
        for (std::size_t k = 0; k < basis_.size(); ++k) c += coefficients[k] * values[k];
    } else {
        for (std::size_t k = 0; k < basis_.size(); ++k) c += coefficients[k] * basis_[k](x);
    }
    return c;
}

Real LongstaffSchwartzPathPricer::price(const Path& path) const {
    if (calibration_phase_) {
        paths_.borrow_mut()->push_back(path);
        return 0.0;
    }
    Real price = pricer_->value(path, n_ - 1);
    bool exercised = price > 0.0;
    for (std::size_t i = n_ - 2; i > 0; --i) {
        price *= df_[i];
        const Real exercise = pricer_->value(path, i);
        if (exercise > 0.0) {
            const Real continuation = continuation_value(coefficients_[i - 1], pricer_->state(path, i));
            if (continuation < exercise) {
                price = exercise;
                exercised = true;
            }
        }
    }
    try {
        exercise_statistics_.borrow_mut()->add_weighted(exercised ? 1.0 : 0.0, 1.0);
    } catch (const CoreError&) {
        fatal("a unit-weighted 0/1 indicator is a valid sample");
    }
    return price * df_[0];
}

void LongstaffSchwartzPathPricer::calibrate() {
    std::vector<Path> paths = std::exchange(*paths_.borrow_mut(), std::vector<Path>{});
    const std::size_t m = paths.size();
    const std::size_t n_basis = basis_.size();

    // The exercise values and states of every inner index, read path by path:
    // one pass along each stored path rather than a cache miss per path and
    // index in the backward loop. Index i of path j sits at (i - 1) m + j.
    std::vector<Real> prices(m);
    std::vector<Real> exercise_values((n_ - 2) * m);
    std::vector<Real> states((n_ - 2) * m);
    // a poll for every run of about 2^16 table entries
    InterruptPoller poller(static_cast<std::uint32_t>(std::max<std::size_t>(1, (std::size_t{1} << 16) / n_)));
    for (std::size_t j = 0; j < m; ++j) {
        poller.tick();
        const Path& path = paths[j];
        prices[j] = pricer_->value(path, n_ - 1);
        for (std::size_t i = n_ - 2; i > 0; --i) {
            const std::size_t at = (i - 1) * m + j;
            const Real e = pricer_->value(path, i);
            exercise_values[at] = e;
            if (e > 0.0) states[at] = pricer_->state(path, i);
        }
    }
    std::vector<Path>().swap(paths);  // the tables hold all the fit needs

    // the in-the-money paths of one index: which, their exercise value, the
    // regression target, and their basis values (row-major, one row per
    // path), evaluated once for both the fit and the exercise decision
    std::vector<std::size_t> itm;
    std::vector<Real> exercise;
    std::vector<Real> y;
    std::vector<Real> design;
    if (n_ > 2) {  // reserved only where there is a time to fit at
        itm.reserve(m);
        exercise.reserve(m);
        y.reserve(m);
        design.reserve(m * n_basis);
    }
    // a poll for every run of about 2^16 basis values, between the polls of
    // the fit itself
    InterruptPoller row_poller(static_cast<std::uint32_t>(std::max<std::size_t>(1, (std::size_t{1} << 16) / n_basis)));

    for (std::size_t i = n_ - 2; i > 0; --i) {
        poll_interrupt();  // one fit per exercise time
        itm.clear();
        exercise.clear();
        y.clear();
        const std::size_t row = (i - 1) * m;
        for (std::size_t j = 0; j < m; ++j) {
            const Real e = exercise_values[row + j];
            if (e > 0.0) {
                itm.push_back(j);
                exercise.push_back(e);
                y.push_back(df_[i] * prices[j]);
            }
        }
        design.resize(itm.size() * n_basis);
        for (std::size_t k = 0; k < itm.size(); ++k) {
            row_poller.tick();
            basis_values(states[row + itm[k]], design.data() + k * n_basis);
        }

        Array coefficients = itm.size() < n_basis ? Array::with_size(n_basis)
                                                  : GeneralLinearLeastSquares(design, n_basis, y).coefficients();

        for (std::size_t j = 0; j < m; ++j) prices[j] *= df_[i];
        for (std::size_t k = 0; k < itm.size(); ++k) {
            row_poller.tick();
            const Real* values = design.data() + k * n_basis;
            Real continuation = -0.0;
            for (std::size_t b = 0; b < n_basis; ++b) continuation += coefficients[b] * values[b];
            if (exercise[k] > continuation) prices[itm[k]] = exercise[k];
        }
        coefficients_[i - 1] = std::move(coefficients);
    }
    calibration_phase_ = false;
}

Real LongstaffSchwartzPathPricer::exercise_probability() const { return exercise_statistics_.borrow()->mean(); }

template class MonteCarloModel<PathGenerator<PseudoRandom::rsg_type>, LongstaffSchwartzPathPricer, GeneralStatistics>;
template class McSimulation<PathGenerator<PseudoRandom::rsg_type>, LongstaffSchwartzPathPricer, GeneralStatistics>;

}  // namespace orvane
