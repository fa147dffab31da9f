#include "core/termstructures/yield/pillar_reading_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <variant>
#include <vector>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/quotes/quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"

namespace orvane::pillar_reading_bounds {

namespace {

// the relative rounding a sum of the walk's terms may carry, with room
constexpr Real SUM_ROUNDING = 1e-12;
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

// The helper's terms, merged by date; false where its quote is not such a
// function of the curve's discount factors, or cannot be told to be.
class Reader {
public:
    explicit Reader(const YieldTermStructure* curve) : curve_(curve) {
        terms_.reserve(64);
    }

    bool read(const RateHelper& helper) {
        terms_.clear();
        if (const auto* deposit = dynamic_cast<const DepositRateHelper*>(&helper)) return read_deposit(*deposit);
        if (const auto* ois = dynamic_cast<const OISRateHelper*>(&helper)) return read_ois(*ois);
        return false;
    }
    [[nodiscard]] const std::vector<Term>& terms() const noexcept { return terms_; }

private:
    void add(Date date, Real flow, Real annuity) {
        for (Term& t : terms_) {
            if (t.date == date) {
                t.flow += flow;
                t.annuity += annuity;
                return;
            }
        }
        terms_.push_back({date, flow, annuity});
    }
    [[nodiscard]] bool forecasts_on_curve(const Handle<YieldTermStructure>& forwarding) const {
        return !forwarding.is_empty() && forwarding.current_link().get() == curve_;
    }

    // (D(s)/D(e) - 1)/tau off its private index, which forecasts on the curve.
    bool read_deposit(const DepositRateHelper& deposit) {
        if (deposit.status()) return false;
        const IborIndex& index = *deposit.index();
        if (typeid(index) != typeid(IborIndex) || !forecasts_on_curve(index.forwarding_term_structure()))
            return false;
        const std::optional<Date> today = index.settings()->evaluation_date();
        const Date fixing = deposit.fixing_date();
        // a fixing before today is read from history
        if (!today || fixing < *today) return false;
        const Date start = index.value_date(fixing);
        const Date end = index.maturity_date(start);
        const Real tau = index.day_counter().year_fraction(start, end);
        if (!(tau > 0.0) || !std::isfinite(tau)) return false;
        add(start, 1.0, 0.0);
        add(end, -1.0, tau);
        return true;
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
        if (schedule.size() == 0 || value != interest || schedule.fixing_date(0) <= today) return false;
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

    // sum (D(s_k) - D(e_k)) / sum tau_k D(p_k), forecast and discounted on the curve.
    bool read_ois(const OISRateHelper& ois) {
        if (ois.status() || ois.exogenous_discount() || !ois.swap()) return false;
        const Handle<Quote>& spread = ois.overnight_spread();
        if (!spread.is_empty() && spread.current_link()->value() != 0.0) return false;
        const std::optional<Date> today = ois.index()->settings()->evaluation_date();
        if (!today) return false;
        const Swap& swap = *ois.swap();
        if (swap.leg(0).empty() || swap.leg(1).empty()) return false;
        for (const auto& flow : swap.leg(0)) {
            if (flow == nullptr || typeid(*flow) != typeid(FixedRateCoupon)) return false;
            const auto& coupon = static_cast<const FixedRateCoupon&>(*flow);
            const Real weight = coupon.accrual_period() * coupon.nominal();
            if (!(weight > 0.0) || !std::isfinite(weight) || coupon.ex_coupon_date() || coupon.date() <= *today)
                return false;
            add(coupon.date(), 0.0, weight);
        }
        for (const auto& flow : swap.leg(1))
            if (flow == nullptr || flow->date() <= *today || !read_overnight(*flow, *today)) return false;
        return terms_.size() <= MAX_TERMS;
    }

    const YieldTermStructure* curve_;
    std::vector<Term> terms_;
};

// The intervals of the pillars' discount factors, pillar by pillar, as
// multiples of the discount factor at `base`: the repricing conditions and
// the curve's monotonicity hold alike for D and for D / D(base) on the
// dates from `base` on, so the start date every helper of a strip shares is
// fixed at one rather than left free for each helper within its section.
class Walk {
public:
    Walk(Date base, std::size_t count) {
        pillars_.reserve(count + 1);
        lo_.reserve(count + 1);
        hi_.reserve(count + 1);
        pillars_.push_back(base);
        lo_.push_back(1.0);
        hi_.push_back(1.0);
    }

    enum class Step { Carried, Empty, Stop };

    // The next pillar with its helper's terms and quote.
    Step add(Date pillar, const std::vector<Term>& terms, Real quote) {
        if (!(pillar > pillars_.back())) return Step::Stop;
        const Real tolerance = REPRICING_TOLERANCE + PRICING_ROUNDING * (1.0 + std::fabs(quote));
        Real low = 0.0;
        Real high = hi_.back();
        // the smallest L(q + tol) must be <= 0, the largest L(q - tol) >= 0
        for (const bool smallest : {true, false}) {
            const Real rate = smallest ? quote + tolerance : quote - tolerance;
            Real slope = 0.0;
            Real constant = 0.0;
            Real size = 0.0;
            for (const Term& t : terms) {
                const std::optional<std::pair<Affine, Affine>> box = place(t.date, pillar);
                if (!box) return Step::Stop;
                const Real c = t.flow - rate * t.annuity;
                const Affine& end = (c >= 0.0) == smallest ? box->first : box->second;
                slope += c * end.slope;
                constant += c * end.constant;
                size += std::fabs(c * end.constant) + std::fabs(c * end.slope) * hi_.back();
            }
            if (!std::isfinite(size)) return Step::Stop;
            // as slope * x + constant <= 0, rounded outward
            if (!smallest) {
                slope = -slope;
                constant = -constant;
            }
            constant -= SUM_ROUNDING * size;
            if (!cut(slope, constant, low, high)) return Step::Empty;
        }
        if (!(low <= high)) return Step::Empty;
        pillars_.push_back(pillar);
        lo_.push_back(low);
        hi_.push_back(high);
        return Step::Carried;
    }

private:
    // The bounds of D(date) (low, high) while the current pillar is `pillar`;
    // none for a date before the reference or after the pillar.
    [[nodiscard]] std::optional<std::pair<Affine, Affine>> place(Date date, Date pillar) const {
        // a date before the base has no multiple to compare with
        if (date < pillars_.front() || date > pillar) return std::nullopt;
        if (date == pillar) return std::pair{Affine{0.0, 1.0}, Affine{0.0, 1.0}};
        if (date > pillars_.back()) return std::pair{Affine{0.0, 1.0}, Affine{hi_.back(), 0.0}};
        const auto j = static_cast<std::size_t>(std::lower_bound(pillars_.begin(), pillars_.end(), date) -
                                                pillars_.begin());
        if (pillars_[j] == date) return std::pair{Affine{lo_[j], 0.0}, Affine{hi_[j], 0.0}};
        return std::pair{Affine{lo_[j], 0.0}, Affine{hi_[j - 1], 0.0}};
    }
    // [low, high] cut by slope * x + constant <= 0, the bound moved outward;
    // false when nothing is left.
    static bool cut(Real slope, Real constant, Real& low, Real& high) {
        if (slope == 0.0) return constant <= 0.0;
        const Real bound = -constant / slope;
        if (std::isnan(bound)) return true;
        if (slope > 0.0) {
            high = std::fmin(high, bound + SUM_ROUNDING * std::fabs(bound));
        } else {
            low = std::fmax(low, bound - SUM_ROUNDING * std::fabs(bound));
        }
        return low <= high;
    }

    std::vector<Date> pillars_;
    std::vector<Real> lo_;
    std::vector<Real> hi_;
};

}  // namespace

std::optional<std::size_t> first_section_beyond_positive_forwards(std::span<const std::shared_ptr<RateHelper>> sorted,
                                                                  const YieldTermStructure* curve, Date reference) {
    Reader reader(curve);
    std::optional<Walk> walk;
    try {
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const RateHelper& helper = *sorted[i];
            if (!reader.read(helper)) return std::nullopt;
            const Real quote = helper.base().quote_value();
            if (!std::isfinite(quote)) return std::nullopt;
            if (!walk) {
                const Date base = std::min_element(reader.terms().begin(), reader.terms().end(),
                                                   [](const Term& a, const Term& b) { return a.date < b.date; })
                                      ->date;
                if (base < reference) return std::nullopt;
                walk.emplace(base, sorted.size());
            }
            switch (walk->add(helper.pillar_date(), reader.terms(), quote)) {
                case Walk::Step::Carried: break;
                case Walk::Step::Empty: return i;
                case Walk::Step::Stop: return std::nullopt;
            }
        }
    } catch (const CoreError&) {
        // a date or quote that cannot be read: the solve decides
    }
    return std::nullopt;
}

}  // namespace orvane::pillar_reading_bounds
