// The market under the swaption cube tests: a flat 3% EUR curve with six-
// month Euribor, a 2Y short and a 10Y long swap index that differ in their
// fixed-leg frequency (so the index choice shows in the at-the-money strike),
// and an at-the-money matrix over live quotes moving with the evaluation
// date.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/indexes/swap_index.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"

namespace orvane::swaption_cube_test {

inline Period y(std::int32_t n) { return Period(n, TimeUnit::Years); }
inline Period mo(std::int32_t n) { return Period(n, TimeUnit::Months); }

using QuoteRows = SwaptionVolatilityCube::QuoteRows;

// Rows of fresh quotes, value f(row, column).
template <class F>
QuoteRows quote_rows(std::size_t rows, std::size_t columns, F f) {
    QuoteRows result(rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) result[r].emplace_back(SimpleQuote::make(f(r, c)));
    return result;
}

inline QuoteRows constant_rows(std::size_t rows, std::size_t columns, Real value) {
    return quote_rows(rows, columns, [value](std::size_t, std::size_t) { return value; });
}

struct CubeMarket {
    swap_index_test::SwapMarket market;
    std::shared_ptr<SwapIndex> short_index;
    std::shared_ptr<SwapIndex> long_index;

    CubeMarket() {
        short_index = market.swap_index(y(2));
        long_index = index_like(y(10), mo(6));
    }

    // The swap index of the test's conventions at `tenor`, fixed leg every
    // `fixed_leg_tenor`.
    [[nodiscard]] std::shared_ptr<SwapIndex> index_like(Period tenor, Period fixed_leg_tenor) const {
        return SwapIndex::make("EuriborSwapIsdaFixA", tenor, 2, Currency::eur(), Target::make(), fixed_leg_tenor,
                               BusinessDayConvention::ModifiedFollowing,
                               Thirty360::with_convention(Thirty360::Convention::BondBasis), market.euribor,
                               market.settings);
    }

    // An at-the-money matrix over `vols` (rows by option tenor), optionally
    // with lognormal shifts.
    [[nodiscard]] std::shared_ptr<SwaptionVolatilityMatrix> atm_matrix(
        std::vector<Period> option_tenors, std::vector<Period> swap_tenors, QuoteRows vols,
        SwaptionVolatilityMatrix::ShiftRows shifts = {}) const {
        return SwaptionVolatilityMatrix::moving(Target::make(), BusinessDayConvention::ModifiedFollowing,
                                                std::move(option_tenors), std::move(swap_tenors), std::move(vols),
                                                Actual365Fixed::make(), VolatilityType::ShiftedLognormal,
                                                std::move(shifts), market.settings);
    }
};

}  // namespace orvane::swaption_cube_test
