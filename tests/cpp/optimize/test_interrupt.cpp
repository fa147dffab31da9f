/*
 * Checks that long numeric loops can be stopped by a hook that is polled as units of work pile up.
 * A Hook object resets shared counters, installs a static polling function and removes it on
 * destruction; that function throws at a chosen poll, and the exception must unwind through the
 * solver back to the test. Only one Hook may be live at a time, since its state is static. Each
 * long computation runs twice, once stopped at the first poll and once to its end.
 */
#include "optimize/interrupt.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "optimize/bfgs.hpp"
#include "optimize/lsq/householder.hpp"
#include "optimize/lsq/nnls.hpp"
#include "optimize/minimize.hpp"
#include "optimize/slsqp/hessian.hpp"

namespace orvane::opt {
namespace interrupt_test {

struct Interrupted {};

// Counts the polls; throws at poll number `interrupt_at` (0: never).
struct Hook {
    static inline int polls = 0;
    static inline int interrupt_at = 0;
    static void poll() {
        // polls is at least 1 by the time of the comparison, so 0 never matches; equality means
        // later polls do not throw.
        if (++polls == interrupt_at) throw Interrupted{};
    }
    explicit Hook(int at) {
        // no work left over from earlier tests on this thread
        poll_interrupt_after(std::size_t{1} << 20);
        polls = 0;
        interrupt_at = at;
        set_interrupt_hook(&Hook::poll);
    }
    ~Hook() { set_interrupt_hook(nullptr); }
    // A copy's destructor would remove the hook while the original was still in use.
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
};

TEST(OptimizeInterrupt, PollsOnceEnoughWorkHasPiledUp) {
    const Hook hook(0);
    poll_interrupt_after((std::size_t{1} << 20) - 1);
    EXPECT_EQ(Hook::polls, 0);
    poll_interrupt_after(1);
    EXPECT_EQ(Hook::polls, 1);
    // 1024 * 1024 = 2^20 units, so the count restarted after the previous poll and reaches the
    // threshold exactly once more.
    for (int i = 0; i < 1024; ++i) poll_interrupt_after(1024);
    EXPECT_EQ(Hook::polls, 2);
    poll_interrupt();
    EXPECT_EQ(Hook::polls, 3);
}

TEST(OptimizeInterrupt, NoHookPollsNothing) {
    set_interrupt_hook(nullptr);
    EXPECT_NO_THROW(poll_interrupt());
    EXPECT_NO_THROW(poll_interrupt_after(std::size_t{1} << 30));
}

// A well-conditioned n x n matrix: 2 on the diagonal, 1/n elsewhere.
lsq::LsqMatrix dominant(std::size_t n) {
    lsq::LsqMatrix a{n, n, std::vector<double>(n * n, 1.0 / static_cast<double>(n))};
    // For n = 100 the other entries of a row sum to 99/100, less than the diagonal 2, so the
    // matrix has full rank.
    for (std::size_t i = 0; i < n; ++i) a.data[i * n + i] = 2.0;
    return a;
}

// The loops that run for seconds on many variables without calling the
// objective: each ends at the hook's first poll, and runs through without one.
TEST(OptimizeInterrupt, LongLinearAlgebraEndsAtTheHook) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"QR factorisation", [] { (void)lsq::Qr::factor(dominant(200)); }},
        {"non-negative least squares",
         [] {
             const auto a = dominant(100);
             const std::vector<double> b(100, 1.0);
             (void)lsq::nnls(a, b);
         }},
        {"SLSQP Cholesky factor", [] { (void)slsqp::Hessian::identity(300).cholesky(); }},
        {"BFGS inverse Hessian product",
         [] {
             const auto h = bfgs::InverseHessian::identity(1200);
             const std::vector<double> v(1200, 1.0);
             std::vector<double> out(1200);
             h.times(v, out);
         }},
        {"SLSQP with many constraints",
         [] {
             // The 30 constraints hold at the start, where 0.5 - 0 > 0, and bind at the solution:
             // the objective alone wants every x at 1, so the first 30 stop at 0.5.
             constexpr std::size_t n = 60;
             struct Objective {
                 double value(std::span<const double> x) {
                     double s = 0.0;
                     for (const double v : x) s += (v - 1.0) * (v - 1.0);
                     return s;
                 }
                 bool gradient(std::span<const double> x, std::span<double> out) {
                     for (std::size_t i = 0; i < x.size(); ++i) out[i] = 2.0 * (x[i] - 1.0);
                     return true;
                 }
                 std::size_t constraint_count() const { return n / 2; }
                 ConstraintKind constraint_kind(std::size_t) const { return ConstraintKind::Inequality; }
                 // x_j <= 0.5 for the first half
                 double constraint(std::size_t j, std::span<const double> x) { return 0.5 - x[j]; }
                 bool constraint_jacobian(std::size_t j, std::span<const double> x, std::span<double> out) {
                     for (std::size_t i = 0; i < x.size(); ++i) out[i] = i == j ? -1.0 : 0.0;
                     return true;
                 }
             };
             (void)minimize(Objective{}, Problem{std::vector<double>(n, 0.0), std::nullopt}, Method(SlsqpOptions{}),
                            Common{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends this Hook before the next one resets the shared counters.
            const Hook hook(1);
            EXPECT_THROW(c.run(), Interrupted);
            EXPECT_EQ(Hook::polls, 1);
        }
        const Hook hook(0);
        EXPECT_NO_THROW(c.run());
        // Polling did happen in the full run, so it finished because nothing was thrown, not
        // because the hook was skipped.
        EXPECT_GT(Hook::polls, 0);
    }
}

}  // namespace interrupt_test
}  // namespace orvane::opt
