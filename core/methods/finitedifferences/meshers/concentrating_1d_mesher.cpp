/*
 * Builds a grid on [start, end] by evaluating a sinh curve at equally spaced parameters, so that
 * points lie closest together around the given level. The curve is parameterised so that 0 maps to
 * start and 1 to end; when the level must be a node, a piecewise linear map first bends the
 * parameter. Without a level the points are evenly spaced. All branches fill interior points only,
 * then share the end points and the spacing computation.
 */
#include "core/methods/finitedifferences/meshers/concentrating_1d_mesher.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/comparison.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "support/assert.hpp"

namespace orvane {

Fdm1dMesher concentrating_1d_mesher(std::size_t size, std::optional<std::pair<Real, Real>> c_point,
                                    bool require_c_point, Real start, Real end) {
    ORV_REQUIRE(start < end, "end must be larger than start");
    ORV_REQUIRE(!require_c_point || c_point.has_value(), "cPoint is required in grid but not given");
    ORV_ASSERT(size > 0, "a mesher needs at least one point");

    // With size 1 this is infinite but goes unused, as no interior loop runs.
    const Real dx = 1.0 / static_cast<Real>(size - 1);
    Fdm1dMesher mesher;
    mesher.locations.assign(size, 0.0);
    std::vector<Real>& locations = mesher.locations;

    if (c_point) {
        const auto [c, density] = *c_point;
        // a NaN point is not between the bounds either
        ORV_REQUIRE(c >= start && c <= end, "cPoint must be between start and end");
        const Real w = (end - start) * density;
        ORV_REQUIRE(w > 0.0, "density > 0 required");
        // The interpolated argument crosses zero at c, where sinh is flattest. With start 0, end
        // 1, c 0.5 and density 0.1, w is 0.1 and c1, c2 are about -2.31 and 2.31; five points land
        // near 0, 0.357, 0.5, 0.643 and 1.
        const Real c1 = std::asinh((start - c) / w);
        const Real c2 = std::asinh((end - c) / w);
        // a hyperbolic sine per point: a large grid takes a noticeable time
        InterruptPoller poller(1u << 14);
        if (!require_c_point) {
            for (std::size_t i = 1; i + 1 < size; ++i) {
                poller.tick();
                const Real l = static_cast<Real>(i) * dx;
                locations[i] = c + w * std::sinh(c2 * l + c1 * (1.0 - l));
            }
        } else {
            // u -> z mapping that moves the point of z0 (where the stretched
            // grid passes c) onto the node k
            std::vector<Real> u{0.0};
            std::vector<Real> z{0.0};
            // A level at either end is already a node, and an extra knot there would make two
            // nodes coincide.
            if (!close(c, start) && !close(c, end)) {
                const Real z0 = -c1 / (c2 - c1);
                Real k = std::round(z0 * static_cast<Real>(size - 1));
                // Keeps the knot off both end nodes. For size 11 and z0 = 0.37, k is 4, so u = 0.4
                // maps to 0.37 and node 4 falls on c.
                k = std::min(k, static_cast<Real>(size) - 2.0);
                k = std::max(k, 1.0);
                u.push_back(k / static_cast<Real>(size - 1));
                z.push_back(z0);
            }
            u.push_back(1.0);
            z.push_back(1.0);
            const LinearInterpolation mapping(std::move(u), std::move(z));
            for (std::size_t i = 1; i + 1 < size; ++i) {
                poller.tick();
                const Real l = mapping.value(static_cast<Real>(i) * dx);
                locations[i] = c + w * std::sinh(c2 * l + c1 * (1.0 - l));
            }
        }
    } else {
        for (std::size_t i = 1; i + 1 < size; ++i)
            locations[i] = start + (end - start) * (static_cast<Real>(i) * dx);
    }
    locations[0] = start;
    locations[size - 1] = end;
    // Must come last, since it reads every location, ends included.
    mesher.compute_spacings();
    return mesher;
}

}  // namespace orvane
