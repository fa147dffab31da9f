#include "core/termstructures/multi_curve_bootstrap.hpp"

#include <algorithm>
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

// Sets up every contributor, minimises from their starting points and checks
// the accepted point; `seeded` becomes true when a contributor started from an
// earlier solution.
void solve_jointly(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                   InvalidateOnFailure& guard, bool& seeded, Real accuracy, const EndCriteria& criteria) {
    std::vector<std::size_t> sizes;
    sizes.reserve(contributors.size());
    std::vector<Real> start;
    for (std::size_t k = 0; k < contributors.size(); ++k) {
        // the failing contributor may have marked itself calculated
        guard.set_count(std::max(guard.count(), k + 1));
        const Array x0 = contributors[k]->setup_cost_function();
        if (contributors[k]->seeded()) seeded = true;
        sizes.push_back(x0.size());
        start.insert(start.end(), x0.values().begin(), x0.values().end());
    }
    // past the set-up every contributor is invalidated on failure
    guard.set_count(contributors.size());

    LevenbergMarquardt method(accuracy, accuracy, accuracy, false);

    const StackedCost cost(contributors, sizes);
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array(std::move(start)));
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
    // As for a single curve: with as many residuals as unknowns a stationary
    // point must be a root, so one that leaves a helper off its quote is
    // refused. A joint fit with more residuals than unknowns keeps them.
    if (cost.residual_count() == solution.size()) {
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
}

}  // namespace

void MultiCurveBootstrap::add(const std::shared_ptr<MultiCurveBootstrap>& bootstrap,
                              const std::shared_ptr<const MultiCurveBootstrapContributor>& contributor) {
    bootstrap->contributors_.borrow_mut()->push_back(contributor);
    contributor->set_parent_bootstrapper(bootstrap);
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

    const Real accuracy = accuracy_ ? *accuracy_ : DEFAULT_ACCURACY;
    const EndCriteria criteria = end_criteria_ ? *end_criteria_ : EndCriteria(1000, 10, accuracy, accuracy, accuracy);
    InvalidateOnFailure guard(contributors);
    bool seeded = false;
    try {
        solve_jointly(contributors, guard, seeded, accuracy, criteria);
    } catch (const CoreError&) {
        if (!seeded) throw;
        // The previous nodes can lead the minimiser astray (into a stationary
        // point that is no root, or through non-finite trial curves after a
        // wild quote): start again from the point new curves start from.
        for (const auto& contributor : contributors) contributor->discard_solution();
        solve_jointly(contributors, guard, seeded, accuracy, criteria);
    }
    guard.dismiss();
}

StackedCost::StackedCost(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                         std::span<const std::size_t> sizes) noexcept
    : contributors_(contributors), sizes_(sizes), residual_count_(0) {
    for (const std::size_t size : sizes_) residual_count_ += size;
}

Array StackedCost::values(const Array& x) const {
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
