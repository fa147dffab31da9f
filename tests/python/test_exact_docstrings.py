"""Docstrings given in full are the whole __doc__, after the text signature."""
import pytest

from orvane import cashflows, indexes, instruments, termstructures

CASES = [
    (termstructures.FuturesRateHelper.convexity_adjustment, "Return the convexity adjustment applied to the forward."),
    (indexes.OvernightIndex.fixing, "Read a historical fixing or forecast through this index's curve."),
    (indexes.OvernightIndex.add_fixing, "Add a finite historical fixing shared by indices with this name/settings."),
    (indexes.Eonia.fixing, "Read a stored fixing or forecast from the retained forwarding curve."),
    (instruments.OvernightIndexFuture.npv, "Return the futures price, or zero after expiry."),
    (instruments.OvernightIndexFuture.convexity_adjustment, "Return the current convexity adjustment."),
    (instruments.OvernightIndexFuture.value_date, "First accrual date."),
    (instruments.OvernightIndexFuture.maturity_date, "Exclusive end of the reference period."),
    (instruments.OvernightIndexFuture.is_expired,
     "Whether the settlement event has occurred under the index settings."),
    (cashflows.npv_at_z_spread, "Currency NPV of the surviving leg discounted with a parallel zero-rate spread."),
    (termstructures.InterpolatedDefaultDensityCurve.dates, "Return copied node dates."),
    (termstructures.InterpolatedDefaultDensityCurve.times, "Return copied node times."),
    (termstructures.InterpolatedDefaultDensityCurve.data, "Return copied node densities."),
    (termstructures.InterpolatedDefaultDensityCurve.default_densities, "Return copied node densities."),
    (termstructures.InterpolatedDefaultDensityCurve.nodes, "Return copied date and density pairs."),
    # "its cache", not the hazard-rate curve's "the cache": each class keeps its own text
    (termstructures.PiecewiseDefaultDensityCurve.calculate, "Run the bootstrap if its cache is stale."),
    (termstructures.PiecewiseDefaultDensityCurve.data, "Return copied solved densities after bootstrapping."),
    (termstructures.PiecewiseDefaultDensityCurve.default_densities,
     "Return copied solved densities after bootstrapping."),
    (termstructures.PiecewiseDefaultDensityCurve.dates, "Return copied node dates after bootstrapping."),
    (termstructures.PiecewiseDefaultDensityCurve.times, "Return copied node times after bootstrapping."),
    (termstructures.PiecewiseDefaultDensityCurve.nodes, "Return copied date and density pairs after bootstrapping."),
    (termstructures.SpreadCdsHelper.with_terms, "Build a helper with explicit pricing and accrual conventions."),
    (instruments.MakeSwaption.build, "Build the swaption, propagating date, forwarding and coupon-setting errors."),
    (cashflows.z_spread, "Solve the parallel zero-rate spread repricing a leg's currency NPV."),
    (instruments.FloatingRateBond.set_coupon_pricer,
     "Install or replace one retained pricer on every nonzero-gearing coupon."),
    (instruments.FloatingRateBond.index, "Return the same retained index, including its original calendar bounds."),
    (instruments.FloatingRateBond, "Scheduled ibor bond with optional gearing, spread, cap and floor vectors."),
    (termstructures.InterpolatedDefaultDensityCurve,
     "A density curve using BackwardFlat or Linear interpolation and flat-density extrapolation."),
    (termstructures.PiecewiseDefaultDensityCurve,
     "A lazy CDS bootstrap solving default-density nodes with BackwardFlat or Linear interpolation."),
]


@pytest.mark.parametrize("obj, doc", CASES, ids=[c[0].__qualname__ for c in CASES])
def test_docstring_is_exactly_the_given_text(obj, doc):
    assert obj.__doc__ == doc


# The class text comes first, then the constructor's: its summary stands alone as a paragraph.
CONSTRUCTOR_SUMMARIES = [
    (instruments.ForwardRateAgreement, "A forward rate agreement over an Ibor index.", "Build the indexed-coupon FRA."),
    (termstructures.ConstantSwaptionVolatility,
     "A single volatility with no option-time, swap-length or strike dependence.",
     "Build the surface at a fixed volatility."),
    (termstructures.BlackConstantVol, "A flat Black volatility, constant in strike and time.",
     "Build the flat surface."),
    (termstructures.BlackVarianceCurve, "A term structure of Black volatility with no strike dimension.",
     "Build the variance curve over its (date, volatility) nodes."),
    (termstructures.BlackVarianceSurface,
     "A Black volatility surface in strike and expiry, interpolating bilinearly.",
     "Build the surface over its strike-by-expiry grid."),
]


@pytest.mark.parametrize("cls, summary, constructor", CONSTRUCTOR_SUMMARIES,
                         ids=[c[0].__name__ for c in CONSTRUCTOR_SUMMARIES])
def test_the_constructor_section_opens_with_its_own_summary(cls, summary, constructor):
    assert cls.__doc__.startswith(summary + "\n")
    assert "\n\n" + constructor + "\n\n" in cls.__doc__
