// Inflation indexes: ZeroInflationIndex (a price level published once per
// period) and YoYInflationIndex (a year-on-year rate, quoted or derived as the
// ratio of an underlying price index a year apart), with their shared state.
//
// Every date belongs to a publication period (inflation_period with the
// index's frequency) and stands for it; a figure is stored on every day of
// its period in the Settings fixing store, under the index name, so indexes
// of one name and one Settings share a history. There is no fixing calendar
// and no valid-date test.
//
// History or forecast depends only on the evaluation date, the availability
// lag and the store: with L the period of (evaluation date - availability
// lag), a date whose period starts before L is history, one after L is
// forecast, and one in L is history exactly when its figure is stored.
//
// An index notifies its observers when the evaluation date changes, when a
// fixing is stored under its name, when its forecasting handle is relinked or
// its curve changes, and (ratio form) when its underlying notifies. Dates in
// messages print as 2024-03-05.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/indexes/currency.hpp"
#include "core/indexes/index.hpp"
#include "core/indexes/region.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The state both inflation index types embed; immutable once built.
class InflationIndexBase {
public:
    // The name is "{region name} {family name}" ("UK RPI"). Registers the
    // forwarder with the evaluation date and with the fixings of the name in
    // `settings`. Never fails; a null `settings` is a fatal fault.
    InflationIndexBase(std::string family_name, Region region, bool revised, Frequency frequency,
                       Period availability_lag, Currency currency, std::shared_ptr<Settings> settings);
    InflationIndexBase(const InflationIndexBase&) = delete;
    InflationIndexBase& operator=(const InflationIndexBase&) = delete;

    [[nodiscard]] const std::string& family_name() const noexcept { return family_name_; }
    [[nodiscard]] const Region& region() const noexcept { return region_; }
    // Kept and reported; nothing depends on it.
    [[nodiscard]] bool revised() const noexcept { return revised_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    // How long after a period's start its figure becomes available.
    [[nodiscard]] const Period& availability_lag() const noexcept { return availability_lag_; }
    [[nodiscard]] const Currency& currency() const noexcept { return currency_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    // The upper-cased name: the key of the fixing history.
    [[nodiscard]] const std::string& fixing_key() const noexcept { return key_; }
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    // Registered with the index's sources; passes every notification on.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }

    // The publication period of `date` ("frequency not handled: {}").
    [[nodiscard]] std::pair<Date, Date> period(Date date) const;
    // The latest period whose figure can have been published: the period of
    // (evaluation date - availability lag); "no evaluation date set: an index
    // fixing needs a reference date" without an evaluation date.
    [[nodiscard]] std::pair<Date, Date> latest_period() const;
    // The history-or-forecast decision for a period start against `latest`.
    [[nodiscard]] bool needs_forecast(Date period_start, const std::pair<Date, Date>& latest) const;
    // The figure stored under the name on `date`, or none.
    [[nodiscard]] std::optional<Real> stored(Date date) const;
    // The value on every day of the period of `date`, in one add to the store
    // (which refuses a day holding a different value, and then notifies).
    void store(Date date, Real value) const;
    // The first day of the period of the latest stored date; "no fixings
    // stored for {}" when there is none.
    [[nodiscard]] Date last_fixing_date() const;

private:
    std::string family_name_;
    Region region_;
    bool revised_;
    Frequency frequency_;
    Period availability_lag_;
    Currency currency_;
    std::shared_ptr<Settings> settings_;
    std::string name_;
    std::string key_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
};

// What both index types share of the Index interface.
class InflationIndex : public Index {
public:
    [[nodiscard]] virtual const InflationIndexBase& base() const = 0;

    // History or forecast for `date` (see the file comment).
    [[nodiscard]] virtual bool needs_forecast(Date date) const = 0;
    // The first day of the period of the latest stored figure.
    [[nodiscard]] virtual Date last_fixing_date() const = 0;

    [[nodiscard]] const Observable& observable() const final { return *base().observable(); }
    [[nodiscard]] const std::string& name() const final { return base().name(); }
    // Inflation indexes have no fixing calendar: every day is accepted.
    [[nodiscard]] Calendar fixing_calendar() const final;
    // Stores `value` on every day of the period of `date`; "duplicated fixing
    // {} on {} while {} is already present" when a day holds another value.
    void add_fixing(Date date, Real value) const final;

    [[nodiscard]] const std::string& family_name() const { return base().family_name(); }
    [[nodiscard]] const Region& region() const { return base().region(); }
    [[nodiscard]] bool revised() const { return base().revised(); }
    [[nodiscard]] Frequency frequency() const { return base().frequency(); }
    [[nodiscard]] const Period& availability_lag() const { return base().availability_lag(); }
    [[nodiscard]] const Currency& currency() const { return base().currency(); }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const { return base().settings(); }
    // Fails with "index and forwarding curve must share settings" when
    // `curve` follows another Settings object than the index: the forecasts
    // would move with one evaluation date, the history with the other.
    void require_forecast_settings(const TermStructure& curve) const;

protected:
    InflationIndex() = default;
};

class ZeroInflationIndex final : public InflationIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // An index with an empty forecasting handle. Never fails.
    [[nodiscard]] static std::shared_ptr<ZeroInflationIndex> make(std::string family_name, Region region,
                                                                  bool revised, Frequency frequency,
                                                                  Period availability_lag, Currency currency,
                                                                  std::shared_ptr<Settings> settings);
    // `index` now forecasting from `handle`: its relinks and its curve's
    // changes reach the index's observers; the previous handle is no longer
    // listened to. Returns `index`. Fails as require_forecast_settings does
    // for the structure behind `handle`, before anything changes.
    [[nodiscard]] static std::shared_ptr<ZeroInflationIndex> with_term_structure(
        std::shared_ptr<ZeroInflationIndex> index, Handle<ZeroInflationTermStructure> handle);
    // A new index with the same metadata and Settings (so the same name and
    // history), its own observers, forecasting from `handle`.
    [[nodiscard]] std::shared_ptr<ZeroInflationIndex> clone_linked_to(Handle<ZeroInflationTermStructure> handle) const;

    ZeroInflationIndex(Key, std::string family_name, Region region, bool revised, Frequency frequency,
                       Period availability_lag, Currency currency, std::shared_ptr<Settings> settings);

    [[nodiscard]] const InflationIndexBase& base() const override { return base_; }
    [[nodiscard]] bool needs_forecast(Date date) const override;
    [[nodiscard]] Date last_fixing_date() const override;
    // The figure stored for the period of `date`, or none.
    [[nodiscard]] std::optional<Real> past_fixing(Date date) const override;
    // History: the stored figure of the period, else "Missing {} fixing for
    // {}" (the name, the period's first day). Forecast, with the handle's
    // curve (an empty handle fails) and b its base date: "{} index fixing at
    // base date {} is not available" unless b is history; then I(b) (1 +
    // z)^t, z the curve's zero rate at the period start s (no
    // extrapolation) and t the curve day counter's fraction between the
    // period starts of b and s; 0 when z <= -1. `forecast_todays_fixing` is
    // ignored.
    [[nodiscard]] Real fixing(Date fixing_date, bool forecast_todays_fixing = false) const override;

    [[nodiscard]] const Handle<ZeroInflationTermStructure>& zero_inflation_term_structure() const noexcept {
        return term_structure_;
    }

private:
    [[nodiscard]] Real history(Date date) const;

    InflationIndexBase base_;
    Handle<ZeroInflationTermStructure> term_structure_;
};

class YoYInflationIndex final : public InflationIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // The quoted form: its own history, no underlying, an empty handle.
    [[nodiscard]] static std::shared_ptr<YoYInflationIndex> make(std::string family_name, Region region,
                                                                 bool revised, Frequency frequency,
                                                                 Period availability_lag, Currency currency,
                                                                 std::shared_ptr<Settings> settings);
    // The ratio form over a price index: family "YYR_" + the underlying's
    // family ("UK RPI" gives "UK YYR_RPI"), the rest of the metadata and the
    // Settings copied; it hears the underlying's notifications. Never fails;
    // a null underlying is a fatal fault.
    [[nodiscard]] static std::shared_ptr<YoYInflationIndex> from_underlying(
        std::shared_ptr<const ZeroInflationIndex> underlying);
    // As ZeroInflationIndex::with_term_structure.
    [[nodiscard]] static std::shared_ptr<YoYInflationIndex> with_term_structure(
        std::shared_ptr<YoYInflationIndex> index, Handle<YoYInflationTermStructure> handle);
    // A copy with fresh observers over `handle`; a ratio index is rebuilt on
    // the same underlying.
    [[nodiscard]] std::shared_ptr<YoYInflationIndex> clone_linked_to(Handle<YoYInflationTermStructure> handle) const;

    YoYInflationIndex(Key, std::string family_name, Region region, bool revised, Frequency frequency,
                      Period availability_lag, Currency currency, std::shared_ptr<Settings> settings,
                      std::shared_ptr<const ZeroInflationIndex> underlying);

    [[nodiscard]] const InflationIndexBase& base() const override { return base_; }
    // A ratio index answers its underlying's rule for the period start.
    [[nodiscard]] bool needs_forecast(Date date) const override;
    // A ratio index answers its underlying's.
    [[nodiscard]] Date last_fixing_date() const override;
    // Quoted: the stored figure of the period, or none. Ratio: U(period of
    // date) / U(period of date - 1 year) - 1 from the underlying's fixings
    // (its errors pass through); values stored on the ratio index itself are
    // never read.
    [[nodiscard]] std::optional<Real> past_fixing(Date date) const override;
    // Forecast: the handle's curve (an empty handle fails) at the period
    // start, no extrapolation. History: past_fixing, else "Missing {} fixing
    // for {}" (the name, the period's first day).
    [[nodiscard]] Real fixing(Date fixing_date, bool forecast_todays_fixing = false) const override;

    [[nodiscard]] bool ratio() const noexcept { return underlying_ != nullptr; }
    // Present exactly for the ratio form.
    [[nodiscard]] const std::shared_ptr<const ZeroInflationIndex>& underlying() const noexcept { return underlying_; }
    [[nodiscard]] const Handle<YoYInflationTermStructure>& yoy_inflation_term_structure() const noexcept {
        return term_structure_;
    }

private:
    InflationIndexBase base_;
    Handle<YoYInflationTermStructure> term_structure_;
    std::shared_ptr<const ZeroInflationIndex> underlying_;
};

}  // namespace orvane
