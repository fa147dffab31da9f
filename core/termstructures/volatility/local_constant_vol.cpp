/*
 * Answers one volatility for every time and level by reading a quote handle at each query. The
 * builder wraps a plain number in its own quote; the constructor takes a caller's handle and does
 * not register with it.
 */
#include "core/termstructures/volatility/local_constant_vol.hpp"

#include <optional>
#include <utility>

#include "core/quotes/simple_quote.hpp"

namespace orvane {

std::shared_ptr<LocalConstantVol> LocalConstantVol::make(Date reference_date, Real volatility,
                                                         DayCounter day_counter) {
    return std::make_shared<LocalConstantVol>(
        TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter)),
        make_quote_handle(volatility));
}

LocalConstantVol::LocalConstantVol(TermStructureBase base, Handle<Quote> volatility)
    : base_(std::move(base)), volatility_(std::move(volatility)) {}

Real LocalConstantVol::local_vol_impl(Real, Real) const { return volatility_.current_link()->value(); }

}  // namespace orvane
