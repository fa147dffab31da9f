/*
 * Builds the Python fixed-rate and zero-coupon bonds so that bad input surfaces in the
 * constructor, not during pricing. Both constructors follow one path: check the amounts, resolve
 * omitted or None arguments, dry-run the date rolls through the guarded bond helpers, make the
 * core bond inside guarded_date_call, and wrap it as a PyBond with its payment calendar. The
 * fixed-rate path also evaluates its cash flows once and stores the frequency and day counters
 * beside the base, because the typed core bond is given up on the way; the accessors read those
 * stored copies.
 */
#include "py/instruments/fixed_rate_bond.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/instruments/bonds/fixed_rate_bond.hpp"
#include "core/instruments/bonds/zero_coupon_bond.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/settings.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace fixed_rate_bond_binding {

// CPython takes the text before the `--` line as the signature shown by help(), so it has to
// follow the parameter order and defaults of fixed_rate_bond_new: redemption=100.0 here mirrors
// value_or(100.0) there.
constexpr const char* FIXED_RATE_BOND_DOC =
    R"(FixedRateBond(settlement_days, face_amount, schedule, coupons, accrual_day_counter, settings, payment_convention=BusinessDayConvention.Following, redemption=100.0, issue_date=None, payment_calendar=None, ex_coupon_period=None, ex_coupon_calendar=None, ex_coupon_convention=BusinessDayConvention.Unadjusted, ex_coupon_end_of_month=False, first_period_day_counter=None)
--

Fixed coupon bond, retaining the common Bond valuation interface.

Every date the bond needs (payment dates, ex-coupon dates, the reference
periods of irregular first and last coupons) is computed when it is built,
so a date beyond the calendar's tabulated years fails here, not when the bond
is priced.

Args:
    settlement_days (int): Business days from the evaluation date to settlement.
    face_amount (float): The face amount, positive.
    schedule (Schedule): The coupon schedule.
    coupons (Sequence[float]): One simple annual rate per coupon period (the
        last one repeats).
    accrual_day_counter (DayCounter): The accrual day counter of the coupons.
    settings (Settings): The evaluation context.
    payment_convention (BusinessDayConvention): The roll of the payment
        dates; Following when omitted.
    redemption (float): The redemption per 100 of face amount.
    issue_date (Date | None): The issue date, floor of the settlement date.
    payment_calendar (Calendar | None): The calendar of payments and
        settlement; the schedule's calendar when None.
    ex_coupon_period (Period | None): The ex-coupon period before each
        payment; None for no ex-coupon dates.
    ex_coupon_calendar (Calendar | None): The calendar of the ex-coupon
        dates; the null calendar when None.
    ex_coupon_convention (BusinessDayConvention): The roll of the ex-coupon
        dates; Unadjusted when omitted.
    ex_coupon_end_of_month (bool): Whether ex-coupon dates keep month ends.
    first_period_day_counter (DayCounter | None): The day counter of the
        first coupon period, if it differs.

Raises:
    OrvaneError: If settlement_days exceeds the supported date range, if an
        amount or rate is not finite, if the face amount or redemption is not
        positive, if a bond date cannot be computed, or if the schedule's
        frequency is not exposed to Python.)";

constexpr const char* ZERO_COUPON_BOND_DOC =
    R"(ZeroCouponBond(settlement_days, calendar, face_amount, maturity_date, settings, payment_convention=BusinessDayConvention.Following, redemption=100.0, issue_date=None)
--

One redemption on an adjusted payment date, with contractual maturity intact.

Args:
    settlement_days (int): Business days from the evaluation date to settlement.
    calendar (Calendar): The calendar of the payment and settlement.
    face_amount (float): The face amount, positive.
    maturity_date (Date): The contractual maturity date.
    settings (Settings): The evaluation context.
    payment_convention (BusinessDayConvention): The roll of the payment
        date; Following when omitted.
    redemption (float): The redemption per 100 of face amount.
    issue_date (Date | None): The issue date, floor of the settlement date.

Raises:
    OrvaneError: If settlement_days exceeds the supported date range, if an
        amount is not finite or not positive, or if the payment date cannot
        be computed.)";

constexpr const char* FREQUENCY_DOC = R"(frequency($self)
--

Return the coupon frequency, read from the schedule.

Returns:
    Frequency: The number of coupons per year.)";
constexpr const char* DAY_COUNTER_DOC = R"(day_counter($self)
--

Return the accrual day counter of the coupons.

Returns:
    DayCounter: The accrual_day_counter the bond was built with.)";
constexpr const char* FIRST_PERIOD_DAY_COUNTER_DOC = R"(first_period_day_counter($self)
--

Return the day counter of the first coupon period.

Returns:
    DayCounter | None: The first_period_day_counter the bond was built
        with, or None when the first period accrues as the others.)";

// The latest settlement-day count whose walk can stay inside 1901-2199.
constexpr std::uint32_t MAX_SETTLEMENT_DAYS = 109207;

// Two tests are needed because infinity is greater than zero and would pass the second one alone.
// The negated comparison also turns away NaN, for which x > 0.0 is false.
void check_amount(double x) {
    bond_finite(x);
    if (!(x > 0.0)) throw_plain_error("face amount and redemption must be positive");
}

// The checks both constructors run first; returns the redemption amount.
void check_amounts(std::uint32_t settlement_days, double face_amount, double redemption) {
    // The years 1901 to 2199 hold 299 * 365 + 73 leap days = 109208 days, so the last lies 109207
    // days after the first. That count itself still passes; 109208 throws.
    if (settlement_days > MAX_SETTLEMENT_DAYS) throw_plain_error("settlement days exceed supported date range");
    check_amount(face_amount);
    check_amount(redemption);
    // Two acceptable factors can still give an unusable product: 1e308 * 100 overflows to
    // infinity, and 1e-200 * 1e-200 underflows to zero. The product is the redemption cash flow,
    // so it must meet the same conditions as its factors.
    check_amount(face_amount * redemption / 100.0);
}

// Folds an omitted argument and an explicit None into one empty optional, which means no issue
// date. A Date object that is itself null is a different case and throws, so the core bond never
// receives one from here.
std::optional<Date> checked_issue_date(Opt<std::optional<Date>>& issue_date) {
    const std::optional<Date> issue = issue_date.or_none();
    if (issue && issue->is_null()) throw_plain_error("null issue date");
    return issue;
}

// The null calendar, every year known.
const PyCalendar& null_calendar() {
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid and bonds without an ex-coupon calendar share one source object.
    static const PyCalendar calendar(NullCalendar::make());
    return calendar;
}

// The order of the steps matters: amounts and rates first, then defaults, then trial date rolls,
// and only then the core bond. The trial results are thrown away; the rolls are run for the
// exceptions they raise.
PyFixedRateBond fixed_rate_bond_new(std::uint32_t settlement_days, double face_amount, const PySchedule& schedule,
                                    std::vector<double> coupons, const PyDayCounter& accrual_day_counter,
                                    const PySettings& settings, Opt<PyBusinessDayConvention> payment_convention,
                                    Opt<double> redemption, Opt<std::optional<Date>> issue_date,
                                    Opt<std::optional<Ref<PyCalendar>>> payment_calendar,
                                    Opt<std::optional<Ref<PyPeriod>>> ex_coupon_period,
                                    Opt<std::optional<Ref<PyCalendar>>> ex_coupon_calendar,
                                    Opt<PyBusinessDayConvention> ex_coupon_convention,
                                    Opt<bool> ex_coupon_end_of_month,
                                    Opt<std::optional<Ref<PyDayCounter>>> first_period_day_counter) {
    const double redemption_value = redemption.value_or(100.0);
    check_amounts(settlement_days, face_amount, redemption_value);
    // Rates get the finiteness test but not the positivity test of the amounts, so zero and
    // negative coupons are let through.
    for (const double rate : coupons) bond_finite(rate);

    // The outer test asks whether the argument was passed, the inner one whether it was None; both
    // cases fall back to the schedule's own calendar. The result is a copy, used for the trial
    // rolls, the core bond and the PyBond wrapper alike, so all three agree on the payment dates.
    const PyCalendar pay_calendar =
        (payment_calendar && *payment_calendar) ? **(*payment_calendar) : schedule.retained_calendar();
    const PyCalendar ex_calendar =
        (ex_coupon_calendar && *ex_coupon_calendar) ? **(*ex_coupon_calendar) : null_calendar();
    const std::optional<Date> issue = checked_issue_date(issue_date);
    const BusinessDayConvention pay_convention =
        business_day_convention_to_inner(payment_convention.value_or(PyBusinessDayConvention::Following));
    const BusinessDayConvention ex_convention =
        business_day_convention_to_inner(ex_coupon_convention.value_or(PyBusinessDayConvention::Unadjusted));
    const bool ex_end_of_month = ex_coupon_end_of_month.value_or(false);
    // Stays empty when the argument is omitted or None, which switches off the ex-coupon rolls in
    // the loop below.
    std::optional<Period> ex_period;
    if (ex_coupon_period && *ex_coupon_period) ex_period = (**ex_coupon_period)->inner;
    std::optional<DayCounter> first_period;
    if (first_period_day_counter && *first_period_day_counter) first_period = (**first_period_day_counter)->inner;

    // size() counts dates, not periods: n dates bound n - 1 coupon periods, so two dates are the
    // least that yield a coupon.
    const Schedule& dates = schedule.schedule();
    // Nothing below may read a date of a schedule without periods.
    if (dates.size() < 2) throw_plain_error(fmt("schedule with {} date(s) spans no period", dates.size()));

    // The payment and ex-coupon dates the coupons will roll to.
    for (std::size_t i = 1; i < dates.size(); ++i) {
        // Index 0 is skipped because the first date only opens a period and pays nothing; four
        // dates give three payments, at indices 1 to 3.
        const Date payment = bond_adjust(pay_calendar, dates[i], pay_convention);
        // The ex-coupon date is counted back from the rolled payment date, not from the schedule
        // date. Widening the length to 64 bits before negating it keeps the sign change from
        // overflowing.
        if (ex_period)
            (void)bond_advance(ex_calendar, payment, -std::int64_t{ex_period->length()}, ex_period->unit(),
                               ex_convention, ex_end_of_month);
    }
    // The reference periods of irregular first and last coupons.
    if (dates.has_tenor() && dates.has_end_of_month() && !dates.is_regular().empty()) {
        // Read only after the has_ checks above, since a schedule may carry neither a tenor nor an
        // end-of-month flag.
        const Period tenor = dates.tenor();
        const PyCalendar& schedule_calendar = schedule.retained_calendar();
        const BusinessDayConvention c = dates.convention();
        const bool eom = dates.end_of_month();
        // An irregular first period is measured against a full one ending on the same date: with a
        // six-month tenor and dates[1] on 15 July, the reference start is 15 January before
        // rolling.
        if (!dates.is_regular_at(1))
            (void)bond_advance(schedule_calendar, dates[1], -std::int64_t{tenor.length()}, tenor.unit(), c, eom);
        // An irregular last period is extended forward from its start, the last date but one. With
        // only two dates the last period is also the first, which the test above has covered,
        // hence the minimum of three.
        if (dates.size() >= 3 && !dates.is_regular_at(dates.size() - 1))
            (void)bond_advance(schedule_calendar, dates[dates.size() - 2], tenor.length(), tenor.unit(), c, eom);
    }

    // The core bond computes its dates again here, so the call stays under the date guard even
    // after the trial rolls. It is given the same conventions and periods as those rolls; changing
    // one side alone would make the trial meaningless.
    FixedRateBond bond = guarded_date_call([&] {
        return FixedRateBond::make(settlement_days, face_amount, dates, coupons, accrual_day_counter.inner,
                                   pay_convention, redemption_value, issue, pay_calendar.guarded_calendar(),
                                   ex_period, ex_calendar.guarded_calendar(), ex_convention, ex_end_of_month,
                                   first_period, settings.inner);
    });
    // Finite inputs can still multiply out of range: a face amount of 1e300 passes the checks
    // above, yet a rate of 1e10 over a full year gives 1e310, beyond a double. Evaluating each
    // flow once finds this now.
    for (const auto& flow : bond.bond()->cashflows()) bond_finite(guarded_date_call([&] { return flow->amount(); }));
    // Converted before the wrapper exists, so a frequency without a Python counterpart fails the
    // constructor and the accessor later has nothing to convert.
    const PyFrequency frequency = frequency_from_inner(bond.frequency());

    // Both day counters are copied out before the next statement moves from the bond; inside that
    // call, the order of evaluating the arguments would not be guaranteed.
    DayCounter day_counter = bond.day_counter();
    std::optional<DayCounter> first = bond.first_period_day_counter();
    return PyFixedRateBond(PyBond::from_inner(std::move(bond).into_bond(), pay_calendar), std::move(day_counter),
                           std::move(first), frequency);
}

PyFrequency frequency(const PyFixedRateBond& self) { return self.frequency; }

PyDayCounter day_counter(const PyFixedRateBond& self) { return PyDayCounter{self.day_counter}; }

// An empty result becomes None in Python and means that the first period uses the same day counter
// as the others.
std::optional<PyDayCounter> first_period_day_counter(const PyFixedRateBond& self) {
    if (!self.first_period_day_counter) return std::nullopt;
    return PyDayCounter{*self.first_period_day_counter};
}

// Takes the same path as the fixed-rate constructor with a single date to try: the maturity rolled
// to its payment date. The unrolled maturity_date is what goes to the core bond, which keeps the
// contractual maturity apart from the payment date.
PyZeroCouponBond zero_coupon_bond_new(std::uint32_t settlement_days, const PyCalendar& calendar, double face_amount,
                                      Date maturity_date, const PySettings& settings,
                                      Opt<PyBusinessDayConvention> payment_convention, Opt<double> redemption,
                                      Opt<std::optional<Date>> issue_date) {
    const double redemption_value = redemption.value_or(100.0);
    check_amounts(settlement_days, face_amount, redemption_value);
    const std::optional<Date> issue = checked_issue_date(issue_date);
    const BusinessDayConvention convention =
        business_day_convention_to_inner(payment_convention.value_or(PyBusinessDayConvention::Following));
    (void)bond_adjust(calendar, maturity_date, convention);
    auto bond = guarded_date_call([&] {
        return ZeroCouponBond::make(settlement_days, calendar.guarded_calendar(), face_amount, maturity_date,
                                    convention, redemption_value, issue, settings.inner);
    });
    // The wrapper gets the calendar that rolled the payment, as the fixed-rate bond does with its
    // payment calendar.
    return PyZeroCouponBond(PyBond::from_inner(std::move(bond), calendar));
}

}  // namespace fixed_rate_bond_binding

PyTypeObject* PyFixedRateBond::create_type() {
    namespace b = fixed_rate_bond_binding;
    // Registers only what a fixed-rate bond adds; the valuation interface comes from PyBond, named
    // as bound_base in the class.
    return ClassBuilder<PyFixedRateBond>(b::FIXED_RATE_BOND_DOC)
        .init<&b::fixed_rate_bond_new>()
        .method<&b::frequency>(b::FREQUENCY_DOC)
        .method<&b::day_counter>(b::DAY_COUNTER_DOC)
        .method<&b::first_period_day_counter>(b::FIRST_PERIOD_DAY_COUNTER_DOC)
        .create();
}

PyTypeObject* PyZeroCouponBond::create_type() {
    namespace b = fixed_rate_bond_binding;
    return ClassBuilder<PyZeroCouponBond>(b::ZERO_COUPON_BOND_DOC).init<&b::zero_coupon_bond_new>().create();
}

}  // namespace orvane::py
