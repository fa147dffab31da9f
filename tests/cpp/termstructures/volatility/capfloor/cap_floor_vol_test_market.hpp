// A small market for the cap/floor term-volatility and stripping tests: a
// Settings object on 10 January 2024, a flat 3% moving curve on TARGET, a
// three-month Euribor index forecasting on it, and moving term-volatility
// surfaces with no settlement days on TARGET, Following, Actual/365 (Fixed).
#pragma once

#include <memory>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/math/matrix.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::cap_floor_vol_test {

inline Period years(int n) { return Period(n, TimeUnit::Years); }
inline Period months(int n) { return Period(n, TimeUnit::Months); }

struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{10, Month::January, 2024};
    RelinkableHandle<YieldTermStructure> curve;
    std::shared_ptr<IborIndex> index;

    explicit Market(Real rate = 0.03) {
        settings->set_evaluation_date(today);
        curve.link_to(FlatForward::moving_with_rate(0, Target::make(), Actual365Fixed::make(), Compounding::Continuous,
                                                    Frequency::Annual, settings, rate));
        index = Euribor::three_months(curve, settings);
    }

    // Quotes by tenor (rows) and strike (columns).
    [[nodiscard]] static CapFloorTermVolSurface::QuoteMatrix quotes(
        const std::vector<std::vector<std::shared_ptr<SimpleQuote>>>& values) {
        CapFloorTermVolSurface::QuoteMatrix out;
        for (const auto& row : values) {
            out.emplace_back();
            for (const auto& q : row) out.back().emplace_back(q);
        }
        return out;
    }

    // A moving surface of numbers, every entry `vol`.
    [[nodiscard]] std::shared_ptr<CapFloorTermVolSurface> flat_surface(std::vector<Period> tenors,
                                                                       std::vector<Real> strikes, Real vol) const {
        Matrix m = Matrix::with_size(tenors.size(), strikes.size());
        for (std::size_t i = 0; i < tenors.size(); ++i)
            for (std::size_t j = 0; j < strikes.size(); ++j) m(i, j) = vol;
        return CapFloorTermVolSurface::moving_from_matrix(0, Target::make(), BusinessDayConvention::Following,
                                                          std::move(tenors), std::move(strikes), m,
                                                          Actual365Fixed::make(), settings);
    }

    // A moving surface over live quotes, each set to `vol`; the quotes are
    // returned through `out`.
    [[nodiscard]] std::shared_ptr<CapFloorTermVolSurface> quoted_surface(
        std::vector<Period> tenors, std::vector<Real> strikes, Real vol,
        std::vector<std::vector<std::shared_ptr<SimpleQuote>>>& out) const {
        out.assign(tenors.size(), {});
        for (auto& row : out)
            for (std::size_t j = 0; j < strikes.size(); ++j) row.push_back(SimpleQuote::make(vol));
        return CapFloorTermVolSurface::moving(0, Target::make(), BusinessDayConvention::Following, std::move(tenors),
                                              std::move(strikes), quotes(out), Actual365Fixed::make(), settings);
    }

    // A moving ATM curve, every quote `vol`.
    [[nodiscard]] std::shared_ptr<CapFloorTermVolCurve> flat_curve(std::vector<Period> tenors, Real vol,
                                                                   std::vector<std::shared_ptr<SimpleQuote>>* out =
                                                                       nullptr) const {
        std::vector<Handle<Quote>> handles;
        for (std::size_t i = 0; i < tenors.size(); ++i) {
            auto q = SimpleQuote::make(vol);
            if (out) out->push_back(q);
            handles.emplace_back(q);
        }
        return CapFloorTermVolCurve::moving(0, Target::make(), BusinessDayConvention::Following, std::move(tenors),
                                            std::move(handles), Actual365Fixed::make(), settings);
    }
};

}  // namespace orvane::cap_floor_vol_test
