/*
 * Checks the ready-made inflation indexes against the terms they should carry and the history they
 * share. One test walks a table of price indexes, then writes fixings through one object or
 * straight into Settings and reads them back through another. The other test builds the generic
 * year-on-year index, whose terms come from the caller. Settings owns the stored figures under the
 * index name, so index objects here can be created and dropped freely between a write and a read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/indexes/inflation/eu_hicp.hpp"
#include "core/indexes/inflation/uk_hicp.hpp"
#include "core/indexes/inflation/uk_rpi.hpp"
#include "core/indexes/inflation/yy_generic_cpi.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace ready_made_inflation_indexes_test {
namespace {

TEST(ReadyMadeInflationIndexes, MetadataOfThePriceIndexes) {
    const auto settings = Settings::make();
    struct Case {
        std::shared_ptr<ZeroInflationIndex> index;
        const char* family;
        const char* region;
        const char* name;
        Currency currency;
    };
    const Case cases[] = {
        {UkRpi::make(settings), "RPI", "UK", "UK RPI", Currency::gbp()},
        {UkHicp::make(settings), "HICP", "UK", "UK HICP", Currency::gbp()},
        {EuHicp::make(settings), "HICP", "EU", "EU HICP", Currency::eur()},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.index->family_name(), c.family);
        EXPECT_EQ(c.index->region().name, c.region);
        EXPECT_EQ(c.index->region().code, c.region);
        EXPECT_EQ(c.index->name(), c.name);
        EXPECT_FALSE(c.index->revised());
        EXPECT_EQ(c.index->frequency(), Frequency::Monthly);
        EXPECT_EQ(c.index->availability_lag(), Period(1, TimeUnit::Months));
        EXPECT_EQ(c.index->currency().code, c.currency.code);
        EXPECT_EQ(c.index->currency().numeric_code, c.currency.numeric_code);
        // Compares shared pointers, so the index must hold this very Settings object and not an
        // equal one.
        EXPECT_EQ(c.index->settings(), settings);
        EXPECT_TRUE(c.index->zero_inflation_term_structure().is_empty());
    }
    // Same family, different names: separate histories.
    UkHicp::make(settings)->add_fixing(Date(1, Month::January, 2023), 120.0);
    EXPECT_EQ(EuHicp::make(settings)->past_fixing(Date(1, Month::January, 2023)), std::nullopt);
    // The figure was added on 1 January, yet 31 January holds it too, because an index fixing is
    // stored for each day of its period.
    EXPECT_EQ(settings->fixing("UK HICP", Date(31, Month::January, 2023)), 120.0);
    // Writing through Settings stores 300 on 1 May alone. The index still finds it for 20 May,
    // which shows that it looks a date up at the first day of its month.
    settings->add_fixings("UK RPI", std::vector<std::pair<Date, Real>>{{Date(1, Month::May, 2023), 300.0}});
    EXPECT_EQ(UkRpi::make(settings)->past_fixing(Date(20, Month::May, 2023)), 300.0);
}

TEST(ReadyMadeInflationIndexes, GenericYearOnYearIndexTakesTheCallersTerms) {
    const auto settings = Settings::make();
    const auto index = YyGenericCpi::make(Frequency::Quarterly, true, Period(2, TimeUnit::Months), Currency::usd(),
                                          settings);
    EXPECT_EQ(index->name(), "Generic YY_CPI");
    EXPECT_EQ(index->family_name(), "YY_CPI");
    EXPECT_EQ(index->region().name, "Generic");
    EXPECT_EQ(index->region().code, "GENERIC");
    EXPECT_TRUE(index->revised());
    EXPECT_FALSE(index->ratio());
    EXPECT_EQ(index->frequency(), Frequency::Quarterly);
    EXPECT_EQ(index->availability_lag(), Period(2, TimeUnit::Months));
    EXPECT_EQ(index->currency().code, "USD");
    EXPECT_TRUE(index->yoy_inflation_term_structure().is_empty());
    const auto plain = YyGenericCpi::make(Frequency::Monthly, false, Period(1, TimeUnit::Months), Currency(), settings);
    EXPECT_FALSE(plain->revised());
    // A default-constructed Currency is accepted as it is and keeps numeric code 0.
    EXPECT_EQ(plain->currency().numeric_code, 0);
}

}  // namespace
}  // namespace ready_made_inflation_indexes_test
}  // namespace orvane
