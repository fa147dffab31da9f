#include "core/termstructures/bootstrap_helper.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/settings.hpp"

namespace orvane {

namespace bootstrap_helper_detail {

void fail_no_term_structure() { ORV_FAIL("term structure not set to this instance of bootstrap helper"); }

void fail_repricing(const char* bootstrap, std::string_view label, Real error, Real tolerance) {
    ORV_FAIL("{} bootstrap does not reprice its helpers: {} misses its quote by {} (tolerance {})", bootstrap, label,
             error, tolerance);
}

std::string helper_name(std::string_view description, std::optional<Real> quote) {
    if (!quote) return fmt("the {}, its quote unreadable", description);
    // "the 21x24 FRA quoted 1", "the 5Y swap, semiannual, quoted 0.0301"
    const bool listed = description.find(',') != std::string_view::npos;
    return fmt("the {}{} quoted {}", description, listed ? "," : "", short_form(*quote));
}

std::string helper_label(std::string_view description, std::optional<Real> quote, Date maturity, Date pillar) {
    return fmt("{} (maturity {}, pillar {})", helper_name(description, quote), maturity, pillar);
}

CoreError with_helper_name(const CoreError& failure, std::string_view name) {
    return CoreError(fmt("{}; that helper is {}", failure.message(), name), failure.file(), failure.line());
}

CoreError with_helper_labels(const CoreError& failure, std::string_view first, std::string_view second) {
    return CoreError(fmt("{}; those helpers are {} and {}", failure.message(), first, second), failure.file(),
                     failure.line());
}

Real rate_distance(Real quote, Real miss) noexcept {
    return std::fabs(quote) >= PRICE_QUOTE ? std::fabs(miss) / 100.0 : std::fabs(miss);
}

CoreError with_removals(const CoreError& refusal, std::span<const Removal> given, std::string_view tried) {
    // the furthest off first: a user reads the likeliest suspect before the rest
    std::vector<Removal> fitting(given.begin(), given.end());
    std::stable_sort(fitting.begin(), fitting.end(), [](const Removal& a, const Removal& b) {
        return std::isnan(a.distance) ? !std::isnan(b.distance) : std::fabs(a.distance) > std::fabs(b.distance);
    });
    std::string message = refusal.message();
    if (fitting.size() == 1) {
        message += fmt("; without the quote of {}, the other helpers fit, on a curve that misses it by {}",
                       fitting[0].label, short_form(fitting[0].miss));
    } else if (!fitting.empty()) {
        message += fmt("; the other helpers fit without any one of {} quotes", fitting.size());
        const char* separator = ": ";
        for (const Removal& removal : fitting) {
            message += fmt("{}without the quote of {}, on a curve that misses it by {}", separator, removal.label,
                           short_form(removal.miss));
            separator = "; ";
        }
    } else if (!tried.empty()) {
        message += fmt("; leaving out one quote at a time found none whose removal lets the other helpers fit "
                       "(tried: {})",
                       tried);
    } else {
        message += "; no quote could be left out for the others to be refitted";
    }
    return CoreError(std::move(message), refusal.file(), refusal.line());
}

void relative_step(Cell<RelativeState>& state, const std::function<void()>& initialize) {
    {
        auto s = state.borrow_mut();
        if (!s->tracks) return;
        const std::optional<Date> today = s->settings->evaluation_date();
        // differ when exactly one is absent, or both are present and unequal
        if (today == s->evaluation_date) return;
        s->evaluation_date = today;
    }
    // the state is released: the helper may read it while recomputing
    if (initialize) initialize();
}

std::optional<Date> evaluation_date(const Settings& settings) noexcept { return settings.evaluation_date(); }

const Observable& evaluation_date_observable(const Settings& settings) noexcept { return settings.observable(); }

}  // namespace bootstrap_helper_detail

Date resolve_pillar(Pillar pillar, Date custom_date, Date earliest_date, Date maturity_date,
                    Date latest_relevant_date) {
    switch (pillar) {
        case Pillar::MaturityDate: return maturity_date;
        case Pillar::LastRelevantDate: return latest_relevant_date;
        case Pillar::CustomDate: break;
    }
    ORV_REQUIRE(custom_date != Date(), "custom pillar date must be provided");
    ORV_REQUIRE(custom_date >= earliest_date, "pillar date must be later than or equal to the instrument's earliest date");
    ORV_REQUIRE(custom_date <= latest_relevant_date,
                "pillar date must be before or equal to the instrument's latest relevant date");
    return custom_date;
}

}  // namespace orvane
