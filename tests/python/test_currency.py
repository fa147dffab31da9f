"""Currency."""
import inspect

import pytest

from orvane.indexes import Currency


@pytest.mark.parametrize(
    "make, code, doc",
    [
        (Currency.eur, "EUR", "Return the European Euro."),
        (Currency.usd, "USD", "Return the U.S. dollar."),
        (Currency.gbp, "GBP", "Return the British pound sterling."),
        (Currency.jpy, "JPY", "Return the Japanese yen."),
    ],
)
def test_predefined_currencies(make, code, doc):
    c = make()
    assert c.code() == code
    assert repr(c) == f"Currency({code})"
    assert make.__doc__.startswith(doc) and code in make.__doc__
    assert str(inspect.signature(make)) == "()"


def test_currency_surface():
    assert Currency.__module__ == "orvane.indexes"
    assert [k for k in vars(Currency) if k in ("eur", "usd", "gbp", "jpy", "code")] == ["eur", "usd", "gbp", "jpy", "code"]
    assert Currency.code.__doc__.startswith("Return the ISO 4217 three-letter code.")
    assert "EUR" in Currency.code.__doc__
    assert Currency.__doc__.startswith("An ISO 4217 currency specification.")


def test_no_constructor_and_identity_only():
    with pytest.raises(TypeError):
        Currency()
    assert Currency.eur() is not Currency.eur()
    assert Currency.eur() != Currency.eur()  # no equality but identity
