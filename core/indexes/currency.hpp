// Currency: the plain description of an ISO 4217 currency that indexes carry.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// A plain value, copied rather than shared. Texts are UTF-8.
struct Currency {
    std::string name;
    std::string code;             // ISO 4217 three-letter code
    std::string symbol;           // may be empty
    std::string fraction_symbol;  // may be empty
    std::int32_t numeric_code = 0;
    std::int32_t fractions_per_unit = 0;

    Currency() = default;
    Currency(std::string name, std::string code, std::int32_t numeric_code, std::string symbol,
             std::string fraction_symbol, std::int32_t fractions_per_unit);

    // The predefined currencies.
    [[nodiscard]] static Currency eur();
    [[nodiscard]] static Currency gbp();
    [[nodiscard]] static Currency jpy();
    [[nodiscard]] static Currency usd();

    // Currencies are the same when their names are.
    friend bool operator==(const Currency& a, const Currency& b) noexcept { return a.name == b.name; }
};

// Messages show the ISO code.
void display(std::string& out, const Currency& c);

}  // namespace orvane
