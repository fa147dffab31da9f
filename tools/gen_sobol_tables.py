#!/usr/bin/env python3
"""Writes core/math/randomnumbers/sobol_tables.cpp: the Sobol generator's tables.

Two kinds of table go into the one generated source, as plain integer arrays:

* every primitive polynomial over GF(2) of degree 1 to 18, computed here: a
  polynomial p of degree d with constant term 1 is primitive exactly when x has
  multiplicative order 2^d - 1 modulo p, that is x^(2^d-1) = 1 and
  x^((2^d-1)/q) != 1 for every prime q dividing 2^d - 1 (a reducible p has
  fewer than 2^d - 1 units, so the order test also proves irreducibility);
* the initial direction numbers m_1 .. m_degree of each tabulated set, read
  from the normalised data files (`k degree m_1 .. m_degree` per line, `#`
  comments), with an offsets array per set.

Encoding of a polynomial of degree d: the integer whose bits d-2..0 hold the
coefficients of x^(d-1)..x^1 (the leading and constant terms are left out).

Every data row is checked before anything is written: dimensions are
consecutive from 1, the degree equals the degree of the polynomial that the
generator assigns to that dimension, and the j-th number is odd and below 2^j.

Usage: python3 tools/gen_sobol_tables.py DATA_DIR [output path]
       [--reference primitive_polynomials.txt]
DATA_DIR holds sobol_jaeckel.txt, sobol_sobol_levitan.txt, sobol_lemieux.txt,
sobol_joe_kuo_d6.txt, sobol_kuo.txt, sobol_kuo2_partial.txt, sobol_kuo3.txt.
With --reference, the computed polynomials must equal the listed ones.
"""
import argparse
import pathlib
import sys

import numpy as np

MAX_DEGREE = 18
# Number of primitive polynomials of each degree 1..18: phi(2^d - 1) / d.
EXPECTED_COUNTS = [1, 1, 2, 2, 6, 6, 18, 16, 48, 60, 176, 144, 630, 756, 1800, 2048, 7710, 7776]

# Degrees 1..8 in the order that the Sobol-Levitan family of sets uses for
# its first 51 dimensions.
ALT_PRIMITIVE_POLYNOMIALS = [
    [0],
    [1],
    [1, 2],
    [1, 4],
    [2, 13, 7, 14, 11, 4],
    [1, 16, 13, 22, 19, 25],
    [1, 32, 4, 8, 7, 56, 14, 28, 19, 50, 21, 42, 31, 62, 37, 41, 55, 59],
    [14, 56, 21, 22, 38, 47, 49, 50, 52, 67, 70, 84, 97, 103, 115, 122],
]

# (C++ name, file, polynomial order, tabulated dimensions counting dimension 0)
SETS = [
    ("JAECKEL", "sobol_jaeckel.txt", "standard", 32),
    ("SOBOL_LEVITAN", "sobol_sobol_levitan.txt", "alternative", 40),
    ("LEMIEUX", "sobol_lemieux.txt", "alternative", 360),
    ("JOE_KUO_D6", "sobol_joe_kuo_d6.txt", "standard", 21201),
    ("KUO", "sobol_kuo.txt", "alternative", 4926),
    ("KUO2", "sobol_kuo2_partial.txt", "alternative", 3900),
    ("KUO3", "sobol_kuo3.txt", "alternative", 4587),
]


def prime_factors(n):
    factors, q = [], 2
    while q * q <= n:
        if n % q == 0:
            factors.append(q)
            while n % q == 0:
                n //= q
        q += 1
    if n > 1:
        factors.append(n)
    return factors


def mulmod(a, b, p, degree):
    """a * b modulo p over GF(2), element-wise; a and b already reduced."""
    result = np.zeros_like(a)
    for i in range(degree):
        result ^= np.where((b >> i) & 1 == 1, a, 0)
        a = a << 1
        a ^= np.where((a >> degree) & 1 == 1, p, 0)
    return result


def powmod_x(p, degree, exponent):
    """x^exponent modulo each polynomial of p (all of the given degree)."""
    base = np.full_like(p, 2)
    base ^= np.where((base >> degree) & 1 == 1, p, 0)  # x mod (x + 1) = 1
    result = np.ones_like(p)
    while exponent:
        if exponent & 1:
            result = mulmod(result, base, p, degree)
        base = mulmod(base, base, p, degree)
        exponent >>= 1
    return result


def primitive_polynomials(degree):
    """Encodings of all primitive polynomials of this degree, ascending."""
    encodings = np.arange(1 << (degree - 1), dtype=np.uint64) if degree > 1 else np.zeros(1, dtype=np.uint64)
    p = (np.uint64(1) << np.uint64(degree)) | (encodings << np.uint64(1)) | np.uint64(1)
    order = (1 << degree) - 1
    keep = powmod_x(p, degree, order) == 1
    for q in prime_factors(order):
        keep &= powmod_x(p, degree, order // q) != 1
    return [int(e) for e in encodings[keep]]


def read_set(path):
    rows = []
    for line in path.read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [int(f) for f in line.split()]
        rows.append((fields[0], fields[1], fields[2:]))
    return rows


def degrees_in_generator_order(polynomials, alternative, count):
    """Degrees of dimensions 1..count as the generator assigns polynomials."""
    degrees, degree, index = [], 1, 0
    for k in range(1, count + 1):
        # From dimension 52 on, the standard table continues from the same
        # degree and index that the alternative one had reached.
        table = ALT_PRIMITIVE_POLYNOMIALS if alternative and k < 52 else polynomials
        while index >= len(table[degree - 1]):
            degree += 1
            index = 0
        degrees.append(degree)
        index += 1
    return degrees


def check_set(name, rows, degrees, tabulated):
    if len(rows) != tabulated - 1:
        raise SystemExit(f"{name}: {len(rows)} dimensions, expected {tabulated - 1}")
    for k, (dim, degree, numbers) in enumerate(rows, start=1):
        if dim != k:
            raise SystemExit(f"{name}: line for dimension {dim} where {k} was expected")
        if degree != degrees[k - 1] or len(numbers) != degree:
            raise SystemExit(f"{name}: dimension {k} has degree {degree}, the generator assigns {degrees[k - 1]}")
        for j, m in enumerate(numbers, start=1):
            if m % 2 == 0 or m >= (1 << j):
                raise SystemExit(f"{name}: dimension {k}, number {j} is {m}")


def int_array(name, values, per_line=20):
    lines = [f"constexpr std::uint32_t {name}[] = {{"]
    for i in range(0, len(values), per_line):
        lines.append(",".join(str(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data_dir", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path, nargs="?")
    parser.add_argument("--reference", type=pathlib.Path)
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    out = args.output or root / "core" / "math" / "randomnumbers" / "sobol_tables.cpp"

    polynomials = [primitive_polynomials(d) for d in range(1, MAX_DEGREE + 1)]
    counts = [len(p) for p in polynomials]
    if counts != EXPECTED_COUNTS:
        raise SystemExit(f"primitive polynomial counts {counts} differ from {EXPECTED_COUNTS}")
    if args.reference:
        reference = [[] for _ in range(MAX_DEGREE)]
        for line in args.reference.read_text().splitlines():
            if line.strip() and not line.startswith("#"):
                d, e = (int(f) for f in line.split())
                reference[d - 1].append(e)
        if reference != polynomials:
            raise SystemExit("computed primitive polynomials differ from the reference list")

    lines = [
        "// Generated by tools/gen_sobol_tables.py; do not edit.",
        "// Primitive polynomials over GF(2) of degree 1 to 18 (computed), and the",
        "// initial direction numbers of the tabulated Sobol sets (licences: NOTICE).",
        '#include "core/math/randomnumbers/sobol_tables.hpp"',
        "",
        "namespace orvane::sobol_tables {",
        "namespace {",
        "",
    ]
    for d, polys in enumerate(polynomials, start=1):
        lines += int_array(f"PRIMITIVE_DEGREE_{d}", polys)
    lines.append("")
    for name, file, order, tabulated in SETS:
        rows = read_set(args.data_dir / file)
        degrees = degrees_in_generator_order(polynomials, order == "alternative", len(rows))
        check_set(name, rows, degrees, tabulated)
        numbers, offsets = [], [0]
        for _, _, m in rows:
            numbers += m
            offsets.append(len(numbers))
        lines += [f"// {name}: {tabulated} dimensions counting dimension 0, {len(numbers)} numbers"]
        lines += int_array(f"{name}_NUMBERS", numbers)
        lines += int_array(f"{name}_OFFSETS", offsets)
        lines.append("")
    lines += ["}  // namespace", ""]
    lines.append("constinit const std::array<std::span<const std::uint32_t>, MAX_POLYNOMIAL_DEGREE> PRIMITIVE_POLYNOMIALS = {")
    lines += [f"    std::span<const std::uint32_t>(PRIMITIVE_DEGREE_{d})," for d in range(1, MAX_DEGREE + 1)]
    lines += ["};", ""]
    for name, *_ in SETS:
        lines.append(f"constinit const DirectionNumberTable {name} = {{{name}_NUMBERS, {name}_OFFSETS}};")
    lines += ["", "}  // namespace orvane::sobol_tables", ""]
    out.write_text("\n".join(lines))
    print(f"wrote {out}")


if __name__ == "__main__":
    sys.exit(main())
