/*
 * Lists in two tables what the Python package offers: the names at its root and the names inside
 * each submodule. Every row pairs a Python name with the address of an entry function:
 * class_entry<T> for a class, enum_entry<T> for an enumeration, or a plain function whose name
 * ends in _entry for a callable such as npv. The tables hold names and pointers only, and no entry
 * function is called while they are built. The includes supply the bound types and entry
 * functions, so a new row usually needs its binding header here as well.
 */
#include "py/registry.hpp"

#include "py/time/calendar.hpp"
#include "py/cashflows/average_bma_coupon.hpp"
#include "py/cashflows/black_ibor_coupon_pricer.hpp"
#include "py/cashflows/cash_flows.hpp"
#include "py/cashflows/ibor_leg.hpp"
#include "py/cashflows/leg.hpp"
#include "py/cashflows/yoy_inflation_leg.hpp"
#include "py/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "py/chart/chart_series.hpp"
#include "py/chart/garch11.hpp"
#include "py/chart/indicators.hpp"
#include "py/chart/volatility_estimators.hpp"
#include "py/indexes/bma_index.hpp"
#include "py/indexes/currency.hpp"
#include "py/instruments/vanilla_swap.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/indexes/inflation_index.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/indexes/swap_index.hpp"
#include "py/instruments/bma_swap.hpp"
#include "py/instruments/forward_rate_agreement.hpp"
#include "py/instruments/overnight_index_future.hpp"
#include "py/instruments/overnight_indexed_swap.hpp"
#include "py/instruments/bond.hpp"
#include "py/instruments/option_type.hpp"
#include "py/instruments/exercise.hpp"
#include "py/instruments/vanilla_option.hpp"
#include "py/instruments/variance_swap.hpp"
#include "py/instruments/credit_default_swap.hpp"
#include "py/instruments/fixed_rate_bond.hpp"
#include "py/instruments/cap_floor.hpp"
#include "py/instruments/cap_floor_type.hpp"
#include "py/instruments/inflation_swaps.hpp"
#include "py/instruments/yoy_inflation_cap_floor.hpp"
#include "py/instruments/floating_rate_bond.hpp"
#include "py/instruments/make_credit_default_swap.hpp"
#include "py/instruments/make_swaption.hpp"
#include "py/instruments/settlement.hpp"
#include "py/instruments/swaption.hpp"
#include "py/time/day_counter.hpp"
#include "py/models/calibration_error_type.hpp"
#include "py/models/gjr_garch_model.hpp"
#include "py/models/hull_white.hpp"
#include "py/models/bates_model.hpp"
#include "py/models/heston_model.hpp"
#include "py/pricingengines/jump_engines.hpp"
#include "py/processes/merton76_process.hpp"
#include "py/models/heston_model_helper.hpp"
#include "py/pricingengines/heston_engines.hpp"
#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/global_calibration.hpp"
#include "py/optimize/minimize.hpp"
#include "py/pricingengines/cap_floor_engines.hpp"
#include "py/pricingengines/cds_engines.hpp"
#include "py/pricingengines/discounting_bond_engine.hpp"
#include "py/pricingengines/discounting_swap_engine.hpp"
#include "py/pricingengines/fd_black_scholes_vanilla_engine.hpp"
#include "py/pricingengines/gjr_garch_engines.hpp"
#include "py/pricingengines/mc_vanilla_engines.hpp"
#include "py/pricingengines/swaption_engines.hpp"
#include "py/pricingengines/tree_cap_floor_engine.hpp"
#include "py/pricingengines/variance_swap_engines.hpp"
#include "py/pricingengines/yoy_inflation_cap_floor_engine.hpp"
#include "py/processes/bates_process.hpp"
#include "py/processes/black_scholes_process.hpp"
#include "py/processes/geometric_brownian_motion_process.hpp"
#include "py/processes/gjr_garch_process.hpp"
#include "py/processes/heston_process.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/randomnumbers/low_discrepancy.hpp"
#include "py/randomnumbers/poisson_generators.hpp"
#include "py/randomnumbers/pseudo_random_generators.hpp"
#include "py/results/results.hpp"
#include "py/time/schedule.hpp"
#include "py/settings.hpp"
#include "py/simulation/simulation.hpp"
#include "py/termstructures/black_vol.hpp"
#include "py/termstructures/optionlet_strippers.hpp"
#include "py/termstructures/optionlet_volatility.hpp"
#include "py/termstructures/bma_swap_rate_helper.hpp"
#include "py/termstructures/bootstrap_options.hpp"
#include "py/termstructures/cap_floor_term_volatility.hpp"
#include "py/termstructures/constant_yoy_optionlet_volatility.hpp"
#include "py/termstructures/default_density_curves.hpp"
#include "py/termstructures/default_probability_helper.hpp"
#include "py/termstructures/default_probability_term_structure.hpp"
#include "py/termstructures/explicit_curves.hpp"
#include "py/termstructures/flat_hazard_rate.hpp"
#include "py/termstructures/hazard_rate_curves.hpp"
#include "py/termstructures/inflation_helpers.hpp"
#include "py/termstructures/inflation_term_structure.hpp"
#include "py/termstructures/interpolated_inflation_curves.hpp"
#include "py/termstructures/joint_yield_curves.hpp"
#include "py/termstructures/k_interpolated_yoy_optionlet_volatility_surface.hpp"
#include "py/termstructures/overnight_index_future_rate_helper.hpp"
#include "py/termstructures/piecewise_inflation_curves.hpp"
#include "py/termstructures/piecewise_yield_curve.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/termstructures/rate_helpers.hpp"
#include "py/termstructures/sabr_smile_section.hpp"
#include "py/termstructures/swaption_volatility_cubes.hpp"
#include "py/termstructures/seasonality.hpp"
#include "py/termstructures/swap_rate_helper.hpp"
#include "py/termstructures/swaption_volatility.hpp"
#include "py/termstructures/volatility_type.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/termstructures/yoy_cap_floor_term_price_surface.hpp"
#include "py/statistics/convergence_statistics.hpp"
#include "py/statistics/drawdown.hpp"
#include "py/statistics/general_statistics.hpp"
#include "py/statistics/incremental_statistics.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Gives the entries that belong to the package root and not to a submodule: the simulation
// functions, gaussian_draws and the Settings class. A name users should reach through a submodule
// belongs in submodules() instead.
const std::vector<Entry>& root_entries() {
    // A function-local static is built on the first call, and C++ guarantees that this happens
    // once even if several threads arrive together. It also avoids depending on the initialisation
    // order of globals in other source files. Taking the address of class_entry<PySettings>
    // instantiates the template for that type, so the full declaration of PySettings must be
    // visible through the includes.
    static const std::vector<Entry> entries = {
        {"gaussian_draws", &gaussian_draws_entry},
        {"simulate_gbm", &simulate_gbm_entry},
        {"simulate_heston", &simulate_heston_entry},
        {"simulate_ou", &simulate_ou_entry},
        {"simulate_merton", &simulate_merton_entry},
        {"simulate_gjr", &simulate_gjr_entry},
        {"Settings", &class_entry<PySettings>},
    };
    // The reference stays valid until static objects are destroyed at program exit, so callers may
    // keep it and need no copy of the table.
    return entries;
}

// The chart classes' own docstrings are fixed texts: what a warm-up slot
// holds is said once, here.
constexpr const char* CHART_DOC = R"(Technical indicators over price and volume bars.

Every indicator returns one value per input bar in a ChartSeries (or a record
of them). The entries before a series' first_valid are warm-up slots: they
hold 0.0, not NaN, in `values` (and None in `to_list()`), so tell a warm-up
slot from a computed zero by first_valid, never by the value.)";

// Gives one element per submodule: its name, its entries and, as an optional third value, a
// docstring. Only chart passes a docstring, CHART_DOC, because the warm-up rule applies to its
// indicators as a group. The bound classes repeat the submodule name in their python_module
// string, as SobolRsg does with "orvane.randomnumbers", and the row name in python_name. Renaming
// or moving a row therefore means changing the struct too, or the class would report a place where
// it cannot be found.
const std::vector<Submodule>& submodules() {
    // Names must be unique within a submodule, since a Python module holds one attribute per name.
    // Case counts: in chart, Adx, Kd and Macd are classes, while adx, kd and macd are functions.
    // The names optimization and optimize are two separate submodules: the first holds the
    // optimisers, end criteria and constraints, the second minimize with its result and status
    // types. A submodule with a single entry, such as quotes or results, still needs the inner
    // pair of braces, because its second value is a list of entries.
    static const std::vector<Submodule> modules = {
        {"time",
         {
             {"Date", &class_entry<PyDate>},
             {"Period", &class_entry<PyPeriod>},
             {"Calendar", &class_entry<PyCalendar>},
             {"DayCounter", &class_entry<PyDayCounter>},
             {"Frequency", &enum_entry<PyFrequency>},
             {"Compounding", &enum_entry<PyCompounding>},
             {"BusinessDayConvention", &enum_entry<PyBusinessDayConvention>},
             {"DateGeneration", &enum_entry<PyDateGeneration>},
             {"Schedule", &class_entry<PySchedule>},
             {"is_imm_date", &is_imm_date_entry},
             {"next_imm_date", &next_imm_date_entry},
         }},
        {"quotes", {{"SimpleQuote", &class_entry<PySimpleQuote>}}},
        {"termstructures",
         {
             {"YieldTermStructure", &class_entry<PyYieldTermStructure>},
             {"BlackVolTermStructure", &class_entry<PyBlackVolTermStructure>},
             {"FlatForward", &class_entry<PyFlatForward>},
             {"ZeroCurve", &class_entry<PyZeroCurve>},
             {"DiscountCurve", &class_entry<PyDiscountCurve>},
             {"ForwardCurve", &class_entry<PyForwardCurve>},
             {"BlackConstantVol", &class_entry<PyBlackConstantVol>},
             {"BlackVolTimeExtrapolation", &enum_entry<PyBlackVolTimeExtrapolation>},
             {"BlackVarianceCurve", &class_entry<PyBlackVarianceCurve>},
             {"BlackVarianceSurface", &class_entry<PyBlackVarianceSurface>},
             {"RateHelper", &class_entry<PyRateHelper>},
             {"BMASwapRateHelper", &class_entry<PyBMASwapRateHelper>},
             {"IborIborBasisSwapRateHelper", &class_entry<PyIborIborBasisSwapRateHelper>},
             {"JointYieldCurves", &class_entry<PyJointYieldCurves>},
             {"OvernightIndexFutureRateHelper", &class_entry<PyOvernightIndexFutureRateHelper>},
             {"SofrFutureRateHelper", &class_entry<PySofrFutureRateHelper>},
             {"DepositRateHelper", &class_entry<PyDepositRateHelper>},
             {"SwapRateHelper", &class_entry<PySwapRateHelper>},
             {"FuturesType", &enum_entry<PyFuturesType>},
             {"FuturesRateHelper", &class_entry<PyFuturesRateHelper>},
             {"Pillar", &enum_entry<PyPillar>},
             {"FraRateHelper", &class_entry<PyFraRateHelper>},
             {"RateAveraging", &enum_entry<PyRateAveraging>},
             {"OISRateHelper", &class_entry<PyOISRateHelper>},
             {"BondPriceType", &enum_entry<PyBondPriceType>},
             {"FixedRateBondHelper", &class_entry<PyFixedRateBondHelper>},
             {"SimpleQuoteVariables", &class_entry<PySimpleQuoteVariables>},
             {"IterativeBootstrapOptions", &class_entry<PyIterativeBootstrapOptions>},
             {"PiecewiseYieldCurve", &class_entry<PyPiecewiseYieldCurve>},
             {"PiecewiseLogLinearDiscount", &class_entry<PyPiecewiseLogLinearDiscount>},
             {"PiecewiseLinearZero", &class_entry<PyPiecewiseLinearZero>},
             {"PiecewiseCubicZero", &class_entry<PyPiecewiseCubicZero>},
             {"PiecewiseLinearForward", &class_entry<PyPiecewiseLinearForward>},
             {"PiecewiseConvexMonotoneForward", &class_entry<PyPiecewiseConvexMonotoneForward>},
             {"PiecewiseFlatForward", &class_entry<PyPiecewiseFlatForward>},
             {"SwaptionVolatilityStructure", &class_entry<PySwaptionVolatilityStructure>},
             {"VolatilityType", &enum_entry<PyVolatilityType>},
             {"ConstantSwaptionVolatility", &class_entry<PyConstantSwaptionVolatility>},
             {"SwaptionVolatilityMatrix", &class_entry<PySwaptionVolatilityMatrix>},
             {"InterpolatedSwaptionVolatilityCube", &class_entry<PyInterpolatedSwaptionVolatilityCube>},
             {"SabrSwaptionVolatilityCube", &class_entry<PySabrSwaptionVolatilityCube>},
             {"SabrSmileSection", &class_entry<PySabrSmileSection>},
             {"OptionletVolatilityStructure", &class_entry<PyOptionletVolatilityStructure>},
             {"ConstantOptionletVolatility", &class_entry<PyConstantOptionletVolatility>},
             {"CapFloorTermVolSurface", &class_entry<PyCapFloorTermVolSurface>},
             {"OptionletStripper1", &class_entry<PyOptionletStripper1>},
             {"OptionletStripper2", &class_entry<PyOptionletStripper2>},
             {"OptionletSmileSection", &class_entry<PyOptionletSmileSection>},
             {"CapFloorTermVolCurve", &class_entry<PyCapFloorTermVolCurve>},
             {"StrippedOptionletAdapter", &class_entry<PyStrippedOptionletAdapter>},
             {"DefaultProbabilityTermStructure", &class_entry<PyDefaultProbabilityTermStructure>},
             {"FlatHazardRate", &class_entry<PyFlatHazardRate>},
             {"InterpolatedHazardRateCurve", &class_entry<PyInterpolatedHazardRateCurve>},
             {"InterpolatedDefaultDensityCurve", &class_entry<PyInterpolatedDefaultDensityCurve>},
             {"PiecewiseDefaultDensityCurve", &class_entry<PyPiecewiseDefaultDensityCurve>},
             {"DefaultProbabilityHelper", &class_entry<PyDefaultProbabilityHelper>},
             {"SpreadCdsHelper", &class_entry<PySpreadCdsHelper>},
             {"UpfrontCdsHelper", &class_entry<PyUpfrontCdsHelper>},
             {"PiecewiseDefaultCurve", &class_entry<PyPiecewiseDefaultCurve>},
             {"ZeroInflationTermStructure", &class_entry<PyZeroInflationTermStructure>},
             {"InterpolatedZeroInflationCurve", &class_entry<PyInterpolatedZeroInflationCurve>},
             {"ZeroInflationHelper", &class_entry<PyZeroInflationHelper>},
             {"ZeroCouponInflationSwapHelper", &class_entry<PyZeroCouponInflationSwapHelper>},
             {"PiecewiseZeroInflationCurve", &class_entry<PyPiecewiseZeroInflationCurve>},
             {"MultiplicativePriceSeasonality", &class_entry<PyMultiplicativePriceSeasonality>},
             {"KerkhofSeasonality", &class_entry<PyKerkhofSeasonality>},
             {"YoYInflationTermStructure", &class_entry<PyYoYInflationTermStructure>},
             {"InterpolatedYoYInflationCurve", &class_entry<PyInterpolatedYoYInflationCurve>},
             {"YoYInflationHelper", &class_entry<PyYoYInflationHelper>},
             {"YearOnYearInflationSwapHelper", &class_entry<PyYearOnYearInflationSwapHelper>},
             {"PiecewiseYoYInflationCurve", &class_entry<PyPiecewiseYoYInflationCurve>},
             {"ConstantYoYOptionletVolatility", &class_entry<PyConstantYoYOptionletVolatility>},
             {"YoYCapFloorTermPriceSurface", &class_entry<PyYoYCapFloorTermPriceSurface>},
             {"KInterpolatedYoYOptionletVolatilitySurface",
              &class_entry<PyKInterpolatedYoYOptionletVolatilitySurface>},
         }},
        {"processes",
         {
             {"BlackScholesProcess", &class_entry<PyBlackScholesProcess>},
             {"HestonProcess", &class_entry<PyHestonProcess>},
             {"BatesProcess", &class_entry<PyBatesProcess>},
             {"Merton76Process", &class_entry<PyMerton76Process>},
             {"GeometricBrownianMotionProcess", &class_entry<PyGeometricBrownianMotionProcess>},
             {"GJRGARCHProcess", &class_entry<PyGJRGARCHProcess>},
         }},
        {"indexes",
         {
             {"Sofr", &class_entry<PySofr>},
             {"Currency", &class_entry<PyCurrency>},
             {"IborIndex", &class_entry<PyIborIndex>},
             {"BMAIndex", &class_entry<PyBMAIndex>},
             {"Euribor", &class_entry<PyEuribor>},
             {"UsdLibor", &class_entry<PyUsdLibor>},
             {"JpyLibor", &class_entry<PyJpyLibor>},
             {"GbpLibor", &class_entry<PyGbpLibor>},
             {"EurLibor", &class_entry<PyEurLibor>},
             {"CustomIborIndex", &class_entry<PyCustomIborIndex>},
             {"OvernightIndex", &class_entry<PyOvernightIndex>},
             {"Estr", &class_entry<PyEstr>},
             {"Eonia", &class_entry<PyEonia>},
             {"SwapIndex", &class_entry<PySwapIndex>},
             {"CpiInterpolationType", &enum_entry<PyCpiInterpolationType>},
             {"ZeroInflationIndex", &class_entry<PyZeroInflationIndex>},
             {"YoYInflationIndex", &class_entry<PyYoYInflationIndex>},
         }},
        {"cashflows",
         {
             {"YoYInflationCoupon", &class_entry<PyYoYInflationCoupon>},
             {"CappedFlooredYoYInflationCoupon", &class_entry<PyCappedFlooredYoYInflationCoupon>},
             {"YoYInflationOptionletCouponPricer", &class_entry<PyYoYInflationOptionletCouponPricer>},
             {"YoYInflationLeg", &class_entry<PyYoYInflationLeg>},
             {"IborLeg", &class_entry<PyIborLeg>},
             {"AverageBMACoupon", &class_entry<PyAverageBMACoupon>},
             {"CashFlow", &class_entry<PyCashFlow>},
             {"Leg", &class_entry<PyLeg>},
             {"BlackIborCouponPricer", &class_entry<PyBlackIborCouponPricer>},
             {"npv", &npv_entry},
             {"npv_at_z_spread", &npv_at_z_spread_entry},
             {"z_spread", &z_spread_entry},
         }},
        {"instruments",
         {
             {"Bond", &class_entry<PyBond>},
             {"FloatingRateBond", &class_entry<PyFloatingRateBond>},
             {"FixedRateBond", &class_entry<PyFixedRateBond>},
             {"ZeroCouponBond", &class_entry<PyZeroCouponBond>},
             {"VarianceSwap", &class_entry<PyVarianceSwap>},
             {"OptionType", &enum_entry<PyOptionType>},
             {"VanillaOption", &class_entry<PyVanillaOption>},
             {"SwapType", &enum_entry<PySwapType>},
             {"VanillaSwap", &class_entry<PyVanillaSwap>},
             {"BMASwap", &class_entry<PyBMASwap>},
             {"MakeVanillaSwap", &class_entry<PyMakeVanillaSwap>},
             {"MakeSwaption", &class_entry<PyMakeSwaption>},
             {"Position", &enum_entry<PyPosition>},
             {"ForwardRateAgreement", &class_entry<PyForwardRateAgreement>},
             {"OvernightIndexedSwap", &class_entry<PyOvernightIndexedSwap>},
             {"OvernightIndexFuture", &class_entry<PyOvernightIndexFuture>},
             {"MakeOis", &class_entry<PyMakeOis>},
             {"EuropeanExercise", &class_entry<PyEuropeanExercise>},
             {"BermudanExercise", &class_entry<PyBermudanExercise>},
             {"SettlementType", &enum_entry<PySettlementType>},
             {"SettlementMethod", &enum_entry<PySettlementMethod>},
             {"Swaption", &class_entry<PySwaption>},
             {"CapFloorType", &enum_entry<PyCapFloorType>},
             {"CapFloor", &class_entry<PyCapFloor>},
             {"ProtectionSide", &enum_entry<PyProtectionSide>},
             {"PricingModel", &enum_entry<PyPricingModel>},
             {"CreditDefaultSwap", &class_entry<PyCreditDefaultSwap>},
             {"MakeCreditDefaultSwap", &class_entry<PyMakeCreditDefaultSwap>},
             {"ZeroCouponInflationSwap", &class_entry<PyZeroCouponInflationSwap>},
             {"YearOnYearInflationSwap", &class_entry<PyYearOnYearInflationSwap>},
             {"MakeYoYInflationCapFloor", &class_entry<PyMakeYoYInflationCapFloor>},
             {"YoYInflationCapFloor", &class_entry<PyYoYInflationCapFloor>},
         }},
        {"models",
         {
             {"HestonModel", &class_entry<PyHestonModel>},
             {"BatesModel", &class_entry<PyBatesModel>},
             {"GJRGARCHModel", &class_entry<PyGJRGARCHModel>},
             {"HullWhite", &class_entry<PyHullWhite>},
             {"HestonModelHelper", &class_entry<PyHestonModelHelper>},
             {"SwaptionHelper", &class_entry<PySwaptionHelper>},
             {"CalibrationErrorType", &enum_entry<PyCalibrationErrorType>},
         }},
        {"pricingengines",
         {
             {"DiscountingBondEngine", &class_entry<PyDiscountingBondEngine>},
             {"ReplicatingVarianceSwapEngine", &class_entry<PyReplicatingVarianceSwapEngine>},
             {"MCVarianceSwapEngine", &class_entry<PyMCVarianceSwapEngine>},
             {"CashAnnuityModel", &enum_entry<PyCashAnnuityModel>},
             {"BlackSwaptionEngine", &class_entry<PyBlackSwaptionEngine>},
             {"TreeSwaptionEngine", &class_entry<PyTreeSwaptionEngine>},
             {"BachelierSwaptionEngine", &class_entry<PyBachelierSwaptionEngine>},
             {"TreeCapFloorEngine", &class_entry<PyTreeCapFloorEngine>},
             {"CapHelper", &class_entry<PyCapHelper>},
             {"BlackCapFloorEngine", &class_entry<PyBlackCapFloorEngine>},
             {"BachelierCapFloorEngine", &class_entry<PyBachelierCapFloorEngine>},
             {"MidPointCdsEngine", &class_entry<PyMidPointCdsEngine>},
             {"IsdaCdsEngine", &class_entry<PyIsdaCdsEngine>},
             {"NumericalFix", &enum_entry<PyNumericalFix>},
             {"AccrualBias", &enum_entry<PyAccrualBias>},
             {"ForwardsInCouponPeriod", &enum_entry<PyForwardsInCouponPeriod>},
             {"DiscountingSwapEngine", &class_entry<PyDiscountingSwapEngine>},
             {"YoYInflationCapFloorEngine", &class_entry<PyYoYInflationCapFloorEngine>},
             {"FdScheme", &enum_entry<PyFdScheme>},
             {"FdBlackScholesVanillaEngine", &class_entry<PyFdBlackScholesVanillaEngine>},
             {"MCEuropeanEngine", &class_entry<PyMCEuropeanEngine>},
             {"JumpDiffusionEngine", &class_entry<PyJumpDiffusionEngine>},
             {"BatesEngine", &class_entry<PyBatesEngine>},
             {"AnalyticGJRGARCHEngine", &class_entry<PyAnalyticGJRGARCHEngine>},
             {"MCEuropeanGJRGARCHEngine", &class_entry<PyMCEuropeanGJRGARCHEngine>},
             {"QMCEuropeanEngine", &class_entry<PyQMCEuropeanEngine>},
             {"CosHestonEngine", &class_entry<PyCosHestonEngine>},
             {"ExponentialFittingHestonEngine", &class_entry<PyExponentialFittingHestonEngine>},
             {"ExponentialFittingControlVariate", &enum_entry<PyExponentialFittingControlVariate>},
             {"MCEuropeanHestonEngine", &class_entry<PyMCEuropeanHestonEngine>},
             {"MCAmericanEngine", &class_entry<PyMCAmericanEngine>},
         }},
        {"optimization",
         {
             {"LevenbergMarquardt", &class_entry<PyLevenbergMarquardt>},
             {"Simplex", &class_entry<PySimplex>},
             {"DifferentialEvolution", &class_entry<PyDifferentialEvolution>},
             {"ParticleSwarm", &class_entry<PyParticleSwarm>},
             {"Firefly", &class_entry<PyFirefly>},
             {"HybridSimulatedAnnealing", &class_entry<PyHybridSimulatedAnnealing>},
             {"ConjugateGradient", &class_entry<PyConjugateGradient>},
             {"SteepestDescent", &class_entry<PySteepestDescent>},
             {"EndCriteria", &class_entry<PyEndCriteria>},
             {"NoConstraint", &class_entry<PyNoConstraint>},
             {"PositiveConstraint", &class_entry<PyPositiveConstraint>},
             {"BoundaryConstraint", &class_entry<PyBoundaryConstraint>},
             {"CompositeConstraint", &class_entry<PyCompositeConstraint>},
         }},
        {"optimize",
         {
             {"minimize", &minimize_entry},
             {"OptimizeResult", &class_entry<PyOptimizeResult>},
             {"Status", &enum_entry<PyStatus>},
         }},
        {"randomnumbers",
         {
             {"PoissonRandomGenerator", &class_entry<PyPoissonRandomGenerator>},
             {"PoissonRandomSequenceGenerator", &class_entry<PyPoissonRandomSequenceGenerator>},
             {"UniformRandomGenerator", &class_entry<PyUniformRandomGenerator>},
             {"UniformRandomSequenceGenerator", &class_entry<PyUniformRandomSequenceGenerator>},
             {"GaussianRandomGenerator", &class_entry<PyGaussianRandomGenerator>},
             {"GaussianRandomSequenceGenerator", &class_entry<PyGaussianRandomSequenceGenerator>},
             {"DirectionIntegers", &enum_entry<PyDirectionIntegers>},
             {"SobolRsg", &class_entry<PySobolRsg>},
             {"HaltonRsg", &class_entry<PyHaltonRsg>},
             {"GaussianLowDiscrepancySequenceGenerator", &class_entry<PyGaussianLowDiscrepancySequenceGenerator>},
         }},
        {"results", {{"Results", &class_entry<PyResults>}}},
        {"statistics",
         {
             {"DrawdownResult", &class_entry<PyDrawdownResult>},
             {"maximum_drawdown", &maximum_drawdown_entry},
             {"benchmark_beta", &benchmark_beta_entry},
             {"ConvergenceStatistics", &class_entry<PyConvergenceStatistics>},
             {"convergence_table", &convergence_table_entry},
             {"discrepancy", &discrepancy_entry},
             {"GeneralStatistics", &class_entry<PyGeneralStatistics>},
             {"IncrementalStatistics", &class_entry<PyIncrementalStatistics>},
             {"target_downside_deviation", &target_downside_deviation_entry},
             {"sharpe_ratio", &sharpe_ratio_entry},
             {"sortino_ratio", &sortino_ratio_entry},
             {"mean", &mean_entry},
             {"variance", &variance_entry},
             {"standard_deviation", &standard_deviation_entry},
             {"percentile", &percentile_entry},
             {"value_at_risk", &value_at_risk_entry},
             {"expected_shortfall", &expected_shortfall_entry},
             {"semi_variance", &semi_variance_entry},
             {"semi_deviation", &semi_deviation_entry},
             {"downside_variance", &downside_variance_entry},
             {"downside_deviation", &downside_deviation_entry},
             {"regret", &regret_entry},
             {"potential_upside", &potential_upside_entry},
             {"shortfall", &shortfall_entry},
             {"average_shortfall", &average_shortfall_entry},
             {"top_percentile", &top_percentile_entry},
             {"sequence_mean", &sequence_mean_entry},
             {"sequence_variance", &sequence_variance_entry},
             {"sequence_standard_deviation", &sequence_standard_deviation_entry},
             {"sequence_error_estimate", &sequence_error_estimate_entry},
             {"sequence_minimum", &sequence_minimum_entry},
             {"sequence_maximum", &sequence_maximum_entry},
             {"covariance_matrix", &covariance_matrix_entry},
             {"correlation_matrix", &correlation_matrix_entry},
         }},
        {"chart",
         {
             {"ChartSeries", &class_entry<PyChartSeries>},
             {"Adx", &class_entry<PyAdx>},
             {"adx", &adx_entry},
             {"Garch11Result", &class_entry<PyGarch11Result>},
             {"Garch11FitResult", &class_entry<PyGarch11FitResult>},
             {"VolumeBars", &class_entry<PyVolumeBars>},
             {"BollingerBands", &class_entry<PyBollingerBands>},
             {"KeltnerChannels", &class_entry<PyKeltnerChannels>},
             {"Kd", &class_entry<PyKd>},
             {"Macd", &class_entry<PyMacd>},
             {"OhlcOvernightEstimates", &class_entry<PyOhlcOvernightEstimates>},
             {"OhlcPointEstimates", &class_entry<PyOhlcPointEstimates>},
             {"DatedIntervalPrice", &class_entry<PyDatedIntervalPrice>},
             {"sma", &sma_entry},
             {"ema", &ema_entry},
             {"vwap", &vwap_entry},
             {"obv", &obv_entry},
             {"true_range", &true_range_entry},
             {"atr", &atr_entry},
             {"williams_r", &williams_r_entry},
             {"volume_bars", &volume_bars_entry},
             {"bollinger_bands", &bollinger_bands_entry},
             {"keltner_channels", &keltner_channels_entry},
             {"rsi", &rsi_entry},
             {"kd", &kd_entry},
             {"macd", &macd_entry},
             {"simple_local_volatility", &simple_local_volatility_entry},
             {"simple_local_volatility_constant_fraction", &simple_local_volatility_constant_fraction_entry},
             {"constant_volatility", &constant_volatility_entry},
             {"garch11_filter", &garch11_filter_entry},
             {"garch11_forecast", &garch11_forecast_entry},
             {"garch11_fit", &garch11_fit_entry},
             {"ohlc_overnight_volatility", &ohlc_overnight_volatility_entry},
             {"ohlc_overnight_volatility_constant_fraction", &ohlc_overnight_volatility_constant_fraction_entry},
             {"ohlc_point_volatility", &ohlc_point_volatility_entry},
             {"ohlc_point_volatility_constant_fraction", &ohlc_point_volatility_constant_fraction_entry},
             {"interval_prices", &interval_prices_entry},
         },
         CHART_DOC},
    };
    // Returns the one shared table by const reference, so callers can walk it repeatedly without
    // rebuilding it but cannot add rows at run time. A new submodule has to be written into the
    // initialiser above.
    return modules;
}

}  // namespace orvane::py
