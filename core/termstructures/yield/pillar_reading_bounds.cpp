#include "core/termstructures/yield/pillar_reading_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/fra_rate_helper.hpp"
#include "core/termstructures/yield/futures_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"

namespace orvane::pillar_reading_bounds {

namespace {

// the relative rounding a sum of the walk's terms may carry, with room
constexpr Real SUM_ROUNDING = 1e-12;
// how far a pillar's discount factor may exceed the one at the node before it, relative: the rounding of the curve's
// primitive and of its exponential
constexpr Real PILLAR_STEP = 1e-12;
// the pricing's own rounding, relative to the quote, added to the repricing tolerance
constexpr Real PRICING_ROUNDING = 1e-9;
// more terms than a helper of this kind has: the rounding bound above would not hold
constexpr std::size_t MAX_TERMS = 2000;

// A discount factor's place in the implied quote: D(date) * (flow - r * annuity).
struct Term {
    Date date;
    Real flow;
    Real annuity;
};

// A bound on a discount factor, constant + slope * x, x being the current pillar's.
struct Affine {
    Real constant;
    Real slope;
};

// The rate the implied quote must meet, and how far it may stay from it,
// both in the units of the forward or par rate the terms price.
struct Band {
    Real rate;
    Real tolerance;
};

// The helper's terms, one a date once sorted, and the band its quote sets; false
// where its quote is not such a function of the curve's discount factors,
// or cannot be told to be.
class Reader {
public:
    Reader(const YieldTermStructure* curve, Date reference) : curve_(curve), reference_(reference) {
        terms_.reserve(512);
    }

    bool read(const RateHelper& helper) {
        terms_.clear();
        convexity_.reset();
        if (const auto* deposit = dynamic_cast<const DepositRateHelper*>(&helper)) return read_deposit(*deposit);
        if (const auto* ois = dynamic_cast<const OISRateHelper*>(&helper)) return read_ois(*ois);
        if (const auto* fra = dynamic_cast<const FraRateHelper*>(&helper)) return read_fra(*fra);
        if (const auto* future = dynamic_cast<const FuturesRateHelper*>(&helper)) return read_future(*future);
        if (const auto* swap = dynamic_cast<const SwapRateHelper*>(&helper)) return read_swap(*swap);
        return false;
    }
    [[nodiscard]] std::span<const Term> terms() const noexcept { return terms_; }
    // The terms in date order, one a date, as the walk merges them.
    void sort() {
        std::sort(terms_.begin(), terms_.end(), [](const Term& a, const Term& b) { return a.date < b.date; });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < terms_.size(); ++k) {
            if (kept > 0 && terms_[kept - 1].date == terms_[k].date) {
                terms_[kept - 1].flow += terms_[k].flow;
                terms_[kept - 1].annuity += terms_[k].annuity;
            } else {
                terms_[kept++] = terms_[k];
            }
        }
        terms_.resize(kept);
    }

    // The band of the helper last read at `quote`. A rate quote q meets
    // |q - implied| <= REPRICING_TOLERANCE; a futures price Q meets
    // |Q - 100 (1 - F - c)| <= REPRICING_TOLERANCE, F within a hundredth of
    // it of 1 - c - Q / 100. Both widened for the pricing's own rounding.
    [[nodiscard]] Band band(Real quote) const noexcept {
        const Real tolerance = REPRICING_TOLERANCE + PRICING_ROUNDING * (1.0 + std::fabs(quote));
        if (!convexity_) return {quote, tolerance};
        const Real c = *convexity_;
        const Real rate = 1.0 - c - quote / 100.0;
        return {rate, tolerance / 100.0 + PRICING_ROUNDING * (1.0 + std::fabs(c) + std::fabs(quote) / 100.0)};
    }

private:
    void add(Date date, Real flow, Real annuity) { terms_.push_back({date, flow, annuity}); }
    [[nodiscard]] bool forecasts_on_curve(const Handle<YieldTermStructure>& forwarding) const {
        return !forwarding.is_empty() && forwarding.current_link().get() == curve_;
    }
    [[nodiscard]] bool prices_on_curve(const RateHelper& helper) const {
        return helper.base().term_structure().get() == curve_;
    }
    // D(s) - D(e) - r tau D(e): a simple forward over [s, e].
    bool add_forward(Date start, Date end, Real tau) {
        if (!(tau > 0.0) || !std::isfinite(tau) || !(start < end)) return false;
        add(start, 1.0, 0.0);
        add(end, -1.0, tau);
        return true;
    }

    // The index's forecast (D(s)/D(e) - 1)/tau of the fixing at `fixing`, on
    // a plain IBOR index forecasting on the curve; a fixing before today is
    // read from history.
    bool read_index_fixing(const IborIndex& index, Date fixing) {
        if (typeid(index) != typeid(IborIndex) || !forecasts_on_curve(index.forwarding_term_structure()))
            return false;
        const std::optional<Date> today = index.settings()->evaluation_date();
        if (!today || fixing < *today) return false;
        const Date start = index.value_date(fixing);
        const Date end = index.maturity_date(start);
        return add_forward(start, end, index.day_counter().year_fraction(start, end));
    }

    // (D(s)/D(e) - 1)/tau off its private index, which forecasts on the curve.
    bool read_deposit(const DepositRateHelper& deposit) {
        if (deposit.status()) return false;
        return read_index_fixing(*deposit.index(), deposit.fixing_date());
    }

    // The index fixing of its start, or the simple forward over its window
    // read off the curve itself.
    bool read_fra(const FraRateHelper& fra) {
        if (fra.status()) return false;
        if (fra.use_indexed_coupon()) return read_index_fixing(*fra.index(), fra.fixing_date());
        if (!prices_on_curve(fra)) return false;
        return add_forward(fra.earliest_date(), fra.maturity_date(), fra.spanning_time());
    }

    // The simple forward over its window read off the curve itself; the
    // convexity adjustment moves the band, not the terms.
    bool read_future(const FuturesRateHelper& future) {
        if (!prices_on_curve(future)) return false;
        const Real c = future.convexity_adjustment();
        if (!std::isfinite(c)) return false;
        convexity_ = c;
        return add_forward(future.earliest_date(), future.maturity_date(), future.year_fraction());
    }

    // Whether the index forecasts its fixings from `first` on: a fixing
    // before today is read from history, and today's too where the history
    // holds it or the settings take it from there.
    static bool forecasts_from(Date first, const OvernightIndex& index, Date today) {
        if (first > today) return true;
        return first == today && !index.past_fixing(today) && !index.settings()->todays_fixing_from_history();
    }

    // One overnight coupon paying D(s) - D(e) per unit nominal: every fixing
    // forecast, its daily run one discount ratio over its accrual dates, paid
    // at its accrual end, no gearing or spread.
    bool read_overnight(const CashFlow& flow, Date today) {
        const auto* coupon = dynamic_cast<const OvernightIndexedCoupon*>(&flow);
        if (coupon == nullptr || coupon->averaging_method() != RateAveraging::Compound) return false;
        const auto* own = std::get_if<std::shared_ptr<CompoundingOvernightIndexedCouponPricer>>(&coupon->own_pricer());
        if (own == nullptr || *own == nullptr || coupon->pricer().get() != own->get()) return false;
        if (coupon->gearing() != 1.0 || coupon->spread() != 0.0 || coupon->ex_coupon_date()) return false;
        if (!forecasts_on_curve(coupon->overnight_index().forwarding_term_structure())) return false;
        const OvernightSchedule& schedule = *coupon->schedule();
        const auto& value = schedule.value_dates();
        const auto& interest = schedule.interest_dates();
        if (schedule.size() == 0 || value != interest) return false;
        if (!forecasts_from(schedule.fixing_date(0), coupon->overnight_index(), today)) return false;
        const Date start = coupon->accrual_start_date();
        const Date end = coupon->accrual_end_date();
        if (interest.front() != start || interest.back() != end || coupon->date() != end) return false;
        // the coupon's accrual over the rate's: one, as both count the same days
        const Real tau = coupon->overnight_index().day_counter().year_fraction(start, end);
        const Real accrual = coupon->accrual_period();
        if (!(tau > 0.0) || !(std::fabs(accrual / tau - 1.0) <= 1e-13)) return false;
        const Real nominal = coupon->nominal();
        if (!(nominal > 0.0) || !std::isfinite(nominal)) return false;
        add(start, nominal, 0.0);
        add(end, -nominal, 0.0);
        return true;
    }

    // One IBOR coupon paying N a (D(v)/D(w) - 1)/tau at p, forecast on the
    // curve over its window [v, w] by the plain pricer, no gearing or spread.
    // Paid at p = w it is (N a / tau)(D(v) - D(w)): linear. Paid elsewhere
    // it is a product of discount factors, not read.
    bool read_ibor(const CashFlow& flow, const IborIndex* index) {
        if (typeid(flow) != typeid(IborCoupon)) return false;
        const auto& coupon = static_cast<const IborCoupon&>(flow);
        const auto& pricer = coupon.pricer();
        if (pricer == nullptr || typeid(*pricer) != typeid(BlackIborCouponPricer) || coupon.is_in_arrears())
            return false;
        if (coupon.gearing() != 1.0 || coupon.spread() != 0.0 || coupon.ex_coupon_date()) return false;
        // the swap's own index, found to forecast on the curve
        if (&coupon.ibor_index() != index) return false;
        // a fixing before today, or today's when the history holds it, is read from history
        if (coupon.has_fixed()) return false;
        const IborCoupon::ForecastWindow window = coupon.forecast_fixing_dates();
        if (coupon.date() != window.end_date || !(window.value_date < window.end_date)) return false;
        const Real weight = coupon.nominal() * coupon.accrual_period() / window.spanning_time;
        if (!(weight > 0.0) || !std::isfinite(weight)) return false;
        add(window.value_date, weight, 0.0);
        add(window.end_date, -weight, 0.0);
        return true;
    }

    // The fixed leg's annuity: sum tau_k N_k D(p_k).
    bool read_fixed_leg(const Leg& leg, Date today) {
        if (leg.empty()) return false;
        for (const auto& flow : leg) {
            if (flow == nullptr || typeid(*flow) != typeid(FixedRateCoupon)) return false;
            const auto& coupon = static_cast<const FixedRateCoupon&>(*flow);
            const Real weight = coupon.accrual_period() * coupon.nominal();
            if (!(weight > 0.0) || !std::isfinite(weight) || coupon.ex_coupon_date() || coupon.date() <= today ||
                coupon.date() <= reference_)
                return false;
            add(coupon.date(), 0.0, weight);
        }
        return true;
    }

    // sum (D(s_k) - D(e_k)) / sum tau_k D(p_k), forecast and discounted on the curve.
    bool read_ois(const OISRateHelper& ois) {
        if (ois.status() || ois.exogenous_discount() || !ois.swap()) return false;
        const Handle<Quote>& spread = ois.overnight_spread();
        if (!spread.is_empty() && spread.current_link()->value() != 0.0) return false;
        const std::optional<Date> today = ois.index()->settings()->evaluation_date();
        if (!today) return false;
        const Swap& swap = *ois.swap();
        if (swap.leg(1).empty() || !read_fixed_leg(swap.leg(0), *today)) return false;
        for (const auto& flow : swap.leg(1))
            if (flow == nullptr || flow->date() <= *today || !read_overnight(*flow, *today)) return false;
        return true;
    }

    // The par rate sum_k N_k a_k (D(v_k)/D(w_k) - 1)/tau_k D(p_k) over the
    // annuity sum_j tau_j N_j D(p_j), every flow still to come, discounted
    // by the plain engine on the curve with no settlement or NPV date of its
    // own, its legs of opposite sides.
    bool read_swap(const SwapRateHelper& helper) {
        if (helper.status() || !helper.swap()) return false;
        const Handle<Quote>& spread = helper.spread();
        if (!spread.is_empty() && spread.current_link()->value() != 0.0) return false;
        const std::optional<Date> today = helper.index()->settings()->evaluation_date();
        if (!today) return false;
        const VanillaSwap& swap = *helper.swap();
        const auto* engine = dynamic_cast<const DiscountingSwapEngine*>(swap.pricing_engine().get());
        if (engine == nullptr || engine->settlement_date() || engine->npv_date() ||
            !forecasts_on_curve(engine->discount_curve()))
            return false;
        const std::vector<Real>& payer = swap.payer();
        if (swap.legs().size() != 2 || payer.size() != 2 || std::fabs(payer[0]) != 1.0 || payer[1] != -payer[0])
            return false;
        if (swap.leg(1).empty() || !read_fixed_leg(swap.leg(0), *today)) return false;
        const IborIndex* index = helper.index().get();
        if (index == nullptr || !forecasts_on_curve(index->forwarding_term_structure())) return false;
        for (const auto& flow : swap.leg(1))
            if (flow == nullptr || flow->date() <= *today || flow->date() <= reference_ || !read_ibor(*flow, index))
                return false;
        return true;
    }

    const YieldTermStructure* curve_;
    Date reference_;
    std::vector<Term> terms_;
    // a futures price's convexity adjustment; none for a rate quote
    std::optional<Real> convexity_;
};

// A built curve's discount factors relative to the one at the base, and the
// first claim of the walk they break: run alongside the walk, they check its
// premise and its intervals on the curves the local solve returns.
class Observed {
public:
    explicit Observed(const YieldTermStructure& curve) : curve_(curve) {}
    // Reads the discount factors relative to the one at `base` from now on.
    void start(Date base) { base_ = curve_.discount_date(base); }
    [[nodiscard]] Real operator()(Date date) const { return curve_.discount_date(date) / base_; }
    // Records `what` unless an earlier claim is already broken.
    void broken(std::string what) {
        if (!first_) first_ = std::move(what);
    }
    [[nodiscard]] const std::optional<std::string>& first() const noexcept { return first_; }

private:
    const YieldTermStructure& curve_;
    Real base_ = 1.0;
    std::optional<std::string> first_;
};

// The intervals of the pillars' discount factors, pillar by pillar, as
// multiples of the discount factor at `base`: the repricing conditions and
// the pillars' order hold alike for D and for D / D(base), so the start date
// every helper of a strip shares is fixed at one rather than left free.
class Walk {
public:
    // `node`: whether the base is a node of the curve (its reference date),
    // whose discount factor then bounds the first pillar's.
    Walk(Date base, bool node, std::size_t count, Observed* observed)
        : base_is_node_(node), observed_(observed) {
        pillars_.reserve(count + 1);
        lo_.reserve(count + 1);
        hi_.reserve(count + 1);
        pillars_.push_back(base);
        lo_.push_back(1.0);
        hi_.push_back(1.0);
    }

    enum class Step { Carried, Empty, Stop };

    // The next pillar with its helper's terms (in date order) and band, and
    // an earlier helper's (none when empty), whose conditions hold as well.
    Step add(Date pillar, std::span<const Term> terms, Band band, std::span<const Term> earlier, Band earlier_band) {
        if (terms.empty() || !(pillar > pillars_.back())) return Step::Stop;
        Real low = 0.0;
        Real high = cap();
        const Date first_date =
            earlier.empty() ? terms.front().date : std::min(terms.front().date, earlier.front().date);
        // the least L(q + tol) must be <= 0, the least -L(q - tol) too; so
        // must the least of L(q + tol) - w L'(q' - tol') and of
        // -(L(q - tol) - w L'(q' + tol')) for any w >= 0, L' the earlier
        // helper's: its own conditions have the opposite signs
        for (const Real sign : {1.0, -1.0}) {
            const Real rate = band.rate + sign * band.tolerance;
            const Real other = earlier_band.rate - sign * earlier_band.tolerance;
            const Condition alone{terms, rate, {}, other, 0.0, sign};
            const Condition combined{terms, rate, earlier, other, cancelling_weight(terms, rate, earlier, other), sign};
            // tight near the low end of x, then near the high end, where that
            // changes the box
            const Real first_low = low;
            for (Real* near : {&low, &high}) {
                if (near == &high && !bound_between(first_date, first_low, high)) continue;
                const Step step = cut_by(pillar, alone, *near, low, high);
                if (step != Step::Carried) return step;
                if (!(combined.weight > 0.0)) continue;
                const Step with_earlier = cut_by(pillar, combined, *near, low, high);
                if (with_earlier != Step::Carried) return with_earlier;
            }
        }
        if (!(low <= high && high > 0.0)) return Step::Empty;
        if (observed_ != nullptr) {
            const Real x = (*observed_)(pillar);
            if (!(low <= x && x <= high))
                observed_->broken(fmt("the discount factor at pillar {}, {} times the base's, lies outside [{}, {}]",
                                      pillar, x, low, high));
        }
        pillars_.push_back(pillar);
        lo_.push_back(low);
        hi_.push_back(high);
        return Step::Carried;
    }

private:
    // A bound on a discount factor at a date; none above where nothing bounds it.
    struct Box {
        Affine low;
        std::optional<Affine> high;
    };
    // The current pillar's upper bound: the previous pillar's, or the base's
    // where the base is a node; none where the base lies inside the first
    // section, whose shape may rise or fall between the base and the pillar.
    [[nodiscard]] Real cap() const noexcept {
        if (pillars_.size() == 1 && !base_is_node_) return std::numeric_limits<Real>::infinity();
        return hi_.back() * (1.0 + PILLAR_STEP);
    }
    // The bounds of D(date) (low, high) while the current pillar is `pillar`;
    // none for a date before the base or after the pillar. At the pillar it
    // is x, at the base one. At an earlier pillar j it lies in [lo_j, hi_j]
    // and is at least x / (1 + PILLAR_STEP)^(i - j), i the current pillar's
    // place: its low end is that where lo_j lies below it at `near`, so that
    // the bound is the larger of the two for x from `near` on (either is a
    // bound for every x). Strictly inside a section only D >= 0 holds. `next`
    // is a cursor on the pillars, moved to the first one not before the
    // date: dates asked in increasing order are placed in one pass.
    [[nodiscard]] std::optional<Box> place(Date date, Date pillar, Real near, std::size_t& next) const {
        // a date before the base has no multiple to compare with
        if (date < pillars_.front() || date > pillar) return std::nullopt;
        if (date == pillar) return Box{{0.0, 1.0}, Affine{0.0, 1.0}};
        if (date == pillars_.front()) return Box{{1.0, 0.0}, Affine{1.0, 0.0}};
        if (date > pillars_.back()) return Box{{0.0, 0.0}, std::nullopt};
        while (pillars_[next] < date) ++next;
        const std::size_t j = next;
        if (pillars_[j] != date) return Box{{0.0, 0.0}, std::nullopt};
        // (1 + s)^-k >= 1 - k s
        const Real slope = 1.0 - PILLAR_STEP * static_cast<Real>(pillars_.size() - j);
        const Affine low = lo_[j] < near * slope ? Affine{0.0, slope} : Affine{lo_[j], 0.0};
        if (!std::isfinite(hi_[j])) return Box{low, std::nullopt};
        return Box{low, Affine{hi_[j], 0.0}};
    }
    // Whether an earlier pillar's low bound lies in [from, to), from the
    // first section the dates reach.
    [[nodiscard]] bool bound_between(Date first_date, Real from, Real to) const {
        const auto first = std::lower_bound(pillars_.begin(), pillars_.end(), first_date);
        for (auto j = static_cast<std::size_t>(first - pillars_.begin()); j < lo_.size(); ++j)
            if (from <= lo_[j] && lo_[j] < to) return true;
        return false;
    }
    // sign (L(rate) - weight L'(other)), L over `terms`, L' over `earlier`,
    // whose least value over the box must be <= 0.
    struct Condition {
        std::span<const Term> terms;
        Real rate;
        std::span<const Term> earlier;
        Real other;
        Real weight;
        Real sign;
    };
    // The observed discount factor at `date` must lie in its box at the observed x.
    void check(Date date, Date pillar, const Box& box) const {
        const Real x = (*observed_)(pillar);
        const Real d = (*observed_)(date);
        const Real low = box.low.constant + box.low.slope * x;
        const Real high = box.high ? box.high->constant + box.high->slope * x : std::numeric_limits<Real>::infinity();
        if (!(low <= d && d <= high))
            observed_->broken(fmt("the discount factor at {}, {} times the base's, lies outside [{}, {}] while the "
                                  "pillar {} is at {}",
                                  date, d, low, high, pillar, x));
    }
    // Cuts [low, high] by the condition: its least value over the box,
    // bounded from below by an affine function of x, tight from `near` on.
    // A date whose discount factor it needs bounded from above, where
    // nothing bounds it, leaves the box as it is.
    Step cut_by(Date pillar, const Condition& condition, Real near, Real& low, Real& high) const {
        Real slope = 0.0;
        Real constant = 0.0;
        // the sums' own rounding: a relative SUM_ROUNDING of their terms' sizes
        Real slope_size = 0.0;
        Real constant_size = 0.0;
        bool placed = true;
        bool unbounded = false;
        std::size_t next = 0;
        const Real weight = condition.weight;
        merge(condition.terms, condition.earlier, [&](Date date, const Term* t, const Term* e) {
            const Real own = t == nullptr ? 0.0 : t->flow - condition.rate * t->annuity;
            const Real theirs = e == nullptr || weight == 0.0 ? 0.0 : weight * (e->flow - condition.other * e->annuity);
            if (own == 0.0 && theirs == 0.0 && t == nullptr) return;
            const std::optional<Box> box = place(date, pillar, near, next);
            if (!box) {
                placed = false;
                return;
            }
            if (observed_ != nullptr) check(date, pillar, *box);
            const Real c = condition.sign * (own - theirs);
            if (c < 0.0 && !box->high) {
                unbounded = true;
                return;
            }
            const Affine& end = c >= 0.0 ? box->low : *box->high;
            slope += c * end.slope;
            constant += c * end.constant;
            // the coefficient's own rounding is bounded by its parts
            const Real magnitude = std::fabs(own) + std::fabs(theirs);
            slope_size += magnitude * std::fabs(end.slope);
            constant_size += magnitude * std::fabs(end.constant);
        });
        if (!placed || !std::isfinite(slope_size) || !std::isfinite(constant_size)) return Step::Stop;
        if (unbounded) return Step::Carried;
        // as slope * x + constant <= 0, both lowered by their rounding: for
        // x >= 0 the exact least value is no smaller
        slope -= SUM_ROUNDING * slope_size;
        constant -= SUM_ROUNDING * constant_size;
        return cut(slope, constant, low, high) ? Step::Carried : Step::Empty;
    }
    // The weight that cancels the annuities on the earlier helper's dates:
    // rate A over other A', both summed there; not positive when there is
    // nothing to cancel. Any weight keeps the proof; this one makes a swap
    // after a swap on the same schedule read only their ends and the dates
    // between them, as a bootstrap does.
    static Real cancelling_weight(std::span<const Term> terms, Real rate, std::span<const Term> earlier, Real other) {
        if (earlier.empty()) return 0.0;
        Real own = 0.0;
        Real theirs = 0.0;
        merge(terms, earlier, [&](Date, const Term* t, const Term* e) {
            if (e == nullptr) return;
            theirs += other * e->annuity;
            if (t != nullptr) own += rate * t->annuity;
        });
        const Real weight = own / theirs;
        return std::isfinite(weight) ? weight : 0.0;
    }
    // visit(date, term of a or null, term of b or null) over the dates of
    // both, each list in date order.
    template <class F>
    static void merge(std::span<const Term> a, std::span<const Term> b, F&& visit) {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < a.size() || j < b.size()) {
            if (j == b.size() || (i < a.size() && a[i].date < b[j].date)) {
                visit(a[i].date, &a[i], nullptr);
                ++i;
            } else if (i == a.size() || b[j].date < a[i].date) {
                visit(b[j].date, nullptr, &b[j]);
                ++j;
            } else {
                visit(a[i].date, &a[i], &b[j]);
                ++i;
                ++j;
            }
        }
    }
    // [low, high] cut by slope * x + constant <= 0, the bound moved outward;
    // false when nothing is left: as D > 0, nothing is left when x must be
    // at most zero.
    static bool cut(Real slope, Real constant, Real& low, Real& high) {
        if (slope == 0.0) return constant <= 0.0;
        const Real bound = -constant / slope;
        if (std::isnan(bound)) return true;
        if (slope > 0.0) {
            high = std::fmin(high, bound + SUM_ROUNDING * std::fabs(bound));
        } else {
            low = std::fmax(low, bound - SUM_ROUNDING * std::fabs(bound));
        }
        return low <= high && high > 0.0;
    }

    bool base_is_node_;
    Observed* observed_;
    std::vector<Date> pillars_;
    std::vector<Real> lo_;
    std::vector<Real> hi_;
};

// The walk over the strip in pillar order: the place of the first helper
// whose section no curve the local solve returns carries with the helpers
// before it; none where the walk stops first. With `observed`, a built
// curve's discount factors are checked against every claim it makes.
std::optional<std::size_t> walk_strip(std::span<const std::shared_ptr<RateHelper>> sorted,
                                      const YieldTermStructure* curve, Date reference, Observed* observed) {
    Reader reader(curve, reference);
    // The earliest start of the strip's helpers: every helper's terms are
    // read relative to it; one that reads before it stops the walk.
    std::optional<Date> base;
    for (const auto& helper : sorted) {
        const Date start = helper->earliest_date();
        if (!(start < reference) && (!base || start < *base)) base = start;
    }
    if (!base) return std::nullopt;
    if (observed != nullptr) observed->start(*base);
    Walk walk(*base, *base == reference, sorted.size(), observed);
    // the last helper read that spans more than two dates (a swap), whose
    // conditions the next such helper is combined with
    std::vector<Term> earlier;
    earlier.reserve(512);
    Band earlier_band{0.0, 0.0};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const RateHelper& helper = *sorted[i];
        if (!reader.read(helper)) return std::nullopt;
        reader.sort();
        if (reader.terms().size() > MAX_TERMS) return std::nullopt;
        const Real quote = helper.base().quote_value();
        if (!std::isfinite(quote)) return std::nullopt;
        const Band band = reader.band(quote);
        if (!std::isfinite(band.rate) || !std::isfinite(band.tolerance)) return std::nullopt;
        const std::span<const Term> terms = reader.terms();
        const bool spans = terms.size() > 2;
        const std::span<const Term> combined = spans ? std::span<const Term>(earlier) : std::span<const Term>();
        switch (walk.add(helper.pillar_date(), terms, band, combined, earlier_band)) {
            case Walk::Step::Carried: break;
            case Walk::Step::Empty: return i;
            case Walk::Step::Stop: return std::nullopt;
        }
        if (spans) {
            earlier.assign(terms.begin(), terms.end());
            earlier_band = band;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> first_section_beyond_positive_forwards(std::span<const std::shared_ptr<RateHelper>> sorted,
                                                                  const YieldTermStructure* curve, Date reference) {
    try {
        return walk_strip(sorted, curve, reference, nullptr);
    } catch (const CoreError&) {
        // a date or quote that cannot be read: the solve decides
    }
    return std::nullopt;
}

std::optional<std::string> first_broken_claim(std::span<const std::shared_ptr<RateHelper>> sorted,
                                              const YieldTermStructure& curve, Date reference) {
    Observed observed(curve);
    try {
        const std::optional<std::size_t> refused = walk_strip(sorted, &curve, reference, &observed);
        if (refused)
            observed.broken(fmt("the walk finds no curve for the helper with pillar {}, which this curve reprices",
                                sorted[*refused]->pillar_date()));
    } catch (const CoreError& e) {
        observed.broken(fmt("the walk could not read the curve: {}", e.message()));
    }
    return observed.first();
}

}  // namespace orvane::pillar_reading_bounds
