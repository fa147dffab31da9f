/*
 * Generates the static methods of the Python Calendar that build a country's calendar, from one
 * constant table. A row of COUNTRIES gives the method name, the accepted markets and the last
 * known year; a market entry gives the function that makes the core calendar and the first known
 * year. For each row add_country writes a docstring and registers an instance of with_market or
 * without_market, chosen by whether the row has a label. When called from Python, that function
 * finds the market entry and build() joins calendar and span into a PyCalendar. The docstrings
 * live in static storage, because the type keeps pointing at them.
 */
#include "py/time/calendar_markets.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/time/calendars/argentina.hpp"
#include "core/time/calendars/australia.hpp"
#include "core/time/calendars/austria.hpp"
#include "core/time/calendars/botswana.hpp"
#include "core/time/calendars/brazil.hpp"
#include "core/time/calendars/canada.hpp"
#include "core/time/calendars/chile.hpp"
#include "core/time/calendars/china.hpp"
#include "core/time/calendars/croatia.hpp"
#include "core/time/calendars/czech_republic.hpp"
#include "core/time/calendars/denmark.hpp"
#include "core/time/calendars/finland.hpp"
#include "core/time/calendars/france.hpp"
#include "core/time/calendars/germany.hpp"
#include "core/time/calendars/hong_kong.hpp"
#include "core/time/calendars/hungary.hpp"
#include "core/time/calendars/iceland.hpp"
#include "core/time/calendars/india.hpp"
#include "core/time/calendars/indonesia.hpp"
#include "core/time/calendars/israel.hpp"
#include "core/time/calendars/italy.hpp"
#include "core/time/calendars/japan.hpp"
#include "core/time/calendars/malta.hpp"
#include "core/time/calendars/mexico.hpp"
#include "core/time/calendars/montenegro.hpp"
#include "core/time/calendars/new_zealand.hpp"
#include "core/time/calendars/north_macedonia.hpp"
#include "core/time/calendars/norway.hpp"
#include "core/time/calendars/poland.hpp"
#include "core/time/calendars/romania.hpp"
#include "core/time/calendars/russia.hpp"
#include "core/time/calendars/saudi_arabia.hpp"
#include "core/time/calendars/serbia.hpp"
#include "core/time/calendars/singapore.hpp"
#include "core/time/calendars/slovakia.hpp"
#include "core/time/calendars/slovenia.hpp"
#include "core/time/calendars/south_africa.hpp"
#include "core/time/calendars/south_korea.hpp"
#include "core/time/calendars/sweden.hpp"
#include "core/time/calendars/switzerland.hpp"
#include "core/time/calendars/taiwan.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/thailand.hpp"
#include "core/time/calendars/turkey.hpp"
#include "core/time/calendars/ukraine.hpp"
#include "core/time/calendars/united_kingdom.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/calendars/uzbekistan.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace calendar_markets_detail {

// One accepted market name and the core calendar it builds.
struct MarketChoice {
    std::string_view name;                     // matched ignoring ASCII case
    // A plain function without arguments, so that countries with one calendar and countries with
    // several fit the same table; of_market adapts the latter. The calendar is made when the
    // Python method is called, not when the table is set up.
    Calendar (*make)();                        // the core calendar of the market
    // An entry that leaves this out has no lower limit. If its country has no last_year either,
    // the PyCalendar gets no year check at all.
    std::int32_t first_year = Date::MIN_YEAR;  // the first year of its holiday rules and tables
};

// One static method of Calendar.
struct CountryCalendars {
    // Opens the docstring, and that first line is how the name reaches the class builder: no
    // separate name is passed to it.
    const char* method = nullptr;                      // "united_states"
    // Must end with a full stop, because docstring() cuts the last character off to continue the
    // sentence.
    std::string_view summary = {};                     // "The US calendar."
    // Does two jobs: it is the wording of the error for an unknown market, and its being empty or
    // not decides between without_market and with_market, and so the Python signature.
    std::string_view label = {};                       // "UnitedStates market"; empty: the method takes no argument
    // A view of one of the arrays below, which have static storage and so outlive any call. It
    // needs at least one entry, since the default market is read from it without a size check.
    std::span<const MarketChoice> markets = {};        // accepted names, in the order of the message
    // The rows below all leave this at 0, so the first entry of a market array is the default and
    // reordering an array changes what a call without argument returns.
    std::size_t default_market = 0;                    // index into markets
    // Held per country and shared by its markets, whereas first_year is held per market, since it
    // can differ between markets of one country, as Russia's entries allow.
    std::optional<std::int32_t> last_year = {};        // the last tabulated year; absent: every year to 2199
    std::string_view returns = {};                     // Returns line of a method without argument (else the summary)
    std::string_view note = {};                        // a paragraph after the summary, if any
};

// A market whose core rules answer years before its per-year holiday table
// without those holidays (no Lunar New Year in Hong Kong before 2004, no
// Jewish holidays before 2000...) takes its country's FIRST_TABULATED_YEAR as
// its first year, checked against the table where the table is built: the
// guard refuses those years rather than answer them wrong. New Zealand's
// Matariki table starts with the holiday itself (2022), so the calendar
// answers every year.

// The core calendar of one market of a country with several.
template <auto Make, auto M>
Calendar of_market() {
    // Turns a make function that expects a market into one without arguments. Both are template
    // parameters, so each pair yields a function of its own whose address can be stored in a
    // MarketChoice.
    return Make(M);
}

// Settlement comes first and is therefore what united_states() returns without an argument. The
// order is also that of the docstring and of the error message.
constexpr MarketChoice UNITED_STATES[] = {
    {"Settlement", &of_market<&UnitedStates::make, unitedstates::Market::Settlement>},
    {"NYSE", &of_market<&UnitedStates::make, unitedstates::Market::Nyse>},
    {"GovernmentBond", &of_market<&UnitedStates::make, unitedstates::Market::GovernmentBond>},
    {"NERC", &of_market<&UnitedStates::make, unitedstates::Market::Nerc>},
    {"LiborImpact", &of_market<&UnitedStates::make, unitedstates::Market::LiborImpact>},
    {"FederalReserve", &of_market<&UnitedStates::make, unitedstates::Market::FederalReserve>},
    {"SOFR", &of_market<&UnitedStates::make, unitedstates::Market::Sofr>},
};
constexpr MarketChoice CANADA[] = {
    {"Settlement", &of_market<&Canada::make, canada::Market::Settlement>},
    {"TSX", &of_market<&Canada::make, canada::Market::Tsx>},
};
constexpr MarketChoice BRAZIL[] = {
    {"Settlement", &of_market<&Brazil::make, brazil::Market::Settlement>},
    {"Exchange", &of_market<&Brazil::make, brazil::Market::Exchange>},
};
// Argentina::make needs no market argument, so its address goes into the table directly, without
// of_market.
constexpr MarketChoice ARGENTINA[] = {{"Merval", &Argentina::make}};
// Names are looked up within one country, so they may recur: "SSE" stands here and under CHINA,
// "MSE" under NORTH_MACEDONIA and MALTA.
constexpr MarketChoice CHILE[] = {{"SSE", &Chile::make}};
constexpr MarketChoice MEXICO[] = {{"BMV", &Mexico::make}};
constexpr MarketChoice UNITED_KINGDOM[] = {
    {"Settlement", &of_market<&UnitedKingdom::make, unitedkingdom::Market::Settlement>},
    {"Exchange", &of_market<&UnitedKingdom::make, unitedkingdom::Market::Exchange>},
    {"Metals", &of_market<&UnitedKingdom::make, unitedkingdom::Market::Metals>},
};
// The TARGET row has no label, so its method takes no argument and goes straight to this entry.
constexpr MarketChoice TARGET[] = {{"TARGET", &Target::make}};
constexpr MarketChoice GERMANY[] = {
    {"Settlement", &of_market<&Germany::make, germany::Market::Settlement>},
    {"FrankfurtStockExchange", &of_market<&Germany::make, germany::Market::FrankfurtStockExchange>},
    {"Xetra", &of_market<&Germany::make, germany::Market::Xetra>},
    {"Eurex", &of_market<&Germany::make, germany::Market::Eurex>},
    {"Euwax", &of_market<&Germany::make, germany::Market::Euwax>},
};
constexpr MarketChoice FRANCE[] = {
    {"Settlement", &of_market<&France::make, france::Market::Settlement>},
    {"Exchange", &of_market<&France::make, france::Market::Exchange>},
};
constexpr MarketChoice ITALY[] = {
    {"Settlement", &of_market<&Italy::make, italy::Market::Settlement>},
    {"Exchange", &of_market<&Italy::make, italy::Market::Exchange>},
};
constexpr MarketChoice AUSTRIA[] = {
    {"Settlement", &of_market<&Austria::make, austria::Market::Settlement>},
    {"Exchange", &of_market<&Austria::make, austria::Market::Exchange>},
};
// Like TARGET, this country and the three after it have no label in COUNTRIES, so their methods
// take no market argument.
constexpr MarketChoice SWITZERLAND[] = {{"Switzerland", &Switzerland::make}};
constexpr MarketChoice SWEDEN[] = {{"Sweden", &Sweden::make}};
constexpr MarketChoice NORWAY[] = {{"Norway", &Norway::make}};
constexpr MarketChoice DENMARK[] = {{"Denmark", &Denmark::make}};
constexpr MarketChoice FINLAND[] = {{"Finland", &Finland::make}};
constexpr MarketChoice ICELAND[] = {{"ICEX", &Iceland::make}};
constexpr MarketChoice POLAND[] = {
    {"Settlement", &of_market<&Poland::make, poland::Market::Settlement>},
    {"WSE", &of_market<&Poland::make, poland::Market::Wse>},
};
constexpr MarketChoice CZECH_REPUBLIC[] = {{"PSE", &CzechRepublic::make}};
constexpr MarketChoice SLOVAKIA[] = {{"BSSE", &Slovakia::make}};
constexpr MarketChoice HUNGARY[] = {{"Hungary", &Hungary::make}};
constexpr MarketChoice SLOVENIA[] = {{"LSE", &Slovenia::make}};
constexpr MarketChoice CROATIA[] = {{"ZSE", &Croatia::make}};
constexpr MarketChoice ROMANIA[] = {
    {"Public", &of_market<&Romania::make, romania::Market::Public>},
    {"BVB", &of_market<&Romania::make, romania::Market::Bvb>},
};
constexpr MarketChoice SERBIA[] = {{"BSE", &Serbia::make}};
constexpr MarketChoice MONTENEGRO[] = {{"MNSE", &Montenegro::make}};
// Limited at both ends: the first year stands here, the last in the NORTH_MACEDONIA row of
// COUNTRIES. Both come from constants of the core calendar, so extending its table moves the guard
// along with it.
constexpr MarketChoice NORTH_MACEDONIA[] = {{"MSE", &NorthMacedonia::make, NorthMacedonia::FIRST_TABULATED_YEAR}};
constexpr MarketChoice MALTA[] = {{"MSE", &Malta::make}};
constexpr MarketChoice UKRAINE[] = {{"USE", &Ukraine::make}};
// The first year is asked for per market. Russia::first_year has to be usable at compile time,
// because its result initialises a constexpr array. The russia row sets no last year, so these
// calendars are limited from below at most.
constexpr MarketChoice RUSSIA[] = {
    {"Settlement", &of_market<&Russia::make, russia::Market::Settlement>,
     Russia::first_year(russia::Market::Settlement)},
    {"MOEX", &of_market<&Russia::make, russia::Market::Exchange>, Russia::first_year(russia::Market::Exchange)},
};
// Both markets take the same first year, and the last year in the china row applies to both.
constexpr MarketChoice CHINA[] = {
    {"SSE", &of_market<&China::make, china::Market::Sse>, China::FIRST_TABULATED_YEAR},
    {"IB", &of_market<&China::make, china::Market::Ib>, China::FIRST_TABULATED_YEAR},
};
constexpr MarketChoice INDIA[] = {{"NSE", &India::make, India::FIRST_TABULATED_YEAR}};
constexpr MarketChoice JAPAN[] = {{"Japan", &Japan::make}};
// The first year is written out in every entry because it belongs to the market; an entry added
// without it would fall back to Date::MIN_YEAR and answer for years before the table.
constexpr MarketChoice ISRAEL[] = {
    {"Settlement", &of_market<&Israel::make, israel::Market::Settlement>, Israel::FIRST_TABULATED_YEAR},
    {"TASE", &of_market<&Israel::make, israel::Market::Tase>, Israel::FIRST_TABULATED_YEAR},
    {"SHIR", &of_market<&Israel::make, israel::Market::Shir>, Israel::FIRST_TABULATED_YEAR},
    {"Telbor", &of_market<&Israel::make, israel::Market::Telbor>, Israel::FIRST_TABULATED_YEAR},
};
constexpr MarketChoice TAIWAN[] = {{"TSEC", &Taiwan::make, Taiwan::FIRST_TABULATED_YEAR}};
constexpr MarketChoice TURKEY[] = {{"Turkey", &Turkey::make, Turkey::FIRST_TABULATED_YEAR}};
constexpr MarketChoice BOTSWANA[] = {{"Botswana", &Botswana::make}};
constexpr MarketChoice THAILAND[] = {{"Thailand", &Thailand::make, Thailand::FIRST_TABULATED_YEAR}};
constexpr MarketChoice AUSTRALIA[] = {
    {"Settlement", &of_market<&Australia::make, australia::Market::Settlement>},
    {"ASX", &of_market<&Australia::make, australia::Market::Asx>},
};
constexpr MarketChoice HONG_KONG[] = {{"HKEx", &HongKong::make, HongKong::FIRST_TABULATED_YEAR}};
// three names of the one Jakarta stock exchange calendar
constexpr MarketChoice INDONESIA[] = {{"BEJ", &Indonesia::make, Indonesia::FIRST_TABULATED_YEAR},
                                       {"JSX", &Indonesia::make, Indonesia::FIRST_TABULATED_YEAR},
                                       {"IDX", &Indonesia::make, Indonesia::FIRST_TABULATED_YEAR}};
constexpr MarketChoice SINGAPORE[] = {{"SGX", &Singapore::make, Singapore::FIRST_TABULATED_YEAR}};
constexpr MarketChoice UZBEKISTAN[] = {{"UZSE", &Uzbekistan::make, Uzbekistan::FIRST_TABULATED_YEAR}};
// No first year is given, but the new_zealand row has a last year, so the guard of these calendars
// refuses years after the table and none before it.
constexpr MarketChoice NEW_ZEALAND[] = {
    {"Wellington", &of_market<&NewZealand::make, newzealand::Market::Wellington>},
    {"Auckland", &of_market<&NewZealand::make, newzealand::Market::Auckland>},
};
// Bounded like China: one first year repeated in both entries, one last year in the country's row.
constexpr MarketChoice SOUTH_KOREA[] = {
    {"Settlement", &of_market<&SouthKorea::make, southkorea::Market::Settlement>, SouthKorea::FIRST_TABULATED_YEAR},
    {"KRX", &of_market<&SouthKorea::make, southkorea::Market::Krx>, SouthKorea::FIRST_TABULATED_YEAR},
};
constexpr MarketChoice SAUDI_ARABIA[] = {{"Tadawul", &SaudiArabia::make, SaudiArabia::FIRST_TABULATED_YEAR}};
// Neither a first nor a last year is set, here or in the south_africa row, so behind_year_check
// hands this calendar back unwrapped.
constexpr MarketChoice SOUTH_AFRICA[] = {{"SouthAfrica", &SouthAfrica::make}};

// The static methods, in the order the class lists them.
constexpr CountryCalendars COUNTRIES[] = {
    {.method = "united_states", .summary = "The US calendar.", .label = "UnitedStates market",
     .markets = UNITED_STATES},
    {.method = "canada", .summary = "The Canadian calendar.", .label = "Canada market", .markets = CANADA},
    {.method = "brazil", .summary = "The Brazilian calendar.", .label = "Brazil market", .markets = BRAZIL},
    {.method = "argentina", .summary = "The Argentine calendar.", .label = "Argentina market", .markets = ARGENTINA},
    {.method = "chile", .summary = "The Chilean calendar.", .label = "Chile market", .markets = CHILE},
    {.method = "mexico", .summary = "The Mexican calendar.", .label = "Mexico market", .markets = MEXICO},
    {.method = "united_kingdom", .summary = "The UK calendar.", .label = "UnitedKingdom market",
     .markets = UNITED_KINGDOM},
    {.method = "target", .summary = "The TARGET calendar.", .markets = TARGET,
     .returns = "The TARGET business-day calendar."},
    {.method = "germany", .summary = "The German calendar.", .label = "Germany market", .markets = GERMANY},
    {.method = "france", .summary = "The French calendar.", .label = "France market", .markets = FRANCE},
    {.method = "italy", .summary = "The Italian calendar.", .label = "Italy market", .markets = ITALY},
    {.method = "austria", .summary = "The Austrian calendar.", .label = "Austria market", .markets = AUSTRIA},
    {.method = "switzerland", .summary = "The Swiss calendar.", .markets = SWITZERLAND},
    {.method = "sweden", .summary = "The Swedish calendar.", .markets = SWEDEN},
    {.method = "norway", .summary = "The Norwegian calendar.", .markets = NORWAY},
    {.method = "denmark", .summary = "The Danish calendar.", .markets = DENMARK},
    {.method = "finland", .summary = "The Finnish calendar.", .markets = FINLAND},
    {.method = "iceland", .summary = "The Icelandic calendar.", .label = "Iceland market", .markets = ICELAND},
    {.method = "poland", .summary = "The Polish calendar.", .label = "Poland market", .markets = POLAND},
    {.method = "czech_republic", .summary = "The Czech calendar.", .label = "CzechRepublic market",
     .markets = CZECH_REPUBLIC},
    {.method = "slovakia", .summary = "The Slovak calendar.", .label = "Slovakia market", .markets = SLOVAKIA},
    {.method = "hungary", .summary = "The Hungarian calendar.", .markets = HUNGARY},
    {.method = "slovenia", .summary = "The Slovenian calendar.", .label = "Slovenia market", .markets = SLOVENIA},
    {.method = "croatia", .summary = "The Croatian calendar.", .label = "Croatia market", .markets = CROATIA},
    {.method = "romania", .summary = "The Romanian calendar.", .label = "Romania market", .markets = ROMANIA},
    {.method = "serbia", .summary = "The Serbian calendar.", .label = "Serbia market", .markets = SERBIA},
    {.method = "montenegro", .summary = "The Montenegrin calendar.", .label = "Montenegro market",
     .markets = MONTENEGRO},
    {.method = "north_macedonia", .summary = "The North Macedonian calendar.", .label = "NorthMacedonia market",
     .markets = NORTH_MACEDONIA, .last_year = NorthMacedonia::LAST_TABULATED_YEAR},
    {.method = "malta", .summary = "The Maltese calendar.", .label = "Malta market", .markets = MALTA},
    {.method = "ukraine", .summary = "The Ukrainian calendar.", .label = "Ukraine market", .markets = UKRAINE},
    {.method = "russia", .summary = "The Russian calendar.", .label = "Russia market", .markets = RUSSIA},
    {.method = "china", .summary = "The Chinese calendar.", .label = "China market", .markets = CHINA,
     .last_year = China::LAST_TABULATED_YEAR},
    {.method = "india", .summary = "The Indian calendar.", .label = "India market", .markets = INDIA,
     .last_year = India::LAST_TABULATED_YEAR},
    {.method = "japan", .summary = "The Japanese calendar.", .markets = JAPAN},
    {.method = "israel", .summary = "The Israeli calendar.", .label = "Israel market", .markets = ISRAEL,
     .last_year = Israel::LAST_TABULATED_YEAR},
    {.method = "taiwan", .summary = "The Taiwanese calendar.", .label = "Taiwan market", .markets = TAIWAN,
     .last_year = Taiwan::LAST_TABULATED_YEAR},
    {.method = "turkey", .summary = "The Turkish calendar.", .markets = TURKEY,
     .last_year = Turkey::LAST_TABULATED_YEAR},
    {.method = "botswana", .summary = "The Botswanan calendar.", .markets = BOTSWANA},
    {.method = "thailand", .summary = "The Thai calendar.", .markets = THAILAND,
     .last_year = Thailand::LAST_TABULATED_YEAR},
    {.method = "australia", .summary = "The Australian calendar.", .label = "Australia market",
     .markets = AUSTRALIA},
    {.method = "hong_kong", .summary = "The Hong Kong calendar.", .label = "HongKong market", .markets = HONG_KONG,
     .last_year = HongKong::LAST_TABULATED_YEAR},
    {.method = "indonesia", .summary = "The Indonesian calendar.", .label = "Indonesia market",
     .markets = INDONESIA, .last_year = Indonesia::LAST_TABULATED_YEAR,
     .note = "The public holidays are tabulated through 2027 only: every query on the calendar raises\n"
             "OrvaneError for a later date rather than silently omitting holidays."},
    {.method = "singapore", .summary = "The Singapore calendar.", .label = "Singapore market",
     .markets = SINGAPORE, .last_year = Singapore::LAST_TABULATED_YEAR},
    {.method = "uzbekistan", .summary = "The Uzbek calendar.", .label = "Uzbekistan market",
     .markets = UZBEKISTAN, .last_year = Uzbekistan::LAST_TABULATED_YEAR},
    {.method = "new_zealand", .summary = "The New Zealand calendar.", .label = "NewZealand market",
     .markets = NEW_ZEALAND, .last_year = NewZealand::LAST_TABULATED_YEAR},
    {.method = "south_korea", .summary = "The South Korean calendar.", .label = "SouthKorea market",
     .markets = SOUTH_KOREA, .last_year = SouthKorea::LAST_TABULATED_YEAR},
    {.method = "saudi_arabia", .summary = "The Saudi Arabian calendar.", .label = "SaudiArabia market",
     .markets = SAUDI_ARABIA, .last_year = SaudiArabia::LAST_TABULATED_YEAR,
     .note = "The Eid holidays are tabulated through 2027 only: every query on the calendar raises\n"
             "OrvaneError for a later date rather than silently omitting holidays."},
    {.method = "south_africa", .summary = "The South African calendar.", .markets = SOUTH_AFRICA},
};

// Sizes the docstring store and drives the registration, so a new row in COUNTRIES becomes a
// Python method without a change elsewhere in this namespace.
constexpr std::size_t COUNTRY_COUNT = std::size(COUNTRIES);

// ---- the methods -------------------------------------------------------------

PyCalendar build(const CountryCalendars& country, const MarketChoice& market) {
    // The one place where the two halves of the span meet: the lower bound from the market, the
    // upper from the country. For Argentina this gives Date::MIN_YEAR and no last year, hence no
    // year check.
    return PyCalendar(market.make(), market.first_year, country.last_year);
}

// The class builder takes the bound function as a template argument, which leaves no room for
// passing a row at run time. The row number is therefore part of the function's type, one instance
// per country.
template <std::size_t I>
PyCalendar with_market(Opt<std::string_view> market) {
    const CountryCalendars& country = COUNTRIES[I];
    // An omitted market becomes the name of the default entry and then takes the same search as a
    // given one: united_states() looks for "Settlement" and finds it at index 0.
    const std::string_view given = market ? *market : country.markets[country.default_market].name;
    // The first match wins, so two names in one array must differ by more than case. "nyse" finds
    // "NYSE"; for Indonesia, "bej", "jsx" and "idx" hit three entries with the same make function
    // and first year, and so give equal calendars.
    for (const MarketChoice& m : country.markets)
        if (equal_ignoring_ascii_case(m.name, given)) return build(country, m);
    // Put together after the search has failed, so a successful call does not pay for it. For
    // Canada the text is "Settlement, TSX".
    std::string names;
    for (const MarketChoice& m : country.markets) {
        if (!names.empty()) names += ", ";
        names += m.name;
    }
    // Declared [[noreturn]], which is why the function may end without a return statement.
    throw_unknown_name(country.label, given, names);
}

// The counterpart for rows without a label. There is no name to look up, so it cannot fail on an
// unknown market.
template <std::size_t I>
PyCalendar without_market() {
    const CountryCalendars& country = COUNTRIES[I];
    return build(country, country.markets[country.default_market]);
}

// ---- docstrings ------------------------------------------------------------------

std::string docstring(const CountryCalendars& c) {
    std::string doc(c.method);
    // The same test on the label that add_country uses to pick the function, so the signature
    // written here agrees with the arguments the method accepts.
    const bool takes_market = !c.label.empty();
    // Gives canada(market="Settlement") for a row with a label and sweden() for one without. The
    // default is read from the table, so it agrees with what with_market does when the argument is
    // omitted.
    if (takes_market) {
        doc += "(market=\"";
        doc += c.markets[c.default_market].name;
        doc += "\")";
    } else {
        doc += "()";
    }
    // The marker CPython looks for to split the signature from the text. It needs this exact form,
    // with the blank line after it, or the signature would show up as part of the help text.
    doc += "\n--\n\n";
    doc += c.summary;
    // The note goes in before the sections, as a paragraph of its own. Its text carries its own
    // line breaks, which are copied unchanged.
    if (!c.note.empty()) {
        doc += "\n\n";
        doc += c.note;
    }
    // A method without argument ends here: it has no Args section and no unknown market to list
    // under Raises. Sweden has no returns text and repeats its summary, "The Swedish calendar.";
    // TARGET uses its own wording.
    if (!takes_market) {
        doc += "\n\nReturns:\n    Calendar: ";
        doc += c.returns.empty() ? c.summary : c.returns;
        return doc;
    }
    doc += "\n\nArgs:\n    market (str): ";
    // A single market reads "Merval", the only market, instead of a list with one item. The count
    // is of names, so Indonesia, with three names for one calendar, gets the list.
    if (c.markets.size() == 1) {
        doc += "\"";
        doc += c.markets[0].name;
        doc += "\", the only market";
    } else {
        doc += "One of ";
        // The separator goes before every item except the first, so Canada reads One of
        // "Settlement", "TSX".
        for (std::size_t i = 0; i < c.markets.size(); ++i) {
            if (i > 0) doc += ", ";
            doc += "\"";
            doc += c.markets[i].name;
            doc += "\"";
        }
    }
    doc += "; matched ignoring case.\n\nReturns:\n    Calendar: ";
    // "The US calendar." has 16 characters; the first 15 are kept, and with the words appended
    // next the line reads "The US calendar for that market."
    doc += c.summary.substr(0, c.summary.size() - 1);  // before the full stop
    doc += " for that market.\n\nRaises:\n    OrvaneError: If market is not one of the accepted names.";
    return doc;
}

// CPython keeps the method table's docstrings for the life of the type.
std::array<std::string, COUNTRY_COUNT>& docstrings() {
    // A static array of fixed size: its strings keep their place in memory, as they might not in a
    // vector that grows. It is created on the first call.
    static std::array<std::string, COUNTRY_COUNT> docs;
    return docs;
}

template <std::size_t I>
void add_country(ClassBuilder<PyCalendar>& builder) {
    // A reference to the stored string and not a copy, since the pointer handed to the builder
    // below must stay valid after this function returns.
    std::string& doc = docstrings()[I];
    // The text has to be complete before c_str() is taken, and the string must not be modified
    // afterwards: an assignment may replace its buffer and leave the type with a dangling pointer.
    doc = docstring(COUNTRIES[I]);
    // Decided at compile time from the constant table, so for a given row just the chosen one of
    // the two functions is instantiated.
    if constexpr (COUNTRIES[I].label.empty())
        builder.static_method<&without_market<I>>(doc.c_str());
    else
        builder.static_method<&with_market<I>>(doc.c_str());
}

// The fold over the comma operator runs from left to right, so the methods are added in the order
// of COUNTRIES.
template <std::size_t... I>
void add_countries(ClassBuilder<PyCalendar>& builder, std::index_sequence<I...>) {
    (add_country<I>(builder), ...);
}

}  // namespace calendar_markets_detail

void add_market_constructors(ClassBuilder<PyCalendar>& builder) {
    namespace d = calendar_markets_detail;
    // Expands to the indices 0 to COUNTRY_COUNT - 1, one add_country call for each row. It works
    // on the caller's builder, so PyCalendar::create_type can go on adding properties and methods
    // to the same type afterwards.
    d::add_countries(builder, std::make_index_sequence<d::COUNTRY_COUNT>{});
}

}  // namespace orvane::py
