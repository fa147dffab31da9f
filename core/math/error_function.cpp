/*
 * Computes erf by picking a formula from |x|. Special values leave first; then each range test
 * relies on the earlier ones having failed, so their order matters. Below 1.25 erf is approximated
 * directly, above it through its complement, which is small there and is subtracted from 1. The
 * sign of x is restored in each branch, which keeps the function odd.
 */
#include "core/math/error_function.hpp"

#include <cmath>

namespace orvane {

namespace errorfunction_detail {

// fdlibm s_erf.c coefficient tables
constexpr Real erx = 8.45062911510467529297e-01;
// This is 2/sqrt(pi) - 1: the slope of erf at 0 without the x that is added separately.
constexpr Real efx = 1.28379167095512586316e-01;
// Eight times efx, for the scaled form used on the smallest inputs.
constexpr Real efx8 = 1.02703333676410069053e+00;
// erf on [0, 0.84375]
constexpr Real pp0 = 1.28379167095512558561e-01;
constexpr Real pp1 = -3.25042107247001499370e-01;
constexpr Real pp2 = -2.84817495755985104766e-02;
constexpr Real pp3 = -5.77027029648944159157e-03;
constexpr Real pp4 = -2.37630166566501626084e-05;
// The denominators have the constant term 1.0, written out in erf itself, so the q and s tables
// start at index 1.
constexpr Real qq1 = 3.97917223959155352819e-01;
constexpr Real qq2 = 6.50222499887672944485e-02;
constexpr Real qq3 = 5.08130628187576562776e-03;
constexpr Real qq4 = 1.32494738004321644526e-04;
constexpr Real qq5 = -3.96022827877536812320e-06;
// erf on [0.84375, 1.25]
constexpr Real pa0 = -2.36211856075265944077e-03;
constexpr Real pa1 = 4.14856118683748331666e-01;
constexpr Real pa2 = -3.72207876035701323847e-01;
constexpr Real pa3 = 3.18346619901161753674e-01;
constexpr Real pa4 = -1.10894694282396677476e-01;
constexpr Real pa5 = 3.54783043256182359371e-02;
constexpr Real pa6 = -2.16637559486879084300e-03;
constexpr Real qa1 = 1.06420880400844228286e-01;
constexpr Real qa2 = 5.40397917702171048937e-01;
constexpr Real qa3 = 7.18286544141962662868e-02;
constexpr Real qa4 = 1.26171219808761642112e-01;
constexpr Real qa5 = 1.36370839120290507362e-02;
constexpr Real qa6 = 1.19844998467991074170e-02;
// erfc on [1.25, 1/0.35]
constexpr Real ra0 = -9.86494403484714822705e-03;
constexpr Real ra1 = -6.93858572707181764372e-01;
constexpr Real ra2 = -1.05586262253232909814e+01;
constexpr Real ra3 = -6.23753324503260060396e+01;
constexpr Real ra4 = -1.62396669462573470355e+02;
constexpr Real ra5 = -1.84605092906711035994e+02;
constexpr Real ra6 = -8.12874355063065934246e+01;
constexpr Real ra7 = -9.81432934416914548592e+00;
constexpr Real sa1 = 1.96512716674392571292e+01;
constexpr Real sa2 = 1.37657754143519042600e+02;
constexpr Real sa3 = 4.34565877475229228821e+02;
constexpr Real sa4 = 6.45387271733267880336e+02;
constexpr Real sa5 = 4.29008140027567833386e+02;
constexpr Real sa6 = 1.08635005541779435134e+02;
constexpr Real sa7 = 6.57024977031928170135e+00;
constexpr Real sa8 = -6.04244152148580987438e-02;
// erfc on [1/0.35, 6]
constexpr Real rb0 = -9.86494292470009928597e-03;
constexpr Real rb1 = -7.99283237680523006574e-01;
constexpr Real rb2 = -1.77579549177547519889e+01;
constexpr Real rb3 = -1.60636384855821916062e+02;
constexpr Real rb4 = -6.37566443368389627722e+02;
constexpr Real rb5 = -1.02509513161107724954e+03;
constexpr Real rb6 = -4.83519191608651397019e+02;
constexpr Real sb1 = 3.03380607434824582924e+01;
constexpr Real sb2 = 3.25792512996573918826e+02;
constexpr Real sb3 = 1.53672958608443695994e+03;
constexpr Real sb4 = 3.19985821950859553908e+03;
constexpr Real sb5 = 2.55305040643316442583e+03;
constexpr Real sb6 = 4.74528541206955367215e+02;
constexpr Real sb7 = -2.24409524465858183362e+01;

constexpr Real tiny_threshold = 3.7252902984e-9;             // just below 2^-28
constexpr Real subnormal_threshold = 3.5601181736115222e-307;  // 2^-1018
constexpr Real rb_threshold = 2.85714285714285;              // a little below 1/0.35
constexpr Real almost_one = 0.9999999999999998;              // 1 - 2^-52

}  // namespace errorfunction_detail

Real erf(Real x) {
    using namespace errorfunction_detail;
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return x > 0.0 ? 1.0 : -1.0;
    const Real a = std::fabs(x);

    if (a < 0.84375) {
        if (a < tiny_threshold) {
            // avoid underflow of efx * x for the smallest inputs
            if (a < subnormal_threshold) return 0.125 * (8.0 * x + efx8 * x);
            // x * x is below 2^-56 here and would not change the quotient, so the linear term is
            // enough: 1e-10 gives about 1.128e-10.
            return x + efx * x;
        }
        const Real z = x * x;
        const Real r = pp0 + z * (pp1 + z * (pp2 + z * (pp3 + z * pp4)));
        const Real s = 1.0 + z * (qq1 + z * (qq2 + z * (qq3 + z * (qq4 + z * qq5))));
        // Only the correction comes from the quotient, so its rounding error stays small beside x.
        // For x = 0.5, r / s is about 0.0410 and the result 0.5205.
        return x + x * (r / s);
    }
    if (a < 1.25) {
        // The fit is centred on 1, with erx as the base value. At a = 1, s is 0 and p / q is pa0,
        // so erf is 0.845063 - 0.002362 = 0.842701.
        const Real s = a - 1.0;
        const Real p = pa0 + s * (pa1 + s * (pa2 + s * (pa3 + s * (pa4 + s * (pa5 + s * pa6)))));
        const Real q = 1.0 + s * (qa1 + s * (qa2 + s * (qa3 + s * (qa4 + s * (qa5 + s * qa6)))));
        return x >= 0.0 ? erx + p / q : -erx - p / q;
    }
    // Constant from here on, so erf(x) + 1 holds no information about far negative x;
    // CumulativeNormalDistribution::value uses its own series there.
    if (a >= 6.0) return x >= 0.0 ? almost_one : -almost_one;

    // The tail fits are polynomials in 1/x^2, at most 0.64 here, and share the formula below; only
    // the table changes at rb_threshold.
    const Real s = 1.0 / (x * x);
    Real big_r, big_s;
    if (a < rb_threshold) {
        big_r = ra0 + s * (ra1 + s * (ra2 + s * (ra3 + s * (ra4 + s * (ra5 + s * (ra6 + s * ra7))))));
        big_s = 1.0 + s * (sa1 + s * (sa2 + s * (sa3 + s * (sa4 + s * (sa5 + s * (sa6 + s * (sa7 + s * sa8)))))));
    } else {
        big_r = rb0 + s * (rb1 + s * (rb2 + s * (rb3 + s * (rb4 + s * (rb5 + s * rb6)))));
        big_s = 1.0 + s * (sb1 + s * (sb2 + s * (sb3 + s * (sb4 + s * (sb5 + s * (sb6 + s * sb7))))));
    }
    // r / a is the complement of erf at a. For x = 2, s is 0.25, the first table applies, r / a is
    // about 0.004678 and the result 0.995322. A negative x gets the mirrored difference.
    const Real r = std::exp(-x * x - 0.5625 + big_r / big_s);
    return x >= 0.0 ? 1.0 - r / a : r / a - 1.0;
}

}  // namespace orvane
