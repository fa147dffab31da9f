/*
 * Exposes the core bootstrap helpers to Python through one shared base and converts arguments that
 * helper constructors have in common. Calls on the base are forwarded to the core helper held in
 * `inner`, with quotes returned as floats and dates wrapped as PyDate. On the way in, core_helpers
 * unwraps a Python list into shared core pointers, with_custom checks the pillar pair and
 * rate_averaging_to_inner converts the averaging. The enum conversions are plain casts, so the
 * numbers in the tables, in the header and in the core must agree.
 */
#include "py/termstructures/rate_helper.hpp"

#include "py/time/date.hpp"

namespace orvane::py {

// The numbers tie each Python name to a header enumerator. Changing one here alone would pass a
// different convention to the core: Asx listed as 2 would be read as Custom.
const EnumDef EnumTraits<PyFuturesType>::def{
    "orvane.termstructures",
    "FuturesType",
    "The date convention an interest-rate future settles on.\n\n"
    "Imm and Custom are fully usable; Asx validates and prices against an\n"
    "explicitly supplied ASX start date, and no Python helper derives the\n"
    "next ASX date.",
    {{"Imm", 0}, {"Asx", 1}, {"Custom", 2}},
};

const EnumDef EnumTraits<PyBondPriceType>::def{
    "orvane.termstructures",
    "BondPriceType",
    "The price convention a bond helper fits.\n\n"
    "Clean is the quoted price with the accrued interest stripped out; Dirty\n"
    "is the full settlement price. They differ by exactly the bond's accrued\n"
    "amount at settlement, so the choice moves the curve for a bond settling\n"
    "mid-coupon and changes nothing for one settling on a coupon date.",
    {{"Clean", 0}, {"Dirty", 1}},
};

const EnumDef EnumTraits<PyRateAveraging>::def{
    "orvane.termstructures",
    "RateAveraging",
    "How an overnight coupon combines its daily fixings.\n\n"
    "Simple is the arithmetic average; Compound (daily compounding) is the\n"
    "default of the OIS conventions.",
    {{"Simple", 0}, {"Compound", 1}},
};

// with_custom casts the first two kinds straight to the core Pillar, so 0 and 1 must mean the same
// there.
const EnumDef EnumTraits<PyPillar>::def{
    "orvane.termstructures",
    "Pillar",
    "The date the curve node a helper fits sits at.\n\n"
    "MaturityDate and LastRelevantDate are schedule-derived; CustomDate\n"
    "requires the separate custom_pillar_date argument within the helper\n"
    "date bounds.",
    {{"MaturityDate", 0}, {"LastRelevantDate", 1}, {"CustomDate", 2}},
};

// Copies the pointers, not the helpers, so a curve bootstraps the very objects Python holds and
// keeps them alive by itself. An empty list gives an empty vector, and a helper listed twice
// appears twice; neither is refused here.
std::vector<std::shared_ptr<RateHelper>> core_helpers(const std::vector<Ref<PyRateHelper>>& helpers) {
    std::vector<std::shared_ptr<RateHelper>> out;
    out.reserve(helpers.size());
    for (const auto& h : helpers) out.push_back(h->inner);
    return out;
}

// The cast checks no range; it relies on the argument being one of the listed enumerators.
RateAveraging rate_averaging_to_inner(PyRateAveraging a) { return static_cast<RateAveraging>(a); }

PillarChoice with_custom(std::optional<PyPillar> pillar, std::optional<Date> custom_pillar_date) {
    // The default is applied before the checks, so an omitted pillar is treated exactly like an
    // explicit LastRelevantDate.
    const PyPillar kind = pillar.value_or(PyPillar::LastRelevantDate);
    if (kind == PyPillar::CustomDate) {
        if (!custom_pillar_date) throw_plain_error("custom pillar date must be provided");
        return PillarChoice{Pillar::CustomDate, *custom_pillar_date};
    }
    // A date given without a pillar also ends here: the kind has become LastRelevantDate, so the
    // call fails instead of silently dropping the date.
    if (custom_pillar_date) throw_plain_error("custom pillar date requires CustomDate convention");
    return PillarChoice{static_cast<Pillar>(kind), Date()};
}

namespace rate_helper_binding {

constexpr const char* CLASS_DOC = R"(Shared base for every bootstrap helper, giving implied and market quotes and dates.

A rate helper wraps a market quote plus the schedule of a single
instrument; a piecewise curve is bootstrapped so that every helper reprices
its own quote. Concrete helpers subclass this base and supply only their
constructor; it has no constructor of its own.)";

// The signature must follow the opening parenthesis directly, and the `--` line and the blank line
// after it must stay: CPython splits the text there into __text_signature__ and __doc__.
constexpr const char* IMPLIED_QUOTE_DOC = R"(implied_quote($self)
--

Return the quote implied by the curve the helper is linked to.

Returns:
    float: The implied quote.

Raises:
    OrvaneError: When no curve is set, the state before any bootstrap,
        there being nothing to imply from; after the curve refused its
        bootstrap, that curve's refusal.)";

constexpr const char* QUOTE_ERROR_DOC = R"(quote_error($self)
--

Return the bootstrap root: market quote minus implied quote.

It is the residual the solver drives to zero.

Returns:
    float: quote_value() - implied_quote().

Raises:
    OrvaneError: On the same condition as implied_quote.)";

constexpr const char* QUOTE_VALUE_DOC = R"(quote_value($self)
--

Return the current value of the market quote the helper fits.

It reads back through the retained quote handle, so a set_value on the
SimpleQuote passed to the constructor is seen here.

Returns:
    float: The quote's current value.

Raises:
    OrvaneError: If the quote cannot give a value.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the instrument's maturity date.)";

constexpr const char* PILLAR_DATE_DOC = R"(pillar_date($self)
--

Return the date the curve node this helper sets sits at.)";

constexpr const char* EARLIEST_DATE_DOC = R"(earliest_date($self)
--

Return the earliest date the helper needs curve data at.)";

constexpr const char* LATEST_DATE_DOC = R"(latest_date($self)
--

Return the latest date the helper needs curve data at.)";

constexpr const char* LATEST_RELEVANT_DATE_DOC = R"(latest_relevant_date($self)
--

Return the latest date whose data the helper is relevant for.)";

// Pricing off the linked curve may roll dates: a fatal stop there becomes
// OrvaneError.
double implied_quote(const PyRateHelper& self) {
    return guarded_date_call([&] { return self.inner->implied_quote(); });
}
// The residual needs the implied quote, hence the same guard. A market quote of 0.0300 against an
// implied 0.0298 gives 0.0002; a positive result means the curve implies too little.
double quote_error(const PyRateHelper& self) {
    return guarded_date_call([&] { return self.inner->quote_error(); });
}
// Reads the market side alone, through the helper's base part, so it needs no linked curve and no
// date guard.
double quote_value(const PyRateHelper& self) { return self.inner->base().quote_value(); }
// The date getters ask the core helper on each call and cache nothing in the binding, so dates
// that have moved with the evaluation date are picked up.
PyDate maturity_date(const PyRateHelper& self) { return PyDate{self.inner->maturity_date()}; }
PyDate pillar_date(const PyRateHelper& self) { return PyDate{self.inner->pillar_date()}; }
PyDate earliest_date(const PyRateHelper& self) { return PyDate{self.inner->earliest_date()}; }
PyDate latest_date(const PyRateHelper& self) { return PyDate{self.inner->latest_date()}; }
PyDate latest_relevant_date(const PyRateHelper& self) { return PyDate{self.inner->latest_relevant_date()}; }

}  // namespace rate_helper_binding

// No init is registered, which leaves construction to the subclasses; subclassable() is what lets
// them derive from this type and inherit its methods.
PyTypeObject* PyRateHelper::create_type() {
    namespace b = rate_helper_binding;
    return ClassBuilder<PyRateHelper>(b::CLASS_DOC)
        .subclassable()
        .method<&b::implied_quote>(b::IMPLIED_QUOTE_DOC)
        .method<&b::quote_error>(b::QUOTE_ERROR_DOC)
        .method<&b::quote_value>(b::QUOTE_VALUE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::pillar_date>(b::PILLAR_DATE_DOC)
        .method<&b::earliest_date>(b::EARLIEST_DATE_DOC)
        .method<&b::latest_date>(b::LATEST_DATE_DOC)
        .method<&b::latest_relevant_date>(b::LATEST_RELEVANT_DATE_DOC)
        .create();
}

}  // namespace orvane::py
