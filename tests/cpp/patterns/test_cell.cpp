/*
 * Tests a cell whose borrow rules are enforced at run time: many shared borrows or one exclusive
 * borrow, never both. Guards hold the borrow and give it back when destroyed, so the inner blocks
 * decide when the cell is free again. The tests also cover exceptions, moved guards and the
 * pointer helpers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "core/patterns/cell.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Cell, SharedBorrowsCoexistAndExcludeTheExclusiveOne) {
    auto cell = shared_mut(5);
    {
        auto a = cell->borrow();
        auto b = cell->borrow();
        EXPECT_EQ(*a + *b, 10);
        EXPECT_TRUE(cell->is_borrowed());
        EXPECT_FALSE(cell->is_borrowed_mut());
        // A conflict gives an empty optional from the try form but is fatal in the plain form.
        EXPECT_FALSE(cell->try_borrow_mut().has_value());
        EXPECT_FATAL((void)cell->borrow_mut(), "already borrowed");
    }
    EXPECT_FALSE(cell->is_borrowed());
    {
        auto w = cell->borrow_mut();
        *w = 7;
        EXPECT_TRUE(cell->is_borrowed_mut());
        EXPECT_FALSE(cell->try_borrow().has_value());
        EXPECT_FALSE(cell->try_borrow_mut().has_value());
        EXPECT_FATAL((void)cell->borrow(), "already mutably borrowed");
        EXPECT_FATAL((void)cell->borrow_mut(), "already borrowed");
    }
    EXPECT_EQ(*cell->borrow(), 7);
    EXPECT_FALSE(cell->is_borrowed());
}

TEST(Cell, GuardsReleaseOnExceptionsAndFollowMoves) {
    auto cell = shared_mut(std::string("x"));
    try {
        auto w = cell->borrow_mut();
        w->append("y");
        // Unwinding destroys the guard, which releases the borrow; the appended text stays.
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(cell->is_borrowed());
    EXPECT_EQ(*cell->borrow(), "xy");

    std::optional<RefMut<std::string>> held = cell->try_borrow_mut();
    ASSERT_TRUE(held.has_value());
    RefMut<std::string> moved = std::move(*held);
    // The optional still contained a guard after the move, so its destructor runs here and must
    // not free the borrow now owned by moved.
    held.reset();  // the moved-from guard releases nothing
    EXPECT_TRUE(cell->is_borrowed_mut());
    {
        // The borrow passes to sink and ends with this block, although moved is still alive.
        RefMut<std::string> sink = std::move(moved);
    }
    EXPECT_FALSE(cell->is_borrowed());
}

TEST(Cell, SharedMovesAValueIntoANewPointer) {
    auto p = shared(std::string("abc"));
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(*p, "abc");
    auto c = shared_mut(1.5);
    EXPECT_EQ(c.use_count(), 1);
    EXPECT_FALSE(c->is_borrowed());
}

}  // namespace
}  // namespace orvane
