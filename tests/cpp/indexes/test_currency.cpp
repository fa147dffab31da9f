/*
 * Checks the predefined currencies field by field and the meaning of equality between currencies.
 * A table drives the first test, while the second builds a currency by hand to pin the order of
 * the constructor's arguments. Symbols are written as UTF-8 byte escapes, so their expected values
 * do not depend on the source file's encoding.
 */
#include <gtest/gtest.h>

#include "core/indexes/currency.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(Currency, PredefinedCurrencies) {
    struct Case {
        Currency currency;
        const char* name;
        const char* code;
        int numeric_code;
        const char* symbol;
        const char* fraction_symbol;
    } cases[] = {
        {Currency::eur(), "European Euro", "EUR", 978, "", ""},
        {Currency::gbp(), "British pound sterling", "GBP", 826, "\xc2\xa3", "p"},
        {Currency::jpy(), "Japanese yen", "JPY", 392, "\xc2\xa5", ""},
        {Currency::usd(), "U.S. dollar", "USD", 840, "$", "\xc2\xa2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.currency.name, c.name);
        EXPECT_EQ(c.currency.code, c.code);
        EXPECT_EQ(c.currency.numeric_code, c.numeric_code);
        EXPECT_EQ(c.currency.symbol, c.symbol);
        EXPECT_EQ(c.currency.fraction_symbol, c.fraction_symbol);
        EXPECT_EQ(c.currency.fractions_per_unit, 100);
        // The display form is the three-letter code, not the name or the symbol.
        EXPECT_EQ(to_display(c.currency), c.code);
    }
    // The pound sign is one character but is encoded as C2 A3, and size() counts bytes.
    EXPECT_EQ(Currency::gbp().symbol.size(), 2u);  // UTF-8, two bytes
}

TEST(Currency, ConstructorTakesTheFieldsInItsOwnOrder) {
    const Currency c("Swiss franc", "CHF", 756, "Fr", "Rp", 100);
    EXPECT_EQ(c.name, "Swiss franc");
    EXPECT_EQ(c.code, "CHF");
    EXPECT_EQ(c.numeric_code, 756);
    EXPECT_EQ(c.symbol, "Fr");
    EXPECT_EQ(c.fraction_symbol, "Rp");
    EXPECT_EQ(c.fractions_per_unit, 100);
    EXPECT_EQ(c, Currency("Swiss franc", "XXX", 0, "", "", 1));  // compared by name
    EXPECT_FALSE(c == Currency::eur());
}

}  // namespace
}  // namespace orvane
