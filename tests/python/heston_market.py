"""A Heston market for the model, helper and Fourier-engine tests.

The reference model: kappa 1.5, theta 0.04, sigma 0.3, rho -0.7, v0 0.04 on
spot 100. HELPER_GRID holds fifteen helpers (6 months, 1 and 2 years by
strikes 80 to 120) quoted at the Black volatilities that reproduce the
reference model's analytic prices, so a calibration from elsewhere must find
the reference parameters again.
"""
import datetime
import math

from equity_market import A365, TODAY, black_scholes, settings_on
from orvane.instruments import OptionType, VanillaOption
from orvane.models import CalibrationErrorType, HestonModel, HestonModelHelper
from orvane.processes import HestonProcess
from orvane.time import Calendar, Date, Period

KAPPA, THETA, SIGMA, RHO, V0 = 1.5, 0.04, 0.3, -0.7, 0.04
# (theta, kappa, sigma, rho, v0) in the model's parameter order
REFERENCE = (THETA, KAPPA, SIGMA, RHO, V0)
# the analytic price of the one-year at-the-money call with r = q = 0
ATM_CALL = 7.5402666
MATURITIES = ((6, "Months"), (1, "Years"), (2, "Years"))
# the expiries the null calendar gives from TODAY (15 January 2024)
EXPIRIES = (datetime.date(2024, 7, 15), datetime.date(2025, 1, 15), datetime.date(2026, 1, 15))
STRIKES = (80.0, 90.0, 100.0, 110.0, 120.0)
RATE, DIVIDEND = 0.02, 0.01


def heston_process(r=0.0, q=0.0, v0=V0, kappa=KAPPA, theta=THETA, sigma=SIGMA, rho=RHO, spot=100.0):
    return HestonProcess(r, q, spot, v0, kappa, theta, sigma, rho, TODAY, A365)


def heston_model(**kwargs):
    return HestonModel(heston_process(**kwargs))


def implied_vol(price, option_type, strike, t, r=RATE, q=DIVIDEND, spot=100.0):
    lo, hi = 1e-4, 3.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if black_scholes(option_type, spot, strike, r, q, mid, t) < price:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def helper(maturity, strike, vol, settings, error_type=CalibrationErrorType.RelativePriceError, r=RATE, q=DIVIDEND,
           calendar=None, reference=TODAY):
    return HestonModelHelper(Period(*maturity), calendar or Calendar.null_calendar(), 100.0, strike, vol, r, q,
                             error_type, reference, A365, settings)


def quoted_grid():
    """(maturity, strike, vol) of the fifteen helpers, from the reference model with r = 2%, q = 1%."""
    settings = settings_on()
    model = heston_model(r=RATE, q=DIVIDEND)
    rows = []
    for (n, unit), day in zip(MATURITIES, EXPIRIES):
        expiry = Date(day.day, day.month, day.year)
        t = (day - datetime.date(2024, 1, 15)).days / 365.0
        for strike in STRIKES:
            option = VanillaOption(OptionType.Call, strike, expiry, settings)
            price = option.price_heston(model, 144)
            rows.append(((n, unit), strike, implied_vol(price, OptionType.Call, strike, t)))
    return rows


def helpers_from(rows, settings=None, **kwargs):
    settings = settings or settings_on()
    return [helper(m, k, v, settings, **kwargs) for m, k, v in rows]


def parameters(model):
    return (model.theta(), model.kappa(), model.sigma(), model.rho(), model.v0())


def close(a, b, tol):
    return all(math.isclose(x, y, abs_tol=tol) for x, y in zip(a, b))
