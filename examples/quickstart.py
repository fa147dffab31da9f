"""A first look at orvane: the package, its submodules and its error type."""
import orvane

print("orvane", orvane.__version__)
print("submodules:", ", ".join(name for name in orvane.__all__ if isinstance(getattr(orvane, name), type(orvane))))
print("default output budget:", orvane.DEFAULT_MAX_OUTPUT_VALUES, "values")
print("errors raised as", orvane.OrvaneError.__module__ + "." + orvane.OrvaneError.__name__)
