/*
 * Supplies the predefined currencies, each call building a fresh value, and prints a currency by
 * its code.
 */
#include "core/indexes/currency.hpp"

#include <utility>

namespace orvane {

Currency::Currency(std::string name_, std::string code_, std::int32_t numeric_code_, std::string symbol_,
                   std::string fraction_symbol_, std::int32_t fractions_per_unit_)
    : name(std::move(name_)),
      code(std::move(code_)),
      symbol(std::move(symbol_)),
      fraction_symbol(std::move(fraction_symbol_)),
      numeric_code(numeric_code_),
      fractions_per_unit(fractions_per_unit_) {}

Currency Currency::eur() { return Currency("European Euro", "EUR", 978, "", "", 100); }
// Symbols outside ASCII are spelled as UTF-8 bytes, independent of the source encoding. A hex
// escape swallows hex digits that follow it, so text added after one needs a separate literal.
Currency Currency::gbp() { return Currency("British pound sterling", "GBP", 826, "\xc2\xa3", "p", 100); }
Currency Currency::jpy() { return Currency("Japanese yen", "JPY", 392, "\xc2\xa5", "", 100); }
Currency Currency::usd() { return Currency("U.S. dollar", "USD", 840, "$", "\xc2\xa2", 100); }

void display(std::string& out, const Currency& c) { out += c.code; }

}  // namespace orvane
