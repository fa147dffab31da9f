/*
 * Holds the grid checks shared by the two-dimensional schemes, with each failure reported at the
 * file and line the caller passed in. That position travels as a GridCheckSite through the helpers
 * down to fail_at, which throws. Construction goes through checked_grid, evaluation through
 * check_outside.
 */
#include "core/math/interpolations/interpolation_2d.hpp"

#include <cmath>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

namespace interpolation2d_detail {

// Where the scheme that asked for a check stands.
struct GridCheckSite {
    const char* file;
    std::uint32_t line;
};

// Does not return, so the callers need no else branch after a failed check.
template <class... Args>
[[noreturn]] void fail_at(GridCheckSite site, std::string_view pattern, const Args&... args) {
    throw CoreError(fmt(pattern, args...), site.file, site.line);
}

void check_axis(std::span<const Real> axis, const char* name, const char* count_message, GridCheckSite site) {
    if (axis.size() < 2) fail_at(site, count_message, name, axis.size());
    for (Real v : axis)
        if (!std::isfinite(v)) fail_at(site, "{} values must be finite, got {}", name, v);
    // Equal neighbours are refused too: nodes 1, 1 would give a segment of zero width.
    for (std::size_t i = 1; i < axis.size(); ++i)
        if (!(axis[i - 1] < axis[i])) fail_at(site, "{} values must be strictly increasing", name);
}

std::vector<Real> checked_grid(std::span<const Real> x, std::span<const Real> y,
                               const std::vector<std::vector<Real>>& z, const char* count_message, const char* file,
                               std::uint32_t line) {
    const GridCheckSite site{file, line};
    check_axis(x, "x", count_message, site);
    check_axis(y, "y", count_message, site);
    if (z.size() != y.size())
        fail_at(site, "z must have one row per y node ({} rows vs {} y values)", z.size(), y.size());
    std::vector<Real> flat;
    flat.reserve(x.size() * y.size());
    for (std::size_t j = 0; j < z.size(); ++j) {
        // Each row length is tested before its values are read, so a short or long row is reported
        // by its index j and cannot shift the rows after it in the flat vector.
        if (z[j].size() != x.size())
            fail_at(site, "z row {} must have one column per x node ({} vs {})", j, z[j].size(), x.size());
        for (std::size_t i = 0; i < z[j].size(); ++i)
            if (!std::isfinite(z[j][i]))
                fail_at(site, "z values must be finite, got z[{}][{}] = {}", j, i, z[j][i]);
        // With 3 x nodes, z[1][2] ends up at index 1 * 3 + 2 = 5.
        flat.insert(flat.end(), z[j].begin(), z[j].end());
    }
    return flat;
}

}  // namespace interpolation2d_detail

void GridInterpolation2D::check_outside(Real x, Real y, const char* file, std::uint32_t line) const {
    const interpolation2d_detail::GridCheckSite site{file, line};
    if (std::isnan(x) || std::isnan(y))
        interpolation2d_detail::fail_at(site, "interpolation cannot be evaluated at NaN");
    if (allow_extrapolation_ || in_grid(x, y)) return;
    interpolation2d_detail::fail_at(site,
                                    "interpolation range is [{}, {}] x [{}, {}]: extrapolation at ({}, {}) not allowed",
                                    x_.front(), x_.back(), y_.front(), y_.back(), x, y);
}

}  // namespace orvane
