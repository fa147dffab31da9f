// HolidaySetCell: a calendar's shared, mutable ordered set of dates behind a
// run-time borrow check (any number of shared borrows, or one exclusive one).
//
// The sets are read inside every business-day test; mutating one while such a
// read is running is a fault of the caller and throws FatalError. Guards are
// RAII, so the borrow state is restored on every exit.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "core/time/date.hpp"

namespace orvane {

using HolidaySet = std::set<Date>;

namespace holiday_set_detail {
[[noreturn]] void borrow_conflict(bool wanted_exclusive);
}  // namespace holiday_set_detail

class HolidaySetCell {
public:
    class Ref {
    public:
        explicit Ref(const HolidaySetCell& cell) : cell_(&cell) {
            if (cell.state_ < 0) [[unlikely]]
                holiday_set_detail::borrow_conflict(false);
            ++cell.state_;
        }
        ~Ref() { --cell_->state_; }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        [[nodiscard]] const HolidaySet& operator*() const noexcept { return cell_->value_; }
        [[nodiscard]] const HolidaySet* operator->() const noexcept { return &cell_->value_; }

    private:
        const HolidaySetCell* cell_;
    };

    class RefMut {
    public:
        explicit RefMut(HolidaySetCell& cell) : cell_(&cell) {
            if (cell.state_ != 0) [[unlikely]]
                holiday_set_detail::borrow_conflict(true);
            cell.state_ = -1;
        }
        ~RefMut() { cell_->state_ = 0; }
        RefMut(const RefMut&) = delete;
        RefMut& operator=(const RefMut&) = delete;
        [[nodiscard]] HolidaySet& operator*() const noexcept { return cell_->value_; }
        [[nodiscard]] HolidaySet* operator->() const noexcept { return &cell_->value_; }

    private:
        HolidaySetCell* cell_;
    };

    HolidaySetCell() = default;
    explicit HolidaySetCell(HolidaySet value) : value_(std::move(value)) {}
    HolidaySetCell(const HolidaySetCell&) = delete;
    HolidaySetCell& operator=(const HolidaySetCell&) = delete;

    // Shared borrow; fatal while an exclusive borrow is held.
    [[nodiscard]] Ref borrow() const { return Ref(*this); }
    // Exclusive borrow; fatal while any borrow is held.
    [[nodiscard]] RefMut borrow_mut() { return RefMut(*this); }
    [[nodiscard]] bool is_borrowed() const noexcept { return state_ != 0; }

private:
    HolidaySet value_;
    // > 0: number of shared borrows; -1: borrowed exclusively.
    mutable std::int32_t state_ = 0;
};

}  // namespace orvane
