/*
 * Numbers the points of a multi-directional grid and walks over them. The layout turns coordinates
 * into an index through per-direction strides, while the iterator advances index and coordinates
 * together, which avoids divisions. The iterator keeps a pointer to its layout, so the layout must
 * outlive it.
 */
#include "core/methods/finitedifferences/operators/fdm_linear_op_layout.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "support/assert.hpp"

namespace orvane {

FdmLinearOpIterator::FdmLinearOpIterator(const FdmLinearOpLayout& layout)
    : layout_(&layout), count_(layout.dims().size()) {
    // Up to four directions use the zero-initialised inline array, so the start is the origin in
    // either storage.
    if (count_ > INLINE_DIRECTIONS) heap_.assign(count_, 0);
}

FdmLinearOpIterator::FdmLinearOpIterator(const FdmLinearOpIterator& other)
    : layout_(other.layout_), index_(other.index_), count_(other.count_), inline_(other.inline_),
      heap_(other.heap_) {}

FdmLinearOpIterator& FdmLinearOpIterator::operator=(const FdmLinearOpIterator& other) {
    layout_ = other.layout_;
    index_ = other.index_;
    count_ = other.count_;
    inline_ = other.inline_;
    heap_ = other.heap_;
    return *this;
}

std::span<const std::size_t> FdmLinearOpIterator::dims() const noexcept { return layout_->dims(); }

// With dims {3, 2}, stepping from (2, 0) at index 2 wraps coordinate 0 and carries, giving (0, 1)
// at index 3. Stepping past the last point wraps all coordinates to 0, so only the index can
// reveal the end.
FdmLinearOpIterator& FdmLinearOpIterator::operator++() noexcept {
    ++index_;
    std::size_t* c = coordinates_data();
    const auto dims = layout_->dims();
    for (std::size_t d = 0; d < count_; ++d) {
        if (++c[d] < dims[d]) break;
        c[d] = 0;
    }
    return *this;
}

bool FdmLinearOpIterator::operator==(std::default_sentinel_t) const noexcept { return index_ >= layout_->size(); }

FdmLinearOpLayout::FdmLinearOpLayout(std::vector<std::size_t> dims) : dims_(std::move(dims)) {
    ORV_ASSERT(!dims_.empty(), "layout needs at least one dimension");
    spacing_.assign(dims_.size(), 1);
    // Each stride is the number of points in all earlier directions: dims {3, 2, 4} give strides
    // {1, 3, 6} and size 24.
    for (std::size_t i = 1; i < dims_.size(); ++i) spacing_[i] = spacing_[i - 1] * dims_[i - 1];
    size_ = spacing_.back() * dims_.back();
}

std::size_t FdmLinearOpLayout::index(std::span<const std::size_t> coordinates) const {
    ORV_ASSERT(coordinates.size() == dims_.size(), "inconsistent number of coordinates");
    std::size_t idx = 0;
    for (std::size_t i = 0; i < coordinates.size(); ++i) idx += coordinates[i] * spacing_[i];
    return idx;
}

std::size_t FdmLinearOpLayout::neighbourhood(const FdmLinearOpIterator& item, std::size_t direction,
                                             int offset) const noexcept {
    const std::size_t n = dims_[direction];
    const std::size_t c = item.coordinates()[direction];
    // c + offset, reflected into [0, n-1]; offset is -1 or +1
    std::size_t reflected;
    if (n == 1) {
        reflected = 0;  // a single point is its own neighbour (nothing to reflect into)
    } else if (offset < 0) {
        reflected = c == 0 ? 1 : c - 1;
    } else {
        // For n = 3 and c = 2, a step up reflects to 4 - 3 = 1.
        reflected = c + 1 >= n ? 2 * (n - 1) - (c + 1) : c + 1;
    }
    // Swaps only this direction's share of the index. The subtraction cannot wrap below zero,
    // because that share is part of the index: with dims {3, 2}, (2, 1) at index 5 becomes 5 - 2 +
    // 1 = 4.
    return item.index() - c * spacing_[direction] + reflected * spacing_[direction];
}

}  // namespace orvane
