// The process side of the Monte Carlo engines: SingleVariate for
// one-dimensional processes (paths), MultiVariate for multi-factor processes
// (multi-paths). An engine uses them to register with its process and to turn
// dates into grid times.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "core/methods/montecarlo/multi_path.hpp"
#include "core/methods/montecarlo/multi_path_generator.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/time/date.hpp"

namespace orvane {

class SingleVariate {
public:
    using process_type = StochasticProcess1D;
    using path_type = Path;
    template <class GSG>
    using path_generator_type = PathGenerator<GSG>;

    explicit SingleVariate(std::shared_ptr<const StochasticProcess1D> process) : process_(std::move(process)) {}

    [[nodiscard]] const Observable& observable() const { return process_->observable(); }
    // The process's time of the date; its errors pass through.
    [[nodiscard]] Real time(Date date) const { return process_->time(date); }
    [[nodiscard]] const std::shared_ptr<const StochasticProcess1D>& process() const noexcept { return process_; }

private:
    std::shared_ptr<const StochasticProcess1D> process_;
};

class MultiVariate {
public:
    using process_type = StochasticProcess;
    using path_type = MultiPath;
    template <class GSG>
    using path_generator_type = MultiPathGenerator<GSG>;

    explicit MultiVariate(std::shared_ptr<const StochasticProcess> process) : process_(std::move(process)) {}

    [[nodiscard]] const Observable& observable() const { return process_->observable(); }
    [[nodiscard]] Real time(Date date) const { return process_->time(date); }
    // A multi-path generator's dimension is steps * factors.
    [[nodiscard]] std::size_t factors() const { return process_->factors(); }
    [[nodiscard]] const std::shared_ptr<const StochasticProcess>& process() const noexcept { return process_; }

private:
    std::shared_ptr<const StochasticProcess> process_;
};

}  // namespace orvane
