#include "core/instruments/cds_maturity.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using U = TimeUnit;
using DG = DateGeneration;

TEST(CdsMaturity, RollsFromTheRulesPreviousTwentieth) {
    struct Case {
        Date trade;
        Period tenor;
        DG rule;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        // Since 2015 a June roll moves the on-the-run contract back a quarter.
        {Date(21, Month::June, 2021), Period(5, U::Years), DG::CDS2015, Date(20, Month::June, 2026)},
        {Date(21, Month::June, 2021), Period(5, U::Years), DG::CDS, Date(20, Month::September, 2026)},
        {Date(21, Month::June, 2021), Period(5, U::Years), DG::OldCDS, Date(20, Month::September, 2026)},
        // A March anchor is not moved under CDS2015.
        {Date(21, Month::April, 2021), Period(1, U::Years), DG::CDS2015, Date(20, Month::June, 2022)},
        {Date(21, Month::April, 2021), Period(6, U::Months), DG::CDS2015, Date(20, Month::December, 2021)},
        // Zero tenors: matured after a June or December roll under CDS2015,
        // the next quarter date otherwise.
        {Date(21, Month::June, 2021), Period(0, U::Months), DG::CDS2015, std::nullopt},
        {Date(5, Month::January, 2022), Period(0, U::Months), DG::CDS2015, std::nullopt},
        {Date(21, Month::April, 2021), Period(0, U::Months), DG::CDS2015, Date(20, Month::June, 2021)},
        {Date(21, Month::June, 2021), Period(0, U::Months), DG::CDS, Date(20, Month::September, 2021)},
        {Date(21, Month::June, 2021), Period(0, U::Years), DG::CDS, Date(20, Month::September, 2021)},
        // On the roll date itself the anchor is that date.
        {Date(20, Month::September, 2021), Period(3, U::Months), DG::CDS, Date(20, Month::March, 2022)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cds_maturity(c.trade, c.tenor, c.rule), c.expected)
            << to_display(c.trade) << " " << to_display(c.tenor) << " " << to_display(c.rule);
    }
}

TEST(CdsMaturity, RefusesOtherRulesTenorsAndMaturities) {
    const Date trade(21, Month::June, 2021);
    EXPECT_CORE_ERROR((void)cds_maturity(trade, Period(5, U::Years), DG::Backward),
                      "cds_maturity should only be used with date generation rule CDS2015, CDS or OldCDS");
    EXPECT_CORE_ERROR((void)cds_maturity(trade, Period(5, U::Years), DG::TwentiethIMM),
                      "cds_maturity should only be used with date generation rule CDS2015, CDS or OldCDS");
    for (const Period& tenor : {Period(4, U::Months), Period(1, U::Weeks), Period(13, U::Weeks), Period(90, U::Days)}) {
        EXPECT_CORE_ERROR((void)cds_maturity(trade, tenor, DG::CDS2015),
                          "cds_maturity expects a tenor that is a multiple of 3 months.");
    }
    EXPECT_CORE_ERROR((void)cds_maturity(trade, Period(0, U::Months), DG::OldCDS),
                      "A tenor of 0M is not supported for OldCDS.");
    EXPECT_CORE_ERROR((void)cds_maturity(trade, Period(-3, U::Months), DG::CDS),
                      "error calculating CDS maturity. Tenor is -3M, trade date is 2021-06-21 generating a maturity of "
                      "2021-06-20 <= trade date.");
    // A maturity past 2199 names the serial it would have (2203-12-20 here).
    EXPECT_CORE_ERROR((void)cds_maturity(Date(15, Month::January, 2199), Period(5, U::Years), DG::CDS),
                      "Date's serial number (111023) outside allowed range [367-109574], i.e. [1901-01-01, "
                      "2199-12-31]");
    // Early in 1901 the tenor is refused first; a roll date before 1901 is an error, not a fatal assertion.
    const Date early(5, Month::January, 1901);
    EXPECT_CORE_ERROR((void)cds_maturity(early, Period(0, U::Months), DG::OldCDS),
                      "A tenor of 0M is not supported for OldCDS.");
    try {
        (void)cds_maturity(early, Period(1, U::Years), DG::CDS);
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_FALSE(e.message().empty());
    }
}

}  // namespace
}  // namespace orvane
