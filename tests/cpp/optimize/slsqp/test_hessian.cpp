#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/slsqp/hessian.hpp"

namespace orvane::opt::slsqp {
namespace {

TEST(OptSlsqpHessian, DampedUpdateInOneDimension) {
    struct Case {
        double s;
        double y;
        double expected;
    };
    const Case cases[] = {
        {0.0, 2.0, 1.0},  // s = 0: s'Bs = 0 leaves B unchanged
        {1.0, 2.0, 2.0},  // enough curvature: the plain BFGS update, B s = y
        {1.0, 0.1, 0.2},  // s.y < 0.2 s'Bs: theta = 0.8 / 0.9 and eta = 0.2
        {1.0, -3.0, 0.2}, // negative curvature is damped to the same floor
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Hessian b = Hessian::identity(1);
        b.update(std::vector<double>{c.s}, std::vector<double>{c.y});
        EXPECT_NEAR(b.at(0, 0), c.expected, 1e-15) << "s " << c.s << " y " << c.y;
    }
}

TEST(OptSlsqpHessian, UpdateSatisfiesSecantAndStaysSymmetric) {
    Hessian b = Hessian::identity(2);
    const std::vector<double> s{0.5, -1.0}, y{2.0, -1.5};  // s.y = 2.5 >= 0.2 s'Bs
    b.update(s, y);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(b.at(i, 0) * s[0] + b.at(i, 1) * s[1], y[i], 1e-15);
    EXPECT_EQ(b.at(0, 1), b.at(1, 0));
    // Damped: s'B's = s'Bs + ... stays positive and B stays factorizable.
    b.update(std::vector<double>{1.0, 1.0}, std::vector<double>{-1.0, 0.0});
    EXPECT_TRUE(b.cholesky().has_value());
}

TEST(OptSlsqpHessian, Cholesky) {
    const auto diag = [](double a, double b) {
        Hessian h = Hessian::identity(2);
        h.update(std::vector<double>{1.0, 0.0}, std::vector<double>{a, 0.0});
        h.update(std::vector<double>{0.0, 1.0}, std::vector<double>{0.0, b});
        return h;
    };
    const auto l = diag(4.0, 9.0).cholesky();
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(*l, (std::vector<double>{2.0, 0.0, 0.0, 3.0}));

    // A full matrix: L L' reproduces B.
    Hessian b = Hessian::identity(3);
    b.update(std::vector<double>{1.0, 2.0, -1.0}, std::vector<double>{3.0, 1.0, 0.5});
    const auto f = b.cholesky();
    ASSERT_TRUE(f.has_value());
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) EXPECT_EQ((*f)[i * 3 + j], 0.0);
        for (std::size_t j = 0; j < 3; ++j) {
            double llt = 0.0;
            for (std::size_t k = 0; k < 3; ++k) llt += (*f)[i * 3 + k] * (*f)[j * 3 + k];
            EXPECT_NEAR(llt, b.at(i, j), 1e-14);
        }
    }
}

TEST(OptSlsqpHessian, CholeskyRefusesNonFinitePivots) {
    EXPECT_TRUE(Hessian::identity(0).cholesky().has_value());
    // eta^2 overflows: B becomes +inf.
    Hessian huge = Hessian::identity(2);
    huge.update(std::vector<double>{1.0, 0.0}, std::vector<double>{1e200, 0.0});
    EXPECT_EQ(huge.at(0, 0), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(huge.cholesky().has_value());
    // inf * inf / inf: B becomes NaN.
    Hessian nan = Hessian::identity(1);
    nan.update(std::vector<double>{1.0}, std::vector<double>{std::numeric_limits<double>::infinity()});
    EXPECT_TRUE(std::isnan(nan.at(0, 0)));
    EXPECT_FALSE(nan.cholesky().has_value());
}

}  // namespace
}  // namespace orvane::opt::slsqp
