// InvalidInput: the optimizer library's validation error.
//
// It is unlocated on purpose: the library is shared by the Python layer, which
// shows the text as it is, and by the core's calibration adapter, which adds a
// location of its own. Every check runs before the objective is first called.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace orvane::opt {

enum class InvalidKind : std::uint8_t {
    EmptyStart = 0,
    NonFiniteStart = 1,
    BoundsLength = 2,
    NanBound = 3,
    CrossedBounds = 4,
    EmptyBox = 5,
    NotPositive = 6,
    Unsupported = 7,
    NotFinitePositive = 8,
    NotFiniteNonNegative = 9,
    SimplexSize = 10,
    SimplexPointLength = 11,
    SimplexPointNotFinite = 12,
    MissingBox = 13,
    BadGlobalBound = 14,
    OutsideBounds = 15,
    OutOfRange = 16,
    PopulationTooLarge = 17,
    PopulationRows = 18,
    PopulationPointLength = 19,
    PopulationPointNotFinite = 20,
    DifferentialEvolutionParameter = 21,
    ParticleSwarmParameter = 22,
    FireflyParameter = 23,
    AnnealingParameter = 24,
};

class InvalidInput : public std::exception {
public:
    // One factory per kind; arguments in the order of the kind's fields.
    [[nodiscard]] static InvalidInput empty_start();
    [[nodiscard]] static InvalidInput non_finite_start(std::size_t index);
    [[nodiscard]] static InvalidInput bounds_length(std::size_t x0_length, std::size_t bounds_length);
    [[nodiscard]] static InvalidInput nan_bound(std::size_t index);
    [[nodiscard]] static InvalidInput crossed_bounds(std::size_t index);
    [[nodiscard]] static InvalidInput empty_box(std::size_t index);
    [[nodiscard]] static InvalidInput not_positive(std::string_view name);
    [[nodiscard]] static InvalidInput unsupported(std::string_view method, std::string_view feature);
    [[nodiscard]] static InvalidInput not_finite_positive(std::string_view name);
    [[nodiscard]] static InvalidInput not_finite_non_negative(std::string_view name);
    [[nodiscard]] static InvalidInput simplex_size(std::size_t required, std::size_t given);
    [[nodiscard]] static InvalidInput simplex_point_length(std::size_t point, std::size_t n, std::size_t length);
    [[nodiscard]] static InvalidInput simplex_point_not_finite(std::size_t point, std::size_t coordinate);
    [[nodiscard]] static InvalidInput missing_box();
    [[nodiscard]] static InvalidInput bad_global_bound(std::size_t index);
    [[nodiscard]] static InvalidInput outside_bounds(std::string_view label, std::size_t point, std::size_t index);
    [[nodiscard]] static InvalidInput out_of_range(std::string_view name, std::size_t lowest, std::size_t highest,
                                                   std::size_t found);
    [[nodiscard]] static InvalidInput population_too_large(std::size_t limit);
    [[nodiscard]] static InvalidInput population_rows(std::size_t expected, std::size_t given);
    [[nodiscard]] static InvalidInput population_point_length(std::size_t row, std::size_t n, std::size_t length);
    [[nodiscard]] static InvalidInput population_point_not_finite(std::size_t row, std::size_t coordinate);
    [[nodiscard]] static InvalidInput differential_evolution_parameter(std::string_view name,
                                                                       std::string_view interval);
    [[nodiscard]] static InvalidInput particle_swarm_parameter(std::string_view name, std::string_view interval);
    [[nodiscard]] static InvalidInput firefly_parameter(std::string_view name, std::string_view interval);
    [[nodiscard]] static InvalidInput annealing_parameter(std::string_view name, std::string_view interval);

    [[nodiscard]] InvalidKind kind() const noexcept { return kind_; }
    // Counts and indices in the order of the kind's fields (unused ones are 0).
    [[nodiscard]] const std::array<std::size_t, 3>& counts() const noexcept { return counts_; }
    // The first and second text fields (name, method, label; feature, interval).
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] const std::string& detail() const noexcept { return detail_; }
    // The display text.
    [[nodiscard]] const std::string& message() const noexcept { return message_; }
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

private:
    InvalidInput(InvalidKind kind, std::array<std::size_t, 3> counts, std::string name, std::string detail,
                 std::string message);

    InvalidKind kind_;
    std::array<std::size_t, 3> counts_;
    std::string name_;
    std::string detail_;
    std::string message_;
};

void display(std::string& out, const InvalidInput& e);

}  // namespace orvane::opt
