/*
 * Builds the validation errors: a factory packs its arguments into unlabelled slots, formats the
 * display text at once and returns the error for the caller to throw. Numbers go into counts, with
 * unused entries 0, and text goes into name and detail. The slot order is what readers of a kind's
 * fields rely on, and the text may mention the same values in another order.
 */
#include "optimize/error.hpp"

#include <utility>

#include "support/format.hpp"

namespace orvane::opt {

// Takes the strings by value and moves them in, so the temporaries built by the factories are not
// copied again.
InvalidInput::InvalidInput(InvalidKind kind, std::array<std::size_t, 3> counts, std::string name,
                           std::string detail, std::string message)
    : kind_(kind),
      counts_(counts),
      name_(std::move(name)),
      detail_(std::move(detail)),
      message_(std::move(message)) {}

InvalidInput InvalidInput::empty_start() {
    return {InvalidKind::EmptyStart, {}, {}, {}, "x0 must not be empty"};
}

// Index 0 is a valid position, so kind(), not a zero count, tells whether a slot is in use.
InvalidInput InvalidInput::non_finite_start(std::size_t index) {
    return {InvalidKind::NonFiniteStart, {index, 0, 0}, {}, {}, fmt("x0[{}] is not finite", index)};
}

// The x0 length is stored first although the text names it last: (3, 2) gives counts {3, 2, 0} and
// "bounds length 2 does not match x0 length 3".
InvalidInput InvalidInput::bounds_length(std::size_t x0_length, std::size_t bounds_length) {
    return {InvalidKind::BoundsLength, {x0_length, bounds_length, 0}, {}, {},
            fmt("bounds length {} does not match x0 length {}", bounds_length, x0_length)};
}

InvalidInput InvalidInput::nan_bound(std::size_t index) {
    return {InvalidKind::NanBound, {index, 0, 0}, {}, {}, fmt("the bound at index {} is NaN", index)};
}

// Equal bounds are a different case: bounded_gradient treats them as a fixed coordinate.
InvalidInput InvalidInput::crossed_bounds(std::size_t index) {
    return {InvalidKind::CrossedBounds, {index, 0, 0}, {}, {},
            fmt("the lower bound at index {} exceeds the upper bound", index)};
}

// Bounds can be in order and still fail this way, for example when both ends are +infinity.
InvalidInput InvalidInput::empty_box(std::size_t index) {
    return {InvalidKind::EmptyBox, {index, 0, 0}, {}, {},
            fmt("the bounds at index {} admit no finite coordinate", index)};
}

// The name is copied into a string, so the error does not depend on the caller's buffer staying
// alive.
InvalidInput InvalidInput::not_positive(std::string_view name) {
    return {InvalidKind::NotPositive, {}, std::string(name), {}, fmt("{} must be positive", name)};
}

// The method goes into name() and the feature into detail().
InvalidInput InvalidInput::unsupported(std::string_view method, std::string_view feature) {
    return {InvalidKind::Unsupported, {}, std::string(method), std::string(feature),
            fmt("method {} does not support {}", method, feature)};
}

InvalidInput InvalidInput::not_finite_positive(std::string_view name) {
    return {InvalidKind::NotFinitePositive, {}, std::string(name), {}, fmt("{} must be finite and positive", name)};
}

// Unlike not_finite_positive, the wording here admits zero.
InvalidInput InvalidInput::not_finite_non_negative(std::string_view name) {
    return {InvalidKind::NotFiniteNonNegative, {}, std::string(name), {},
            fmt("{} must be finite and non-negative", name)};
}

// Stored as required, then given, the reverse of the text: (4, 3) reads "has 3 points, not the 4
// required".
InvalidInput InvalidInput::simplex_size(std::size_t required, std::size_t given) {
    return {InvalidKind::SimplexSize, {required, given, 0}, {}, {},
            fmt("the initial simplex has {} points, not the {} required", given, required)};
}

// The expected length n is stored before the actual one, while the text gives the actual one
// first.
InvalidInput InvalidInput::simplex_point_length(std::size_t point, std::size_t n, std::size_t length) {
    return {InvalidKind::SimplexPointLength, {point, n, length}, {}, {},
            fmt("initial simplex point {} has length {}, not {}", point, length, n)};
}

InvalidInput InvalidInput::simplex_point_not_finite(std::size_t point, std::size_t coordinate) {
    return {InvalidKind::SimplexPointNotFinite, {point, coordinate, 0}, {}, {},
            fmt("initial simplex point {} is not finite at index {}", point, coordinate)};
}

InvalidInput InvalidInput::missing_box() {
    return {InvalidKind::MissingBox, {}, {}, {}, "global optimization requires box bounds"};
}

// Finite endpoints alone are not enough: -1e308 and 1e308 are finite, but their difference
// overflows to infinity.
InvalidInput InvalidInput::bad_global_bound(std::size_t index) {
    return {InvalidKind::BadGlobalBound, {index, 0, 0}, {}, {},
            fmt("global bounds at index {} must have finite endpoints and width", index)};
}

// The label opens the message and is kept in name(), so one kind can serve several sorts of point.
InvalidInput InvalidInput::outside_bounds(std::string_view label, std::size_t point, std::size_t index) {
    return {InvalidKind::OutsideBounds, {point, index, 0}, std::string(label), {},
            fmt("{} point {} lies outside bounds at index {}", label, point, index)};
}

InvalidInput InvalidInput::out_of_range(std::string_view name, std::size_t lowest, std::size_t highest,
                                        std::size_t found) {
    return {InvalidKind::OutOfRange, {lowest, highest, found}, std::string(name), {},
            fmt("{} must be between {} and {}, found {}", name, lowest, highest, found)};
}

// Only the limit is kept; the count that exceeded it is not reported.
InvalidInput InvalidInput::population_too_large(std::size_t limit) {
    return {InvalidKind::PopulationTooLarge, {limit, 0, 0}, {}, {},
            fmt("population coordinate count exceeds {}", limit)};
}

InvalidInput InvalidInput::population_rows(std::size_t expected, std::size_t given) {
    return {InvalidKind::PopulationRows, {expected, given, 0}, {}, {},
            fmt("initial population has {} rows, expected {}", given, expected)};
}

// For row 4 with n = 3 and length 2, counts are {4, 3, 2} and the text ends "has length 2,
// expected 3".
InvalidInput InvalidInput::population_point_length(std::size_t row, std::size_t n, std::size_t length) {
    return {InvalidKind::PopulationPointLength, {row, n, length}, {}, {},
            fmt("initial population point {} has length {}, expected {}", row, length, n)};
}

InvalidInput InvalidInput::population_point_not_finite(std::size_t row, std::size_t coordinate) {
    return {InvalidKind::PopulationPointNotFinite, {row, coordinate, 0}, {}, {},
            fmt("initial population point {} is not finite at index {}", row, coordinate)};
}

// The interval is display text supplied by the caller, so it must be kept in step with the check
// made there. The other parameter factories below share this wording, and only kind() tells the
// algorithms apart.
InvalidInput InvalidInput::differential_evolution_parameter(std::string_view name, std::string_view interval) {
    return {InvalidKind::DifferentialEvolutionParameter, {}, std::string(name), std::string(interval),
            fmt("{} must be finite and in {}", name, interval)};
}

InvalidInput InvalidInput::particle_swarm_parameter(std::string_view name, std::string_view interval) {
    return {InvalidKind::ParticleSwarmParameter, {}, std::string(name), std::string(interval),
            fmt("{} must be finite and in {}", name, interval)};
}

InvalidInput InvalidInput::firefly_parameter(std::string_view name, std::string_view interval) {
    return {InvalidKind::FireflyParameter, {}, std::string(name), std::string(interval),
            fmt("{} must be finite and in {}", name, interval)};
}

InvalidInput InvalidInput::annealing_parameter(std::string_view name, std::string_view interval) {
    return {InvalidKind::AnnealingParameter, {}, std::string(name), std::string(interval),
            fmt("{} must be finite and in {}", name, interval)};
}

// Appends to out without clearing it, so a caller can put its own prefix first.
void display(std::string& out, const InvalidInput& e) { out += e.message(); }

}  // namespace orvane::opt
