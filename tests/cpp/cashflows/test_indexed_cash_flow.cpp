/*
 * Checks that an indexed cash flow hands back its construction terms, scales its notional by the
 * ratio of two index values, and passes on notifications that start in the settings used by its
 * index.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/cashflows/indexed_cash_flow.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/patterns/cell.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace indexed_cash_flow_test {

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

TEST(IndexedCashFlow, KeepsItsTermsAndHearsItsIndex) {
    const auto settings = Settings::make();
    const std::shared_ptr<const IborIndex> index = Euribor::six_months(Handle<YieldTermStructure>(), settings);
    const Date base(1, Month::March, 2024), fixing(1, Month::March, 2025), payment(5, Month::March, 2025);
    const IndexedCashFlow<IborIndex> growth(index, base, fixing, payment, true, 1000.0);
    const IndexedCashFlow<IborIndex> full(index, base, fixing, payment, false, 1000.0);
    EXPECT_EQ(growth.base_date(), base);
    EXPECT_EQ(growth.fixing_date(), fixing);
    EXPECT_EQ(growth.payment_date(), payment);
    EXPECT_EQ(growth.notional(), 1000.0);
    EXPECT_EQ(growth.index(), index);
    // The flag decides whether the notional itself is left out: 1000 × (125 / 100 − 1) is 250,
    // while the other flow pays 1000 × 125 / 100, or 1250.
    EXPECT_EQ(growth.amount_from(100.0, 125.0), 250.0);
    EXPECT_EQ(full.amount_from(100.0, 125.0), 1250.0);

    const auto counter = make_shared_cell<Counter>();
    growth.observable().register_observer(counter);
    // The date change travels through the index and the flow, and must be heard exactly once.
    settings->set_evaluation_date(base);
    EXPECT_EQ(counter->borrow()->count, 1);
}

}  // namespace indexed_cash_flow_test
}  // namespace orvane
