// FraRateHelper: fits a forward-rate-agreement rate on an IBOR index.
//
// Relative window (try_new, from_rate, try_from_rate, try_from_months): the
// window starts `period_to_start` after spot (the index's value date of the
// evaluation date rolled Following onto the fixing calendar) and ends
// `period_to_start + index tenor` after spot, both advanced on the fixing
// calendar with the index convention and end-of-month rule; the dates follow
// the evaluation date. Explicit window (try_from_dates): fixed at
// construction, never recomputed.
//
// Implied quote: with use_indexed_coupon the index fixing of the window start
// (today's fixing forecast), whose latest relevant date is the index maturity
// of the start; otherwise the simple forward (P(start)/P(end) - 1)/tau over
// the window, tau the index day counter's fraction. The pillar is the
// maturity, the latest relevant date or a custom date in [start, latest
// relevant]; the latest date is the pillar.
//
// A failed recomputation keeps the last good dates and is reported by
// implied_quote until a later one succeeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;

class FraRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Relative window. Fails with the Period addition error when
    // period_to_start and the index tenor cannot be added, then with the
    // error of the first date computation ("no evaluation date set: a rate
    // helper needs a reference date", "helper dates exceed supported range",
    // the pillar messages). A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<FraRateHelper> try_new(Handle<Quote> quote, Period period_to_start,
                                                                const std::shared_ptr<const IborIndex>& index,
                                                                bool use_indexed_coupon = true,
                                                                Pillar pillar = Pillar::LastRelevantDate,
                                                                Date custom_pillar_date = Date());
    // Over a rate in a private quote; returns the helper even when its first
    // date computation failed (implied_quote reports it). The Period addition
    // error is still thrown.
    [[nodiscard]] static std::shared_ptr<FraRateHelper> from_rate(Real rate, Period period_to_start,
                                                                  const std::shared_ptr<const IborIndex>& index,
                                                                  bool use_indexed_coupon = true,
                                                                  Pillar pillar = Pillar::LastRelevantDate,
                                                                  Date custom_pillar_date = Date());
    // As from_rate, throwing the first computation's error.
    [[nodiscard]] static std::shared_ptr<FraRateHelper> try_from_rate(Real rate, Period period_to_start,
                                                                      const std::shared_ptr<const IborIndex>& index,
                                                                      bool use_indexed_coupon = true,
                                                                      Pillar pillar = Pillar::LastRelevantDate,
                                                                      Date custom_pillar_date = Date());
    // period_to_start = months_to_start months; "months to start exceed
    // supported range" above 2147483647.
    [[nodiscard]] static std::shared_ptr<FraRateHelper> try_from_months(Handle<Quote> quote,
                                                                        std::uint64_t months_to_start,
                                                                        const std::shared_ptr<const IborIndex>& index,
                                                                        bool use_indexed_coupon = true,
                                                                        Pillar pillar = Pillar::LastRelevantDate,
                                                                        Date custom_pillar_date = Date());
    // Explicit window; no check that the end follows the start. Fails with
    // the pillar messages or "helper dates exceed supported range".
    [[nodiscard]] static std::shared_ptr<FraRateHelper> try_from_dates(Handle<Quote> quote, Date start_date,
                                                                       Date end_date,
                                                                       const std::shared_ptr<const IborIndex>& index,
                                                                       bool use_indexed_coupon = true,
                                                                       Pillar pillar = Pillar::LastRelevantDate,
                                                                       Date custom_pillar_date = Date());

    FraRateHelper(Key, Handle<Quote> quote, std::optional<Period> period_to_start, const IborIndex& index,
                  bool use_indexed_coupon, Pillar pillar, Date custom_pillar_date,
                  SelfLink<FraRateHelper> self);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // Never throws: a failure is recorded and the last good dates stay.
    void initialize_dates() override;

    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] Date fixing_date() const noexcept { return fixing_date_; }
    [[nodiscard]] Real spanning_time() const noexcept { return spanning_time_; }
    [[nodiscard]] bool use_indexed_coupon() const noexcept { return use_indexed_coupon_; }
    [[nodiscard]] const std::optional<Period>& period_to_start() const noexcept { return period_to_start_; }
    [[nodiscard]] const std::optional<CoreError>& status() const noexcept { return status_; }

private:
    [[nodiscard]] static std::shared_ptr<FraRateHelper> build(Handle<Quote> quote,
                                                              std::optional<Period> period_to_start,
                                                              const std::shared_ptr<const IborIndex>& index,
                                                              bool use_indexed_coupon, Pillar pillar,
                                                              Date custom_pillar_date, Date start, Date end);

    RelinkableHandle<YieldTermStructure> forwarding_;
    std::shared_ptr<IborIndex> index_;
    Pillar pillar_;
    Date custom_pillar_date_;
    std::optional<Period> period_to_start_;
    // period_to_start + index tenor, added once at construction.
    Period period_to_end_;
    RateHelperBase base_;
    std::optional<CoreError> status_;
    Real spanning_time_ = 0.0;
    Date fixing_date_;
    bool use_indexed_coupon_;
};

}  // namespace orvane
