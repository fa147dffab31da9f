// A fitted Hull-White lattice and a probe asset that records its adjustments,
// for the lattice and discretized-asset tests.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/error.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/lattices/discretized_asset.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"

namespace orvane::lattice_test {

// The Hull-White tree (a = 0.1, sigma = 0.01) on the flat 5% curve.
inline std::shared_ptr<TreeLattice1D> hull_white_lattice(const TimeGrid& grid,
                                                         std::shared_ptr<YieldTermStructure> curve = nullptr) {
    if (!curve) curve = short_rate_test::flat();
    const auto model = HullWhite::make(Handle<YieldTermStructure>(std::move(curve)), 0.1, 0.01);
    return model->borrow()->tree(grid);
}

// Values `level` at every node; counts and times its adjustments; a hook
// can be told to fail once.
class Probe final : public DiscretizedAsset {
public:
    explicit Probe(Real level = 1.0) : level_(level) {}

    void reset(std::size_t size) override { values_mut().assign(size, level_); }
    [[nodiscard]] std::vector<Real> mandatory_times() const override { return {}; }

    std::vector<Real> pre_times;
    std::vector<Real> post_times;
    bool fail_next_pre = false;

protected:
    void pre_adjust_values_impl() override {
        if (fail_next_pre) {
            fail_next_pre = false;
            throw CoreError("probe refuses", "core/probe", 1);
        }
        pre_times.push_back(time());
    }
    void post_adjust_values_impl() override { post_times.push_back(time()); }

private:
    Real level_;
};

}  // namespace orvane::lattice_test
