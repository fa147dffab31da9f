/*
 * Does the work of the helper templates that does not depend on the curve type: failure messages,
 * labels that tell look-alike helpers apart, the re-dating step and the choice of a pillar date.
 * Labels grow in layers: helper_name joins description and quote, helper_label adds the dates, and
 * distinct_labels adds details, then a place in the order, where plain labels collide. The
 * functions that extend an error build a new one with a longer message and the original file and
 * line. Two small accessors let the templates use Settings where it is only forward-declared.
 */
#include "core/termstructures/bootstrap_helper.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/settings.hpp"

namespace orvane {

namespace bootstrap_helper_detail {

void fail_no_term_structure() { ORV_FAIL("term structure not set to this instance of bootstrap helper"); }

void fail_helper_settings() { ORV_FAIL("curve and helpers must share settings"); }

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

namespace {

// "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st"
std::string ordinal(std::size_t n) {
    const std::size_t last = n % 10;
    // Teens are recognised by the last two digits, ahead of the last digit: 112 leaves 12 and
    // reads "112th", while 122 leaves 22 and reads "122nd".
    const bool teen = n % 100 >= 11 && n % 100 <= 13;
    const char* suffix = teen ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return fmt("{}{}", n, suffix);
}

// Null means that the helper does not list the detail. The pointer leads into `parts`, so it is
// good only while those live.
const std::string* detail_value(const LabelParts& parts, const std::string& what) {
    for (const HelperDetail& detail : parts.details)
        if (detail.what == what) return &detail.value;
    return nullptr;
}

// Whether two of `twins` differ in the detail `what` (one lacking it counts).
bool differ_in(std::span<const LabelParts> parts, const std::vector<std::size_t>& twins, const std::string& what) {
    // Comparing each twin with the first is enough: if none differs from it, they are all alike.
    const std::string* first = detail_value(parts[twins.front()], what);
    for (const std::size_t i : twins) {
        const std::string* value = detail_value(parts[i], what);
        if ((value == nullptr) != (first == nullptr) || (value != nullptr && *value != *first)) return true;
    }
    return false;
}

// The details that tell `twins` apart, taken in the order the helpers list
// them, each only where it tells apart twins that the earlier ones left alike.
std::vector<std::string> telling_details(std::span<const LabelParts> parts, const std::vector<std::size_t>& twins) {
    std::vector<std::string> whats;
    // The groups of twins not yet told apart, at first a single one. With calendars A, A, B and
    // indexes X, Y, X, the calendar splits {0, 1, 2} into {0, 1} and {2}, then the index splits
    // {0, 1}, so both details are returned. Had 0 and 1 shared their index, it would be left out,
    // whatever the index of 2.
    std::vector<std::vector<std::size_t>> alike = {twins};
    for (const std::size_t i : twins) {
        for (const HelperDetail& detail : parts[i].details) {
            // Every twin's list is walked, so a detail that only a later twin has is still found.
            // One turned down before may be tested again, with the same outcome, because groups
            // only get smaller.
            if (std::find(whats.begin(), whats.end(), detail.what) != whats.end()) continue;
            bool tells = false;
            // A group of one is already told apart, so a detail earns its place only by splitting
            // a larger group.
            for (const auto& group : alike) tells = tells || (group.size() > 1 && differ_in(parts, group, detail.what));
            if (!tells) continue;
            whats.push_back(detail.what);
            // split every group by its value of the detail
            std::vector<std::vector<std::size_t>> split;
            for (const auto& group : alike) {
                std::vector<std::vector<std::size_t>> by_value;
                for (const std::size_t j : group) {
                    auto same = std::find_if(by_value.begin(), by_value.end(), [&](const auto& g) {
                        // The front member stands for its whole group, whose members share one
                        // value or all lack the detail.
                        return !differ_in(parts, {g.front(), j}, detail.what);
                    });
                    if (same == by_value.end())
                        by_value.push_back({j});
                    else
                        same->push_back(j);
                }
                split.insert(split.end(), by_value.begin(), by_value.end());
            }
            alike = std::move(split);
        }
    }
    return whats;
}

}  // namespace

std::vector<std::string> distinct_labels(std::span<const LabelParts> parts, std::span<const std::size_t> named) {
    std::vector<std::string> plain;
    plain.reserve(parts.size());
    // Built for all the parts, not just the named ones, because a helper that the message leaves
    // out can still be a twin of one it names.
    for (const LabelParts& p : parts) plain.push_back(helper_label(p.description, p.quote, p.maturity, p.pillar));
    std::vector<std::string> labels;
    labels.reserve(named.size());
    for (const std::size_t k : named) {
        std::vector<std::size_t> twins;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (plain[i] == plain[k]) twins.push_back(i);
        // The list includes k itself, so a size of one means that the label is unique.
        if (twins.size() == 1) {
            labels.push_back(plain[k]);
            continue;
        }
        // the same details for each twin, so that a message reads them alike
        const std::vector<std::string> whats = telling_details(parts, twins);
        const auto described = [&](std::size_t i) {
            std::string description = parts[i].description;
            for (const std::string& what : whats) {
                const std::string* value = detail_value(parts[i], what);
                description += fmt(", {} {}", what, value != nullptr ? *value : std::string("none"));
            }
            return description;
        };
        const std::string own = described(k);
        // Counts the twins whose text is still the same after the details, and the 1-based place
        // of k among them. If twins 2, 5 and 9 leave 2 and 9 alike, k = 9 gives "the 2nd of 2".
        std::size_t alike = 0;
        std::size_t place = 0;
        for (const std::size_t i : twins) {
            if (described(i) != own) continue;
            ++alike;
            if (i <= k) ++place;
        }
        const LabelParts& p = parts[k];
        if (alike == 1)
            labels.push_back(helper_label(own, p.quote, p.maturity, p.pillar));
        else
            labels.push_back(fmt("{} (maturity {}, pillar {}; the {} of {} helpers so described)",
                                 helper_name(own, p.quote), p.maturity, p.pillar, ordinal(place), alike));
    }
    return labels;
}

CoreError with_helper_name(const CoreError& failure, std::string_view name) {
    return CoreError(fmt("{}; that helper is {}", failure.message(), name), failure.file(), failure.line());
}

CoreError with_helper_labels(const CoreError& failure, std::string_view first, std::string_view second) {
    return CoreError(fmt("{}; those helpers are {} and {}", failure.message(), first, second), failure.file(),
                     failure.line());
}

// The size of the quote decides, not its sign: -0.5 is treated as a rate and -12 as a price. A NaN
// quote fails the comparison and is treated as a rate.
Real rate_distance(Real quote, Real miss) noexcept {
    return std::fabs(quote) >= PRICE_QUOTE ? std::fabs(miss) / 100.0 : std::fabs(miss);
}

CoreError with_removals(const CoreError& refusal, std::span<const Removal> given, std::string_view tried) {
    // the furthest off first: a user reads the likeliest suspect before the rest
    std::vector<Removal> fitting(given.begin(), given.end());
    // NaN is ranked explicitly because a plain > is false both ways against it, which would break
    // the ordering the sort requires. Distances 0.001, NaN, -0.004 come out as NaN, -0.004, 0.001.
    std::stable_sort(fitting.begin(), fitting.end(), [](const Removal& a, const Removal& b) {
        return std::isnan(a.distance) ? !std::isnan(b.distance) : std::fabs(a.distance) > std::fabs(b.distance);
    });
    // The branches follow the number of removals; `tried` is read only when there are none.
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

// A relative helper's forwarder runs this before passing on a notification, quote changes
// included, so the date comparison is what keeps a mere quote move from recomputing the dates.
void relative_step(Cell<RelativeState>& state, const std::function<void()>& initialize) {
    {
        auto s = state.borrow_mut();
        if (!s->tracks) return;
        const std::optional<Date> today = s->settings->evaluation_date();
        // differ when exactly one is absent, or both are present and unequal
        if (today == s->evaluation_date) return;
        // Recorded before `initialize` runs, because the helper computes its dates from this
        // state; a notification arriving meanwhile finds the dates equal and returns.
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
    // Only CustomDate goes on to the checks below; the other two return the helper's own date
    // unchecked and ignore `custom_date`.
    switch (pillar) {
        case Pillar::MaturityDate: return maturity_date;
        case Pillar::LastRelevantDate: return latest_relevant_date;
        case Pillar::CustomDate: break;
    }
    // Tested first, so that a missing date gets its own message rather than a range failure.
    ORV_REQUIRE(custom_date != Date(), "custom pillar date must be provided");
    ORV_REQUIRE(custom_date >= earliest_date, "pillar date must be later than or equal to the instrument's earliest date");
    ORV_REQUIRE(custom_date <= latest_relevant_date,
                "pillar date must be before or equal to the instrument's latest relevant date");
    return custom_date;
}

}  // namespace orvane
