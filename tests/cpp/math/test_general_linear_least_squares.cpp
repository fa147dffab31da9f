/*
 * Checks least-squares fits built either from basis functions or from a ready row-major design.
 * Small systems with coefficients known by hand cover the exact, rank-deficient and noisy cases;
 * the two constructors are then compared with each other, and their refusals are pinned by
 * message. The last test runs a fit in a forked child under an address-space limit, so that the
 * limit ends with the child and the outcome comes back as an exit code.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/math/general_linear_least_squares.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using GllsBasis = std::vector<std::function<Real(Real)>>;

// The samples lie on y = 2 + 3x, so the coefficients can be read off directly. They come in the
// order of the basis: the constant first, then the slope.
TEST(GeneralLinearLeastSquares, ExactLine) {
    const std::vector<Real> x{0, 1, 2};
    const std::vector<Real> y{2, 5, 8};
    const GllsBasis basis{[](Real) { return 1.0; }, [](Real t) { return t; }};
    const GeneralLinearLeastSquares fit(x, y, basis);
    ASSERT_EQ(fit.coefficients().size(), 2u);
    EXPECT_NEAR(fit.coefficients()[0], 2.0, 1e-14);
    EXPECT_NEAR(fit.coefficients()[1], 3.0, 1e-14);
}

// Both columns are equal, so the data fix just the sum of the coefficients. The best constant is
// the mean (2 + 5 + 8) / 3 = 5, and of all pairs adding up to 5 the shortest is 2.5 and 2.5.
TEST(GeneralLinearLeastSquares, RankDeficientBasisGivesTheMinimumNormSolution) {
    const std::vector<Real> x{0, 1, 2};
    const std::vector<Real> y{2, 5, 8};
    const GllsBasis basis{[](Real) { return 1.0; }, [](Real) { return 1.0; }};
    const GeneralLinearLeastSquares fit(x, y, basis);
    EXPECT_NEAR(fit.coefficients()[0], 2.5, 1e-14);
    EXPECT_NEAR(fit.coefficients()[1], 2.5, 1e-14);
}

TEST(GeneralLinearLeastSquares, NoisyLineMatchesTheNormalEquations) {
    // y = 1 + 2x plus residuals orthogonal to (1, x): the fit ignores them
    const std::vector<Real> x{-2, -1, 0, 1, 2};
    const std::vector<Real> r{1, -2, 2, -2, 1};  // sum 0, sum x r = 0
    std::vector<Real> y(x.size());
    // For example, x = -1 gives 1 - 2 - 0.2 = -1.2, while the line itself passes through -1.
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = 1.0 + 2.0 * x[i] + 0.1 * r[i];
    const GllsBasis basis{[](Real) { return 1.0; }, [](Real t) { return t; }};
    const GeneralLinearLeastSquares fit(x, y, basis);
    EXPECT_NEAR(fit.coefficients()[0], 1.0, 1e-14);
    EXPECT_NEAR(fit.coefficients()[1], 2.0, 1e-14);
}

// A ready design gives the coefficients the basis form computes, bit for bit.
TEST(GeneralLinearLeastSquares, ReadyDesignMatchesTheBasisForm) {
    const std::vector<Real> x{0.3, 0.7, 1.1, 1.9, 2.4, 3.0, 3.3};
    const std::vector<Real> y{1.2, 0.4, 2.2, 2.9, 4.1, 3.7, 5.5};
    const GllsBasis basis{[](Real) { return 1.0; }, [](Real t) { return t; }, [](Real t) { return std::exp(-t); }};
    std::vector<Real> design;
    // The inner loop runs over the basis, so the three values belonging to one x lie side by side,
    // as a row-major design needs.
    for (const Real xi : x)
        for (const auto& f : basis) design.push_back(f(xi));
    const GeneralLinearLeastSquares from_basis(x, y, basis);
    const GeneralLinearLeastSquares from_design(design, basis.size(), y);
    EXPECT_EQ(from_design.coefficients(), from_basis.coefficients());

    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(design, 0, y), "no basis functions given");
    // Seven values of y and three columns need 21 entries; 20 is one short.
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(std::vector<Real>(20, 1.0), 3, y),
                      "design of 20 values does not hold 7 rows of 3 columns");
    // The design has the right size here, 2 * 3 = 6, so what remains to refuse is two samples for
    // three coefficients.
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(std::vector<Real>{1, 2, 3, 4, 5, 6}, 3, std::vector<Real>{1, 2}),
                      "sample set is too small");
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(std::vector<Real>{1, 2, 3, 4}, 1, std::vector<Real>{1, 2, nan, 4}),
                      "non-finite regression value");
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(std::vector<Real>{1, 2, nan, 4}, 1, std::vector<Real>{1, 2, 3, 4}),
                      "non-finite regression basis value");
}

TEST(GeneralLinearLeastSquares, Failures) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const GllsBasis line{[](Real) { return 1.0; }, [](Real t) { return t; }};
    const GllsBasis logs{[](Real) { return 1.0; }, [](Real t) { return std::log(t); }};
    const std::vector<Real> three{0, 1, 2};
    const std::vector<Real> two{1, 2};
    const std::vector<Real> one{1};
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(three, two, line),
                      "sample set need to be of the same size, got 3 regressors and 2 values");
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(three, three, GllsBasis{}), "no basis functions given");
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(one, one, line), "sample set is too small");
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(two, std::vector<Real>{1, nan}, line), "non-finite regression value");
    // The first sample is 0, and log(0) is -inf.
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(three, three, logs), "non-finite regression basis value");
}

TEST(GeneralLinearLeastSquares, FirstNonFiniteBasisValueEndsTheFill) {
    int calls = 0;
    const GllsBasis counted{[&calls](Real t) {
                            ++calls;
                            return t == 1.0 ? std::numeric_limits<Real>::infinity() : t;
                        },
                        [&calls](Real) {
                            ++calls;
                            return 1.0;
                        }};
    const std::vector<Real> x{0, 1, 2};
    EXPECT_CORE_ERROR(GeneralLinearLeastSquares(x, x, counted), "non-finite regression basis value");
    // A fill row by row would have made three calls before stopping: both functions at 0, then the
    // first one at 1.
    EXPECT_EQ(calls, 2);  // column by column: the first basis at x = 0 and x = 1
}

// The process's mapped size or its peak so far, in bytes (/proc/self/status).
std::size_t mapped_bytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon added to the key keeps it from matching a longer name that starts the same
        // way. stoull skips the blanks before the number and stops at the unit, and the factor
        // 1024 turns the kB of the status file into bytes.
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
    }
    // Zero stands for a key that was not found, which includes a status file that could not be
    // opened.
    return 0;
}

TEST(GeneralLinearLeastSquares, AFitPastTheMemoryIsRefusedBeforeItsDecompositionAllocates) {
    // In a child under an address-space limit with room for one copy of the
    // design but not the decomposition's three: the fit fails as an
    // allocation failure without mapping anything more.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child reports through _exit, which skips the exit handlers and the flushing of buffered
    // output inherited from the parent.
    if (child == 0) {
        constexpr std::size_t rows = 2'000'000, columns = 4, MiB = std::size_t{1} << 20;
        std::vector<Real> design(rows * columns);
        std::vector<Real> y(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const Real x = static_cast<Real>(i % 1000) / 1000.0;
            // Each row holds 1, x, x^2 and x^3 for an x in [0, 1), and y equals x, so without the
            // limit this is an ordinary cubic fit.
            for (std::size_t j = 0; j < columns; ++j) design[i * columns + j] = std::pow(x, static_cast<Real>(j));
            y[i] = x;
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // The limit counts from what is mapped now, with design and y already in place. One copy
        // of the design takes 8,000,000 values of 8 bytes, about 61 MiB, which fits into the extra
        // 100 MiB; three copies, about 183 MiB, do not.
        limit.rlim_cur = mapped_bytes("VmSize") + 100 * MiB;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        // The peak does not fall when memory is released, so its growth also reveals memory that
        // was mapped and given back before the failure.
        const std::size_t peak = mapped_bytes("VmPeak");
        try {
            const GeneralLinearLeastSquares fit(design, columns, y);
            ::_exit(1);
        } catch (const std::bad_alloc&) {
            ::_exit(mapped_bytes("VmPeak") - peak < 8 * MiB ? 0 : 2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so a normal exit must be asserted before the
    // code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: fitted; 2: mapped before failing; 3: no limit set";
}

}  // namespace
}  // namespace orvane
