// Bootstrap helpers: a market quote paired with the instrument that reprices
// it off the curve being built. Every curve family (yield, credit, inflation,
// volatility) uses the pieces here, typed on its own curve interface TS:
//
// - BootstrapHelperBase<TS>: the state every helper keeps: the quote handle,
//   its change notifier and the forwarder that feeds it, the weak link to the
//   curve it prices on, the curves that adopted it, the five dates, and for
//   helpers whose dates follow the evaluation date, their RelativeState.
// - BootstrapHelper<TS>: the helper interface with its default bodies
//   (RateHelper is BootstrapHelper<YieldTermStructure>).
// - RelativeDateRateHelper: helpers that recompute their dates when the
//   evaluation date moves.
// - BootstrapHelperShared<H>: how the bootstraps use a shared helper.
// - Pillar: where a helper's curve node sits.
//
// A helper reaches its curve only weakly and never observes it; curves hold
// their helpers strongly and observe them, so there is no cycle.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/quote.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

class Settings;

// One thing besides its description that tells a helper from another of its
// kind: what it is ("calendar", "index") and its value ("TARGET").
struct HelperDetail {
    std::string what;
    std::string value;
};

// The evaluation date a helper's dates were computed for.
struct RelativeState {
    std::shared_ptr<Settings> settings;
    // taken from `settings` when the base is built, updated by the relative step
    std::optional<Date> evaluation_date;
    bool tracks = false;
};

namespace bootstrap_helper_detail {
// "term structure not set to this instance of bootstrap helper"
[[noreturn]] void fail_no_term_structure();
// "curve and helpers must share settings"
[[noreturn]] void fail_helper_settings();
// "{bootstrap} bootstrap does not reprice its helpers: {label} misses its
// quote by {error} (tolerance {tolerance})"
[[noreturn]] void fail_repricing(const char* bootstrap, std::string_view label, Real error, Real tolerance);
// How a message names a helper: "the {description} quoted {quote}" (a comma
// before "quoted" where the description holds one; the quote in short form;
// "the {description}, its quote unreadable" without a quote).
[[nodiscard]] std::string helper_name(std::string_view description, std::optional<Real> quote);
// The name followed by " (maturity {}, pillar {})": what tells a helper from
// every other in its strip.
[[nodiscard]] std::string helper_label(std::string_view description, std::optional<Real> quote, Date maturity,
                                       Date pillar);
// What a label is made of: helper_label's parts and the helper's details.
struct LabelParts {
    std::string description;
    std::optional<Real> quote;
    Date maturity;
    Date pillar;
    std::vector<HelperDetail> details;
};
// The labels of parts[named[i]] for one message, each told apart from every
// other of `parts` (the helpers given, in their order) whose label reads the
// same. A helper without such a twin keeps its helper_label. Twins add to
// their description the details that tell them apart (", calendar TARGET"),
// taken in the order the helpers list them, each only where it tells apart
// twins that the earlier ones leave alike ("none" for one a helper lacks);
// twins alike in those too say which of them they are, in the order given:
// "(maturity {}, pillar {}; the 2nd of 2 helpers so described)".
[[nodiscard]] std::vector<std::string> distinct_labels(std::span<const LabelParts> parts,
                                                       std::span<const std::size_t> named);
// "{failure}; that helper is {name}": a message that names a helper by its
// dates only (the bootstraps' "bootstrap failed at pillar {} (maturity {}):
// {}"), followed by what it is.
[[nodiscard]] CoreError with_helper_name(const CoreError& failure, std::string_view name);
// "{failure}; those helpers are {first} and {second}": a message about two
// helpers (two on one pillar), followed by their labels.
[[nodiscard]] CoreError with_helper_labels(const CoreError& failure, std::string_view first, std::string_view second);
// A quote whose removal lets the other helpers of a refused strip fit: the
// helper's label, how far the curve they fit on misses its quote (in the
// quote's units), and how far that lies in units of rate, which orders a
// report: a rate quote's miss as it is, a price's (futures, bonds) divided
// by how far the price moves per unit of rate, so that a futures price
// missed by 0.5 and a swap rate missed by 0.005 lie equally far off.
struct Removal {
    std::string label;
    Real miss;
    Real distance;
};
// A quote of at least this size is a price (futures and bonds quote about
// 100); a smaller one a rate.
inline constexpr Real PRICE_QUOTE = 10.0;
// A miss in units of rate where the quote's move per unit of rate is not
// measured: a rate quote's own, a price's (PRICE_QUOTE) divided by 100, the
// move of a futures price per unit of rate (a bond's price moves by its
// duration times as much).
[[nodiscard]] Real rate_distance(Real quote, Real miss) noexcept;
// `refusal` followed by what leaving out one quote at a time found, never a
// verdict: "; without the quote of {label}, the other helpers fit, on a curve
// that misses it by {miss}" for one removal; "; the other helpers fit without
// any one of {n} quotes: without the quote of {label}, on a curve that misses
// it by {miss}; ..." for several, the furthest off first (by distance, a NaN
// first, ties in the order given); "; leaving out one quote at a time found
// none whose removal lets the other helpers fit (tried: {tried})" for none,
// or "; no quote could be left out for the others to be refitted" where
// `tried` is empty. The misses are in short form.
[[nodiscard]] CoreError with_removals(const CoreError& refusal, std::span<const Removal> fitting,
                                      std::string_view tried);
// The relative-date step: when the helper tracks the evaluation date and it
// differs from the one recorded, records it and calls `initialize`.
void relative_step(Cell<RelativeState>& state, const std::function<void()>& initialize);
// The Settings' evaluation date, and its notifier.
[[nodiscard]] std::optional<Date> evaluation_date(const Settings& settings) noexcept;
[[nodiscard]] const Observable& evaluation_date_observable(const Settings& settings) noexcept;
}  // namespace bootstrap_helper_detail

template <class TS>
class BootstrapHelperBase {
public:
    using RelativeStatePtr = std::shared_ptr<Cell<RelativeState>>;

    // A helper whose dates never move: a fresh notifier and a forwarder
    // registered with the quote handle that only passes notifications on.
    explicit BootstrapHelperBase(Handle<Quote> quote) : BootstrapHelperBase(std::move(quote), forwarder_pair()) {}

    // A helper with relative dates. `initialize` recomputes the helper's dates
    // (it should reach the helper weakly); the forwarder runs the relative
    // step before passing each notification on, and listens to the Settings'
    // evaluation date when `tracks` is true. The helper computes its dates
    // right after building the base.
    [[nodiscard]] static BootstrapHelperBase new_relative(Handle<Quote> quote, std::shared_ptr<Settings> settings,
                                                          bool tracks, std::function<void()> initialize) {
        ORV_ASSERT(settings != nullptr, "a helper with relative dates needs a Settings object");
        const std::optional<Date> today = bootstrap_helper_detail::evaluation_date(*settings);
        auto state = make_shared_cell<RelativeState>(RelativeState{settings, today, tracks});
        auto observable = std::make_shared<const Observable>();
        auto forwarder = ResetThenNotify::broadcasting(
            observable, [state, initialize = std::move(initialize)] {
                bootstrap_helper_detail::relative_step(*state, initialize);
            });
        if (tracks) bootstrap_helper_detail::evaluation_date_observable(*settings).register_observer(forwarder);
        return BootstrapHelperBase(std::move(quote), std::move(observable), std::move(forwarder), std::move(state));
    }

    // For helpers that build the notifier pair themselves: registers
    // `forwarder` with the quote handle; no curve, no owners, all dates null.
    [[nodiscard]] static BootstrapHelperBase assemble(Handle<Quote> quote, std::shared_ptr<const Observable> observable,
                                                      ResetThenNotify::CellPtr forwarder,
                                                      RelativeStatePtr relative_state) {
        return BootstrapHelperBase(std::move(quote), std::move(observable), std::move(forwarder),
                                   std::move(relative_state));
    }

    BootstrapHelperBase(const BootstrapHelperBase&) = delete;
    BootstrapHelperBase& operator=(const BootstrapHelperBase&) = delete;

    [[nodiscard]] const Handle<Quote>& quote() const noexcept { return quote_; }
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }
    [[nodiscard]] const RelativeStatePtr& relative_state() const noexcept { return relative_state_; }

    // The value of the quote handle's current target; fails as an empty
    // handle or an invalid quote does.
    [[nodiscard]] Real quote_value() const { return quote_.current_link()->value(); }

    // The linked curve; fails with "term structure not set to this instance
    // of bootstrap helper" when none was linked or it no longer exists.
    [[nodiscard]] std::shared_ptr<TS> term_structure() const {
        std::shared_ptr<TS> curve = term_structure_.borrow()->lock();
        if (!curve) bootstrap_helper_detail::fail_no_term_structure();
        return curve;
    }
    // Replaces the weak link; registers nothing with the curve.
    void set_term_structure(const std::shared_ptr<TS>& curve) const { *term_structure_.borrow_mut() = curve; }

    // Drops the owners that no longer exist, then records `curve`.
    void register_curve_owner(std::weak_ptr<TS> curve) const {
        auto owners = curve_owners_.borrow_mut();
        std::erase_if(*owners, [](const std::weak_ptr<TS>& owner) { return owner.expired(); });
        owners->push_back(std::move(curve));
    }
    // Whether a recorded owner still exists.
    [[nodiscard]] bool has_curve_owner() const {
        const auto owners = curve_owners_.borrow();
        for (const auto& owner : *owners)
            if (!owner.expired()) return true;
        return false;
    }

    // The five dates, null until the helper sets them.
    [[nodiscard]] Date earliest_date() const noexcept { return earliest_date_; }
    [[nodiscard]] Date latest_date() const noexcept { return latest_date_; }
    [[nodiscard]] Date maturity_date() const noexcept { return maturity_date_; }
    [[nodiscard]] Date latest_relevant_date() const noexcept { return latest_relevant_date_; }
    [[nodiscard]] Date pillar_date() const noexcept { return pillar_date_; }
    void set_earliest_date(Date d) noexcept { earliest_date_ = d; }
    void set_latest_date(Date d) noexcept { latest_date_ = d; }
    void set_maturity_date(Date d) noexcept { maturity_date_ = d; }
    void set_latest_relevant_date(Date d) noexcept { latest_relevant_date_ = d; }
    void set_pillar_date(Date d) noexcept { pillar_date_ = d; }

private:
    static std::pair<std::shared_ptr<const Observable>, ResetThenNotify::CellPtr> forwarder_pair() {
        return ResetThenNotify::forwarder();
    }
    BootstrapHelperBase(Handle<Quote> quote,
                        std::pair<std::shared_ptr<const Observable>, ResetThenNotify::CellPtr> pair)
        : BootstrapHelperBase(std::move(quote), std::move(pair.first), std::move(pair.second), nullptr) {}
    BootstrapHelperBase(Handle<Quote> quote, std::shared_ptr<const Observable> observable,
                        ResetThenNotify::CellPtr forwarder, RelativeStatePtr relative_state)
        : quote_(std::move(quote)),
          observable_(std::move(observable)),
          forwarder_(std::move(forwarder)),
          relative_state_(std::move(relative_state)) {
        quote_.register_observer(forwarder_);
    }

    Handle<Quote> quote_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    mutable Cell<std::weak_ptr<TS>> term_structure_{std::weak_ptr<TS>()};
    mutable Cell<std::vector<std::weak_ptr<TS>>> curve_owners_{std::vector<std::weak_ptr<TS>>()};
    RelativeStatePtr relative_state_;
    Date earliest_date_;
    Date latest_date_;
    Date maturity_date_;
    Date latest_relevant_date_;
    Date pillar_date_;
};

template <class H>
class SelfLink;
template <class H, class... Args>
[[nodiscard]] std::shared_ptr<H> make_self_linked(Args&&... args);

// A helper's weak link to itself, for the relink callback of its relative
// base: the base is built inside the helper's constructor, before any
// shared_ptr to the helper exists, so the link is filled right after.
template <class H>
class SelfLink {
public:
    // Re-dates the helper (its initialize_dates) while it lives; weak, so the
    // helper's own notifier does not keep it alive.
    [[nodiscard]] std::function<void()> relink() const {
        return [cell = cell_] {
            if (auto helper = cell->lock()) helper->initialize_dates();
        };
    }

private:
    SelfLink() = default;
    template <class T, class... Args>
    friend std::shared_ptr<T> make_self_linked(Args&&... args);

    std::shared_ptr<std::weak_ptr<H>> cell_ = std::make_shared<std::weak_ptr<H>>();
};

// Builds a helper that links to itself: make_shared<H>(args..., link), then
// points the link at the new helper. Every helper with relative dates is
// built through it.
template <class H, class... Args>
std::shared_ptr<H> make_self_linked(Args&&... args) {
    SelfLink<H> link;
    auto helper = std::make_shared<H>(std::forward<Args>(args)..., link);
    *link.cell_ = helper;
    return helper;
}

// The helper interface of a curve family. Only base and implied_quote are
// required; the other bodies are the defaults every family shares.
template <class TS>
class BootstrapHelper : public AsObservable {
public:
    using term_structure_type = TS;

    // The base's notifier: curves register here.
    [[nodiscard]] const Observable& observable() const override { return *base().observable(); }
    [[nodiscard]] virtual const BootstrapHelperBase<TS>& base() const = 0;
    // The quote implied by the linked curve; starts with base().term_structure().
    [[nodiscard]] virtual Real implied_quote() const = 0;
    [[nodiscard]] virtual const Handle<Quote>& quote() const { return base().quote(); }
    // What the helper is, as a message names it: its kind and tenor ("21x24
    // FRA", "5Y swap, semiannual", "3M deposit"), or its dates where it was
    // built from them. Made only for a message.
    [[nodiscard]] virtual std::string description() const { return "helper"; }
    // What else tells the helper from one of the same description (its
    // index, calendar, day counter, conventions...), for a message that names
    // two such helpers. Made only for a message.
    [[nodiscard]] virtual std::vector<HelperDetail> details() const { return {}; }
    // Quote value minus implied quote; the quote is read first, so its error
    // wins when both fail. No finiteness check here: the bootstraps check.
    [[nodiscard]] virtual Real quote_error() const {
        const Real value = base().quote_value();
        return value - implied_quote();
    }
    // Links the curve weakly (helpers with curve handles of their own relink
    // those weakly first).
    virtual void set_term_structure(const std::shared_ptr<TS>& curve) const { base().set_term_structure(curve); }
    // The Settings the helper prices on (the evaluation date its instrument
    // starts from, the fixings its index reads), or null for a helper that
    // reads none: by default the one its relative dates follow. Curves that
    // take a Settings or an index of their own compare it with this.
    [[nodiscard]] virtual std::shared_ptr<Settings> pricing_settings() const {
        const auto& state = base().relative_state();
        return state ? state->borrow()->settings : nullptr;
    }
    // A bootstrap about to solve this helper's node says that, until
    // end_node_solve(), the linked curve keeps its values at times before
    // `settled_time`: the helper may keep what it computes from them and
    // reprice only the rest. By default nothing is kept.
    virtual void begin_node_solve(Real /*settled_time*/) const {}
    virtual void end_node_solve() const noexcept {}

    [[nodiscard]] virtual Date earliest_date() const { return base().earliest_date(); }
    // The first non-null of maturity, latest relevant, latest and pillar dates.
    [[nodiscard]] virtual Date maturity_date() const {
        const auto& b = base();
        return first_set({b.maturity_date(), b.latest_relevant_date(), b.latest_date(), b.pillar_date()});
    }
    // The first non-null of latest relevant, latest and pillar dates.
    [[nodiscard]] virtual Date latest_relevant_date() const {
        const auto& b = base();
        return first_set({b.latest_relevant_date(), b.latest_date(), b.pillar_date()});
    }
    // The pillar date, or the latest date when it is null.
    [[nodiscard]] virtual Date pillar_date() const {
        const auto& b = base();
        return first_set({b.pillar_date(), b.latest_date()});
    }
    // The latest date, or the pillar date when it is null.
    [[nodiscard]] virtual Date latest_date() const {
        const auto& b = base();
        return first_set({b.latest_date(), b.pillar_date()});
    }

protected:
    BootstrapHelper() = default;

private:
    [[nodiscard]] static Date first_set(std::initializer_list<Date> dates) noexcept {
        for (const Date d : dates)
            if (d != Date()) return d;
        return Date();
    }
};

// Helpers whose dates (and instrument) follow the evaluation date.
class RelativeDateRateHelper {
public:
    virtual ~RelativeDateRateHelper() = default;
    // Recomputes the dates from the evaluation date of the base's RelativeState.
    virtual void initialize_dates() = 0;

protected:
    RelativeDateRateHelper() = default;
    RelativeDateRateHelper(const RelativeDateRateHelper&) = default;
    RelativeDateRateHelper& operator=(const RelativeDateRateHelper&) = default;
};

// The operations the bootstraps use on a shared helper of any family. A
// family whose helpers are not BootstrapHelper<TS> specialises it.
template <class H>
struct BootstrapHelperShared {
    using TS = typename H::term_structure_type;
    [[nodiscard]] static Date pillar_date(const H& h) { return h.pillar_date(); }
    [[nodiscard]] static Date latest_relevant_date(const H& h) { return h.latest_relevant_date(); }
    [[nodiscard]] static Date maturity_date(const H& h) { return h.maturity_date(); }
    [[nodiscard]] static Real quote_value(const H& h) { return h.base().quote_value(); }
    [[nodiscard]] static std::string description(const H& h) { return h.description(); }
    [[nodiscard]] static std::vector<HelperDetail> details(const H& h) {
        if constexpr (requires { h.details(); })
            return h.details();
        else
            return {};
    }
    [[nodiscard]] static Real quote_error(const H& h) { return h.quote_error(); }
    static void set_term_structure(const H& h, const std::shared_ptr<TS>& curve) { h.set_term_structure(curve); }
    static void begin_node_solve(const H& h, Real settled_time) {
        if constexpr (requires { h.begin_node_solve(settled_time); }) h.begin_node_solve(settled_time);
    }
    static void end_node_solve(const H& h) noexcept {
        if constexpr (requires { h.end_node_solve(); }) h.end_node_solve();
    }
};

// The Settings that the helpers price on (BootstrapHelper::pricing_settings),
// null when none reads one. Fails with "curve and helpers must share
// settings" unless every helper that reads a Settings reads one object, and
// that object is `shared` where `shared` is given (a Settings the curve reads
// itself, or the one of helpers checked before). Objects compare by
// identity: two Settings with one date are still two. A curve checks this
// when it is made, before it registers with anything; no query repeats it.
template <class Helpers>
[[nodiscard]] std::shared_ptr<Settings> require_shared_settings(const Helpers& helpers,
                                                                std::shared_ptr<Settings> shared = nullptr) {
    for (const auto& helper : helpers) {
        ORV_ASSERT(helper != nullptr, "null bootstrap helper given");
        std::shared_ptr<Settings> own = helper->pricing_settings();
        if (own == nullptr) continue;
        if (shared == nullptr)
            shared = std::move(own);
        else if (own != shared)
            bootstrap_helper_detail::fail_helper_settings();
    }
    return shared;
}

// How every bootstrap message names a helper: "the 21x24 FRA quoted 0.0298"
// (helper_name), and with its dates, "the 21x24 FRA quoted 0.0298 (maturity
// 2026-01-19, pillar 2026-01-19)" (helper_label). Made only for a message.
template <class H>
[[nodiscard]] std::optional<Real> readable_quote(const H& helper) noexcept {
    try {
        return BootstrapHelperShared<H>::quote_value(helper);
    } catch (const CoreError&) {
        return std::nullopt;
    }
}
template <class H>
[[nodiscard]] std::string helper_name(const H& helper) {
    return bootstrap_helper_detail::helper_name(BootstrapHelperShared<H>::description(helper), readable_quote(helper));
}
template <class H>
[[nodiscard]] std::string helper_label(const H& helper) {
    using Shared = BootstrapHelperShared<H>;
    return bootstrap_helper_detail::helper_label(Shared::description(helper), readable_quote(helper),
                                                 Shared::maturity_date(helper), Shared::pillar_date(helper));
}
// The parts of `helper`'s label (bootstrap_helper_detail::distinct_labels).
template <class H>
[[nodiscard]] bootstrap_helper_detail::LabelParts label_parts(const H& helper) {
    using Shared = BootstrapHelperShared<H>;
    return {Shared::description(helper), readable_quote(helper), Shared::maturity_date(helper),
            Shared::pillar_date(helper), Shared::details(helper)};
}
// The labels of the helpers at positions `named` of `strip` (the helpers a
// bootstrap was given, as pointers, in their order) for one message, told
// apart from every other helper of the strip whose label reads the same.
template <class Strip>
[[nodiscard]] std::vector<std::string> distinct_labels(const Strip& strip, std::span<const std::size_t> named) {
    std::vector<bootstrap_helper_detail::LabelParts> parts;
    parts.reserve(std::size(strip));
    for (const auto& helper : strip) parts.push_back(label_parts(*helper));
    return bootstrap_helper_detail::distinct_labels(parts, named);
}
// The label of the helper at position `k` of `strip`, told apart as
// distinct_labels tells it.
template <class Strip>
[[nodiscard]] std::string distinct_label(const Strip& strip, std::size_t k) {
    const std::size_t named[] = {k};
    return distinct_labels(strip, named).front();
}
// The removal of `helper`'s quote, which the curve the others fit on misses
// by `miss`; its distance estimated from the quote (rate_distance).
template <class H>
[[nodiscard]] bootstrap_helper_detail::Removal removal_of(const H& helper, Real miss) {
    const std::optional<Real> quote = readable_quote(helper);
    return {helper_label(helper), miss, bootstrap_helper_detail::rate_distance(quote ? *quote : 0.0, miss)};
}
// `failure` followed by the name of the helper it names by its dates.
template <class H>
[[nodiscard]] CoreError with_helper_name(const CoreError& failure, const H& helper) {
    return bootstrap_helper_detail::with_helper_name(failure, helper_name(helper));
}

// After a bootstrap refused its helpers before linking them all (two on one
// pillar, a quote that is not finite): links each to the curve, as a solve
// would have, so that its quote_error() and implied_quote() ask the curve and
// raise the curve's refusal rather than "term structure not set". A helper
// that cannot be linked, or a curve already gone, is left as it is: the
// refusal being thrown is what the caller sees.
template <class H, class C>
void link_after_refusal(std::span<const std::shared_ptr<H>> helpers, const C& curve) {
    try {
        const auto shared = curve.term_structure_shared();
        for (const auto& helper : helpers) {
            try {
                BootstrapHelperShared<H>::set_term_structure(*helper, shared);
            } catch (const CoreError&) {
                // keeps its link
            }
        }
    } catch (const CoreError&) {
        // no curve to link to
    }
}

// `failure` followed by the labels of the two helpers it is about, told
// apart where they read the same (distinct_labels; the two are given in the
// strip's order).
template <class H>
[[nodiscard]] CoreError with_helper_labels(const CoreError& failure, const H& first, const H& second) {
    const bootstrap_helper_detail::LabelParts parts[] = {label_parts(first), label_parts(second)};
    const std::size_t named[] = {0, 1};
    const std::vector<std::string> labels = bootstrap_helper_detail::distinct_labels(parts, named);
    return bootstrap_helper_detail::with_helper_labels(failure, labels[0], labels[1]);
}

// The largest quote error (in the quote's own units) a finished bootstrap
// may leave on any helper at the default accuracy. Curves that solve their
// equations leave at most about 1e-7 on the iterative and global bootstraps
// (cubic strips of basis helpers at 20-25%; ordinary strips about 1e-12 and
// less) and up to about 2e-7 on the local one (its windows' minimiser stops
// on the cost, on ordinary overnight strips); a desk sees 1e-6 on a rate
// (0.01 bp). Beyond, a miss is a curve that cannot carry its quotes, not
// solver noise.
inline constexpr Real REPRICING_TOLERANCE = 3e-7;

// How many accuracy steps of its node a finished curve may leave a helper
// off its quote. A root search stops within one step of the root; while
// passes repeat, the later nodes may each still move by up to one step after
// a helper's node was solved, and their pull on the helper is a fraction of
// its own node's (strips solved so miss by at most about three steps). Ten
// steps cover both with room, and a miss ten times beyond what the accuracy
// allows is still refused.
inline constexpr Real ACCURACY_STEPS = 10.0;

// The node move over which a helper's sensitivity to its node is measured:
// a thousand accuracies, but at least 1e-6 and at most 1e-3. A quote error
// that jumps or jitters at the scale of the accuracy (a shape that rounding
// picks) shows its slope over so wide a move, and its jumps count for at most
// a hundredth of their size; every node unit (discount factor, zero or
// forward rate, hazard rate, inflation rate) is still about linear over it.
[[nodiscard]] inline Real sensitivity_step(Real accuracy) noexcept {
    return std::fmin(std::fmax(1000.0 * accuracy, 1e-6), 1e-3);
}

// The largest quote error a bootstrap solved to `accuracy` may leave on a
// helper whose quote error moves by `down` and `up` when the helper's node
// moves by `step` (sensitivity_step(accuracy)) down and up: ACCURACY_STEPS
// times the move per accuracy, taking the smaller side (so a jump on one
// side of the node explains nothing; a side that is not finite, or could not
// be priced, counts as no move), and never less than REPRICING_TOLERANCE. At
// the curves' default accuracies (1e-12, 1e-10) it stays REPRICING_TOLERANCE
// unless a quote moves by more than 3e4 per unit of its node.
[[nodiscard]] inline Real accuracy_tolerance(Real accuracy, Real step, Real down, Real up) noexcept {
    if (!(std::isfinite(down) && std::isfinite(up))) return REPRICING_TOLERANCE;
    const Real move = std::fmin(std::fabs(down), std::fabs(up));
    const Real explained = ACCURACY_STEPS * (accuracy / step) * move;
    return explained > REPRICING_TOLERANCE ? explained : REPRICING_TOLERANCE;
}

// The tolerance of a helper whose quote error is `error` on the solved curve
// and error_at(m) with its node moved by m (the caller's own measure of a
// node, put back by the caller): accuracy_tolerance over the sensitivity step
// both ways, a move the curve cannot price counting as no move.
template <class F>
[[nodiscard]] Real explained_tolerance(Real accuracy, Real error, F&& error_at) {
    const Real step = sensitivity_step(accuracy);
    const auto moved = [&](Real m) -> Real {
        try {
            return error_at(m) - error;
        } catch (const CoreError&) {
            return std::numeric_limits<Real>::quiet_NaN();
        }
    };
    const Real down = moved(-step);
    const Real up = moved(step);
    return accuracy_tolerance(accuracy, step, down, up);
}

// The helper a finished curve leaves furthest from its quote; a quote error
// that is not a number counts as the furthest. Helpers added with a
// tolerance of their own are recorded only when they miss it, and the
// failure quotes the recorded helper's tolerance.
template <class H>
class WorstRepricing {
public:
    void add(const H& helper, Real error) noexcept { record(helper, error, REPRICING_TOLERANCE); }
    void add(const H& helper, Real error, Real tolerance) noexcept {
        if (std::fabs(error) <= tolerance) return;
        record(helper, error, tolerance);
    }
    [[nodiscard]] bool misses() const noexcept { return helper_ != nullptr && !(miss_ <= tolerance_); }
    // Throws the repricing failure naming the bootstrap and the worst helper.
    [[noreturn]] void fail(const char* bootstrap) const { fail(bootstrap, helper_label(*helper_)); }
    // As fail, naming the helper by `label` (one told apart from its strip's).
    [[noreturn]] void fail(const char* bootstrap, std::string_view label) const {
        bootstrap_helper_detail::fail_repricing(bootstrap, label, error_, tolerance_);
    }
    // The helper recorded, none before any.
    [[nodiscard]] const H* helper() const noexcept { return helper_; }
    // Its quote error and the tolerance it misses.
    [[nodiscard]] Real error() const noexcept { return error_; }
    [[nodiscard]] Real tolerance() const noexcept { return tolerance_; }

private:
    void record(const H& helper, Real error, Real tolerance) noexcept {
        const Real miss = std::fabs(error);
        if (helper_ != nullptr && !(miss > miss_) && !(std::isnan(miss) && !std::isnan(miss_))) return;
        helper_ = &helper;
        error_ = error;
        miss_ = miss;
        tolerance_ = tolerance;
    }

    const H* helper_ = nullptr;
    Real error_ = 0.0;
    Real miss_ = 0.0;
    Real tolerance_ = REPRICING_TOLERANCE;
};

// Where a helper's curve node sits. A helper stores the choice with a custom
// date (possibly null), read only for CustomDate.
enum class Pillar : std::uint8_t { MaturityDate = 0, LastRelevantDate = 1, CustomDate = 2 };

// The pillar date of a helper: its maturity, its latest relevant date, or the
// custom date, which must be set and lie within [earliest, latest relevant]
// (both inclusive).
[[nodiscard]] Date resolve_pillar(Pillar pillar, Date custom_date, Date earliest_date, Date maturity_date,
                                  Date latest_relevant_date);

}  // namespace orvane
