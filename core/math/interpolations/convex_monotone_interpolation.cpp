/*
 * Builds a curve whose average over each section, from x[k-1] to x[k], is y[k]; y[0] shapes
 * nothing. The constructor first estimates a value at each node, then gives each section a shape
 * chosen by how its two end values deviate from the average. A shape holds its value function and
 * the primitive at its start, so the primitives chain into one running integral.
 * local_interpolate() grows a curve step by step, carrying one node value over from the previous
 * curve, and section_off_average() tests a finished curve against its averages.
 */
#include "core/math/interpolations/convex_monotone_interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace convexmonotone_detail {

using HelperPtr = std::shared_ptr<const SectionHelper>;

// A section whose end values both lie closer than this to its average is
// drawn straight between them.
constexpr Real STRAIGHT = 1e-14;

// Serves as the only section of a two-node curve, as the constant last period and as the
// extrapolation beyond the last node. p0 is the primitive at x0, so the integral continues from
// there in a straight line.
class EverywhereConstantHelper final : public SectionHelper {
public:
    EverywhereConstantHelper(Real v, Real p0, Real x0) : v_(v), p0_(p0), x0_(x0) {}
    Real value(Real) const override { return v_; }
    Real primitive(Real x) const override { return p0_ + (x - x0_) * v_; }
    Real f_next() const override { return v_; }

private:
    Real v_, p0_, x0_;
};

class ConstantGradHelper final : public SectionHelper {
public:
    ConstantGradHelper(Real f_prev, Real p0, Real x_prev, Real slope, Real f_next)
        : f_prev_(f_prev), p0_(p0), x_prev_(x_prev), slope_(slope), f_next_(f_next) {}
    Real value(Real x) const override { return f_prev_ + (x - x_prev_) * slope_; }
    Real primitive(Real x) const override {
        const Real d = x - x_prev_;
        return p0_ + d * (f_prev_ + 0.5 * d * slope_);
    }
    // The node value is stored rather than recomputed from the slope, so the neighbouring section
    // and a later pin get it without rounding.
    Real f_next() const override { return f_next_; }

private:
    Real f_prev_, p0_, x_prev_, slope_, f_next_;
};

// The quadratic from fP to fN with average f_avg.
class QuadraticHelper final : public SectionHelper {
public:
    // With t running from 0 to 1, a and b make the value fN at t = 1 and the mean fP + b/2 + a/3
    // equal f_avg. For fP = 1, fN = 3, f_avg = 2.5: a = -3 and b = 5, so the end value is 1 + 5 -
    // 3 = 3 and the mean 1 + 2.5 - 1 = 2.5.
    QuadraticHelper(Real x_prev, Real h, Real f_prev, Real f_next, Real f_avg, Real p0)
        : x_prev_(x_prev),
          h_(h),
          a_(3.0 * f_prev + 3.0 * f_next - 6.0 * f_avg),
          b_(-(4.0 * f_prev + 2.0 * f_next - 6.0 * f_avg)),
          f_prev_(f_prev),
          f_next_(f_next),
          p0_(p0) {}
    Real value(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        return f_prev_ + b_ * t + a_ * t * t;
    }
    Real primitive(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        return p0_ + h_ * t * (f_prev_ + a_ * t * t / 3.0 + b_ * t / 2.0);
    }
    Real f_next() const override { return f_next_; }

private:
    Real x_prev_, h_, a_, b_, f_prev_, f_next_, p0_;
};

// A floored shape squeezed into the fraction s of its section: the section
// position u on the piece that starts the section, and on the piece that ends
// it. The section's own ends map to the shape's ends also when a zero average
// squeezes the pieces to nothing (s = 0), where the division would give NaN.
inline Real convexmonotone_squeeze_left(Real u, Real s) { return u == 0.0 ? 0.0 : u / s; }
// With s = 0.5, u = 0.25 on the left piece and u = 0.75 on the right piece both map to shape
// position 0.5.
inline Real convexmonotone_squeeze_right(Real u, Real s) { return u == 1.0 ? 1.0 : 1.0 - (1.0 - u) / s; }

// The quadratic with a zero floor: where it would dip below zero, a quadratic
// touching zero at its vertex is squeezed into a shorter span (so the section
// keeps its average) and the gap between is held at zero.
class QuadraticMinHelper final : public SectionHelper {
public:
    QuadraticMinHelper(Real x_prev, Real x_next, Real f_prev, Real f_next, Real f_avg, Real p0)
        : x_prev_(x_prev), x_next_(x_next), f_prev_(f_prev), p0_(p0), f_next_(f_next), h_(x_next - x_prev) {
        a_ = 3.0 * f_prev + 3.0 * f_next - 6.0 * f_avg;
        b_ = -(4.0 * f_prev + 2.0 * f_next - 6.0 * f_avg);
        const Real sum = f_prev + f_next;
        // The discriminant of the equation for the average m at which the quadratic through both
        // ends just touches zero; it reduces to 576 * fP * fN, so end values of opposite sign make
        // it negative and rule out a split.
        const Real d = (24.0 * sum) * (24.0 * sum) - 576.0 * (f_prev * f_prev + f_prev * f_next + f_next * f_next);
        // A concave quadratic (a <= 0) is at least min(fP, fN) on the section and
        // needs no floor; splitting it would lose the section's average.
        split_ = a_ > 0.0 && b_ * b_ > 4.0 * a_ * f_prev && d >= 0.0;
        if (!split_) return;
        // The smaller root puts the vertex between the ends. On a section from 0 to 1 with fP = fN
        // = 1 and f_avg = 0.2: d = 576, m = (48 - 24) / 72 = 1/3, a = 4, b = -4, which is (1 -
        // 2t)^2. Then s = 0.6, the zero stretch runs from x1 = 0.3 to x2 = 0.7, and the area is
        // 0.6 / 3 = 0.2 as required.
        const Real m = (24.0 * sum - std::sqrt(d)) / 72.0;
        a_ = 3.0 * f_prev + 3.0 * f_next - 6.0 * m;
        b_ = -(4.0 * f_prev + 2.0 * f_next - 6.0 * m);
        s_ = f_avg / m;
        hs_ = h_ * s_;
        const Real vertex = -b_ / (2.0 * a_);
        x1_ = x_prev + hs_ * vertex;
        x2_ = x_next - hs_ * (1.0 - vertex);
        // The primitive at the vertex, which is also its value all along the zero stretch.
        p1_ = p0 + vertex * hs_ * (f_prev + a_ * vertex * vertex / 3.0 + b_ * vertex / 2.0);
    }
    Real value(Real x) const override {
        const Real u = (x - x_prev_) / h_;
        if (!split_) return f_prev_ + b_ * u + a_ * u * u;
        if (x <= x1_) return quadratic(convexmonotone_squeeze_left(u, s_));
        if (x < x2_) return 0.0;
        return quadratic(convexmonotone_squeeze_right(u, s_));
    }
    Real primitive(Real x) const override {
        const Real u = (x - x_prev_) / h_;
        if (!split_) return p0_ + h_ * u * (f_prev_ + a_ * u * u / 3.0 + b_ * u / 2.0);
        if (x < x1_) return integral(convexmonotone_squeeze_left(u, s_));
        if (x < x2_) return p1_;
        // No correction for the gap is needed: it adds no area, and x2 maps to the same shape
        // position as x1, the vertex. At u = 1 the result is p0 + hs * m = p0 + h * f_avg.
        return integral(convexmonotone_squeeze_right(u, s_));
    }
    Real f_next() const override { return f_next_; }

private:
    Real quadratic(Real tau) const { return f_prev_ + b_ * tau + a_ * tau * tau; }
    Real integral(Real tau) const { return p0_ + hs_ * tau * (f_prev_ + a_ * tau * tau / 3.0 + b_ * tau / 2.0); }

    Real x_prev_, x_next_, f_prev_, p0_, f_next_, h_;
    Real a_ = 0.0, b_ = 0.0, s_ = 1.0, hs_ = 0.0, x1_ = 0.0, x2_ = 0.0, p1_ = 0.0;
    bool split_ = false;
};

// Flat at fP until eta, then a parabola up (or down) to fN.
class ConvexMonotone2Helper final : public SectionHelper {
public:
    ConvexMonotone2Helper(Real x_prev, Real h, Real g_prev, Real g_next, Real f_avg, Real eta, Real p0)
        : x_prev_(x_prev), h_(h), g_prev_(g_prev), g_next_(g_next), f_avg_(f_avg), eta_(eta), p0_(p0) {}
    Real value(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        if (t <= eta_) return f_avg_ + g_prev_;
        // The constructor picks this shape only for eta < hi <= 1, so the divisor is positive.
        const Real r = (t - eta_) / (1.0 - eta_);
        return f_avg_ + g_prev_ + (g_next_ - g_prev_) * r * r;
    }
    Real primitive(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        Real result = t * (f_avg_ + g_prev_);
        // The bracket is (t - eta)^3 / 3 multiplied out, the integral of the parabola from eta to
        // t.
        if (t > eta_)
            result += (g_next_ - g_prev_) * (t * eta_ * eta_ - eta_ * t * t + (t * t * t - eta_ * eta_ * eta_) / 3.0) /
                      ((1.0 - eta_) * (1.0 - eta_));
        return p0_ + h_ * result;
    }
    Real f_next() const override { return f_avg_ + g_next_; }

private:
    Real x_prev_, h_, g_prev_, g_next_, f_avg_, eta_, p0_;
};

// A parabola from fP down (or up) to fN at eta, then flat.
class ConvexMonotone3Helper final : public SectionHelper {
public:
    ConvexMonotone3Helper(Real x_prev, Real h, Real g_prev, Real g_next, Real f_avg, Real eta, Real p0)
        : x_prev_(x_prev), h_(h), g_prev_(g_prev), g_next_(g_next), f_avg_(f_avg), eta_(eta), p0_(p0) {}
    Real value(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        if (t > eta_) return f_avg_ + g_next_;
        // This shape is picked only for eta > lo >= 0, so eta can be divided by.
        const Real r = (eta_ - t) / eta_;
        return f_avg_ + g_next_ + (g_prev_ - g_next_) * r * r;
    }
    Real primitive(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        // The parabola's integral grows up to t = eta and then stays at its full eta^3 / 3; beyond
        // that only the flat part adds area.
        const Real c = t <= eta_ ? t * eta_ * eta_ - eta_ * t * t + t * t * t / 3.0 : eta_ * eta_ * eta_ / 3.0;
        return p0_ + h_ * (t * (f_avg_ + g_next_) + (g_prev_ - g_next_) / (eta_ * eta_) * c);
    }
    Real f_next() const override { return f_avg_ + g_next_; }

private:
    Real x_prev_, h_, g_prev_, g_next_, f_avg_, eta_, p0_;
};

// Two parabolas meeting with zero slope at eta. With monotonicity 1 the
// break point may sit on a section end; the piece of zero width is then
// skipped rather than divided by zero.
class ConvexMonotone4Helper final : public SectionHelper {
public:
    // a is the deviation from the average at the meeting point, chosen so that the deviations
    // integrate to zero over the section. With g_prev = g_next = 1 and eta = 0.5, a = -0.5 and the
    // mean deviation is -0.5 + 1.5 / 3 = 0.
    ConvexMonotone4Helper(Real x_prev, Real h, Real g_prev, Real g_next, Real f_avg, Real eta, Real p0)
        : x_prev_(x_prev),
          h_(h),
          g_prev_(g_prev),
          g_next_(g_next),
          f_avg_(f_avg),
          eta_(eta),
          p0_(p0),
          a_(-(eta * g_prev + (1.0 - eta) * g_next) / 2.0) {}
    Real value(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        if (t <= eta_ && eta_ > 0.0) {
            const Real r = (eta_ - t) / eta_;
            return f_avg_ + a_ + (g_prev_ - a_) * r * r;
        }
        const Real r = (t - eta_) / (1.0 - eta_);
        return f_avg_ + a_ + (g_next_ - a_) * r * r;
    }
    Real primitive(Real x) const override {
        const Real t = (x - x_prev_) / h_;
        if (t <= eta_ && eta_ > 0.0)
            return p0_ + h_ * t * (f_avg_ + a_ + (g_prev_ - a_) * (eta_ * eta_ - eta_ * t + t * t / 3.0) / (eta_ * eta_));
        return p0_ + h_ * (t * (f_avg_ + a_) + eta_ * (g_prev_ - a_) / 3.0 +
                           (g_next_ - a_) * (t * eta_ * eta_ - eta_ * t * t + t * t * t / 3.0 - eta_ * eta_ * eta_ / 3.0) /
                               ((1.0 - eta_) * (1.0 - eta_)));
    }
    Real f_next() const override { return f_avg_ + g_next_; }

private:
    Real x_prev_, h_, g_prev_, g_next_, f_avg_, eta_, p0_, a_;
};

// The fourth form with a zero floor: where its minimum would be negative, the
// shape is rescaled to touch zero, squeezed to keep the section's average, and
// held at zero in between.
class ConvexMonotone4MinHelper final : public SectionHelper {
public:
    ConvexMonotone4MinHelper(Real x_prev, Real h, Real g_prev, Real g_next, Real f_avg, Real eta, Real p0)
        : x_prev_(x_prev), h_(h), g_prev_(g_prev), g_next_(g_next), f_avg_(f_avg), eta_(eta), p0_(p0) {
        a_ = -(eta * g_prev + (1.0 - eta) * g_next) / 2.0;
        // f_avg + a is the value at eta, where the two parabolas meet; while it is positive the
        // plain fourth form is kept.
        if (f_avg + a_ > 0.0) return;
        split_ = true;
        // r is the average of a shape with the same end values that touches zero at eta. For h =
        // 1, f_avg = 0.1, both g = 0.5 and eta = 0.5, the value at eta would be 0.1 - 0.25 =
        // -0.15. So r = 0.2, the new g are 0.4 and a = -0.2, which puts the minimum at 0.
        const Real r = (eta * (g_prev + f_avg) + (1.0 - eta) * (g_next + f_avg)) / 3.0;
        const Real o = r - f_avg;
        g_prev_ = g_prev + f_avg - r;
        g_next_ = g_next + f_avg - r;
        f_avg_ = r;
        a_ = -(eta * g_prev_ + (1.0 - eta) * g_next_) / 2.0;
        // Shrinking the width to h * f_avg / r restores the section's area. In the example above
        // the width is 0.5, its area 0.5 * 0.2 = 0.1, and zero is held from 0.25 to 0.75 of the
        // section.
        const Real length = h * (1.0 - o / r);
        s_ = length / h;
        x1_ = x_prev + eta * length;
        x2_ = x_prev + h - (1.0 - eta) * length;
    }
    Real value(Real x) const override {
        const Real u = (x - x_prev_) / h_;
        if (!split_) return unsplit_value(u);
        if (x <= x1_ && eta_ > 0.0) {
            const Real r = (eta_ - convexmonotone_squeeze_left(u, s_)) / eta_;
            return f_avg_ + a_ + (g_prev_ - a_) * r * r;
        }
        // With eta at 1 there is no right piece, and the lines below would divide by 1 - eta = 0.
        if (x < x2_ || eta_ >= 1.0) return 0.0;
        const Real tau = convexmonotone_squeeze_right(u, s_);
        const Real r = (tau - eta_) / (1.0 - eta_);
        return f_avg_ + a_ + (g_next_ - a_) * r * r;
    }
    Real primitive(Real x) const override {
        const Real u = (x - x_prev_) / h_;
        if (!split_) return unsplit_primitive(u);
        const Real hs = h_ * s_;
        if (x <= x1_ && eta_ > 0.0) {
            const Real tau = convexmonotone_squeeze_left(u, s_);
            return p0_ +
                   hs * tau * (f_avg_ + a_ + (g_prev_ - a_) * (tau * tau / 3.0 + eta_ * eta_ - tau * eta_) / (eta_ * eta_));
        }
        // The whole area of the left piece, since the stretch held at zero adds none; with eta at
        // 0 there is no left piece and this is just p0.
        if (x <= x2_) return p0_ + hs * (eta_ * (f_avg_ + a_) + eta_ * (g_prev_ - a_) / 3.0);
        const Real tau = convexmonotone_squeeze_right(u, s_);
        return p0_ + hs * (tau * f_avg_ + tau * a_ + eta_ * (g_prev_ - a_) / 3.0 +
                           (g_next_ - a_) * (eta_ * eta_ * tau + tau * tau * tau / 3.0 - tau * tau * eta_ -
                                             eta_ * eta_ * eta_ / 3.0) /
                               ((1.0 - eta_) * (1.0 - eta_)));
    }
    // Rescaling leaves this unchanged: r is added to f_avg_ and taken out of g_next_, so the sum
    // is still the original end value.
    Real f_next() const override { return f_avg_ + g_next_; }

private:
    // exactly the fourth form
    Real unsplit_value(Real t) const {
        if (t <= eta_ && eta_ > 0.0) {
            const Real r = (eta_ - t) / eta_;
            return f_avg_ + a_ + (g_prev_ - a_) * r * r;
        }
        const Real r = (t - eta_) / (1.0 - eta_);
        return f_avg_ + a_ + (g_next_ - a_) * r * r;
    }
    Real unsplit_primitive(Real t) const {
        if (t <= eta_ && eta_ > 0.0)
            return p0_ + h_ * t * (f_avg_ + a_ + (g_prev_ - a_) * (eta_ * eta_ - eta_ * t + t * t / 3.0) / (eta_ * eta_));
        return p0_ + h_ * (t * (f_avg_ + a_) + eta_ * (g_prev_ - a_) / 3.0 +
                           (g_next_ - a_) * (t * eta_ * eta_ - eta_ * t * t + t * t * t / 3.0 - eta_ * eta_ * eta_ / 3.0) /
                               ((1.0 - eta_) * (1.0 - eta_)));
    }

    Real x_prev_, h_, g_prev_, g_next_, f_avg_, eta_, p0_;
    Real a_ = 0.0, s_ = 1.0, x1_ = 0.0, x2_ = 0.0;
    bool split_ = false;
};

// q times the quadratic shape plus (1 - q) times the convex-monotone one.
class ComboHelper final : public SectionHelper {
public:
    // Both shapes are built with the same end values, average and starting primitive, so the blend
    // keeps all three for each q between 0 and 1.
    ComboHelper(HelperPtr quadratic, HelperPtr convex_monotone, Real q)
        : quadratic_(std::move(quadratic)), convex_monotone_(std::move(convex_monotone)), q_(q) {}
    Real value(Real x) const override {
        return q_ * quadratic_->value(x) + (1.0 - q_) * convex_monotone_->value(x);
    }
    Real primitive(Real x) const override {
        return q_ * quadratic_->primitive(x) + (1.0 - q_) * convex_monotone_->primitive(x);
    }
    Real f_next() const override { return q_ * quadratic_->f_next() + (1.0 - q_) * convex_monotone_->f_next(); }

private:
    HelperPtr quadratic_;
    HelperPtr convex_monotone_;
    Real q_;
};

}  // namespace convexmonotone_detail

ConvexMonotoneInterpolation::ConvexMonotoneInterpolation(std::vector<Real> x, std::vector<Real> y,
                                                         const ConvexMonotoneSettings& settings,
                                                         bool constant_last_period,
                                                         std::optional<std::pair<std::size_t, Real>> pinned)
    : x_(std::move(x)), constant_last_period_(constant_last_period) {
    using namespace convexmonotone_detail;
    ORV_REQUIRE(x_.size() == y.size(), "x and y must have equal length ({} vs {})", x_.size(), y.size());
    const Real monotonicity = settings.monotonicity;
    const Real q = settings.quadraticity;
    ORV_REQUIRE(monotonicity >= 0.0 && monotonicity <= 1.0, "monotonicity must lie between 0 and 1, got {}",
                monotonicity);
    ORV_REQUIRE(q >= 0.0 && q <= 1.0, "quadraticity must lie between 0 and 1, got {}", q);
    const std::size_t n = x_.size();
    ORV_REQUIRE(n > 1, "single point provided, not supported by convex monotone method as first point is ignored");
    ORV_CHECK_INTERPOLATION_NODES(x_, y);
    // A pin may sit no later than the second-to-last node, as the last value is derived from its
    // neighbour.
    ORV_REQUIRE(!pinned || pinned->first + 1 < n, "too many existing helpers have been supplied");

    // A single section has no interior node, which both end formulas below need, so the curve is
    // flat at y[1].
    if (n == 2) {
        const auto flat = std::make_shared<EverywhereConstantHelper>(y[1], 0.0, x_[0]);
        sections_.push_back(flat);
        extrapolation_ = flat;
        return;
    }

    // node values: interior ones weighted by the neighbouring section lengths
    std::vector<Real> f(n);
    // The shorter neighbour counts for more: with lengths 1 and 3 and averages 2 and 6 the node
    // gets 2 * 3/4 + 6 * 1/4 = 3.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const Real dl = x_[k] - x_[k - 1];
        const Real dr = x_[k + 1] - x_[k];
        f[k] = y[k] * dr / (dl + dr) + y[k + 1] * dl / (dl + dr);
    }
    // Has to come before the end values, because a pin on node 1 or n - 2 changes the end next to
    // it.
    if (pinned) f[pinned->first] = pinned->second;
    // Makes the deviation at the outer end minus half the one at the inner end, which gives the
    // quadratic zero slope there. With y[1] = 2 and f[1] = 3, f[0] = 1.5, so the deviations are
    // -0.5 and 1.
    f[0] = 1.5 * y[1] - 0.5 * f[1];
    f[n - 1] = 1.5 * y[n - 1] - 0.5 * f[n - 2];
    const bool force_positive = settings.force_positive;
    // The end formulas can go below zero even with positive averages: y[1] = 1 and f[1] = 4 give
    // f[0] = -0.5. Interior values that are not pinned are weighted means of their two averages
    // and cannot.
    if (force_positive) {
        if (f[0] < 0.0) f[0] = 0.0;
        if (f[n - 1] < 0.0) f[n - 1] = 0.0;
    }

    // The range allowed for the break point: monotonicity 1 gives 0 to 1, 0.5 gives 0.25 to 0.75,
    // and 0 fixes it in the middle.
    const Real lo = (1.0 - monotonicity) / 2.0;
    const Real hi = (1.0 + monotonicity) / 2.0;
    const std::size_t end = constant_last_period ? n - 1 : n;
    Real p0 = 0.0;
    sections_.reserve(n - 1);
    for (std::size_t j = 1; j < end; ++j) {
        const Real x_prev = x_[j - 1];
        const Real h = x_[j] - x_prev;
        const Real f_avg = y[j];
        const Real f_prev = f[j - 1];
        const Real f_next = f[j];
        const Real g_prev = f_prev - f_avg;
        const Real g_next = f_next - f_avg;

        auto quadratic = [&](bool floored) -> HelperPtr {
            if (floored) return std::make_shared<QuadraticMinHelper>(x_prev, x_[j], f_prev, f_next, f_avg, p0);
            return std::make_shared<QuadraticHelper>(x_prev, h, f_prev, f_next, f_avg, p0);
        };
        auto fourth = [&](Real eta) -> HelperPtr {
            if (force_positive)
                return std::make_shared<ConvexMonotone4MinHelper>(x_prev, h, g_prev, g_next, f_avg, eta, p0);
            return std::make_shared<ConvexMonotone4Helper>(x_prev, h, g_prev, g_next, f_avg, eta, p0);
        };

        HelperPtr helper;
        // Tested first because two zero deviations would fall through to the last branch below and
        // make eta 0 / 0.
        if (std::fabs(g_prev) < STRAIGHT && std::fabs(g_next) < STRAIGHT) {
            helper = std::make_shared<ConstantGradHelper>(f_prev, p0, x_prev, (f_next - f_prev) / h, f_next);
        } else {
            HelperPtr q_helper;
            // The floor is asked for only where the quadratic falls at its start and does not fall
            // at its end: the slopes there are -(4 g_prev + 2 g_next) and 2 g_prev + 4 g_next.
            // With both deviations at 1 they are -6 and 6, a dip inside the section.
            if (q > 0.0)
                q_helper = quadratic(force_positive && g_prev >= -2.0 * g_next && g_prev > -0.5 * g_next);
            if (q < 1.0) {
                // Deviations of opposite sign, neither more than twice the other, are where the
                // plain quadratic is already monotone. For g_prev = -1 and g_next = 1 both end
                // slopes are 2. No blending is needed here, so the quadratic is used alone
                // whatever q is.
                const bool quadratic_region = (g_prev > 0.0 && -2.0 * g_prev <= g_next && g_next <= -0.5 * g_prev) ||
                                              (g_prev < 0.0 && -0.5 * g_prev <= g_next && g_next <= -2.0 * g_prev);
                if (quadratic_region) {
                    helper = q > 0.0 ? q_helper : quadratic(force_positive);
                } else {
                    HelperPtr cm;
                    if ((g_prev < 0.0 && g_next > -2.0 * g_prev) || (g_prev > 0.0 && g_next < -2.0 * g_prev)) {
                        // Makes the deviations integrate to zero for a flat start followed by a
                        // parabola: g_prev = -1 and g_next = 5 give eta = 3 / 6 = 0.5 and a mean
                        // of -1 + 6 * 0.5 / 3 = 0. At eta = hi the fourth form has a = g_prev and
                        // draws the same curve, so changing over causes no jump.
                        const Real eta = (2.0 * g_prev + g_next) / (g_next - g_prev);
                        cm = eta < hi ? std::make_shared<ConvexMonotone2Helper>(x_prev, h, g_prev, g_next, f_avg, eta, p0)
                                      : fourth(hi);
                    } else if ((g_prev > 0.0 && -0.5 * g_prev < g_next && g_next < 0.0) ||
                               (g_prev < 0.0 && 0.0 < g_next && g_next < -0.5 * g_prev)) {
                        // The mirror case, a parabola followed by a flat end: g_prev = 4 and
                        // g_next = -1 give eta = -3 / -5 = 0.6 and a mean of -1 + 5 * 0.6 / 3 = 0.
                        const Real eta = 3.0 * g_next / (g_next - g_prev);
                        cm = eta > lo ? std::make_shared<ConvexMonotone3Helper>(x_prev, h, g_prev, g_next, f_avg, eta, p0)
                                      : fourth(lo);
                    } else {
                        // Here the deviations share a sign or one of them is zero, so the curve
                        // has to turn inside the section. The turn lies nearer the larger
                        // deviation: 3 and 1 give eta = 0.25, which monotonicity 0.2 would raise
                        // to lo = 0.4.
                        Real eta = g_next / (g_prev + g_next);
                        eta = std::max(std::min(eta, hi), lo);
                        cm = fourth(eta);
                    }
                    helper = q == 0.0 ? cm : std::make_shared<ComboHelper>(q_helper, cm, q);
                }
            } else {
                helper = q_helper;
            }
        }
        sections_.push_back(std::move(helper));
        // Must follow the construction of the helper, which takes p0 as the primitive at its own
        // start. Adding the average times the length, not the helper's own primitive, keeps one
        // section's rounding out of the next.
        p0 += f_avg * h;
    }

    if (constant_last_period) {
        // Starts at the second-to-last node, where p0 has arrived because the loop left this
        // section out. The same object serves beyond the last node, since a constant simply goes
        // on.
        const auto flat = std::make_shared<EverywhereConstantHelper>(y[n - 1], p0, x_[n - 2]);
        sections_.push_back(flat);
        extrapolation_ = flat;
    } else {
        // Holds the value the last section reaches at the final node, so the curve does not jump
        // there; p0 is by now the integral over all sections.
        extrapolation_ = std::make_shared<EverywhereConstantHelper>(sections_.back()->value(x_[n - 1]), p0, x_[n - 1]);
    }
}

// Returns the index into y of the first section whose primitive misses the running sum at either
// end, or nothing if all agree. y has to hold the averages the curve was built from.
std::optional<std::size_t> ConvexMonotoneInterpolation::section_off_average(std::span<const Real> y) const {
    ORV_REQUIRE(y.size() == x_.size(), "x and y must have equal length ({} vs {})", x_.size(), y.size());
    // the running primitive, summed as the construction sums it
    Real p0 = 0.0;
    // the shape's value at the section's start, as far as a sound neighbour
    // tells it (the first start is at most twice the first section's scale)
    Real f_prev = 0.0;
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        const SectionHelper& section = *sections_[k];
        const Real h = x_[k + 1] - x_[k];
        const Real p1 = p0 + y[k + 1] * h;
        // Every shape's primitive adds to p0 terms of at most a few times its
        // largest node value or average times h; rounding leaves far less. A
        // section whose end values both lie within 1e-14 of its average is
        // drawn straight between them, off the average by up to 1e-14 over
        // h: no shape's fault, and at rates of a few basis points far more
        // than rounding.
        const Real scale = std::max({std::fabs(y[k + 1]), std::fabs(f_prev), std::fabs(section.f_next())});
        // For a first section with p0 = 0, h = 1, y = 0.02 and scale 0.03 this is 1e-13 * (0.02 +
        // 0.48) + 1e-14 = 6e-14.
        const Real tolerance = 1e-13 * (std::fabs(p0) + std::fabs(p1) + 16.0 * h * scale) + convexmonotone_detail::STRAIGHT * h;
        // written to fail on NaN as well
        if (!(std::fabs(section.primitive(x_[k]) - p0) <= tolerance) ||
            !(std::fabs(section.primitive(x_[k + 1]) - p1) <= tolerance))
            return k + 1;
        p0 = p1;
        f_prev = section.f_next();
    }
    return std::nullopt;
}

ConvexMonotoneInterpolation ConvexMonotone::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return ConvexMonotoneInterpolation({x.begin(), x.end()}, {y.begin(), y.end()},
                                       ConvexMonotoneSettings{quadraticity, monotonicity, force_positive});
}

ConvexMonotoneInterpolation ConvexMonotone::local_interpolate(std::span<const Real> x, std::span<const Real> y,
                                                              std::size_t window,
                                                              const ConvexMonotoneInterpolation* previous,
                                                              std::size_t final_count) const {
    const ConvexMonotoneSettings settings{quadraticity, monotonicity, force_positive};
    // While nodes are still to come the last section is kept flat; it gets a proper shape only
    // once x has reached final_count nodes.
    const bool constant_last_period = x.size() != final_count;
    std::optional<std::pair<std::size_t, Real>> pinned;
    if (x.size() != window + 1) {
        ORV_REQUIRE(previous != nullptr,
                    "a previous interpolation is required to grow the curve past the first localisation window");
        const std::size_t m = previous->section_count();
        const std::size_t c = previous->constant_last_period() ? 1 : 0;
        // Both are 1 when the previous curve is a lone constant section; it has no free section,
        // so there is nothing to pin.
        if (m != c) {
            // the node where the previous curve's last free section ended
            const std::size_t p = m - c;
            // A previous curve of 4 sections with a constant last one gives p = 3, and section 2
            // supplies the value at node 3. Only this node is carried over; the other interior
            // values are worked out afresh from y.
            pinned.emplace(p, previous->section(p - 1).f_next());
        }
    }
    return ConvexMonotoneInterpolation({x.begin(), x.end()}, {y.begin(), y.end()}, settings, constant_last_period,
                                       pinned);
}

}  // namespace orvane
