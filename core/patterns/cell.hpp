// Cell<T>: a value with run-time borrow tracking, the core library's shared
// mutable state when held by std::shared_ptr ("shared cell").
//
// A cell admits any number of shared borrows or one exclusive borrow at a
// time; the guards returned by borrow()/borrow_mut() release on every exit.
// The borrow state is also what the observer pattern reads to decide whether
// an observer is busy. A conflicting borrow is an internal fault (FatalError);
// the try_ forms report it as an empty optional instead.
//
// Single-threaded, like everything that takes part in notifications.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "support/fatal.hpp"

namespace orvane {

// The borrow state of one cell, without the value: observers are reached
// through it without knowing the type the cell holds.
class BorrowFlag {
public:
    BorrowFlag() noexcept = default;
    BorrowFlag(const BorrowFlag&) = delete;
    BorrowFlag& operator=(const BorrowFlag&) = delete;

    // Borrowed in either way.
    [[nodiscard]] bool is_borrowed() const noexcept { return state_ != 0; }
    [[nodiscard]] bool is_borrowed_mut() const noexcept { return state_ < 0; }

    // Raw acquisition and release, for the guards below.
    [[nodiscard]] bool try_acquire_shared() const noexcept {
        if (state_ < 0) return false;
        ++state_;
        return true;
    }
    [[nodiscard]] bool try_acquire_exclusive() const noexcept {
        if (state_ != 0) return false;
        state_ = -1;
        return true;
    }
    void release_shared() const noexcept { --state_; }
    void release_exclusive() const noexcept { state_ = 0; }

    void acquire_shared() const {
        if (!try_acquire_shared()) [[unlikely]] refuse_shared();
    }
    void acquire_exclusive() const {
        if (!try_acquire_exclusive()) [[unlikely]] refuse_exclusive();
    }

private:
    // The failures, out of line so that a borrow stays a few instructions.
    [[noreturn, gnu::cold, gnu::noinline]] static void refuse_shared() { fatal("already mutably borrowed"); }
    [[noreturn, gnu::cold, gnu::noinline]] static void refuse_exclusive() { fatal("already borrowed"); }

    // 0 free, n > 0 shared borrows, -1 exclusively borrowed.
    mutable std::ptrdiff_t state_ = 0;
};

// RAII: an exclusive borrow of a flag (the value is reached separately).
class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(const BorrowFlag& flag) : flag_(&flag) { flag.acquire_exclusive(); }
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
    ~ExclusiveBorrow() { flag_->release_exclusive(); }

private:
    const BorrowFlag* flag_;
};

// RAII: a shared borrow of a flag.
class SharedBorrow {
public:
    explicit SharedBorrow(const BorrowFlag& flag) : flag_(&flag) { flag.acquire_shared(); }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    ~SharedBorrow() { flag_->release_shared(); }

private:
    const BorrowFlag* flag_;
};

template <class T>
class Cell;

// A shared borrow of a cell's value; movable, released on destruction.
template <class T>
class Ref {
public:
    Ref(Ref&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref& operator=(Ref&&) = delete;
    ~Ref() {
        if (cell_) cell_->flag().release_shared();
    }

    [[nodiscard]] const T& operator*() const noexcept { return cell_->value_; }
    [[nodiscard]] const T* operator->() const noexcept { return &cell_->value_; }
    [[nodiscard]] const T& get() const noexcept { return cell_->value_; }

private:
    friend class Cell<T>;
    explicit Ref(const Cell<T>* cell) noexcept : cell_(cell) {}
    const Cell<T>* cell_;
};

// An exclusive borrow of a cell's value; movable, released on destruction.
template <class T>
class RefMut {
public:
    RefMut(RefMut&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    RefMut(const RefMut&) = delete;
    RefMut& operator=(const RefMut&) = delete;
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut() {
        if (cell_) cell_->flag().release_exclusive();
    }

    [[nodiscard]] T& operator*() const noexcept { return cell_->value_; }
    [[nodiscard]] T* operator->() const noexcept { return &cell_->value_; }
    [[nodiscard]] T& get() const noexcept { return cell_->value_; }

private:
    friend class Cell<T>;
    explicit RefMut(Cell<T>* cell) noexcept : cell_(cell) {}
    Cell<T>* cell_;
};

template <class T>
class Cell : private BorrowFlag {
public:
    template <class... Args>
    explicit Cell(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
    explicit Cell(T value) : value_(std::move(value)) {}
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Fatal while exclusively borrowed.
    [[nodiscard]] Ref<T> borrow() const {
        acquire_shared();
        return Ref<T>(this);
    }
    // Fatal while borrowed in any way.
    [[nodiscard]] RefMut<T> borrow_mut() {
        acquire_exclusive();
        return RefMut<T>(this);
    }
    [[nodiscard]] std::optional<Ref<T>> try_borrow() const {
        if (!try_acquire_shared()) return std::nullopt;
        return Ref<T>(this);
    }
    [[nodiscard]] std::optional<RefMut<T>> try_borrow_mut() {
        if (!try_acquire_exclusive()) return std::nullopt;
        return RefMut<T>(this);
    }

    using BorrowFlag::is_borrowed;
    using BorrowFlag::is_borrowed_mut;

    [[nodiscard]] const BorrowFlag& flag() const noexcept { return *this; }

    // The value without a borrow: only for code that holds a borrow of this
    // cell through flag() (the observer pattern does).
    [[nodiscard]] T& unchecked_value() noexcept { return value_; }

private:
    friend class Ref<T>;
    friend class RefMut<T>;
    T value_;
};

// Moves a value into a new shared pointer.
template <class T>
[[nodiscard]] std::shared_ptr<T> shared(T value) {
    return std::make_shared<T>(std::move(value));
}

// Moves a value into a new shared cell (not borrowed).
template <class T>
[[nodiscard]] std::shared_ptr<Cell<T>> shared_mut(T value) {
    return std::make_shared<Cell<T>>(std::move(value));
}

// Builds the value in place in a new shared cell (for types that cannot move).
template <class T, class... Args>
[[nodiscard]] std::shared_ptr<Cell<T>> make_shared_cell(Args&&... args) {
    return std::make_shared<Cell<T>>(std::in_place, std::forward<Args>(args)...);
}

}  // namespace orvane
