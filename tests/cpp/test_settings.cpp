/*
 * Exercises Settings as an observable store of an evaluation date, a few flags and a fixing
 * history per index name. Changes are announced on two separate routes: a new evaluation date goes
 * through observable(), while added or cleared fixings go to the observers registered for that
 * name. A Watcher counts the updates it receives and can run a callback in the middle of one,
 * which lets the tests check both how often and at what moment a notification arrives. The fixing
 * tests mostly start from a FixingFixture, which ties one Watcher to one name of a fresh Settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace settings_test {

// The count goes up before the action runs, so an action that looks at updates sees the number of
// the update in progress, 1 on the first. Without an action the watcher only counts.
struct Watcher final : Observer {
    int updates = 0;
    std::function<void()> action;
    void update() override {
        ++updates;
        if (action) action();
    }
};

using Pairs = std::vector<std::pair<Date, Real>>;

Date settings_date(int s) { return Date::from_serial(s); }

// A Settings with an observer registered for one index name.
struct FixingFixture {
    // The default member initialisers run before this body, so settings and watcher already exist
    // here although they are declared further down. Registration returns true for a new observer
    // and false for a repeated one.
    explicit FixingFixture(const char* name = "euribor6m") {
        EXPECT_TRUE(settings->register_fixing_observer(name, watcher));
    }
    int updates() const { return watcher->borrow()->updates; }
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<Cell<Watcher>> watcher = make_shared_cell<Watcher>();
};

}  // namespace settings_test

namespace {

using settings_test::FixingFixture;
using settings_test::Pairs;
using settings_test::settings_date;

// An index name that was never used yields empty optionals, not an error.
TEST(Settings, StartsWithNoDateAndDefaultFlags) {
    auto s = Settings::make();
    EXPECT_FALSE(s->evaluation_date().has_value());
    EXPECT_FALSE(s->include_reference_date_events());
    EXPECT_FALSE(s->include_todays_cash_flows().has_value());
    EXPECT_FALSE(s->todays_fixing_from_history());
    EXPECT_TRUE(s->using_at_par_coupons());
    EXPECT_FALSE(s->last_fixing_date("EURIBOR6M").has_value());
    EXPECT_FALSE(s->fixing("EURIBOR6M", settings_date(45000)).has_value());
}

TEST(Settings, EvaluationDateNotifiesOnlyWhenItChanges) {
    auto s = Settings::make();
    auto watcher = make_shared_cell<settings_test::Watcher>();
    std::vector<Date> seen;
    // Reading the date inside the update proves that it is stored before observers are told. The
    // dereference relies on that order, since the optional is empty until the first date is set.
    watcher->borrow_mut()->action = [&] { seen.push_back(*s->evaluation_date()); };
    s->observable().register_observer(watcher);

    s->set_evaluation_date(settings_date(45000));
    s->set_evaluation_date(settings_date(45000));
    EXPECT_EQ(watcher->borrow()->updates, 1);
    s->set_evaluation_date(settings_date(45001));
    EXPECT_EQ(watcher->borrow()->updates, 2);
    EXPECT_EQ(seen, (std::vector<Date>{settings_date(45000), settings_date(45001)}));
    EXPECT_EQ(s->evaluation_date(), settings_date(45001));
}

// The flag for today's cash flows has three states: unset, false and true. Setting nullopt returns
// it to unset.
TEST(Settings, FlagsChangeWithoutNotifying) {
    auto s = Settings::make();
    auto watcher = make_shared_cell<settings_test::Watcher>();
    s->observable().register_observer(watcher);
    s->set_include_reference_date_events(true);
    s->set_include_todays_cash_flows(false);
    s->set_using_at_par_coupons(false);
    EXPECT_TRUE(s->include_reference_date_events());
    // Compared as an optional because its truth value would only say whether a flag is set, not
    // that the flag is false.
    EXPECT_EQ(s->include_todays_cash_flows(), std::optional<bool>(false));
    EXPECT_FALSE(s->using_at_par_coupons());
    s->set_include_todays_cash_flows(std::nullopt);
    EXPECT_FALSE(s->include_todays_cash_flows().has_value());
    EXPECT_EQ(watcher->borrow()->updates, 0);
}

TEST(Settings, IndexNamesAreUpperCased) {
    FixingFixture f("euribor6m");
    f.settings->add_fixings("Euribor6M", Pairs{{settings_date(45000), 0.04}});
    // The watcher registered under the lower-case name hears an addition made under the mixed-case
    // one, so both spellings lead to one notifier.
    EXPECT_EQ(f.updates(), 1);
    EXPECT_EQ(f.settings->fixing("EURIBOR6M", settings_date(45000)), 0.04);
    EXPECT_EQ(f.settings->fixing("euribor6m", settings_date(45000)), 0.04);
    EXPECT_EQ(f.settings->last_fixing_date("eUrIbOr6m"), settings_date(45000));
    EXPECT_EQ(f.settings->fixing_notifier("EURIBOR6M").get(), f.settings->fixing_notifier("EURIBOR6M").get());
    // Refused because the fixture already registered this watcher under the lower-case spelling of
    // the same name.
    EXPECT_FALSE(f.settings->register_fixing_observer("EURIBOR6M", f.watcher));

    // Full Unicode mapping: the sharp s upper-cases to "SS".
    f.settings->add_fixings("stra\xc3\x9f" "e", Pairs{{settings_date(45000), 1.0}});
    EXPECT_EQ(f.settings->fixing("STRASSE", settings_date(45000)), 1.0);
}

TEST(Settings, DuplicateFixingIsRefusedAndNothingIsStored) {
    FixingFixture f;
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), 0.04}});
    EXPECT_EQ(f.updates(), 1);
    try {
        // The clash sits in the middle of the batch, with a new date on either side. This shows
        // that neither the pair before it nor the one after it survives the refusal.
        f.settings->add_fixings("euribor6m",
                                Pairs{{settings_date(45002), 0.01}, {settings_date(45000), 0.05}, {settings_date(45003), 0.02}});
        ADD_FAILURE() << "duplicate accepted";
    } catch (const CoreError& e) {
        // The message gives the refused value first and the stored one second.
        EXPECT_EQ(e.message(), "duplicated fixing 0.05 on Date { serial_number: 45000 } while 0.04 is already present");
        EXPECT_EQ(std::string(e.what()),
                  std::string(e.file()) + ":" + std::to_string(e.line()) + ": " + e.message());
        EXPECT_STREQ(e.file(), "core/settings.cpp");
    }
    EXPECT_EQ(f.updates(), 1);  // nobody notified
    EXPECT_EQ(f.settings->fixing("EURIBOR6M", settings_date(45000)), 0.04);
    EXPECT_FALSE(f.settings->fixing("EURIBOR6M", settings_date(45002)).has_value());  // nor the pair before it
    EXPECT_FALSE(f.settings->fixing("EURIBOR6M", settings_date(45003)).has_value());
    EXPECT_EQ(f.settings->last_fixing_date("EURIBOR6M"), settings_date(45000));
}

// A stored value may be added again only if the new one is close to it. The edge rows matter: inf
// - inf is NaN, so equal infinities cannot be matched by their difference, and 1e-300 is accepted
// against 0.0 although no purely relative tolerance would allow it. NaN matches nothing, not even
// another NaN.
TEST(Settings, ReAddingAStoredFixing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double base = 0.04;
    // The relative difference is about 20 epsilons, inside the limit of 42 yet still a different
    // double.
    const double nearby = base * (1 + 20 * EPSILON);  // within 42 epsilons
    struct Case {
        const char* what;
        double stored;
        double added;
        bool accepted;
    } cases[] = {
        {"same value", base, base, true},
        {"within 42 epsilons", base, nearby, true},
        {"clearly different", base, 0.05, false},
        {"equal infinities", inf, inf, true},
        {"opposite infinities", inf, -inf, false},
        {"infinity against finite", inf, 1e308, false},
        {"stored NaN, new NaN", nan, nan, false},
        {"stored NaN, new value", nan, 0.04, false},
        {"value against NaN", 0.04, nan, false},
        {"zero against tiny", 0.0, 1e-300, true},
        {"zero against -0", 0.0, -0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row keeps the counts and the stored value independent of earlier
        // rows.
        FixingFixture f;
        f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), c.stored}});
        if (c.accepted) {
            EXPECT_NO_THROW(f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), c.added}}));
            // One update comes from the first addition and one from the accepted repeat, even when
            // the value is the same.
            EXPECT_EQ(f.updates(), 2);
            // An accepted value replaces the stored one.
            EXPECT_EQ(std::signbit(*f.settings->fixing("EURIBOR6M", settings_date(45000))), std::signbit(c.added));
            // Equality alone would pass if 0.0 stayed in place of -0.0, as the two compare equal;
            // the sign bit check above tells them apart.
            EXPECT_EQ(*f.settings->fixing("EURIBOR6M", settings_date(45000)), c.added);
        } else {
            EXPECT_THROW(f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), c.added}}), CoreError);
            EXPECT_EQ(f.updates(), 1);
            const double kept = *f.settings->fixing("EURIBOR6M", settings_date(45000));
            // NaN never equals itself, so a kept NaN needs its own test.
            if (std::isnan(c.stored)) {
                EXPECT_TRUE(std::isnan(kept));
            } else {
                EXPECT_EQ(kept, c.stored);
            }
        }
    }
}

// Pairs of one call are not checked against each other: 0.02 would be refused against a stored
// 0.01, but here it simply overwrites it.
TEST(Settings, ADateGivenTwiceKeepsTheLaterValue) {
    FixingFixture f;
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), 0.01}, {settings_date(45000), 0.02}});
    EXPECT_EQ(f.settings->fixing("EURIBOR6M", settings_date(45000)), 0.02);
}

TEST(Settings, EmptySequenceNotifiesAndStoresNothing) {
    FixingFixture f;
    f.settings->add_fixings("EURIBOR6M", Pairs{});
    EXPECT_EQ(f.updates(), 1);
    EXPECT_FALSE(f.settings->last_fixing_date("EURIBOR6M").has_value());
}

TEST(Settings, ClearingRemovesTheHistoryAndNotifies) {
    FixingFixture f;
    f.settings->clear_fixing("EURIBOR6M");  // nothing to remove: still notifies
    EXPECT_EQ(f.updates(), 1);

    // The later date is given first, so last_fixing_date must return the greatest date, not the
    // one added last.
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45010), 0.03}, {settings_date(45000), 0.04}});
    f.settings->add_fixings("EURIBOR3M", Pairs{{settings_date(45000), 0.02}});
    EXPECT_EQ(f.updates(), 2);  // other names notify other observers
    EXPECT_EQ(f.settings->last_fixing_date("EURIBOR6M"), settings_date(45010));
    f.settings->clear_fixing("euribor6m");
    EXPECT_EQ(f.updates(), 3);
    EXPECT_FALSE(f.settings->last_fixing_date("EURIBOR6M").has_value());
    EXPECT_FALSE(f.settings->fixing("EURIBOR6M", settings_date(45000)).has_value());
    EXPECT_EQ(f.settings->fixing("EURIBOR3M", settings_date(45000)), 0.02);
    // A cleared name accepts any value again.
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), 0.07}});
    // Before the clearing, 0.07 would have been refused against the 0.04 stored on this date.
    EXPECT_EQ(f.settings->fixing("EURIBOR6M", settings_date(45000)), 0.07);
}

TEST(Settings, ObserversMayUseTheHistoryWhileNotified) {
    FixingFixture f;
    std::optional<Real> seen;
    f.watcher->borrow_mut()->action = [&] {
        seen = f.settings->fixing("EURIBOR6M", settings_date(45000));
        // Only the first update adds a fixing. Every addition notifies again, even a repeated one,
        // so without this guard the action would keep triggering itself.
        if (f.watcher->unchecked_value().updates == 1)
            f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45001), 0.05}});
    };
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), 0.04}});
    // The action finds 0.04 already stored when it runs.
    EXPECT_EQ(seen, 0.04);
    EXPECT_EQ(f.settings->fixing("EURIBOR6M", settings_date(45001)), 0.05);
    EXPECT_EQ(f.updates(), 2);  // the nested notification was deferred, then delivered
}

TEST(Settings, ObserversMayUseTheHistoryWhileAClearNotifies) {
    FixingFixture f;
    f.settings->add_fixings("EURIBOR6M", Pairs{{settings_date(45000), 0.04}});
    int reads = 0;
    // Installed after the addition above, so reads counts only the update sent by the clearing.
    f.watcher->borrow_mut()->action = [&] {
        (void)f.settings->last_fixing_date("EURIBOR6M");
        (void)f.settings->fixing_notifier("EURIBOR6M");
        ++reads;
    };
    f.settings->clear_fixing("euribor6m");
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(f.settings->last_fixing_date("EURIBOR6M").has_value());
}

TEST(Settings, SeparateSettingsDoNotShareFixings) {
    auto a = Settings::make();
    auto b = Settings::make();
    a->add_fixings("SOFR", Pairs{{settings_date(45000), 0.05}});
    EXPECT_FALSE(b->fixing("SOFR", settings_date(45000)).has_value());
    a->set_evaluation_date(settings_date(45000));
    EXPECT_FALSE(b->evaluation_date().has_value());
}

}  // namespace
}  // namespace orvane
