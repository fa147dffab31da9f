// The market constructors of the Python Calendar: one static method per row
// of the country table in py/time/calendar_markets.cpp.
//
// Adding a country is one row there (and, for a country with several
// markets, its list of accepted names): the method name, the docstring's
// summary line, the label of the unknown-market message, the accepted names
// in message order with the core calendar each builds and its first year,
// the default market and the last tabulated year. The rest (the optional
// `market` argument, matching ignoring ASCII case, the message, the
// docstring and the recorded span) follows from the row.
#pragma once

#include "py/time/calendar.hpp"
#include "py/toolkit/class_builder.hpp"

namespace orvane::py {

// Adds the market constructors to the Calendar class, in table order.
void add_market_constructors(ClassBuilder<PyCalendar>& builder);

}  // namespace orvane::py
