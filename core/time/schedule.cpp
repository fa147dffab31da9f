/*
 * Builds the ordered dates of a payment schedule, with a flag for each period telling whether it
 * is regular. The generating constructor validates its input, steps from a seed date backward or
 * forward by whole tenors, and adds stubs where the steps miss a given date. Only then does it
 * move dates to third Wednesdays, roll them by the calendar, and merge end dates that met or
 * crossed. Until the merge, raw dates are kept and rolled values serve only for comparison.
 * MakeSchedule collects the arguments and supplies defaults, while from_dates and with_metadata
 * wrap ready-made dates without generating any.
 */
#include "core/time/schedule.hpp"

#include <algorithm>
#include <utility>

#include "core/time/calendars/null_calendar.hpp"
#include "core/time/imm.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace schedule_detail {

using DG = DateGeneration;
using BDC = BusinessDayConvention;

inline bool is_twentieth_rule(DG rule) {
    return rule == DG::Twentieth || rule == DG::TwentiethIMM || rule == DG::OldCDS || rule == DG::CDS ||
           rule == DG::CDS2015;
}

// The rules whose twentieths move onto the quarterly IMM months.
inline bool is_quarterly_twentieth_rule(DG rule) { return is_twentieth_rule(rule) && rule != DG::Twentieth; }

// OldCDS is not included: it starts at the effective date itself and treats a short first period
// in its own way.
inline bool is_cds_rule(DG rule) { return rule == DG::CDS || rule == DG::CDS2015; }

// k tenors from `from`, as Calendar::advance on the null calendar computes it:
// rolling there changes nothing, and end of month means the last calendar day.
// `from_at_month_end` is from.is_end_of_month(), read only under eom.
inline Date step(Date from, bool from_at_month_end, std::int32_t k, const Period& tenor, bool eom) {
    // Callers pass k counted from a fixed seed instead of chaining single steps, so a day changed
    // by a short month does not carry over into later dates.
    const Date d = from.advance(k * tenor.length(), tenor.unit());
    if (eom && (tenor.unit() == TimeUnit::Months || tenor.unit() == TimeUnit::Years) && from_at_month_end)
        return d.end_of_month();
    // Reached when end of month does not apply. When it does, 28 February 2023 plus 1M is 28 March
    // and is moved to 31 March above.
    return d;
}

// The generation state shared by the backward and forward passes. The rolled
// value of the last date is kept, since every candidate is compared with it.
struct Generator {
    const Calendar& calendar;
    BDC convention;
    const Period& tenor;
    bool eom;
    std::vector<Date>& dates;
    // One entry per period, so one fewer than dates: push adds a date alone and must be used
    // exactly once per pass, and append adds a date with a flag.
    std::vector<bool>& flags;
    // Must be refreshed whenever a date is added; append_unless_same compares with it instead of
    // rolling the last date again.
    Date last_rolled;

    [[nodiscard]] Date roll(Date d) const { return calendar.adjust(d, convention); }
    [[nodiscard]] Date last() const { return dates.back(); }
    // Tests month end on the given date, so it suits single steps from any date, whereas the loops
    // work the answer out once for their seed.
    [[nodiscard]] Date step_from(Date from, std::int32_t k) const {
        return step(from, eom && from.is_end_of_month(), k, tenor, eom);
    }
    void push(Date d) {
        dates.push_back(d);
        last_rolled = roll(d);
    }
    void append(Date d, bool regular) {
        push(d);
        flags.push_back(regular);
    }
    // Appends d unless it rolls onto the same date as the last one; the flag
    // (which may read the last date) is computed only when d is appended.
    template <class Regular>
    void append_unless_same(Date d, Regular&& regular) {
        const Date rolled = roll(d);
        if (rolled == last_rolled) return;
        // Evaluated before the date is stored, because the callers' lambdas use last() to mean the
        // previous date.
        const bool flag = regular();
        dates.push_back(d);
        flags.push_back(flag);
        last_rolled = rolled;
    }
};

// Room for the dates a range holds at the tenor's shortest length.
inline std::size_t expected_dates(Date effective, Date termination, const Period& tenor) {
    // The result is only a reservation size, so an estimate is enough: 365 days at 6M gives 365 /
    // 168 + 4 = 6.
    std::int64_t days = 0;
    switch (tenor.unit()) {
        case TimeUnit::Days: days = tenor.length(); break;
        case TimeUnit::Weeks: days = 7 * std::int64_t{tenor.length()}; break;
        case TimeUnit::Months: days = 28 * std::int64_t{tenor.length()}; break;
        default: days = 365 * std::int64_t{tenor.length()}; break;
    }
    // Also keeps the division below away from zero.
    if (days <= 0) return 2;
    return static_cast<std::size_t>((termination - effective) / days + 4);
}

inline Date third_wednesday(Date d) { return Date::nth_weekday(3, Weekday::Wednesday, d.month(), d.year()); }

}  // namespace schedule_detail

// The unit is tested first, so that finer units do not reach the fatal case in less.
bool allows_end_of_month(const Period& tenor) {
    if (tenor.unit() != TimeUnit::Months && tenor.unit() != TimeUnit::Years) return false;
    // The answer must be a decided false, meaning at least one month: 1M qualifies and 0M does
    // not.
    return less(tenor, Period(1, TimeUnit::Months)) == std::optional<bool>(false);
}

// The result is on or after d, and d itself when it is already an eligible twentieth.
Date next_twentieth(Date d, DateGeneration rule) {
    Date result(20, d.month(), d.year());
    if (result < d) result = result.advance(1, TimeUnit::Months);
    if (schedule_detail::is_quarterly_twentieth_rule(rule)) {
        const auto m = static_cast<std::int32_t>(result.month());
        // Moves on to March, June, September or December: 21 January gives 20 February, then 20
        // March.
        if (m % 3 != 0) result = result.advance(3 - m % 3, TimeUnit::Months);
    }
    return result;
}

// Mirror of next_twentieth, on or before d: 10 June under a quarterly rule gives 20 May, then 20
// March.
Date previous_twentieth(Date d, DateGeneration rule) {
    Date result(20, d.month(), d.year());
    if (result > d) result = result.advance(-1, TimeUnit::Months);
    if (schedule_detail::is_quarterly_twentieth_rule(rule)) {
        const auto m = static_cast<std::int32_t>(result.month());
        if (m % 3 != 0) result = result.advance(-(m % 3), TimeUnit::Months);
    }
    return result;
}

// Takes the dates as they are, with no sorting, rolling or check.
Schedule::Schedule(std::vector<Date> dates, Calendar calendar, BusinessDayConvention convention)
    : dates_(std::move(dates)), calendar_(std::move(calendar)), convention_(convention) {}

// A first date equal to the effective date, or a next-to-last date equal to the termination date,
// marks no separate period, so it is stored as null and treated below as not given.
Schedule::Schedule(Date effective, Date termination, const Period& tenor, const Calendar& calendar,
                   BusinessDayConvention convention, BusinessDayConvention termination_convention,
                   DateGeneration rule, bool end_of_month, Date first_date, Date next_to_last_date)
    : tenor_(tenor),
      calendar_(calendar),
      convention_(convention),
      termination_convention_(termination_convention),
      rule_(rule),
      first_date_(first_date == effective ? Date() : first_date),
      next_to_last_date_(next_to_last_date == termination ? Date() : next_to_last_date) {
    using namespace schedule_detail;
    // The flag is dropped, not refused, when the tenor is in days or weeks or shorter than a
    // month.
    const bool eom = end_of_month && allows_end_of_month(tenor);
    end_of_month_ = eom;

    ORV_ASSERT(!termination.is_null(), "null termination date");
    ORV_ASSERT(!effective.is_null(), "null effective date");
    ORV_ASSERT(effective < termination, "effective date ({}) later than or equal to termination date ({})", effective,
               termination);

    // A zero tenor could never step forward, so it selects the Zero rule whatever was asked for.
    // Other rules therefore run with a positive tenor, which the loops need in order to end.
    if (tenor.length() == 0)
        rule = DG::Zero;
    else
        ORV_ASSERT(tenor.length() > 0, "non positive tenor ({}) not allowed", tenor);
    rule_ = rule;

    const Date first = first_date_;
    const Date next_to_last = next_to_last_date_;
    if (!first.is_null()) {
        switch (rule) {
            case DG::Backward:
            case DG::Forward:
                // The first date may equal the termination date but not the effective date; the
                // next-to-last test below is the mirror image.
                ORV_ASSERT(first > effective && first <= termination,
                           "first date ({}) out of effective-termination date range ({}, {}]", first, effective,
                           termination);
                break;
            case DG::ThirdWednesday:
                // The second argument admits the third Wednesday of any month, not just the
                // quarterly ones.
                ORV_ASSERT(imm::is_imm_date(first, false), "first date ({}) is not an IMM date", first);
                break;
            default: fatal(fmt("first date incompatible with {} date generation rule", rule));
        }
    }
    if (!next_to_last.is_null()) {
        switch (rule) {
            case DG::Backward:
            case DG::Forward:
                ORV_ASSERT(next_to_last >= effective && next_to_last < termination,
                           "next to last date ({}) out of effective-termination date range [{}, {})", next_to_last,
                           effective, termination);
                break;
            case DG::ThirdWednesday:
                ORV_ASSERT(imm::is_imm_date(next_to_last, false), "next-to-last date ({}) is not an IMM date",
                           next_to_last);
                break;
            default: fatal(fmt("next to last date incompatible with {} date generation rule", rule));
        }
    }

    // Works directly on the members, so dates and flags are built in place.
    Generator gen{calendar_, convention, tenor, eom, dates_, is_regular_, Date()};
    if (rule != DG::Zero) {
        const std::size_t expected = expected_dates(effective, termination, tenor);
        dates_.reserve(expected);
        is_regular_.reserve(expected);
    }
    // Set to the date the regular steps are counted from; the inner-date rolls below read it
    // again.
    Date seed;  // null for the Zero rule
    switch (rule) {
        case DG::Zero:
            // Replaces the tenor that was passed in; the single period from start to end counts as
            // regular.
            tenor_ = Period(0, TimeUnit::Years);
            dates_ = {effective, termination};
            is_regular_ = {true};
            break;

        case DG::Backward: {
            // Dates are collected from the end towards the start, so a leftover short period falls
            // at the front. From 15 January 2020 to 15 March 2021 at 6M, the steps are 15
            // September and 15 March 2020, then the effective date with a false flag.
            gen.push(termination);
            seed = termination;
            if (!next_to_last.is_null()) {
                // The last period is regular only when one tenor back from the termination date
                // lands exactly on the given date.
                gen.append(next_to_last, gen.step_from(seed, -1) == next_to_last);
                seed = next_to_last;
            }
            const Date exit = first.is_null() ? effective : first;
            const bool seed_at_month_end = eom && seed.is_end_of_month();
            for (std::int32_t k = 1;; ++k) {
                const Date candidate = step(seed, seed_at_month_end, -k, tenor, eom);
                if (candidate < exit) {
                    // If a step already landed on the first date, the rolled values match and this
                    // adds nothing.
                    if (!first.is_null())
                        gen.append_unless_same(first, [&] { return gen.step_from(gen.last(), -1) == first; });
                    break;
                }
                gen.append_unless_same(candidate, [] { return true; });
            }
            // Likewise skipped when the last step hit the effective date, so its regular flag
            // stays.
            gen.append_unless_same(effective, [&] { return gen.step_from(gen.last(), -1) == effective; });
            // Both lists are reversed, which keeps each flag with the period between its two
            // dates.
            std::reverse(dates_.begin(), dates_.end());
            std::reverse(is_regular_.begin(), is_regular_.end());
            break;
        }

        default: {
            // Among the rules handled here, Forward is the only one that may carry the
            // end-of-month flag.
            ORV_ASSERT(rule == DG::Forward || !eom, "endOfMonth convention incompatible with {} date generation rule",
                       rule);
            if (is_cds_rule(rule)) {
                const Date p = previous_twentieth(effective, rule);
                // Coverage must begin by the effective date. If the twentieth on or before it
                // rolls past it, as Sunday 20 September 2020 can under Following, the quarter
                // before is put in front.
                if (calendar_.adjust(p, convention) > effective) gen.append(p.advance(-3, TimeUnit::Months), true);
                gen.push(p);
            } else {
                gen.push(effective);
            }
            // For the CDS rules this is the twentieth on or before the effective date, not the
            // effective date.
            seed = gen.last();

            if (!first.is_null()) {
                gen.append(first, gen.step_from(seed, 1) == first);
                seed = first;
            } else if (is_twentieth_rule(rule)) {
                Date t = next_twentieth(effective, rule);
                // Avoids a first period under 30 days: from 1 March, 20 March is 19 days away, so
                // the first twentieth becomes 20 June.
                if (rule == DG::OldCDS && t - effective < 30) t = next_twentieth(t + 1, rule);
                if (t != effective) {
                    // Under the CDS rules this period runs from one quarterly twentieth to the
                    // next and is regular; under the others it starts at the effective date and is
                    // flagged as a stub.
                    gen.append(t, is_cds_rule(rule));
                    seed = t;
                }
            }

            // Stepping stops at the next-to-last date if there is one, and the final period is
            // then added after the loop.
            const Date exit = next_to_last.is_null() ? termination : next_to_last;
            const bool seed_at_month_end = eom && seed.is_end_of_month();
            for (std::int32_t k = 1;; ++k) {
                const Date candidate = step(seed, seed_at_month_end, k, tenor, eom);
                if (candidate > exit) {
                    // Flagged regular only if a single tenor from the previous date reaches it.
                    if (!next_to_last.is_null())
                        gen.append_unless_same(next_to_last,
                                               [&] { return gen.step_from(gen.last(), 1) == next_to_last; });
                    break;
                }
                gen.append_unless_same(candidate, [] { return true; });
            }

            // Nothing is added when the last date already rolls to the same day as the termination
            // date. The termination convention is used here, unlike in the generator.
            if (calendar_.adjust(gen.last(), termination_convention) !=
                calendar_.adjust(termination, termination_convention)) {
                // Twentieth rules end on a twentieth and may run past the termination date: under
                // CDS, 1 May 2021 becomes 20 June 2021. Other rules close with an irregular
                // period.
                if (is_twentieth_rule(rule))
                    gen.append(next_twentieth(termination, rule), true);
                else
                    gen.append(termination, false);
            }
            break;
        }
    }

    // Finishing: IMM dates, then the rolls of the first, last and inner dates.
    std::size_t n = dates_.size();
    if (rule == DG::ThirdWednesday) {
        // The first and last dates keep their day; the inclusive rule below moves them too.
        for (std::size_t i = 1; i + 1 < n; ++i) dates_[i] = third_wednesday(dates_[i]);
    } else if (rule == DG::ThirdWednesdayInclusive) {
        for (Date& d : dates_) d = third_wednesday(d);
    }
    // OldCDS keeps its first date unrolled.
    if (convention != BDC::Unadjusted && rule != DG::OldCDS)
        dates_.front() = calendar_.adjust(dates_.front(), convention);
    // The CDS rules keep their last date unrolled, so it stays on the twentieth.
    if (termination_convention != BDC::Unadjusted && !is_cds_rule(rule))
        dates_.back() = calendar_.adjust(dates_.back(), termination_convention);
    // Asks the calendar, not the date alone, whether the seed ends its month, unlike the tests in
    // the passes above.
    const bool seed_at_business_month_end = eom && !seed.is_null() && calendar_.is_end_of_month(seed);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Moved to the last calendar day before rolling, so the convention starts from the true
        // month end.
        const Date d = seed_at_business_month_end ? dates_[i].end_of_month() : dates_[i];
        dates_[i] = calendar_.adjust(d, convention);
    }

    // Rolling can make the last two or the first two dates meet or cross.
    if (n >= 2 && dates_[n - 2] >= dates_[n - 1]) {
        // The period before the last takes over the final date. It is flagged regular if the two
        // dates met and irregular if they crossed.
        if (is_regular_.size() >= 2) is_regular_[is_regular_.size() - 2] = dates_[n - 2] == dates_[n - 1];
        // The final date survives and the one before it is dropped, together with one flag, so the
        // counts still match.
        dates_[n - 2] = dates_[n - 1];
        dates_.pop_back();
        if (!is_regular_.empty()) is_regular_.pop_back();
        --n;
    }
    if (n >= 2 && dates_[1] <= dates_[0]) {
        // At the front the second date survives instead, and the flag of the period it starts is
        // set in the same way.
        if (is_regular_.size() >= 2) is_regular_[1] = dates_[1] == dates_[0];
        dates_.erase(dates_.begin());
        if (!is_regular_.empty()) is_regular_.erase(is_regular_.begin());
        --n;
    }
    // Merging can leave one date, which makes no period.
    ORV_ASSERT(n >= 2,
               "degenerate single date ({}) schedule: effective date: {}, termination date: {}, generation rule: {}, "
               "end of month: {}",
               dates_.empty() ? Date() : dates_.front(), effective, termination, rule, eom);
}

// The null calendar and Unadjusted state that the dates are final as given.
Schedule Schedule::from_dates(std::vector<Date> dates) {
    return Schedule(std::move(dates), NullCalendar::make(), BusinessDayConvention::Unadjusted);
}

Schedule Schedule::with_metadata(std::vector<Date> dates, Calendar calendar, BusinessDayConvention convention,
                                 std::optional<BusinessDayConvention> termination_convention,
                                 std::optional<Period> tenor, std::optional<DateGeneration> rule,
                                 std::optional<bool> end_of_month, std::vector<bool> is_regular) {
    // An empty list is treated apart, since size() - 1 would wrap around to a huge unsigned
    // number.
    const std::size_t periods = dates.empty() ? 0 : dates.size() - 1;
    ORV_ASSERT(is_regular.empty() || is_regular.size() == periods,
               "isRegular size ({}) must be zero or equal to the number of dates minus 1 ({})", is_regular.size(),
               periods);
    // The dates are moved away here, so the size check has to come first.
    Schedule s(std::move(dates), std::move(calendar), convention);
    s.termination_convention_ = termination_convention;
    // a tenor that cannot carry the end-of-month rule sets the flag to false,
    // whether or not one was given
    if (tenor && !allows_end_of_month(*tenor)) end_of_month = false;
    s.tenor_ = tenor;
    s.rule_ = rule;
    s.end_of_month_ = end_of_month;
    s.is_regular_ = std::move(is_regular);
    return s;
}

Date Schedule::start_date() const {
    ORV_ASSERT(!dates_.empty(), "empty schedule");
    return dates_.front();
}

Date Schedule::end_date() const {
    ORV_ASSERT(!dates_.empty(), "empty schedule");
    return dates_.back();
}

// Counts periods from 1: period i runs from date i - 1 to date i, and its flag is stored at i - 1.
bool Schedule::is_regular_at(std::size_t i) const {
    ORV_ASSERT(!is_regular_.empty(), "full interface (isRegular) not available");
    ORV_ASSERT(i >= 1 && i <= is_regular_.size(), "index ({}) must be in [1, {}]", i, is_regular_.size());
    return is_regular_[i - 1];
}

// Fails for a schedule made without a tenor, such as one wrapped by with_metadata with none given.
const Period& Schedule::tenor() const {
    ORV_ASSERT(tenor_.has_value(), "full interface (tenor) not available");
    return *tenor_;
}

bool Schedule::end_of_month() const {
    ORV_ASSERT(end_of_month_.has_value(), "full interface (end of month) not available");
    return *end_of_month_;
}

MakeSchedule& MakeSchedule::with_effective_date(Date d) {
    effective_ = d;
    return *this;
}

MakeSchedule& MakeSchedule::with_termination_date(Date d) {
    termination_ = d;
    return *this;
}

MakeSchedule& MakeSchedule::with_tenor(const Period& tenor) {
    tenor_ = tenor;
    return *this;
}

MakeSchedule& MakeSchedule::with_frequency(Frequency f) {
    // Refused here, ahead of the Period constructor, which has no length for it.
    ORV_ASSERT(f != Frequency::OtherFrequency, "no period equivalent for the given frequency");
    // Shares the field with with_tenor, so the later call wins. Once and NoFrequency give zero
    // lengths, which lead the Schedule constructor to the Zero rule.
    tenor_ = Period(f);
    return *this;
}

MakeSchedule& MakeSchedule::with_calendar(const Calendar& calendar) {
    calendar_ = calendar;
    return *this;
}

MakeSchedule& MakeSchedule::with_convention(BusinessDayConvention c) {
    convention_ = c;
    return *this;
}

MakeSchedule& MakeSchedule::with_termination_convention(BusinessDayConvention c) {
    termination_convention_ = c;
    return *this;
}

MakeSchedule& MakeSchedule::with_rule(DateGeneration rule) {
    rule_ = rule;
    return *this;
}

MakeSchedule& MakeSchedule::with_end_of_month(bool flag) {
    end_of_month_ = flag;
    return *this;
}

MakeSchedule& MakeSchedule::with_first_date(Date d) {
    first_date_ = d;
    return *this;
}

MakeSchedule& MakeSchedule::with_next_to_last_date(Date d) {
    next_to_last_date_ = d;
    return *this;
}

Schedule MakeSchedule::build() const {
    ORV_ASSERT(effective_.has_value(), "effective date not provided");
    ORV_ASSERT(termination_.has_value(), "termination date not provided");
    ORV_ASSERT(tenor_.has_value(), "tenor/frequency not provided");
    const Calendar calendar = calendar_ ? *calendar_ : NullCalendar::make();
    // Without a chosen calendar the dates stay unadjusted; choosing one makes Following the
    // default.
    const BusinessDayConvention convention =
        convention_ ? *convention_ : (calendar_ ? BusinessDayConvention::Following : BusinessDayConvention::Unadjusted);
    // Falls back on the convention just settled, so setting only the main one governs both.
    const BusinessDayConvention termination_convention = termination_convention_.value_or(convention);
    return Schedule(*effective_, *termination_, *tenor_, calendar, convention, termination_convention, rule_,
                    end_of_month_, first_date_, next_to_last_date_);
}

}  // namespace orvane
