"""GJR-GARCH processes on the one-year equity market of equity_market.py.

Spot 100 on a live SimpleQuote, flat 5% risk-free and 0% dividend curves on
TODAY (Actual/365 Fixed). LEVERAGED has a leverage effect and a risk premium;
CONSTANT has no innovation terms and omega = v0 (1 - beta), so its annual
variance stays at 252 v0 = 0.04 and it prices like Black-Scholes at 20%.
"""
from equity_market import A365, TODAY
from orvane.processes import GJRGARCHProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward

# daily_variance, omega, alpha, beta, gamma, lambda_
LEVERAGED = (1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1)
V0 = 0.04 / 252.0
CONSTANT = (V0, V0 * (1.0 - 0.9), 0.0, 0.9, 0.0, 0.0)


def gjr_process(params=LEVERAGED, spot=None, r=0.05, q=0.0, **kwargs):
    spot = spot if spot is not None else SimpleQuote(100.0)
    return GJRGARCHProcess(spot, FlatForward(TODAY, r, A365), FlatForward(TODAY, q, A365), *params, **kwargs)
