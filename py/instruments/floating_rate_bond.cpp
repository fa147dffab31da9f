/*
 * Builds a floating-rate bond for Python and keeps its date arithmetic within what its calendars
 * can compute. Construction checks the amounts, tries the payment, ex-coupon, reference-period and
 * fixing dates, and only then has the core build the bond. One FloatingGuard is shared by the base
 * bond, which gets a callback into check_inner, and the bound object, which uses it to return the
 * index and to record a moving surface. Later checks read the evaluation date afresh, so a bond
 * that passed once can still be refused after that date moves.
 */
#include "py/instruments/floating_rate_bond.hpp"

#include <cstdint>
#include <optional>

#include "core/cashflows/leg_conventions.hpp"
#include "core/instruments/bonds/floating_rate_bond.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/types.hpp"
#include "py/cashflows/black_ibor_coupon_pricer.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace {

// The operation words of the guard's own calendar check.
constexpr std::string_view COUPON_VERB = "value a floating coupon";

// The largest day count whose walk can stay inside 1901-2199.
constexpr std::uint32_t MAX_FIXING_DAYS = 109207;

// Widens to a signed type before a caller negates the count: minus 2 taken on the unsigned value
// would be 4294967294, a huge step forward instead of two days back.
std::int64_t days(std::uint32_t n) { return static_cast<std::int64_t>(n); }

}  // namespace

// The walk starts from the beginning of the period, not its end. It uses the bond's own lag and
// roll, and the lag can differ from the index's.
Date FloatingGuard::fixing_date(const Period& period) const {
    return bond_advance(fixing_calendar_, period.accrual_start, -days(fixing_days_), TimeUnit::Days,
                        fixing_convention_, false);
}

// Works out the dates a forecast would need and drops the results: what matters is that a date
// that cannot be computed throws here, before the core meets it. check_inner calls it only for
// fixings that still have to be forecast.
void FloatingGuard::check_forecast(const Period& period, Date fixing) const {
    using C = BusinessDayConvention;
    const IborIndex& index = *index_;
    // The step from fixing to value date uses the index's lag, while the step from an accrual date
    // back to its fixing uses the bond's. With an index lag of 2 and a bond lag of 5 the two do
    // not cancel out.
    const std::int64_t index_days = days(index.fixing_days());
    const orvane::Period& tenor = index.tenor();
    const Date value = bond_advance(fixing_calendar_, fixing, index_days, TimeUnit::Days, C::Following, false);
    (void)bond_advance(maturity_calendar_, value, tenor.length(), tenor.unit(), index.business_day_convention(),
                       index.end_of_month());
    // The flag is read at each check because it can change after the bond is built. The end fixing
    // goes back from accrual_end by the bond's lag and forward again by the index's. The serial
    // limits of 366 and 109573 leave room for one more day: value + 1 then lies between 367 and
    // 109574.
    if (index.settings()->using_at_par_coupons()) {
        // An at-par coupon forecasts over its own accrual period, from the
        // fixing of its end date.
        const Date end_fixing = bond_advance(fixing_calendar_, period.accrual_end, -days(fixing_days_),
                                             TimeUnit::Days, C::Following, false);
        (void)bond_advance(fixing_calendar_, end_fixing, index_days, TimeUnit::Days, C::Following, false);
        // The day after the value date must be a valid date too.
        if (value.serial_number() < 366 || value.serial_number() > 109573)
            throw_plain_error("bond date outside supported range");
    }
    // Second route to a maturity: the same lag is walked on the value calendar and the result
    // rolled on the maturity calendar. Where the calendars differ, this start can differ from
    // value above, so its maturity has to be tried separately.
    const Date moved = bond_advance(value_calendar_, fixing, index_days, TimeUnit::Days, C::Following, false);
    const Date start = bond_adjust(maturity_calendar_, moved, C::Following);
    (void)bond_advance(maturity_calendar_, start, tenor.length(), tenor.unit(), index.business_day_convention(),
                       index.end_of_month());
}

// With fixing_only set, this walks the fixing dates alone and reads no settings. Otherwise it
// decides for each floating period whether the rate comes from history or from a forecast, and
// tries the forecast dates for the latter. Periods with zero gearing are skipped in both modes.
void FloatingGuard::check_inner(bool single, std::size_t position, bool fixing_only) const {
    const std::size_t n = periods_.size();
    std::size_t first = 0;
    std::size_t last = n;
    if (single) {
        // Coupon positions run from 0 to n - 1. On a bond with four periods, position 4 names no
        // coupon, so there is no fixing to check and the call succeeds.
        if (position >= n) return;
        first = position;
        last = position + 1;
    }
    if (fixing_only) {
        for (std::size_t i = first; i < last; ++i)
            if (periods_[i].floating) (void)fixing_date(periods_[i]);
        return;
    }
    const Settings& settings = *index_->settings();
    // An unset evaluation date is not an error here. Both tests against today then fail, so every
    // floating period in range is checked as a forecast.
    const std::optional<Date> today = settings.evaluation_date();
    bool capped_or_floored = false;
    for (std::size_t i = first; i < last; ++i) {
        const Period& period = periods_[i];
        if (!period.floating) continue;
        const Date fixing = fixing_calendar_.checked(fixing_date(period), COUPON_VERB);
        if (today && fixing < *today) continue;  // fixed from history
        if (today && fixing == *today) {
            // A fixing due today needs no forecast if the settings insist on history or a value is
            // already stored; otherwise it is forecast like a later one. Either way this branch
            // leaves capped_or_floored alone, so a coupon fixing today does not bring in the
            // surface check below.
            if (settings.todays_fixing_from_history() || settings.fixing(index_->name(), fixing)) continue;
            check_forecast(period, *today);
            continue;
        }
        check_forecast(period, fixing);
        capped_or_floored = capped_or_floored || period.capped_or_floored;
    }
    if (!capped_or_floored) return;
    // Take our own reference: the slot may be replaced while we check.
    const std::shared_ptr<const MovingOptionletReference> surface = moving_surface_;
    if (!surface) return;
    // The surface's date comes from the Settings it holds. Its settlement lag is walked from that
    // date, so an unset date throws here although it is accepted above for the index.
    const std::optional<Date> surface_today = surface->settings->evaluation_date();
    if (!surface_today) throw_plain_error("no evaluation date set for moving optionlet surface");
    (void)bond_advance(surface->calendar, *surface_today, days(surface->settlement_days), TimeUnit::Days,
                       BusinessDayConvention::Following, false);
}

PyIborIndex FloatingGuard::python_index() const {
    return PyIborIndex(fixing_calendar_, value_calendar_, maturity_calendar_, index_);
}

namespace floating_rate_bond_binding {

constexpr const char* CLASS_DOC =
    R"(FloatingRateBond(settlement_days, face_amount, schedule, index, accrual_day_counter, settings, *, payment_convention=BusinessDayConvention.Following, fixing_days=None, gearings=None, spreads=None, caps=None, floors=None, redemption=100.0, issue_date=None, ex_coupon_period=None, ex_coupon_calendar=None, ex_coupon_convention=BusinessDayConvention.Unadjusted, ex_coupon_end_of_month=False, fixing_convention=BusinessDayConvention.Preceding)
--

Scheduled ibor bond with optional gearing, spread, cap and floor vectors.)";

// The class docstring is fixed; help() shows the arguments with __init__.
constexpr const char* INIT_DOC =
    R"(__init__($self, settlement_days, face_amount, schedule, index, accrual_day_counter, settings, *, payment_convention=BusinessDayConvention.Following, fixing_days=None, gearings=None, spreads=None, caps=None, floors=None, redemption=100.0, issue_date=None, ex_coupon_period=None, ex_coupon_calendar=None, ex_coupon_convention=BusinessDayConvention.Unadjusted, ex_coupon_end_of_month=False, fixing_convention=BusinessDayConvention.Preceding)
--

Build the bond and its coupons over schedule.

Every date the bond needs is computed when it is built, and before any
coupon amount is computed the dates its fixing or forecast needs at the
current evaluation date are checked again, so a date beyond a calendar's
tabulated years fails as OrvaneError. A per-coupon list shorter than the
schedule repeats its last value. The bond is complete once built: calling
__init__ again changes nothing.

Args:
    settlement_days (int): Business days from the evaluation date to settlement.
    face_amount (float): The notional, positive.
    schedule (Schedule): The accrual schedule; payment dates roll on its
        calendar.
    index (IborIndex): The index the coupons fix on.
    accrual_day_counter (DayCounter): The coupon accrual day count.
    settings (Settings): The evaluation context, the index's own.
    payment_convention (BusinessDayConvention): The payment-date roll;
        Following when omitted.
    fixing_days (int | None): The fixing lag; None uses the index's.
    gearings (Sequence[float] | None): Per-coupon gearings; a zero gearing
        pays the spread as a fixed rate.
    spreads (Sequence[float] | None): Per-coupon spreads.
    caps (Sequence[float | None] | None): Per-coupon cap rates; None
        elements leave that coupon uncapped.
    floors (Sequence[float | None] | None): Per-coupon floor rates; None
        elements leave that coupon unfloored.
    redemption (float): The redemption per 100 of face amount.
    issue_date (Date | None): The issue date.
    ex_coupon_period (Period | None): The ex-coupon period before each payment.
    ex_coupon_calendar (Calendar | None): The calendar of the ex-coupon
        dates; None means the null calendar.
    ex_coupon_convention (BusinessDayConvention): The roll of the ex-coupon
        dates; Unadjusted when omitted.
    ex_coupon_end_of_month (bool): Whether ex-coupon dates keep month ends.
    fixing_convention (BusinessDayConvention): The roll of the fixing dates;
        Preceding when omitted.

Raises:
    OrvaneError: If an amount or coupon parameter is not finite, the face
        amount or redemption is not positive, the fixing days exceed the
        supported date range, a bond date cannot be computed, or the core
        bond refuses its inputs; "bond and index must share settings" when
        index was built on another Settings object than settings (the
        bond's settlement and the coupons' fixings would follow two
        evaluation dates).)";

constexpr const char* INDEX_DOC = R"(index($self)
--

Return the same retained index, including its original calendar bounds.)";

constexpr const char* SET_COUPON_PRICER_DOC = R"(set_coupon_pricer($self, pricer)
--

Install or replace one retained pricer on every nonzero-gearing coupon.)";

void check_amount(double x) {
    bond_finite(x);
    if (!(x > 0.0)) throw_plain_error("face amount and redemption must be positive");
}

// None caps and floors are the null real: no bound on that coupon.
std::vector<double> bounds(std::optional<std::vector<std::optional<double>>> values) {
    std::vector<double> out;
    // An omitted list stays empty, which later reads as no bound on any coupon. A given list keeps
    // its length: 0.05 followed by None becomes 0.05 followed by NULL_REAL, so the None still
    // holds its coupon's place.
    if (!values) return out;
    out.reserve(values->size());
    for (const std::optional<double>& v : *values) out.push_back(v.value_or(NULL_REAL));
    return out;
}

const PyCalendar& null_calendar() {
    static const PyCalendar calendar(NullCalendar::make());
    return calendar;
}

// The value is complete after construction, as for every bound class.
void floating_rate_bond_init(
    const PyFloatingRateBond&, std::uint32_t, double, const PySchedule&, const PyIborIndex&, const PyDayCounter&,
    const PySettings&, Opt<PyBusinessDayConvention>, Opt<std::optional<std::uint32_t>>,
    Opt<std::optional<std::vector<double>>>, Opt<std::optional<std::vector<double>>>,
    Opt<std::optional<std::vector<std::optional<double>>>>, Opt<std::optional<std::vector<std::optional<double>>>>,
    Opt<double>, Opt<std::optional<Date>>, Opt<std::optional<Ref<PyPeriod>>>, Opt<std::optional<Ref<PyCalendar>>>,
    Opt<PyBusinessDayConvention>, Opt<bool>, Opt<PyBusinessDayConvention>) {}

// The order of work is amounts, lags, rates, dates, then the core build. Arguments that wrap an
// optional have two empty states, omitted and None, and both select the default.
PyFloatingRateBond floating_rate_bond_new(
    std::uint32_t settlement_days, double face_amount, const PySchedule& schedule, const PyIborIndex& index,
    const PyDayCounter& accrual_day_counter, const PySettings& settings,
    Opt<PyBusinessDayConvention> payment_convention, Opt<std::optional<std::uint32_t>> fixing_days,
    Opt<std::optional<std::vector<double>>> gearings, Opt<std::optional<std::vector<double>>> spreads,
    Opt<std::optional<std::vector<std::optional<double>>>> caps,
    Opt<std::optional<std::vector<std::optional<double>>>> floors, Opt<double> redemption,
    Opt<std::optional<Date>> issue_date, Opt<std::optional<Ref<PyPeriod>>> ex_coupon_period,
    Opt<std::optional<Ref<PyCalendar>>> ex_coupon_calendar, Opt<PyBusinessDayConvention> ex_coupon_convention,
    Opt<bool> ex_coupon_end_of_month, Opt<PyBusinessDayConvention> fixing_convention) {
    namespace lc = leg_conventions;
    const double redemption_value = redemption.value_or(100.0);
    check_amount(face_amount);
    check_amount(redemption_value);
    // The product is checked on its own because finite factors can still overflow: a face amount
    // of 1e307 and a redemption of 100 both pass, yet their product becomes infinite before the
    // division by 100.
    check_amount(face_amount * redemption_value / 100.0);

    const std::shared_ptr<IborIndex>& core_index = index.inner;
    const std::optional<std::uint32_t> given_fixing_days = fixing_days.or_none();
    // The guard needs an actual number, so None takes the index's lag here, while
    // given_fixing_days goes to the core still optional. An explicit 0 counts as given and is
    // kept.
    const std::uint32_t bond_fixing_days = given_fixing_days.value_or(core_index->fixing_days());
    if (settlement_days > MAX_FIXING_DAYS || bond_fixing_days > MAX_FIXING_DAYS ||
        core_index->fixing_days() > MAX_FIXING_DAYS)
        throw_plain_error("bond or index fixing days exceed supported date range");

    const std::vector<double> gearing_values = std::move(gearings).or_none().value_or(std::vector<double>{});
    const std::vector<double> spread_values = std::move(spreads).or_none().value_or(std::vector<double>{});
    const std::vector<double> cap_values = bounds(std::move(caps).or_none());
    const std::vector<double> floor_values = bounds(std::move(floors).or_none());
    // The bounds already hold NULL_REAL in place of None, so this check depends on that marker
    // being a finite number.
    for (const std::vector<double>* list : {&gearing_values, &spread_values, &cap_values, &floor_values})
        for (const double v : *list) bond_finite(v);

    const std::optional<Date> issue = issue_date.or_none();
    if (issue && issue->is_null()) throw_plain_error("null issue date");

    const PyCalendar& schedule_calendar = schedule.retained_calendar();
    const Schedule dates = schedule.inner();
    const PyCalendar ex_calendar =
        (ex_coupon_calendar && *ex_coupon_calendar) ? **(*ex_coupon_calendar) : null_calendar();
    const BusinessDayConvention pay_convention =
        business_day_convention_to_inner(payment_convention.value_or(PyBusinessDayConvention::Following));
    const BusinessDayConvention ex_convention =
        business_day_convention_to_inner(ex_coupon_convention.value_or(PyBusinessDayConvention::Unadjusted));
    const BusinessDayConvention fixing_roll =
        business_day_convention_to_inner(fixing_convention.value_or(PyBusinessDayConvention::Preceding));
    const bool ex_end_of_month = ex_coupon_end_of_month.value_or(false);
    std::optional<orvane::Period> ex_period;
    if (ex_coupon_period && *ex_coupon_period) ex_period = (**ex_coupon_period)->inner;

    // The payment and ex-coupon dates the coupons will roll to.
    if (dates.size() >= 2) {
        // Starts at 1 because the first schedule date only opens the first accrual period;
        // payments fall due at period ends. The ex-coupon date is counted back from the rolled
        // payment date, not the raw schedule date, and a zero-length period asks for none.
        for (std::size_t i = 1; i < dates.size(); ++i) {
            const Date payment = bond_adjust(schedule_calendar, dates[i], pay_convention);
            if (ex_period && ex_period->length() != 0)
                (void)bond_advance(ex_calendar, payment, -std::int64_t{ex_period->length()}, ex_period->unit(),
                                   ex_convention, ex_end_of_month);
        }
    }
    // The reference periods of irregular first and last coupons.
    if (dates.has_tenor() && !dates.is_regular().empty()) {
        const orvane::Period tenor = dates.tenor();
        const BusinessDayConvention c = dates.convention();
        // Periods are numbered from 1 here. An irregular first period needs the date one tenor
        // before dates[1], an irregular last one the date one tenor after dates[size - 2]. With
        // five dates the last period is number 4 and begins at dates[3]. A two-date schedule can
        // run both checks on its one period.
        if (!dates.is_regular_at(1))
            (void)bond_advance(schedule_calendar, dates[1], -std::int64_t{tenor.length()}, tenor.unit(), c, false);
        if (!dates.is_regular_at(dates.size() - 1))
            (void)bond_advance(schedule_calendar, dates[dates.size() - 2], tenor.length(), tenor.unit(), c, false);
    }

    std::vector<FloatingGuard::Period> periods;
    if (dates.size() >= 2) {
        periods.reserve(dates.size() - 1);
        for (std::size_t i = 0; i + 1 < dates.size(); ++i) {
            // A short list repeats its last entry and an empty one falls back to the default.
            // Gearings of 1.0 and 0.5 over four periods give 1.0, 0.5, 0.5, 0.5; with no list each
            // period gets 1.0.
            const double gearing = lc::element(gearing_values, i).value_or(1.0);
            const double cap = lc::element(cap_values, i).value_or(NULL_REAL);
            const double floor = lc::element(floor_values, i).value_or(NULL_REAL);
            periods.push_back({dates[i], dates[i + 1], gearing != 0.0, cap != NULL_REAL || floor != NULL_REAL});
        }
    }
    const auto [fixing_cal, value_cal, maturity_cal] = index.retained_calendars();
    auto guard = std::make_shared<const FloatingGuard>(std::move(periods), fixing_cal, value_cal, maturity_cal,
                                                       core_index, bond_fixing_days, fixing_roll);
    // Only the fixing dates are tried at this point, because the forecast dates depend on an
    // evaluation date that can change later.
    guard->check_inner(false, 0, true);

    FloatingRateBond bond = guarded_date_call([&] {
        return FloatingRateBond::make(settlement_days, dates, core_index, accrual_day_counter.inner, pay_convention,
                                      given_fixing_days, face_amount, redemption_value, gearing_values, spread_values,
                                      cap_values, floor_values, issue, ex_period, ex_calendar.guarded_calendar(),
                                      ex_convention, ex_end_of_month, fixing_roll, settings.inner);
    });
    // Taken before the bond is moved into its base form below, after which it can no longer be
    // asked for them.
    std::vector<std::shared_ptr<IborCoupon>> coupons = bond.ibor_coupons();
    // The lambda keeps its own reference to the guard, so moving guard into the returned object
    // below leaves it usable. The guard holds no pointer back to the bond, so the two do not keep
    // each other alive.
    auto callable = std::make_shared<const BondGuard>(
        [guard](bool single, std::size_t position) { guard->check_inner(single, position, false); });
    return PyFloatingRateBond(PyBond::from_floating(std::move(bond).into_bond(), schedule_calendar, callable),
                              std::move(coupons), std::move(guard));
}

PyIborIndex index(const PyFloatingRateBond& self) { return self.guard->python_index(); }

void set_coupon_pricer(const PyFloatingRateBond& self, const PyBlackIborCouponPricer& pricer) {
    // whatever the surface's kind: what it follows (a moving surface's own
    // Settings, an adapter's), compared with the bond's
    const std::shared_ptr<Settings> surface = followed_settings(pricer.pricer->caplet_volatility());
    // This check comes before the first change, so a refused pricer leaves the coupons and the
    // recorded surface as they were.
    if (!share_settings(surface, self.guard->index()->settings()))
        throw_plain_error("bond and moving optionlet surface must share settings");
    for (const std::shared_ptr<IborCoupon>& coupon : self.floating_coupons)
        if (coupon) coupon->set_pricer(pricer.pricer);
    // Recorded on every successful call: a pricer with a null moving surface clears the earlier
    // record, which switches off the surface check in check_inner.
    self.guard->set_moving_surface(pricer.moving_surface);
}

}  // namespace floating_rate_bond_binding

PyTypeObject* PyFloatingRateBond::create_type() {
    namespace b = floating_rate_bond_binding;
    return ClassBuilder<PyFloatingRateBond>(b::CLASS_DOC)
        .init<&b::floating_rate_bond_new>()
        .method<&b::floating_rate_bond_init>(b::INIT_DOC)
        .method<&b::index>(b::INDEX_DOC)
        .method<&b::set_coupon_pricer>(b::SET_COUPON_PRICER_DOC)
        .create();
}

}  // namespace orvane::py
