// The diagnosis of the local bootstrap (LocalDiagnosis): why a strip the
// solves refused failed, told after the refusal is decided, and what leaving
// out each quote near the cause finds (local_bootstrap_removal_search.hpp).
// It never decides.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/local_bootstrap_removal_search.hpp"
#include "core/termstructures/local_bootstrap_solves.hpp"
#include "core/termstructures/quoted_averages.hpp"
#include "core/types.hpp"

namespace orvane {

namespace local_bootstrap_detail {

// Why a refused strip failed, told after the refusal is decided: the cause
// the quotes show (a helper no node of the first bracket meets, or a section
// they put below zero out of the floor's reach), found once on the curve the
// first windows built (the start values, for a refusal proved before them),
// and what leaving out, one at a time, each quote near it finds
// (LocalRemovalSearch). A cause naming the helper no node meets replaces a
// failure that names a helper; any other follows the failure; none leaves it
// as the solves met it, except that a stall, which names no helper, is
// followed by the helper the windows held to their quotes leave furthest
// off its quote, and the search is run around that helper.
template <LocalBootstrapCurve C>
class LocalDiagnosis {
public:
    using H = typename C::helper_type;

    // `solves`: counts the pricings of the solves that refuse the strip.
    LocalDiagnosis(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t window, Real accuracy,
                   bool force_positive, const PricingBudget& solves)
        : curve_(curve), sorted_(sorted), window_(window), accuracy_(accuracy), force_positive_(force_positive),
          solves_(solves) {}

    // Keeps the curve the first windows built and how they failed: by
    // missing quotes (`failure` names a helper), or stopping short (none).
    void keep_first_miss(const CoreError& failure) {
        const auto store = curve_.node_store().borrow();
        first_nodes_ = store->data;
        if (const auto* built = store->interpolation()) first_interpolation_ = *built;
        first_failure_ = failure;
    }
    void keep_first_stall(const CoreError& failure) {
        keep_first_miss(failure);
        first_stalled_ = true;
    }

    // A failure that names a helper: one the curve misses most, or cannot price.
    [[noreturn]] void refuse(const CoreError& failure) {
        const auto& found = cause();
        if (!found) throw failure;
        throw_named(*found, found->unmet ? cause_error(*found) : with_cause(failure, cause_error(*found)));
    }
    // The strip refused as the first windows failed. A stall names no
    // helper: the cause follows it; where none is found, `last` does (what
    // the windows held to their quotes show of `helper`: the furthest off its
    // quote, or one they cannot price), with what leaving out each quote near
    // that helper finds. Without either, the stall stands alone.
    [[noreturn]] void refuse_first(const CoreError* last = nullptr, const H* helper = nullptr) {
        if (!first_stalled_) refuse(*first_failure_);
        const auto& found = cause();
        if (found) throw_named(*found, with_cause(*first_failure_, cause_error(*found)));
        if (helper == nullptr) throw *first_failure_;
        throw_searched(position(*helper) + 1, with_cause(*first_failure_, *last));
    }
    // The strip refused after every solve missed, the last by `miss`, naming `helper`.
    [[noreturn]] void refuse_last(const CoreError& miss, const H& helper) {
        if (first_stalled_) refuse_first(&miss, &helper);
        refuse(miss);
    }
    // A helper the windows could not price, `unpriced`: left as it stands
    // where the cause names that helper.
    [[noreturn]] void refuse_unpriced(const CoreError& failure, const H* unpriced) {
        const auto& found = cause();
        if (!found || &named(*found) == unpriced) throw failure;
        refuse(failure);
    }
    // A refusal proved before any solve, `failure` naming the helper at
    // `section` (its position in pillar order): a helper no node meets is
    // named as the solves' refusal names it; the section's average is given
    // where the diagnosis finds the quotes fix it.
    [[noreturn]] void refuse_proved(const CoreError& failure, std::size_t section) {
        const auto& found = cause();
        if (found && found->unmet) throw_named(*found, cause_error(*found));
        const bool fixed = found && found->section == section + 1;
        const CoreError proved = with_cause(
            with_helper_name(failure, *sorted_[section]),
            iterative_bootstrap_detail::floored_section(Shared::pillar_date(*sorted_[section]),
                                                        fixed ? found->average : std::nullopt));
        if (!found) throw proved;
        throw_named(*found, proved);
    }

private:
    using Cause = quoted_averages_detail::QuotedCause;
    using Shared = BootstrapHelperShared<H>;

    // The cause, found once, on the first windows' curve where it was kept.
    const std::optional<Cause>& cause() {
        if (cause_) return *cause_;
        if (first_nodes_) {
            auto store = curve_.node_store().borrow_mut();
            std::copy(first_nodes_->begin(), first_nodes_->end(), store->data.begin());
            if (first_interpolation_) store->install(std::move(*first_interpolation_));
        }
        std::optional<Cause> found = quoted_averages_detail::first_cause(
            curve_, sorted_.size(), [this](std::size_t i) -> const H& { return *sorted_[i - 1]; }, accuracy_);
        // unconstrained nodes go below zero: the section check of the finished curve tells
        if (found && !force_positive_) {
            found->section = 0;
            if (found->node == 0) found.reset();
        }
        cause_ = std::move(found);
        return *cause_;
    }
    // The label of `helper`, told apart from the strip's others as every
    // report of the search tells it.
    [[nodiscard]] std::string label_of(const H& helper) const {
        const auto strip = curve_.helpers();
        const auto at = std::find_if(strip.begin(), strip.end(), [&](const auto& h) { return h.get() == &helper; });
        return distinct_label(strip, static_cast<std::size_t>(at - strip.begin()));
    }
    // Where `helper` stands in pillar order.
    [[nodiscard]] std::size_t position(const H& helper) const {
        const auto at = std::find_if(sorted_.begin(), sorted_.end(), [&](const auto& h) { return h.get() == &helper; });
        return static_cast<std::size_t>(at - sorted_.begin());
    }
    [[nodiscard]] const H& named(const Cause& cause) const {
        return *sorted_[(cause.unmet ? cause.node : cause.section) - 1];
    }
    // The cause as an error: the helper no node meets, followed by the
    // section where there is one; a section alone names the helper whose
    // pillar ends it.
    [[nodiscard]] CoreError cause_error(const Cause& cause) const {
        std::optional<CoreError> section;
        if (cause.section != 0) {
            const H& end = *sorted_[cause.section - 1];
            if (!cause.unmet)
                return iterative_bootstrap_detail::floored_section(Shared::pillar_date(end), cause.average,
                                                                   label_of(end));
            section = iterative_bootstrap_detail::floored_section(Shared::pillar_date(end), cause.average);
        }
        const CoreError error = named_error(*sorted_[cause.node - 1], *cause.unmet);
        return section ? with_cause(error, *section) : error;
    }
    // Throws `refusal` followed by the search around the cause's helper (throw_searched).
    [[noreturn]] void throw_named(const Cause& cause, const CoreError& refusal) const {
        throw_searched(cause.unmet ? cause.node : cause.section, refusal);
    }
    // Throws `refusal` followed by what leaving out each quote from five
    // helpers before node `node`'s (1-based) to the one after it finds: a
    // wrong quote shows at its own node or, through the nodes the windows
    // moved with it, a few nodes on. The search is budgeted in pricings
    // (LocalRemovalSearch).
    [[noreturn]] void throw_searched(std::size_t node, const CoreError& refusal) const {
        constexpr std::size_t reach_back = 5;
        // 0-based helpers node - 1 - reach_back to node
        LocalRemovalSearch<C> search(curve_, sorted_, window_, accuracy_, force_positive_, solves_.spent());
        throw search.explain(refusal, node > reach_back + 1 ? node - 1 - reach_back : 0,
                             std::min(node, sorted_.size() - 1), node - 1);
    }

    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t window_;
    Real accuracy_;
    bool force_positive_;
    std::optional<std::vector<Real>> first_nodes_;
    std::optional<InterpolationOf<typename C::interpolator_type>> first_interpolation_;
    std::optional<std::optional<Cause>> cause_;
    std::optional<CoreError> first_failure_;
    bool first_stalled_ = false;
    const PricingBudget& solves_;
};

}  // namespace local_bootstrap_detail

}  // namespace orvane
