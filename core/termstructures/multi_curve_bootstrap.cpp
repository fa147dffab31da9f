#include "core/termstructures/multi_curve_bootstrap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"

namespace orvane {

namespace {

[[noreturn]] void fail_dropped() { ORV_FAIL("multi-curve bootstrap: a contributing curve was dropped"); }

[[noreturn]] void fail_minimization(EndCriteriaType type) {
    ORV_FAIL("global bootstrap failed to minimize to required accuracy (during multi curve bootstrap): {}", type);
}

constexpr Real DEFAULT_ACCURACY = 1e-10;

// Invalidates the first `count` contributors when a solve ends by an
// exception; dismissed once the solve has succeeded.
class InvalidateOnFailure {
public:
    explicit InvalidateOnFailure(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> all) noexcept
        : all_(all) {}
    InvalidateOnFailure(const InvalidateOnFailure&) = delete;
    InvalidateOnFailure& operator=(const InvalidateOnFailure&) = delete;
    ~InvalidateOnFailure() {
        if (dismissed_) return;
        for (std::size_t k = 0; k < count_; ++k) all_[k]->invalidate();
    }
    void set_count(std::size_t count) noexcept { count_ = count; }
    [[nodiscard]] std::size_t count() const noexcept { return count_; }
    void dismiss() noexcept { dismissed_ = true; }

private:
    std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> all_;
    std::size_t count_ = 0;
    bool dismissed_ = false;
};

// What an accepted joint minimisation leaves: its point, the root mean
// square of its residuals and their number, and whether it is a
// least-squares fit (more residuals than unknowns).
struct JointFit {
    Array point;
    Real cost;
    std::size_t residuals;
    bool least_squares;
    // the cost function's evaluations
    std::size_t evaluations;
};

// Sets up every contributor into `seeded`, `start` and `sizes`.
void set_up(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
            InvalidateOnFailure& guard, bool& seeded, std::vector<Real>& start, std::vector<std::size_t>& sizes) {
    sizes.clear();
    sizes.reserve(contributors.size());
    start.clear();
    seeded = false;
    for (std::size_t k = 0; k < contributors.size(); ++k) {
        // the failing contributor may have marked itself calculated
        guard.set_count(std::max(guard.count(), k + 1));
        Array x0;
        try {
            x0 = contributors[k]->setup_cost_function();
        } catch (const CoreError&) {
            // the failing curve linked its own helpers; the later ones were not set up
            for (std::size_t j = k + 1; j < contributors.size(); ++j) contributors[j]->link_after_refusal();
            throw;
        }
        if (contributors[k]->seeded()) seeded = true;
        sizes.push_back(x0.size());
        start.insert(start.end(), x0.values().begin(), x0.values().end());
    }
    // past the set-up every contributor is invalidated on failure
    guard.set_count(contributors.size());
}

// Sets up every contributor, minimises from their starting points and checks
// the accepted point; `seeded` becomes true when a contributor started from an
// earlier solution, and `start` receives the stacked starting point, `sizes`
// each contributor's share of it, `quotes` the contributors' quotes. With
// `checkpoints`, a seeded set-up whose quotes jumped since the last
// least-squares fit is set up again from the fresh start, and a seeded
// least-squares solve is bounded by the last fresh one's evaluations.
JointFit solve_jointly(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                       InvalidateOnFailure& guard, bool& seeded, std::vector<Real>& start,
                       std::vector<std::size_t>& sizes, std::vector<Real>& quotes, Real accuracy,
                       const EndCriteria& fresh_criteria, const SeedCheckpoints* checkpoints) {
    set_up(contributors, guard, seeded, start, sizes);
    quotes.clear();
    for (const auto& contributor : contributors) contributor->append_quotes(quotes);
    if (seeded && checkpoints && checkpoints->jumped(quotes)) {
        // as for a single curve: after a typo or its correction the read
        // starts where new curves start
        for (const auto& contributor : contributors) contributor->discard_solution();
        set_up(contributors, guard, seeded, start, sizes);
    }
    const EndCriteria criteria =
        seeded && checkpoints ? checkpoints->seeded_criteria(fresh_criteria, start.size()) : fresh_criteria;

    LevenbergMarquardt method(accuracy, accuracy, accuracy, false);

    const StackedCost cost(contributors, sizes);
    const StopAtFailure<StackedCost> stopping(cost);
    const NoConstraint constraint;
    Problem problem(stopping, constraint, Array(start));
    EndCriteriaType type;
    try {
        type = method.minimize(problem, criteria);
    } catch (const CoreError&) {
        // what went wrong inside an evaluation explains the minimiser's complaint
        if (cost.failure()) throw *cost.failure();
        throw;
    }
    if (cost.failure()) throw *cost.failure();
    if (!is_stationary(type)) fail_minimization(type);

    const std::span<const Real> solution = problem.current_value().data();
    std::size_t offset = 0;
    for (std::size_t k = 0; k < contributors.size(); ++k) {
        contributors[k]->set_to_valid(solution.subspan(offset, sizes[k]));
        offset += sizes[k];
    }
    JointFit fit{problem.current_value(), problem.function_value(), cost.residual_count(),
                 cost.residual_count() != solution.size(), cost.evaluations()};
    // As for a single curve: with as many residuals as unknowns a stationary
    // point must be a root, so one that leaves a helper off its quote is
    // refused. A joint fit with more residuals than unknowns keeps them.
    if (!fit.least_squares) {
        WorstRepricing<RateHelper> worst;
        for (const auto& contributor : contributors) contributor->add_quote_errors(worst);
        if (worst.misses()) {
            // a coarser accuracy than the default may explain the misses
            WorstRepricing<RateHelper> unexplained;
            for (const auto& contributor : contributors) contributor->add_unexplained_quote_errors(unexplained, accuracy);
            if (unexplained.misses()) {
                // the next solve starts afresh, not from the refused nodes
                for (const auto& contributor : contributors) contributor->discard_solution();
                unexplained.fail("joint");
            }
        }
    }
    return fit;
}

// Hands every contributor its share of `point` as its accepted solution.
void set_all_to_valid(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                      std::span<const std::size_t> sizes, std::span<const Real> point) {
    std::size_t offset = 0;
    for (std::size_t k = 0; k < contributors.size(); ++k) {
        contributors[k]->set_to_valid(point.subspan(offset, sizes[k]));
        offset += sizes[k];
    }
}

// Whether `fit` costs more than one of `checkpoints` (stacked points) costs at
// the current quotes (a checkpoint that cannot be priced counts for nothing).
// Leaves the contributors at the last checkpoint priced.
bool worse_than_checkpoints(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                            std::span<const std::size_t> sizes, const JointFit& fit,
                            const std::vector<std::span<const Real>>& checkpoints, Real accuracy) {
    for (const std::span<const Real> point : checkpoints) {
        const StackedCost probe(contributors, sizes);
        const Array residuals = probe.values(Array(std::vector<Real>(point.begin(), point.end())));
        if (!probe.failure() && SeedCheckpoints::costlier(fit.cost, fit.residuals, residuals, accuracy)) return true;
    }
    return false;
}

}  // namespace

void SeedCheckpoints::accept(std::span<const Real> fit, Real cost, std::vector<Real> quotes, bool least_squares,
                             std::optional<std::size_t> fresh_evaluations) {
    if (last_) before_last_ = std::move(last_);
    last_.emplace(fit.begin(), fit.end());
    if (!best_ || best_->size() != fit.size() || cost < best_cost_) {
        best_.emplace(fit.begin(), fit.end());
        best_cost_ = cost;
    }
    quotes_ = std::move(quotes);
    least_squares_ = least_squares;
    if (fresh_evaluations) fresh_evaluations_ = *fresh_evaluations;
}

bool SeedCheckpoints::jumped(std::span<const Real> quotes) const noexcept {
    if (!least_squares_ || quotes.size() != quotes_.size()) return false;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const Real before = quotes_[i];
        if (!(std::fabs(quotes[i] - before) <= QUOTE_JUMP * std::fmax(1.0, std::fabs(before)))) return true;
    }
    return false;
}

EndCriteria SeedCheckpoints::seeded_criteria(const EndCriteria& criteria, std::size_t unknowns) const {
    if (!least_squares_ || fresh_evaluations_ == 0) return criteria;
    const std::size_t iterations = (fresh_evaluations_ + unknowns) / (unknowns + 1) + 2;
    if (iterations >= criteria.max_iterations()) return criteria;
    // only the iteration count and the function epsilon reach the minimiser
    return EndCriteria(std::max<std::size_t>(iterations, 3), 2, criteria.root_epsilon(), criteria.function_epsilon(),
                       criteria.gradient_norm_epsilon());
}

bool SeedCheckpoints::costlier(Real fit_cost, std::size_t fit_residuals, const Array& residuals,
                               Real accuracy) noexcept {
    if (residuals.size() != fit_residuals) return false;
    Real sum = -0.0;
    for (const Real r : residuals) sum += r * r;
    const Real cost = std::sqrt(sum / static_cast<Real>(residuals.size()));
    // a relative 1e-6 and the accuracy cover the minimiser's stopping noise
    return fit_cost > cost + 1e-6 * cost + accuracy;
}

std::vector<std::span<const Real>> SeedCheckpoints::of_size(std::size_t size) const {
    std::vector<std::span<const Real>> out;
    if (before_last_ && before_last_->size() == size) out.emplace_back(*before_last_);
    if (best_ && best_->size() == size && (!before_last_ || *best_ != *before_last_)) out.emplace_back(*best_);
    return out;
}

void MultiCurveBootstrap::add(const std::shared_ptr<MultiCurveBootstrap>& bootstrap,
                              const std::shared_ptr<const MultiCurveBootstrapContributor>& contributor) {
    bootstrap->contributors_.borrow_mut()->push_back(contributor);
    contributor->set_parent_bootstrapper(bootstrap);
}

std::optional<std::uint64_t> MultiCurveBootstrap::input_changes() const {
    std::uint64_t changes = 0;
    for (const auto& weak : *contributors_.borrow()) {
        const auto contributor = weak.lock();
        if (!contributor) continue;
        const std::optional<std::uint64_t> own = contributor->changes();
        if (!own) return std::nullopt;
        changes += *own;
    }
    return changes;
}

void MultiCurveBootstrap::run() const {
    std::vector<std::shared_ptr<const MultiCurveBootstrapContributor>> contributors;
    {
        const auto list = contributors_.borrow();
        contributors.reserve(list->size());
        for (const auto& weak : *list) {
            auto contributor = weak.lock();
            if (!contributor) fail_dropped();
            contributors.push_back(std::move(contributor));
        }
    }
    refusal_.run(input_changes(), [&] { solve(contributors); });
}

void MultiCurveBootstrap::solve(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors) const {
    const Real accuracy = accuracy_ ? *accuracy_ : DEFAULT_ACCURACY;
    const EndCriteria criteria = end_criteria_ ? *end_criteria_ : EndCriteria(1000, 10, accuracy, accuracy, accuracy);
    InvalidateOnFailure guard(contributors);
    bool seeded = false;
    std::vector<Real> start;
    std::vector<std::size_t> sizes;
    std::vector<Real> quotes;
    std::optional<JointFit> fit;
    try {
        fit = solve_jointly(contributors, guard, seeded, start, sizes, quotes, accuracy, criteria, &checkpoints_);
    } catch (const CoreError&) {
        if (!seeded) throw;
        // The previous nodes can lead the minimiser astray (into a stationary
        // point that is no root, or through non-finite trial curves after a
        // wild quote): start again from the point new curves start from.
    }
    if (!seeded) {
        checkpoints_.accept(fit->point.data(), fit->cost, std::move(quotes), fit->least_squares, fit->evaluations);
        guard.dismiss();
        return;
    }
    std::optional<std::size_t> fresh_evaluations;
    if (!fit) {
        for (const auto& contributor : contributors) contributor->discard_solution();
        std::vector<Real> fresh_quotes;
        fit = solve_jointly(contributors, guard, seeded, start, sizes, fresh_quotes, accuracy, criteria, nullptr);
        fresh_evaluations = fit->evaluations;
    } else if (fit->least_squares) {
        // As for a single curve: a least-squares fit from the previous nodes
        // that costs more than an earlier solution, priced at today's quotes,
        // stopped at a poorer stationary point; it is solved again from the
        // fresh start and the better fit of the two is kept. The probe moves
        // the nodes: a solve stopped there must not seed the next.
        const std::vector<std::span<const Real>> checkpoints = checkpoints_.of_size(fit->point.size());
        if (!checkpoints.empty()) {
            for (const auto& contributor : contributors) contributor->discard_solution();
            const bool worse = worse_than_checkpoints(contributors, sizes, *fit, checkpoints, accuracy);
            set_all_to_valid(contributors, sizes, fit->point.data());
            if (worse) {
                for (const auto& contributor : contributors) contributor->discard_solution();
                std::optional<JointFit> other;
                std::vector<Real> fresh_start;
                std::vector<std::size_t> fresh_sizes;
                std::vector<Real> fresh_quotes;
                try {
                    other = solve_jointly(contributors, guard, seeded, fresh_start, fresh_sizes, fresh_quotes,
                                          accuracy, criteria, nullptr);
                } catch (const CoreError&) {
                    // the fit from the previous nodes stands
                }
                if (other) fresh_evaluations = other->evaluations;
                if (other && other->cost <= fit->cost)
                    fit = std::move(other);
                else
                    set_all_to_valid(contributors, sizes, fit->point.data());
            }
        }
    }
    checkpoints_.accept(fit->point.data(), fit->cost, std::move(quotes), fit->least_squares, fresh_evaluations);
    guard.dismiss();
}

StackedCost::StackedCost(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                         std::span<const std::size_t> sizes) noexcept
    : contributors_(contributors), sizes_(sizes), residual_count_(0) {
    for (const std::size_t size : sizes_) residual_count_ += size;
}

Array StackedCost::values(const Array& x) const {
    ++evaluations_;
    try {
        const std::span<const Real> point = x.data();
        std::size_t offset = 0;
        for (std::size_t k = 0; k < contributors_.size(); ++k) {
            contributors_[k]->set_cost_function_argument(point.subspan(offset, sizes_[k]));
            offset += sizes_[k];
        }
        // the first contributor's residuals, then the others appended
        std::vector<Real> residuals;
        residuals.reserve(residual_count_);
        for (const auto& contributor : contributors_) {
            const Array part = contributor->evaluate_cost_function();
            residuals.insert(residuals.end(), part.values().begin(), part.values().end());
        }
        residual_count_ = residuals.size();
        return Array(std::move(residuals));
    } catch (const CoreError& e) {
        if (!failure_) failure_ = e;
        return Array::filled(residual_count_, std::numeric_limits<Real>::quiet_NaN());
    }
}

}  // namespace orvane
