#include "core/termstructures/bootstrap_helper.hpp"

#include "core/settings.hpp"

namespace orvane {

namespace bootstrap_helper_detail {

void fail_no_term_structure() { ORV_FAIL("term structure not set to this instance of bootstrap helper"); }

void fail_repricing(const char* bootstrap, Date maturity, Date pillar, Real error, Real tolerance) {
    ORV_FAIL("{} bootstrap does not reprice its helpers: the helper with maturity {} and pillar {} misses its quote "
             "by {} (tolerance {})",
             bootstrap, maturity, pillar, error, tolerance);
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
