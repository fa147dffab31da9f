// FdmLinearOpLayout: the numbering of the points of a finite-difference grid
// with one or more directions, the first direction varying fastest, and the
// odometer iteration over those points.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

namespace orvane {

class FdmLinearOpLayout;

// One grid point during an iteration: its index and its coordinates. The
// coordinates of up to four directions live inline, so walking a layout in a
// time step allocates nothing.
class FdmLinearOpIterator {
public:
    // The point of index 0 of `layout`.
    explicit FdmLinearOpIterator(const FdmLinearOpLayout& layout);

    FdmLinearOpIterator(const FdmLinearOpIterator& other);
    FdmLinearOpIterator& operator=(const FdmLinearOpIterator& other);

    [[nodiscard]] std::size_t index() const noexcept { return index_; }
    [[nodiscard]] std::span<const std::size_t> coordinates() const noexcept {
        return {coordinates_data(), count_};
    }
    [[nodiscard]] std::span<const std::size_t> dims() const noexcept;

    // The next point: coordinate 0 grows; at its end it wraps to 0 and
    // carries into coordinate 1, and so on.
    FdmLinearOpIterator& operator++() noexcept;

    // Range-for support: the item is the iterator itself.
    [[nodiscard]] const FdmLinearOpIterator& operator*() const noexcept { return *this; }
    [[nodiscard]] bool operator==(std::default_sentinel_t) const noexcept;

private:
    static constexpr std::size_t INLINE_DIRECTIONS = 4;
    [[nodiscard]] const std::size_t* coordinates_data() const noexcept {
        return count_ <= INLINE_DIRECTIONS ? inline_.data() : heap_.data();
    }
    [[nodiscard]] std::size_t* coordinates_data() noexcept {
        return count_ <= INLINE_DIRECTIONS ? inline_.data() : heap_.data();
    }

    const FdmLinearOpLayout* layout_;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
    std::array<std::size_t, INLINE_DIRECTIONS> inline_{};
    std::vector<std::size_t> heap_;
};

class FdmLinearOpLayout {
public:
    // dims: points per direction; at least one direction (fatal "layout needs
    // at least one dimension" otherwise).
    explicit FdmLinearOpLayout(std::vector<std::size_t> dims);

    [[nodiscard]] std::span<const std::size_t> dims() const noexcept { return dims_; }
    [[nodiscard]] std::span<const std::size_t> spacing() const noexcept { return spacing_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

    // The iteration over every point, indices 0 .. size-1 in order.
    [[nodiscard]] FdmLinearOpIterator begin() const { return FdmLinearOpIterator(*this); }
    [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }
    [[nodiscard]] const FdmLinearOpLayout& iter() const noexcept { return *this; }

    // sum(c_i * spacing[i])
    [[nodiscard]] std::size_t index(std::span<const std::size_t> coordinates) const;

    // The index of the neighbour at `offset` (-1 or +1) in `direction` of the
    // point `item`, reflected at the ends of the direction: below the first
    // point lies the second, above the last the last-but-one.
    [[nodiscard]] std::size_t neighbourhood(const FdmLinearOpIterator& item, std::size_t direction,
                                            int offset) const noexcept;

private:
    std::vector<std::size_t> dims_;
    std::vector<std::size_t> spacing_;
    std::size_t size_;
};

}  // namespace orvane
