/*
 * Holds the terms of a variance contract, hands them to an engine and keeps the figures that come
 * back. Both the factory and the argument record apply one set of input checks, so a contract
 * cannot be built through the factory on terms the record would refuse. Results are cached in
 * mutable fields that are filled by fetch_results and emptied by setup_expired. The result getters
 * calculate first and then throw if their figure is absent.
 */
#include "core/instruments/variance_swap.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"

namespace orvane {

namespace {

// The order matters: the value is read only once it is known to exist. NaN, infinities, zero and
// negative numbers all fail.
[[nodiscard]] bool finite_and_positive(const std::optional<Real>& x) {
    return x.has_value() && std::isfinite(*x) && *x > 0.0;
}

}  // namespace

// Presence of the dates is tested before they are dereferenced. The comparison is strict, so a
// contract that starts and matures on the same day is refused.
void VarianceSwapArguments::validate() const {
    ORV_REQUIRE(position.has_value(), "variance swap position missing");
    ORV_REQUIRE(finite_and_positive(strike), "variance strike must be finite and positive");
    ORV_REQUIRE(finite_and_positive(notional), "variance notional must be finite and positive");
    ORV_REQUIRE(start_date.has_value() && maturity_date.has_value(), "variance swap dates missing");
    ORV_REQUIRE(!start_date->is_null() && !maturity_date->is_null() && *start_date < *maturity_date,
                "variance swap requires valid start before maturity");
    ORV_REQUIRE(settings != nullptr, "variance swap settings missing");
}

// Clears the inherited fields as well as its own, so that a reused record carries nothing over
// from an earlier run.
void VarianceSwapResults::reset() {
    InstrumentResults::reset();
    variance.reset();
    variance_error.reset();
    samples.reset();
    option_weights.clear();
}

// Fills a temporary record only to run its checks, which keeps the rules in one place. The
// settings are copied into it, not moved, because the constructor still needs them.
std::shared_ptr<VarianceSwap> VarianceSwap::make(Position position, Real strike, Real notional, Date start_date,
                                                 Date maturity_date, std::shared_ptr<Settings> settings) {
    VarianceSwapArguments check;
    check.position = position;
    check.strike = strike;
    check.notional = notional;
    check.start_date = start_date;
    check.maturity_date = maturity_date;
    check.settings = settings;
    check.validate();
    return std::make_shared<VarianceSwap>(Key{}, position, strike, notional, start_date, maturity_date,
                                          std::move(settings));
}

// Needs non-null settings, which make has checked. The body uses the member because the parameter
// has already been moved from.
VarianceSwap::VarianceSwap(Key, Position position, Real strike, Real notional, Date start_date, Date maturity_date,
                           std::shared_ptr<Settings> settings)
    : settings_(std::move(settings)),
      strike_(strike),
      notional_(notional),
      start_date_(start_date),
      maturity_date_(maturity_date),
      position_(position) {
    (void)register_with(settings_->observable());
}

// An engine result without a variance is refused in fetch_results, so the usual way to reach this
// error is an expired swap.
Real VarianceSwap::variance() const {
    calculate();
    ORV_REQUIRE(variance_.has_value(), "variance not provided");
    return *variance_;
}

Real VarianceSwap::variance_error() const {
    calculate();
    ORV_REQUIRE(variance_error_.has_value(), "variance standard error not provided");
    return *variance_error_;
}

std::size_t VarianceSwap::samples() const {
    calculate();
    ORV_REQUIRE(samples_.has_value(), "variance sample count not provided");
    return *samples_;
}

// Availability is judged by the variance, not by the list, because an empty list is a valid
// answer.
std::vector<VarianceOptionWeight> VarianceSwap::option_weights() const {
    calculate();
    ORV_REQUIRE(variance_.has_value(), "variance option weights not provided");
    return option_weights_;
}

bool VarianceSwap::is_expired() const { return date_has_occurred(maturity_date_, *settings_); }

// Drops the figures of an earlier valuation; without this the getters would go on returning them
// after maturity.
void VarianceSwap::setup_expired() const {
    Instrument::setup_expired();
    variance_.reset();
    variance_error_.reset();
    samples_.reset();
    option_weights_.clear();
}

void VarianceSwap::setup_arguments(Arguments& arguments) const {
    auto* args = exact_record_cast<VarianceSwapArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong variance swap arguments");
    args->position = position_;
    args->strike = strike_;
    args->notional = notional_;
    args->start_date = start_date_;
    args->maturity_date = maturity_date_;
    args->settings = settings_;
}

// All checks come before the first store, so a refused record leaves the cached variance figures
// as they were.
void VarianceSwap::fetch_results(const Results& results) const {
    const auto* r = exact_record_cast<VarianceSwapResults>(results);
    ORV_REQUIRE(r != nullptr, "wrong variance swap results");
    ORV_REQUIRE(r->variance.has_value() && std::isfinite(*r->variance) && r->npv.has_value() &&
                    std::isfinite(*r->npv),
                "invalid variance swap results");
    // An absent error is fine here, and so is an error of exactly zero.
    const bool error_ok = !r->variance_error.has_value() ||
                          (std::isfinite(*r->variance_error) && *r->variance_error >= 0.0);
    // A single sample shows no dispersion from which a standard error could be estimated.
    const bool samples_ok = !r->samples.has_value() || *r->samples >= 2;
    // Both present or both absent: an error of 0.001 without a sample count is refused.
    const bool paired = r->variance_error.has_value() == r->samples.has_value();
    const bool estimate_ok = !r->error_estimate.has_value() || std::isfinite(*r->error_estimate);
    ORV_REQUIRE(error_ok && samples_ok && paired && estimate_ok, "invalid variance sampling results");
    store_results(*r);
    variance_ = r->variance;
    variance_error_ = r->variance_error;
    samples_ = r->samples;
    option_weights_ = r->option_weights;
}

}  // namespace orvane
