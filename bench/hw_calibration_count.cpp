// The Hull-White calibration of bench/swaption_vs_peers.py, built here in C++
// call for call as that command's Python calls build it, to read what Python
// does not show: the model's record of the calibration (its problem's
// function evaluation count and the end criteria it stopped on). 15 January
// 2024, a flat 5% continuously compounded Act/365 Fixed curve, Euribor 6M,
// 10 co-terminal at-the-money SwaptionHelpers (k years into 11 - k, Black
// volatility 22% down to 17.5%, relative price errors), HullWhite(curve, 0.1,
// 0.01) fitted by LevenbergMarquardt(1e-8, 1e-8, 1e-8) under
// EndCriteria(1000, 100, 1e-10, 1e-10, 1e-10); then at max_iterations 10 and
// 11, to show the counts one step short of the final fit and at it (the
// fitted a and sigma are printed for each).
// Levenberg-Marquardt asks the cost function for its initial values and
// final value directly, not through the problem, so function_evaluations()
// leaves those two out: each helper here counts its pricings, and the
// evaluations of the whole set are printed beside it.
// swaption_vs_peers.py prints its a and sigma to 17 digits, to set beside
// these. Run (after building build/bench, bench/README.md):
//     taskset -c 0 build/bench/bench_hw_calibration_count
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/models/calibrate.hpp"
#include "core/models/shortrate/calibrationhelpers/swaption_helper.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

using namespace orvane;

namespace {

constexpr Real RATE = 0.05, A = 0.1, SIGMA = 0.01;
constexpr Real LM_EPSFCN = 1e-8, LM_XTOL = 1e-8, LM_GTOL = 1e-8, CRITERIA_EPSILON = 1e-10;
constexpr std::size_t LM_MAX_ITERATIONS = 1000;

// A helper that forwards every call to its SwaptionHelper and counts the
// calibration errors asked of it: it changes no value the fit sees.
class CountedHelper final : public CalibrationHelper {
public:
    CountedHelper(std::shared_ptr<SwaptionHelper> inner, long& pricings)
        : inner_(std::move(inner)), pricings_(pricings) {}
    [[nodiscard]] Real calibration_error() override {
        ++pricings_;
        return inner_->calibration_error();
    }
    [[nodiscard]] Real trial_calibration_error() override {
        ++pricings_;
        return inner_->trial_calibration_error();
    }
    [[nodiscard]] std::string description() const override { return inner_->description(); }
    void require_unexpired() const override { inner_->require_unexpired(); }
    [[nodiscard]] const Settings* pricing_settings() const noexcept override { return inner_->pricing_settings(); }

private:
    std::shared_ptr<SwaptionHelper> inner_;
    long& pricings_;
};

struct Fit {
    Real a;
    Real sigma;
    std::uint32_t function_evaluations;
    EndCriteriaType end;
    long pricings;
};

// As HullWhite.calibrate(helpers, LevenbergMarquardt(...), EndCriteria(...), False) runs it: a fresh model at
// (A, SIGMA), one Jamshidian engine on every helper, no constraint, weights or mask. The stationary-state count is
// the command's (lmdif reads none; EndCriteria wants it below max_iterations).
Fit calibrate_hull_white(const Handle<YieldTermStructure>& curve,
                         const std::vector<std::shared_ptr<SwaptionHelper>>& swaptions,
                         const std::vector<std::shared_ptr<CalibrationHelper>>& instruments, long& pricings,
                         std::size_t max_iterations) {
    const auto model = HullWhite::make(curve, A, SIGMA);
    const EndCriteria criteria(max_iterations, std::max<std::size_t>(2, std::min<std::size_t>(100, max_iterations - 1)),
                               CRITERIA_EPSILON, CRITERIA_EPSILON, CRITERIA_EPSILON);
    const auto engine = JamshidianSwaptionEngine::make(model);
    for (const auto& helper : swaptions) helper->set_pricing_engine(engine);
    LevenbergMarquardt method(LM_EPSFCN, LM_XTOL, LM_GTOL, false);
    pricings = 0;
    (void)calibrate(model, instruments, method, criteria);
    const auto m = model->borrow();
    return {m->a(), m->sigma(), m->store().function_evaluations(), m->store().end_criteria(), pricings};
}

void report(std::size_t max_iterations, const Fit& fit, std::size_t helpers) {
    std::string end;
    display(end, fit.end);
    std::printf("max_iterations %4zu: a %.17g  sigma %.17g\n", max_iterations, fit.a, fit.sigma);
    std::printf("    function_evaluations() %u, end_criteria() %s; the %zu helpers priced %ld times: %.4g evaluations "
                "of the set in all\n",
                fit.function_evaluations, end.c_str(), helpers, fit.pricings,
                static_cast<double>(fit.pricings) / static_cast<double>(helpers));
}

}  // namespace

int main() {
    const Date today(15, Month::January, 2024);
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const DayCounter a365 = Actual365Fixed::make(), a360 = Actual360::make();
    const Handle<YieldTermStructure> curve(
        FlatForward::with_rate(today, RATE, a365, Compounding::Continuous, Frequency::Annual));
    const auto index = Euribor::make(Period(6, TimeUnit::Months), curve, settings);

    long pricings = 0;
    std::vector<std::shared_ptr<SwaptionHelper>> swaptions;
    std::vector<std::shared_ptr<CalibrationHelper>> instruments;
    for (int k = 1; k <= 10; ++k) {  // co-terminal at 11 years
        const Real vol = 0.22 - 0.005 * (k - 1);
        swaptions.push_back(SwaptionHelper::make(Period(k, TimeUnit::Years), Period(11 - k, TimeUnit::Years),
                                                 Handle<Quote>(SimpleQuote::make(vol)), index,
                                                 Period(1, TimeUnit::Years), a365, a360, curve,
                                                 CalibrationErrorType::RelativePriceError, 1.0, std::nullopt,
                                                 std::nullopt, VolatilityType::ShiftedLognormal, 0.0));
        instruments.push_back(std::make_shared<CountedHelper>(swaptions.back(), pricings));
    }

    std::printf("Hull-White calibration of bench/swaption_vs_peers.py: %zu co-terminal ATM SwaptionHelpers, "
                "LevenbergMarquardt(%g, %g, %g), EndCriteria(max_iterations, min(100, max_iterations - 1), %g, %g, "
                "%g)\n",
                instruments.size(), LM_EPSFCN, LM_XTOL, LM_GTOL, CRITERIA_EPSILON, CRITERIA_EPSILON, CRITERIA_EPSILON);
    std::printf("function_evaluations(): the count calibrate records (its problem's evaluations); the set's "
                "evaluations: the helpers' pricings counted, over %zu\n",
                instruments.size());
    for (const std::size_t max_iterations : {LM_MAX_ITERATIONS, std::size_t{10}, std::size_t{11}})
        report(max_iterations, calibrate_hull_white(curve, swaptions, instruments, pricings, max_iterations),
               instruments.size());
    return 0;
}
