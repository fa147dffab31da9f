/*
 * Checks when an event counts as having occurred, both through the free date rule and through
 * Event::has_occurred. Each test makes its own Settings, so the evaluation date and the inclusion
 * flags never carry over between tests. Events before the reference date have occurred and later
 * ones have not; the flags matter just for an event that falls on that date. DatedEvent supplies
 * the smallest concrete Event the tests need.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/cashflows/event.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace event_test {

Date event_date(int s) { return Date::from_serial(s); }

// Holds a fixed date and its own observable, which is all the Event interface asks for here;
// has_occurred itself comes from the base class.
struct DatedEvent final : Event {
    explicit DatedEvent(Date d) : d_(d) {}
    const Observable& observable() const override { return observable_; }
    Date date() const override { return d_; }
    Observable observable_;
    Date d_;
};

}  // namespace event_test

namespace {

using event_test::event_date;

TEST(Event, PlainDateRuleAgainstTheEvaluationDate) {
    auto s = Settings::make();
    // This must run before the evaluation date is set, because the missing date is what raises the
    // error.
    EXPECT_CORE_ERROR((void)date_has_occurred(event_date(45000), *s),
                      "no evaluation date set: an event needs a reference date");
    s->set_evaluation_date(event_date(45000));
    s->set_include_todays_cash_flows(true);  // not read by the plain rule
    EXPECT_TRUE(date_has_occurred(event_date(44999), *s));
    EXPECT_FALSE(date_has_occurred(event_date(45001), *s));
    EXPECT_TRUE(date_has_occurred(event_date(45000), *s));
    s->set_include_reference_date_events(true);
    EXPECT_FALSE(date_has_occurred(event_date(45000), *s));
}

// The expected values follow an order of precedence. If the reference date is the evaluation date
// and the today's-flows flag is set, that flag decides. Otherwise the argument decides if given,
// and failing that the reference-date flag. Including the event means it has not occurred:
// argument false with today's flows true gives false.
TEST(Event, HasOccurredOnTheReferenceDateFollowsTheSettingsFlags) {
    const std::optional<bool> unset;
    struct Case {
        const char* what;
        int ref_date;                             // 0: none, use the evaluation date
        std::optional<bool> include_argument;
        std::optional<bool> todays_cash_flows;    // settings flag
        bool include_reference_date_events;       // settings flag
        bool occurred;
    } cases[] = {
        {"defaults", 0, unset, unset, false, true},
        {"argument true", 0, true, unset, false, false},
        {"settings include reference-date events", 0, unset, unset, true, false},
        {"argument false beats the settings flag", 0, false, unset, true, true},
        {"today's flows true override the argument", 0, false, true, false, false},
        {"today's flows false override the argument", 0, true, false, true, true},
        {"explicit reference equal to the evaluation date", 45000, false, true, false, false},
        // On another reference date the today's-flows flag is not consulted.
        {"other reference date, argument", 45010, true, false, false, false},
        {"other reference date, fallback", 45010, unset, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Settings::make();
        s->set_evaluation_date(event_date(45000));
        s->set_include_todays_cash_flows(c.todays_cash_flows);
        s->set_include_reference_date_events(c.include_reference_date_events);
        // The event is placed exactly on the reference date, so the flags alone decide the
        // outcome.
        const int on = c.ref_date == 0 ? 45000 : c.ref_date;
        const event_test::DatedEvent event(event_date(on));
        const std::optional<Date> ref = c.ref_date == 0 ? std::nullopt : std::optional<Date>(event_date(c.ref_date));
        EXPECT_EQ(event.has_occurred(*s, ref, c.include_argument), c.occurred);
    }
}

TEST(Event, HasOccurredAwayFromTheReferenceDate) {
    auto s = Settings::make();
    const event_test::DatedEvent event(event_date(45000));
    // An explicit reference date needs no evaluation date.
    EXPECT_TRUE(event.has_occurred(*s, event_date(45001)));
    EXPECT_FALSE(event.has_occurred(*s, event_date(44999)));
    EXPECT_CORE_ERROR((void)event.has_occurred(*s), "no evaluation date set: an event needs a reference date");
    s->set_evaluation_date(event_date(45005));
    s->set_include_todays_cash_flows(true);
    // The event at 45000 lies before the evaluation date 45005, so including today's flows does
    // not bring it back.
    EXPECT_TRUE(event.has_occurred(*s));
    // An explicit reference date replaces the evaluation date: seen from 44000 the event is still
    // ahead, though seen from 45005 it is past.
    EXPECT_FALSE(event.has_occurred(*s, event_date(44000)));
}

}  // namespace
}  // namespace orvane
