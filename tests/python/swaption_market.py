"""Swaptions on the short-rate market: forward swaps, their exercises and flat-volatility engines."""
from short_rate_market import A360, A365, TODAY, Market
from orvane.indexes import Currency, SwapIndex
from orvane.instruments import (EuropeanExercise, SettlementMethod, SettlementType, SwapType, Swaption,
                                VanillaSwap)
from orvane.pricingengines import BachelierSwaptionEngine, BlackSwaptionEngine
from orvane.quotes import SimpleQuote
from orvane.time import BusinessDayConvention, Calendar, DayCounter, Frequency, Period, Schedule

TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing


class SwaptionMarket(Market):
    """The flat 5% curve and 6M Euribor, with annual-fixed forward swaps starting on TARGET business days."""

    def start(self, years):
        """The spot date `years` years from TODAY: two TARGET days after the option's expiry."""
        return TARGET.advance(self.expiry(years), 2, "Days", BusinessDayConvention.Following, False)

    def expiry(self, years):
        return TARGET.advance(TODAY, years, "Years", MF, False)

    def schedule(self, start_years, length, frequency=Frequency.Annual):
        start = self.start(start_years)
        return Schedule(start, TARGET.advance(start, length, "Years", MF, False), frequency, TARGET, MF)

    def swap(self, start_years=1, length=4, rate=0.05, swap_type=SwapType.Payer, nominal=1.0):
        """Fixed annual on Actual/365 Fixed against 6M Euribor on Actual/360, no spread."""
        fixed = self.schedule(start_years, length)
        floating = self.schedule(start_years, length, Frequency.Semiannual)
        return VanillaSwap(swap_type, nominal, fixed, rate, A365, floating, self.index, 0.0, A360, self.settings)

    def european(self, swap, expiry_years=1, settlement_type=SettlementType.Physical,
                 settlement_method=SettlementMethod.PhysicalOTC):
        return Swaption(swap, EuropeanExercise(self.expiry(expiry_years)), settlement_type, settlement_method,
                        self.settings)

    def black_engine(self, vol=0.20, curve=None):
        quote = SimpleQuote(vol)
        engine = BlackSwaptionEngine.with_flat_vol(curve or self.curve, quote, A365, 0.0, self.settings)
        return quote, engine

    def bachelier_engine(self, vol=0.01, displacement=0.0):
        quote = SimpleQuote(vol)
        return quote, BachelierSwaptionEngine.with_flat_vol(self.curve, quote, A365, displacement, self.settings)

    def swap_index(self, tenor=Period(5, "Years")):
        return SwapIndex("EuriborSwapIsdaFixA", tenor, 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
                         DayCounter.thirty360_bond_basis(), self.index, self.settings)
