// The removal search of the local bootstrap (LocalRemovalSearch), run by its
// diagnosis (local_bootstrap_diagnosis.hpp) after a strip is refused: what
// leaving out one quote at a time finds, each strip without a quote solved as
// the bootstrap solves (local_bootstrap_solves.hpp), within a budget of
// pricings. Evidence told after the refusal, never a decision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/local_bootstrap_solves.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

namespace local_bootstrap_detail {

// What leaving out one quote at a time finds on a refused strip: evidence
// told after the refusal is decided, never a decision nor a verdict. For each
// helper of a range the strip without it is solved as a new curve starts:
// the windows from the start values (each minimised once, in at most
// SEARCH_WINDOW_ITERATIONS steps), then where they miss the curve node by
// node, then as a whole. Where every other helper then meets its quote, the
// helper is named with how far that curve misses its own quote. Where the
// windows alone reprice the others, each ending stationary within its steps,
// the strip without it builds to that very curve. A strip without it that
// the proof before any solve refuses is decided so, unsolved.
//
// Leaving out helper c changes no window before c's: those windows hold the
// same helpers, read the same node times and grow the same interpolations,
// so every strip without a helper of the range walks them alike. They are
// walked once, on the strip without the last helper of the range solved,
// and each strip resumes from the nodes and interpolation they left before
// its own window: it takes the very steps its walk from the start values
// would. Each strip's windows are walked first (from the cause outwards:
// one before it, then one after), each up to the first that misses its
// quotes by more than a fitting curve may; how far the windows walked (the
// shared ones included) missed orders the strips for what follows. In that
// order, nearest first, each strip not yet decided is walked on to the end,
// then solved node by node and as a whole: a strip that still holds a quote
// no curve near the others meets misses early and by much, and is solved
// last. The order decides only which strips are solved before the budget
// runs out: a removal is reported only where its strip was solved and the
// others fit. The search prices helpers at most a given number of times in
// all (PricingBudget): the solve that would pass it is given up and the
// search ends there. The node store is put back afterwards, whatever ended
// the search.
template <LocalBootstrapCurve C>
class LocalRemovalSearch {
public:
    using H = typename C::helper_type;
    using Shared = BootstrapHelperShared<H>;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    // The steps of each window's minimisation: a window that ends within
    // them ends as the bootstrap's own (WINDOW_ITERATIONS) would.
    static constexpr std::size_t SEARCH_WINDOW_ITERATIONS = 20;

    // About what one walk of the windows over `helpers` helpers prices: a
    // window's minimisation takes about five steps, each evaluating its
    // cost one more time than it has nodes, each evaluation pricing every
    // helper of the window. A build prices about as much.
    [[nodiscard]] static constexpr std::size_t walk_pricings(std::size_t helpers, std::size_t window) noexcept {
        return helpers < window ? 0 : (helpers - window + 1) * 5 * (window + 1) * window;
    }
    // The search's budgets, in walks (walk_pricings), or where more, in what
    // the solves that refused the strip priced (`refused`). The windows of
    // every strip, walked past those they share and each up to the first
    // that misses: a walk for each strip (at least two), or a quarter of
    // the refused solves (the strips not walked within it are walked when
    // their turn comes). The strips
    // then solved on in order: two walks, or sixteen shared among the strips
    // left where they are fewer than eight, or what the refused solves
    // priced, and at least SOLVE_FLOOR pricings until a removal is found.
    // After a refusal proved before any solve, the proof itself rules out
    // every removal that leaves it refused, at one read a quote.
    static constexpr std::size_t WINDOW_WALKS = 2;
    static constexpr std::size_t SOLVE_WALKS = 2;
    static constexpr std::size_t SOLVE_WALKS_IN_ALL = 16;
    // Once a removal is found, the strips whose windows missed a quote by
    // more than this (a thousand times what a fitting curve may miss) still
    // hold a quote no curve near the others meets: those left are solved on
    // with one walk more in all.
    static constexpr Real FAR_MISS = 1000.0 * REPRICING_TOLERANCE;
    // The least the strips solved on may spend while no removal is found:
    // on a short strip a walk prices only a few dozen times, too few to
    // solve even one strip node by node. Once one is found, the budget is
    // the walks' again.
    static constexpr std::size_t SOLVE_FLOOR = 6000;
    // Every pricing the search may make (a strip of `helpers` helpers after
    // the one left out, `refused` priced by the solves that refused it,
    // `strips` strips to try).
    [[nodiscard]] static constexpr std::size_t most_pricings(std::size_t helpers, std::size_t window,
                                                             std::size_t refused, std::size_t strips) noexcept {
        const std::size_t walk = walk_pricings(helpers, window);
        return std::max({WINDOW_WALKS * walk, refused / 4, strips * walk}) +
               std::max({SOLVE_WALKS_IN_ALL * walk, refused, SOLVE_FLOOR});
    }

    // `refused`: the pricings of the solves that refused the strip (none
    // for a refusal proved before any solve).
    LocalRemovalSearch(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t window, Real accuracy,
                       bool force_positive, std::size_t refused)
        : curve_(curve), sorted_(sorted), window_(window), accuracy_(accuracy), force_positive_(force_positive),
          refused_(refused), budget_(0) {
        const auto store = curve_.node_store().borrow();
        dates_ = store->dates;
        times_ = store->times;
        data_ = store->data;
        valid_ = store->valid;
        if (const auto* built = store->interpolation()) interpolation_ = *built;
    }
    ~LocalRemovalSearch() {
        auto store = curve_.node_store().borrow_mut();
        store->set_pillars(dates_, times_);
        store->data = data_;
        store->valid = valid_;
        if (interpolation_) store->install(std::move(*interpolation_));
    }
    LocalRemovalSearch(const LocalRemovalSearch&) = delete;
    LocalRemovalSearch& operator=(const LocalRemovalSearch&) = delete;

    // `refusal` followed by what leaving out each of the helpers `first` to
    // `last` (in pillar order) finds (bootstrap_helper_detail::with_removals):
    // the removals found, else those whose strips were decided (solved to the
    // end, or refused by the proof).
    [[nodiscard]] CoreError explain(const CoreError& refusal, std::size_t first, std::size_t last,
                                    std::size_t centre) {
        const std::size_t n = sorted_.size() - 1;
        // too few helpers for a curve of this bootstrap: nothing to try
        if (n < window_ || n < 2) return bootstrap_helper_detail::with_removals(refusal, {}, "");
        const std::vector<std::size_t> order = outwards(first, last, centre);
        trials_.clear();
        trials_.resize(sorted_.size());
        // what the proof refuses no solve carries: decided at one read of each quote
        std::vector<std::size_t> open;
        for (std::size_t c = first; c <= last; ++c) {
            if (proved_unfit(without_helper(c))) trials_[c].state = State::solved;
            else open.push_back(c);
        }
        const std::size_t walk = walk_pricings(n, window_);
        walk_every_strip(order, open, walk);
        solve_in_order(order, first, last, walk);
        return report(refusal, first, last);
    }

private:
    // The windows of every strip not yet decided, walked past those they
    // share (in `order`), each up to the first window that misses.
    void walk_every_strip(const std::vector<std::size_t>& order, const std::vector<std::size_t>& open,
                          std::size_t walk) {
        try {
            budget_.set_limit(std::max({WINDOW_WALKS * walk, refused_ / 4, open.size() * walk}));
            if (!open.empty()) walk_shared_windows(open);
            for (const std::size_t c : order)
                if (!trials_[c].decided()) walk_without(c);
        } catch (const PricingBudget::Spent&) {
            // the strips whose windows were not walked are solved on last, as they are
        }
    }
    // The strips not yet decided solved to the end, those whose windows
    // missed least first, while the budget allows.
    void solve_in_order(const std::vector<std::size_t>& order, std::size_t first, std::size_t last,
                        std::size_t walk) {
        try {
            std::vector<std::size_t> ranked;
            for (const std::size_t c : order)
                if (!trials_[c].decided()) ranked.push_back(c);
            if (ranked.empty()) return;
            const std::size_t walks = std::max({SOLVE_WALKS * walk, SOLVE_WALKS_IN_ALL * walk / ranked.size(), refused_});
            const std::size_t start = budget_.spent();
            budget_.set_limit(start + std::max(walks, SOLVE_FLOOR));
            std::stable_sort(ranked.begin(), ranked.end(),
                             [this](std::size_t a, std::size_t b) { return trials_[a].score < trials_[b].score; });
            bool found = false;
            for (std::size_t c = first; c <= last; ++c) found = found || trials_[c].miss.has_value();
            bool capped = false;
            bool floored = !found;
            for (const std::size_t c : ranked) {
                if (found && floored) {
                    // the floor is spent only on finding a first removal
                    budget_.set_limit(std::min(budget_.limit(), std::max(start + walks, budget_.spent())));
                    floored = false;
                }
                if (found && !capped && trials_[c].score > FAR_MISS) {
                    budget_.set_limit(std::min(budget_.limit(), budget_.spent() + walk));
                    capped = true;
                }
                if (trials_[c].state == State::open) walk_without(c);
                walk_on(c);
                if (!trials_[c].decided()) pass_node_by_node(c);
                if (!trials_[c].decided()) solve_as_a_whole(c);
                found = found || trials_[c].miss.has_value();
            }
        } catch (const PricingBudget::Spent&) {
            // the budget ends the search: the strip it was solving is left undecided
        }
    }
    // `refusal` followed by the removals found among helpers `first` to
    // `last`, else those decided.
    [[nodiscard]] CoreError report(const CoreError& refusal, std::size_t first, std::size_t last) {
        std::vector<bootstrap_helper_detail::Removal> fits;
        std::vector<std::size_t> decided;
        for (std::size_t c = first; c <= last; ++c) {
            if (!trials_[c].decided()) continue;
            decided.push_back(c);
            if (trials_[c].miss) fits.push_back(removal_of(*sorted_[c], *trials_[c].miss));
        }
        trials_.clear();
        return bootstrap_helper_detail::with_removals(refusal, fits, tried(decided, first, last));
    }
    // How the strip without a helper stands: open; its windows walked up to
    // the first that misses its quotes (paused, to go on from `next`) or to
    // the end, the curve missing (walked); or decided (solved to the end or
    // refused by the proof), with how far the curve that fits the others
    // misses the helper where they fit.
    enum class State { open, paused, walked, solved };
    struct Trial {
        State state = State::open;
        std::optional<Real> miss;
        // the worst quote error the windows walked met (infinite where one could not be priced)
        Real score = std::numeric_limits<Real>::infinity();
        std::vector<std::shared_ptr<H>> others;
        std::unique_ptr<WindowWalk<C>> walk;
        std::size_t next = 0;
        std::vector<Real> nodes;
        std::optional<Interpolation> installed;
        std::optional<Interpolation> grown_from;
        [[nodiscard]] bool decided() const noexcept { return state == State::solved; }
    };
    // What the windows shared by the strips left before a strip's own: the
    // nodes, the interpolation the last grew, and the worst quote error met.
    struct SharedWindows {
        std::vector<Real> nodes;
        std::optional<Interpolation> grown;
        Real worst;
    };

    // `first` to `last` from `centre` outwards: one before, then one after,
    // in turn; the other side where one has run out.
    static std::vector<std::size_t> outwards(std::size_t first, std::size_t last, std::size_t centre) {
        std::vector<std::size_t> order{centre};
        std::size_t low = centre;
        std::size_t high = centre;
        bool before = true;
        while (low > first || high < last) {
            if (low > first && (before || high == last)) {
                order.push_back(--low);
                before = false;
            } else {
                order.push_back(++high);
                before = true;
            }
        }
        return order;
    }
    // The helpers decided, as a report names them: one, a run of
    // neighbours, or some of the helpers from `first` to `last`.
    [[nodiscard]] std::string tried(const std::vector<std::size_t>& decided, std::size_t first,
                                    std::size_t last) const {
        if (decided.empty()) return {};
        const std::size_t low = decided.front();
        const std::size_t high = decided.back();
        if (low == high) return helper_label(*sorted_[low]);
        if (high - low + 1 == decided.size())
            return fmt("each of the {} helpers from {} to {}", decided.size(), helper_label(*sorted_[low]),
                       helper_label(*sorted_[high]));
        std::string labels;
        for (std::size_t k = 0; k < decided.size(); ++k) {
            if (k != 0) labels += k + 1 == decided.size() ? " and " : ", ";
            labels += helper_label(*sorted_[decided[k]]);
        }
        return fmt("{} of the {} helpers from {} to {}: {}", decided.size(), last - first + 1,
                   helper_label(*sorted_[first]), helper_label(*sorted_[last]), labels);
    }
    // The helpers but c, in pillar order.
    [[nodiscard]] std::vector<std::shared_ptr<H>> without_helper(std::size_t c) const {
        std::vector<std::shared_ptr<H>> others;
        others.reserve(sorted_.size() - 1);
        for (std::size_t k = 0; k < sorted_.size(); ++k)
            if (k != c) others.push_back(sorted_[k]);
        return others;
    }
    // The grid without c's pillar (node c + 1), every node at the start value.
    void set_grid_without(std::size_t c) const {
        std::vector<Date> dates = dates_;
        std::vector<Real> times = times_;
        dates.erase(dates.begin() + static_cast<std::ptrdiff_t>(c + 1));
        times.erase(times.begin() + static_cast<std::ptrdiff_t>(c + 1));
        auto store = curve_.node_store().borrow_mut();
        store->set_pillars(dates, times);
        store->reset_data(sorted_.size(), START_VALUE);
    }
    // The worst quote error of helpers `from` to `to` of `strip` on the curve
    // in place (infinite where one cannot be priced). It only reads the
    // curve: a walk goes on as it would.
    Real worst_error(std::span<const std::shared_ptr<H>> strip, std::size_t from, std::size_t to) const {
        budget_.charge(to - from + 1);
        Real worst = 0.0;
        for (std::size_t k = from; k <= to; ++k) {
            Real e;
            try {
                e = std::fabs(Shared::quote_error(*strip[k]));
            } catch (const CoreError&) {
                return std::numeric_limits<Real>::infinity();
            }
            if (!(e <= worst)) worst = std::isnan(e) ? std::numeric_limits<Real>::infinity() : e;
        }
        return worst;
    }
    // The window the walk of the strip without helper c resumes at: its own
    // (window c, the first that holds the helper after c), or the last
    // window where c is the last helper, so that at least one window is
    // walked; 0 where no window before it is shared (the walk starts afresh).
    [[nodiscard]] std::size_t resumed_at(std::size_t c) const noexcept {
        const std::size_t j = std::min(c, sorted_.size() - 2);
        return j >= window_ ? j : 0;
    }
    // Walks the windows before the last open helper's on the strip without
    // it, keeping what they leave before each window a strip without an open
    // helper resumes at. A window that fails ends the walk: the strips that
    // resume past it fail there too.
    void walk_shared_windows(const std::vector<std::size_t>& open) {
        shared_.assign(sorted_.size(), std::nullopt);
        shared_failed_ = false;
        const std::size_t last = open.back();
        const std::size_t to = resumed_at(last);
        if (to == 0) return;
        std::vector<bool> kept(sorted_.size(), false);
        for (const std::size_t c : open) kept[resumed_at(c)] = true;
        const std::vector<std::shared_ptr<H>> others = without_helper(last);
        const std::span<const std::shared_ptr<H>> strip(others);
        set_grid_without(last);
        WindowWalk<C> walk(curve_, strip, window_, accuracy_, force_positive_, SEARCH_WINDOW_ITERATIONS, &budget_);
        Real worst = 0.0;
        try {
            for (std::size_t j = window_ - 1; j < to; ++j) {
                (void)walk.minimise(j, nullptr);
                walk.grow(j);
                worst = std::fmax(worst, worst_error(strip, j + 1 - window_, j));
                if (kept[j + 1]) shared_[j + 1] = SharedWindows{curve_.node_store().borrow()->data, walk.grown(), worst};
            }
        } catch (const CoreError&) {
            // the strips that resume past it are left without a start: they fail as this walk did
            shared_failed_ = true;
        }
    }
    // The strip without helper c, its windows walked (resumed past the shared
    // ones) up to the first that misses its quotes: where none does, and the
    // curve meets every quote, solved; else kept to go on from there.
    void walk_without(std::size_t c) {
        Trial& trial = trials_[c];
        trial.others = without_helper(c);
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        std::size_t resume = resumed_at(c);
        if (resume != 0 && !shared_[resume]) {
            // a shared window failed before this strip's own: so does its walk
            if (shared_failed_) {
                trial.state = State::solved;
                return;
            }
            // the budget ended the shared walk before it: this strip walks from the start
            resume = 0;
        }
        set_grid_without(c);
        trial.walk = std::make_unique<WindowWalk<C>>(curve_, strip, window_, accuracy_, force_positive_,
                                                     SEARCH_WINDOW_ITERATIONS, &budget_);
        trial.next = window_ - 1;
        Real worst = 0.0;
        if (resume != 0) {
            auto store = curve_.node_store().borrow_mut();
            const std::vector<Real>& nodes = shared_[resume]->nodes;
            std::copy(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(resume + 1), store->data.begin());
            trial.walk->resume(shared_[resume]->grown);
            trial.next = resume;
            worst = shared_[resume]->worst;
        }
        try {
            while (worst <= REPRICING_TOLERANCE && trial.next < strip.size()) {
                (void)trial.walk->minimise(trial.next, nullptr);
                trial.walk->grow(trial.next);
                worst = std::fmax(worst, worst_error(strip, trial.next + 1 - window_, trial.next));
                ++trial.next;
            }
            trial.score = worst;
            if (trial.next < strip.size()) {
                trial.state = State::paused;
                trial.nodes = curve_.node_store().borrow()->data;
                return;
            }
            walked(c);
        } catch (const CoreError&) {
            // a strip the curve cannot price without c does not fit
            trial.state = State::solved;
        }
    }
    // The windows of the strip without c all walked: solved where the curve
    // meets every quote, else kept for the solves that follow.
    void walked(std::size_t c) {
        Trial& trial = trials_[c];
        const Real worst = worst_error(trial.others, 0, trial.others.size() - 1);
        if (worst <= REPRICING_TOLERANCE) {
            fitted(c);
            return;
        }
        trial.score = std::fmax(trial.score, worst);
        trial.state = State::walked;
        const auto store = curve_.node_store().borrow();
        trial.nodes = store->data;
        if (const auto* built = store->interpolation()) trial.installed = *built;
        trial.grown_from = std::move(trial.walk->grown_from());
        trial.walk.reset();
    }
    // The strip without helper c, its windows paused at one that missed its
    // quotes, walked on to the end: solved where the curve then meets every
    // quote, else kept for the solves that follow.
    void walk_on(std::size_t c) {
        Trial& trial = trials_[c];
        if (trial.state != State::paused) return;
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        try {
            set_grid_without(c);
            curve_.node_store().borrow_mut()->data = trial.nodes;
            for (; trial.next < strip.size(); ++trial.next) {
                (void)trial.walk->minimise(trial.next, nullptr);
                trial.walk->grow(trial.next);
            }
            walked(c);
        } catch (const CoreError&) {
            trial.state = State::solved;
            release(trial);
        }
    }
    // Puts back the curve the strip without helper c left.
    void restore(std::size_t c) {
        Trial& trial = trials_[c];
        set_grid_without(c);
        auto store = curve_.node_store().borrow_mut();
        store->data = trial.nodes;
        if (trial.installed) store->install(std::move(*trial.installed));
        trial.installed.reset();
    }
    // Keeps the curve in place for the strip without helper c.
    void keep(std::size_t c) {
        Trial& trial = trials_[c];
        const auto store = curve_.node_store().borrow();
        trial.nodes = store->data;
        trial.installed.reset();
        if (const auto* built = store->interpolation()) trial.installed = *built;
    }
    // The strip without helper c, its windows all walked and the curve
    // missing, solved node by node from their curve: solved where the others
    // then fit, else kept for the solve as a whole.
    void pass_node_by_node(std::size_t c) {
        Trial& trial = trials_[c];
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        restore(c);
        const Interpolation* from = trial.grown_from ? &*trial.grown_from : nullptr;
        const Real lower = force_positive_ ? std::numeric_limits<Real>::min() : -1.0;
        try {
            // solved to a tenth of what a fitting curve may miss by, not to the bootstrap's accuracy: fewer passes
            NodeByNode<C> passes(curve_, strip, window_, from, REPRICING_TOLERANCE / 10.0, lower, &budget_);
            if (passes.run(C::traits_type::pass_limit) && !misses(strip)) fitted(c);
            else keep(c);
        } catch (const CoreError&) {
            trial.state = State::solved;
            release(trial);
        }
    }
    // The strip without helper c, missing after the passes node by node,
    // solved as a whole from the curve they left.
    void solve_as_a_whole(std::size_t c) {
        Trial& trial = trials_[c];
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        restore(c);
        const Interpolation* from = trial.grown_from ? &*trial.grown_from : nullptr;
        try {
            if (solve_whole_curve(curve_, strip, window_, from, accuracy_, force_positive_, &budget_) &&
                !misses(strip)) {
                fitted(c);
                return;
            }
        } catch (const CoreError&) {
            // a strip the curve cannot price does not fit
        }
        trial.state = State::solved;
        release(trial);
    }
    // The others fit on the curve in place: how far it misses helper c (a
    // miss that is not finite backs nothing).
    void fitted(std::size_t c) {
        Trial& trial = trials_[c];
        budget_.charge();
        const Real miss = Shared::quote_error(*sorted_[c]);
        trial.state = State::solved;
        if (std::isfinite(miss)) trial.miss = miss;
        release(trial);
    }
    // What a decided strip no longer needs.
    static void release(Trial& trial) {
        trial.walk.reset();
        trial.nodes = {};
        trial.installed.reset();
        trial.grown_from.reset();
    }
    // Whether the proof before any solve (pillar_reading_bounds.hpp) refuses
    // `strip`, where it applies.
    [[nodiscard]] bool proved_unfit(std::span<const std::shared_ptr<H>> strip) const {
        if constexpr (std::is_same_v<H, BootstrapHelper<YieldTermStructure>> &&
                      std::is_same_v<typename C::traits_type, ForwardRate> &&
                      requires { bool(curve_.interpolator().force_positive); }) {
            if (!force_positive_ || !curve_.interpolator().force_positive) return false;
            return pillar_reading_bounds::first_section_beyond_positive_forwards(
                       strip, curve_.term_structure_shared().get(), curve_.initial_date())
                .has_value();
        } else {
            return false;
        }
    }
    // Whether the curve in place misses a helper of `strip` (each priced once).
    bool misses(std::span<const std::shared_ptr<H>> strip) const {
        budget_.charge(strip.size());
        return worst_miss(strip).misses();
    }

    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t window_;
    Real accuracy_;
    bool force_positive_;
    std::size_t refused_;
    PricingBudget budget_;
    std::vector<Trial> trials_;
    // what the windows before each helper's own left, where a strip without it resumes
    std::vector<std::optional<SharedWindows>> shared_;
    // whether a shared window failed (the strips resuming past it fail too)
    bool shared_failed_ = false;
    // the node store as the search found it
    std::vector<Date> dates_;
    std::vector<Real> times_;
    std::vector<Real> data_;
    bool valid_ = false;
    std::optional<Interpolation> interpolation_;
};

}  // namespace local_bootstrap_detail

}  // namespace orvane
