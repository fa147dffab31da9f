// The Python RateHelper (submodule `termstructures`), the base of every
// yield-curve bootstrap helper, the enumerations the helper constructors
// take, and the pillar conversion they share.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/rate_averaging.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Holds one core helper. Concrete helpers are bound subclasses that only
// construct it (and may keep a typed second reference to the same helper).
// Curves take the core helpers from a list of these.
struct PyRateHelper {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "RateHelper";
    static PyTypeObject* create_type();

    std::shared_ptr<RateHelper> inner;
};

// The core helpers of a list of Python helpers, shared, in order.
std::vector<std::shared_ptr<RateHelper>> core_helpers(const std::vector<Ref<PyRateHelper>>& helpers);

// Python enumerations; their values equal the core's.
enum class PyFuturesType : std::uint8_t { Imm = 0, Asx = 1, Custom = 2 };
enum class PyBondPriceType : std::uint8_t { Clean = 0, Dirty = 1 };
enum class PyRateAveraging : std::uint8_t { Simple = 0, Compound = 1 };
enum class PyPillar : std::uint8_t { MaturityDate = 0, LastRelevantDate = 1, CustomDate = 2 };

template <>
struct EnumTraits<PyFuturesType> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyBondPriceType> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyRateAveraging> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyPillar> {
    static const EnumDef def;
};

RateAveraging rate_averaging_to_inner(PyRateAveraging a);

// The core pillar choice: the kind, and the custom date (null unless
// CustomDate).
struct PillarChoice {
    Pillar pillar;
    Date custom_date;
};

// The `pillar`/`custom_pillar_date` pair of a helper constructor (omitted:
// LastRelevantDate and None), checked before any core work: a date with
// another kind fails with OrvaneError "custom pillar date requires
// CustomDate convention", CustomDate without one with "custom pillar date
// must be provided". Whether the date lies within the helper's bounds is the
// core's check, made when the helper resolves its pillar.
PillarChoice with_custom(std::optional<PyPillar> pillar, std::optional<Date> custom_pillar_date);

}  // namespace orvane::py
