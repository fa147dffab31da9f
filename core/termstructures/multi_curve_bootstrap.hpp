// MultiCurveBootstrap: fits several globally bootstrapped curves in one
// Levenberg-Marquardt minimisation, for curves that depend on each other (a
// forecasting curve fitted to basis swaps whose other leg forecasts off a
// second curve fitted at the same time).
//
// The unknowns of every contributor are stacked into one vector and so are
// their residuals. Each evaluation hands every contributor its slice of the
// trial point before any contributor computes residuals: a helper of one curve
// prices off the others' trial nodes.
//
// The bootstrap reaches its contributors only weakly; each contributing
// curve holds the bootstrap strongly (its parent), so there is no cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/patterns/cell.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/kept_refusal.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/types.hpp"

namespace orvane {

class MultiCurveBootstrap;

// What a least-squares solve started from the previous solution is checked
// against (see GlobalBootstrap and MultiCurveBootstrap). Checkpoints: the
// solution accepted before the previous one, and the one that fitted its own
// quotes best (the lowest root mean square residual); neither a failed solve
// nor a solve from the fresh start drops them, since a quote wrong for a read
// or several, the failing ones included, is read back to them once corrected.
// The quotes of the last accepted solution tell a seeded read whose quotes
// jumped (a typo or its correction), and the evaluations of the last solve
// from the fresh start bound a seeded least-squares solve.
class SeedCheckpoints {
public:
    // After a solve that accepted `fit` (root mean square residual `cost`) at
    // `quotes`; `fresh_evaluations` is the evaluation count of a solve from
    // the fresh start, absent for a seeded one.
    void accept(std::span<const Real> fit, Real cost, std::vector<Real> quotes, bool least_squares,
                std::optional<std::size_t> fresh_evaluations);
    // The checkpoints of `size` unknowns, at most two and none twice.
    [[nodiscard]] std::vector<std::span<const Real>> of_size(std::size_t size) const;
    // Whether a seeded read at `quotes` follows a least-squares fit of the
    // same quotes and one of them moved by more than QUOTE_JUMP times
    // max(1, |quote|) since: such a read starts from the fresh start.
    [[nodiscard]] bool jumped(std::span<const Real> quotes) const noexcept;
    // `criteria` with at most as many iterations of `unknowns` + 1
    // evaluations as the last least-squares solve from the fresh start took,
    // plus two: past that, a seeded solve is given up for the fresh start.
    [[nodiscard]] EndCriteria seeded_criteria(const EndCriteria& criteria, std::size_t unknowns) const;
    // Whether a fit of root mean square residual `fit_cost` over
    // `fit_residuals` residuals costs more than a checkpoint whose residuals at
    // the current quotes are `residuals` (of another count: nothing to say).
    [[nodiscard]] static bool costlier(Real fit_cost, std::size_t fit_residuals, const Array& residuals,
                                       Real accuracy) noexcept;

    // A move no re-read on market data makes between two reads: 100 bp of a
    // rate, 1% of a price.
    static constexpr Real QUOTE_JUMP = 0.01;

private:
    std::optional<std::vector<Real>> last_;
    std::optional<std::vector<Real>> before_last_;
    std::optional<std::vector<Real>> best_;
    Real best_cost_ = 0.0;
    std::vector<Real> quotes_;
    bool least_squares_ = false;
    std::size_t fresh_evaluations_ = 0;
};

// What a joint solve asks of each curve, in the order of one solve: set up
// (starting unknowns), take trial arguments, answer residuals, accept the
// final point, report how far the accepted point leaves its helpers;
// `discard_solution` and `invalidate` undo a refused or failed solve.
class MultiCurveBootstrapContributor {
public:
    virtual ~MultiCurveBootstrapContributor() = default;

    // Replaces the parent (an earlier one is released).
    virtual void set_parent_bootstrapper(std::shared_ptr<MultiCurveBootstrap> parent) const = 0;
    [[nodiscard]] virtual Array setup_cost_function() const = 0;
    virtual void set_cost_function_argument(std::span<const Real> x) const = 0;
    [[nodiscard]] virtual Array evaluate_cost_function() const = 0;
    virtual void set_to_valid(std::span<const Real> x) const = 0;
    // Adds the quote error of every helper of non-zero weight, at the current
    // nodes.
    virtual void add_quote_errors(WorstRepricing<RateHelper>& worst) const = 0;
    // Adds every helper of non-zero weight that misses its quote by more
    // than a solve to `accuracy` explains, at the current nodes (pricing
    // again; the nodes are left as found).
    virtual void add_unexplained_quote_errors(WorstRepricing<RateHelper>& worst, Real accuracy) const = 0;
    // Marks the accepted nodes as no solution: the next set-up starts afresh.
    virtual void discard_solution() const = 0;
    // Whether the last set-up started from an earlier solution.
    [[nodiscard]] virtual bool seeded() const = 0;
    // Appends the quote of every helper of the last set-up, in order.
    virtual void append_quotes(std::vector<Real>& quotes) const = 0;
    // Clears the calculated marks after a failure, without notifying.
    virtual void invalidate() const = 0;
    // Links the curve's helpers to it, after a joint solve was refused before
    // this curve was set up: their quote errors then raise the refusal.
    virtual void link_after_refusal() const = 0;
    // The notifications the curve has received (LazyObject::changes); none
    // where its solve calls back into user code.
    [[nodiscard]] virtual std::optional<std::uint64_t> changes() const = 0;

protected:
    MultiCurveBootstrapContributor() = default;
    MultiCurveBootstrapContributor(const MultiCurveBootstrapContributor&) = default;
    MultiCurveBootstrapContributor& operator=(const MultiCurveBootstrapContributor&) = default;
};

class MultiCurveBootstrap {
public:
    // An absent accuracy means 1e-10; absent end criteria mean
    // EndCriteria(1000, 10, accuracy, accuracy, accuracy).
    explicit MultiCurveBootstrap(std::optional<Real> accuracy = std::nullopt,
                                 std::optional<EndCriteria> end_criteria = std::nullopt)
        : accuracy_(accuracy), end_criteria_(std::move(end_criteria)) {}
    MultiCurveBootstrap(const MultiCurveBootstrap&) = delete;
    MultiCurveBootstrap& operator=(const MultiCurveBootstrap&) = delete;

    // Appends `contributor` (weakly), then makes `bootstrap` its parent.
    static void add(const std::shared_ptr<MultiCurveBootstrap>& bootstrap,
                    const std::shared_ptr<const MultiCurveBootstrapContributor>& contributor);

    // The joint solve. Fails with "multi-curve bootstrap: a contributing
    // curve was dropped" before touching any contributor; with a
    // contributor's set-up error (the contributors set up so far, the failing
    // one included, are invalidated); with the first error met while
    // evaluating, ahead of the minimiser's own; or with "global bootstrap
    // failed to minimize to required accuracy (during multi curve bootstrap):
    // {end type}"; or, when the joint problem is square (as many residuals
    // as unknowns) and a helper of non-zero weight misses its quote by more
    // than REPRICING_TOLERANCE and than the accuracy explains
    // (accuracy_tolerance), with "joint bootstrap does not reprice its
    // helpers: ..." naming the worst such helper of any contributor. A solve
    // started from an earlier solution that fails so is run once more from
    // the fresh start (the point new curves start from), and only its failure
    // is reported. A least-squares solve (more residuals than unknowns)
    // started from an earlier solution whose cost exceeds that of one of its
    // checkpoints (SeedCheckpoints), priced at the current quotes, is also run
    // from the fresh start, and the better of the two fits is kept; a seeded
    // least-squares solve whose quotes jumped since the last fit, or that runs
    // past the evaluations of the last fresh solve, is run from the fresh start
    // (SeedCheckpoints). The first evaluation that fails ends the
    // minimisation. After any failure past the set-up every contributor is
    // invalidated. A refusal is kept until a contributor is notified: until
    // then a run, from any of the curves, answers with it (KeptRefusal).
    void run() const;
    // The notifications received by every live contributor, in all: a
    // refusal holds while it stands. None where a contributor has none.
    [[nodiscard]] std::optional<std::uint64_t> input_changes() const;

    [[nodiscard]] const std::optional<Real>& accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] const std::optional<EndCriteria>& end_criteria() const noexcept { return end_criteria_; }
    [[nodiscard]] std::size_t contributor_count() const { return contributors_.borrow()->size(); }

private:
    // run() past the contributors' look-up and the kept refusal.
    void solve(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors) const;

    std::optional<Real> accuracy_;
    std::optional<EndCriteria> end_criteria_;
    mutable Cell<std::vector<std::weak_ptr<const MultiCurveBootstrapContributor>>> contributors_{
        std::vector<std::weak_ptr<const MultiCurveBootstrapContributor>>()};
    // the earlier stacked solutions a seeded least-squares solve is checked against
    mutable SeedCheckpoints checkpoints_;
    KeptRefusal refusal_;
};

// The cost of one joint solve. It never fails: the first error met by any
// evaluation is kept and that evaluation answers NaN residuals, as many as
// the last successful evaluation gave (initially the number of unknowns).
class StackedCost final : public CostFunction {
public:
    StackedCost(std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors,
                std::span<const std::size_t> sizes) noexcept;

    [[nodiscard]] Array values(const Array& x) const override;

    [[nodiscard]] const std::optional<CoreError>& failure() const noexcept { return failure_; }
    [[nodiscard]] std::size_t residual_count() const noexcept { return residual_count_; }
    [[nodiscard]] std::size_t evaluations() const noexcept { return evaluations_; }

private:
    std::span<const std::shared_ptr<const MultiCurveBootstrapContributor>> contributors_;
    std::span<const std::size_t> sizes_;
    mutable std::optional<CoreError> failure_;
    mutable std::size_t residual_count_;
    mutable std::size_t evaluations_ = 0;
};

// A cost as a solve minimises it: the first failure the cost keeps is thrown
// at once. The solve reports that failure whatever the minimiser does next,
// so searching on (through NaN residuals) would only spend time.
template <class Cost>
class StopAtFailure final : public CostFunction {
public:
    explicit StopAtFailure(const Cost& cost) noexcept : cost_(cost) {}

    [[nodiscard]] Array values(const Array& x) const override {
        Array residuals = cost_.values(x);
        if (cost_.failure()) throw *cost_.failure();
        return residuals;
    }

private:
    const Cost& cost_;
};

}  // namespace orvane
