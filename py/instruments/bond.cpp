#include "py/instruments/bond.hpp"

#include <cstdint>
#include <utility>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/cash_flows.hpp"
#include "core/settings.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/pricingengines/discounting_bond_engine.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

PyBond::PyBond(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard)
    : bond_(std::move(bond)), calendar_(std::move(calendar)), guard_(std::move(guard)) {
    watched_ = read_flags();
}

PyBond PyBond::from_inner(std::shared_ptr<Bond> bond, PyCalendar calendar) {
    return PyBond(std::move(bond), std::move(calendar), nullptr);
}

PyBond PyBond::from_floating(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard) {
    return PyBond(std::move(bond), std::move(calendar), std::move(guard));
}

PyBond::WatchedFlags PyBond::read_flags() const {
    const Settings& s = *bond_->settings();
    WatchedFlags flags;
    flags.include_reference_date_events = s.include_reference_date_events();
    flags.include_todays_cash_flows = s.include_todays_cash_flows();
    if (guard_) flags.using_at_par_coupons = s.using_at_par_coupons();
    return flags;
}

Date PyBond::settlement_date(std::optional<Date> date) const {
    if (!date) {
        date = bond_->settings()->evaluation_date();
        if (!date) throw_plain_error("no evaluation date set");
    }
    const Date s = bond_advance(calendar_, *date, bond_->settlement_days(), TimeUnit::Days,
                                BusinessDayConvention::Following, false);
    const std::optional<Date> issue = bond_->issue_date();
    if (issue && *issue > s) return *issue;
    return s;
}

Date PyBond::analytical_settlement(std::optional<Date> settlement, bool accrued_guard) const {
    if (settlement && settlement->is_null()) throw_plain_error("null analytical date");
    const Date date = settlement ? *settlement : settlement_date(std::nullopt);
    if (guard_) {
        const Settings& settings = *bond_->settings();
        const Leg& flows = bond_->cashflows();
        for (std::size_t i = 0; i < flows.size(); ++i) {
            const CashFlow& flow = *flows[i];
            const bool live = guarded_date_call([&] {
                return !flow.has_occurred(settings, date, false) && !flow.trading_ex_coupon(settings, date);
            });
            if (live) guard_flow(i);
        }
    }
    if (accrued_guard) guard_accrued(date);
    return date;
}

void PyBond::guard_accrued(Date date) const {
    if (!guard_) return;
    const Leg& flows = bond_->cashflows();
    const std::optional<std::size_t> next = guarded_date_call([&]() -> std::optional<std::size_t> {
        if (bond_->notional(date) == 0.0) return std::nullopt;
        return CashFlows::next_cash_flow(flows, *bond_->settings(), false, date);
    });
    if (!next) return;
    const Date payment = flows[*next]->date();
    for (std::size_t i = *next; i < flows.size() && flows[i]->date() == payment; ++i) {
        const Coupon* coupon = flows[i]->as_coupon();
        if (coupon && coupon->accrual_start_date() < date && date <= payment) guard_flow(i);
    }
}

void PyBond::prepare(bool force) {
    const Date settlement = settlement_date(std::nullopt);
    const WatchedFlags flags = read_flags();
    if (!(flags == watched_)) {
        bond_->update();
        watched_ = flags;
    }
    if (!guard_ || !engine_) return;
    if (!force && (frozen_ || bond_->is_calculated())) return;
    const Settings& settings = *bond_->settings();
    const bool expired = guarded_date_call([&] { return bond_->is_expired(); });
    if (expired) return;
    const Date reference = guarded_date_call([&] { return engine_->curve.current_link()->reference_date(); });
    const bool include = engine_->include_settlement_date_flows.value_or(settings.include_reference_date_events());
    const Leg& flows = bond_->cashflows();
    for (std::size_t i = 0; i < flows.size(); ++i) {
        const CashFlow& flow = *flows[i];
        const bool live = guarded_date_call([&] {
            const bool for_engine =
                !flow.has_occurred(settings, reference, include) && !flow.trading_ex_coupon(settings, reference);
            return for_engine || (!flow.has_occurred(settings, settlement, false) &&
                                  !flow.trading_ex_coupon(settings, settlement));
        });
        if (live) guard_flow(i);
    }
}

void PyBond::set_engine(const PyDiscountingBondEngine& engine) {
    if (engine.settings.get() != bond_->settings().get()) throw_plain_error("bond and engine must share settings");
    engine_ = EngineRecord{engine.curve, engine.include_settlement_date_flows};
    bond_->set_pricing_engine(engine.engine);
}

namespace bond_binding {

constexpr const char* CLASS_DOC = R"(Bond(_unconstructible)
--

Shared bond interface, constructed only through concrete bond classes.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Present value in currency units, discounted to the curve reference date.)";
constexpr const char* SETTLEMENT_VALUE_DOC = R"(settlement_value($self)
--

Dirty currency value at settlement; the today-flow flag can override exclusion.)";
constexpr const char* IS_CALCULATED_DOC = "is_calculated($self)\n--\n\n";
constexpr const char* RECALCULATE_DOC = "recalculate($self)\n--\n\n";
constexpr const char* FREEZE_DOC = R"(freeze($self)
--

Pin cached results while unexpired; native expiry can still bypass freeze.)";
constexpr const char* UNFREEZE_DOC = "unfreeze($self)\n--\n\n";
constexpr const char* IS_EXPIRED_DOC = "is_expired($self)\n--\n\n";
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Attach an engine sharing this bond's settings. Dependencies remain live.)";
constexpr const char* CALENDAR_DOC = "calendar($self)\n--\n\n";
constexpr const char* NOTIONAL_DOC = R"(notional($self, date=None)
--

Outstanding notional on date; omitted date uses settlement.)";
constexpr const char* ISSUE_DATE_DOC = "issue_date($self)\n--\n\n";
constexpr const char* MATURITY_DATE_DOC = "maturity_date($self)\n--\n\n";
constexpr const char* SETTLEMENT_DAYS_DOC = "settlement_days($self)\n--\n\n";
constexpr const char* SETTLEMENT_DATE_DOC = R"(settlement_date($self, date=None)
--

Calendar-adjusted settlement, floored at the issue date.)";
constexpr const char* CASHFLOWS_DOC = "cashflows($self)\n--\n\n";
constexpr const char* REDEMPTIONS_DOC = "redemptions($self)\n--\n\n";

// The base has no constructor of its own: the concrete classes build bonds.
PyBond bond_new(PyObject*) { throw_error(PyExc_TypeError, "Bond is constructed through a concrete bond class"); }

double npv(PyBond& self) {
    self.prepare(false);
    return bond_finite(guarded_date_call([&] { return self.bond()->npv(); }));
}

double settlement_value(PyBond& self) {
    self.prepare(false);
    return bond_finite(guarded_date_call([&] { return self.bond()->settlement_value(); }));
}

bool is_calculated(const PyBond& self) { return self.bond()->is_calculated(); }

void recalculate(PyBond& self) {
    self.prepare(true);
    guarded_date_call([&] { self.bond()->recalculate(); });
}

void freeze(const PyBond& self) {
    self.set_frozen(true);
    self.bond()->freeze();
}

void unfreeze(const PyBond& self) {
    self.set_frozen(false);
    self.bond()->unfreeze();
}

bool is_expired(const PyBond& self) {
    return guarded_date_call([&] { return self.bond()->is_expired(); });
}

void set_engine(PyBond& self, const PyDiscountingBondEngine& engine) { self.set_engine(engine); }

PyCalendar calendar(const PyBond& self) { return self.calendar(); }

double notional(const PyBond& self, Opt<std::optional<Date>> date) {
    std::optional<Date> given = date ? *date : std::nullopt;
    if (given && given->is_null()) throw_plain_error("null notional date");
    const Date d = given ? *given : self.settlement_date(std::nullopt);
    return bond_finite(self.bond()->notional(d));
}

std::optional<PyDate> issue_date(const PyBond& self) {
    const std::optional<Date> issue = self.bond()->issue_date();
    if (!issue) return std::nullopt;
    return PyDate{*issue};
}

PyDate maturity_date(const PyBond& self) { return PyDate{self.bond()->maturity_date()}; }

std::uint32_t settlement_days(const PyBond& self) { return self.bond()->settlement_days(); }

PyDate settlement_date(const PyBond& self, Opt<std::optional<Date>> date) {
    return PyDate{self.settlement_date(date ? *date : std::nullopt)};
}

PyLeg cashflows(const PyBond& self) { return PyLeg{self.bond()->cashflows(), self.guard()}; }

PyLeg redemptions(const PyBond& self) {
    // Guarded when the bond is: the leg then refuses non-finite amounts.
    static const SharedBondGuard always_succeeds = std::make_shared<const BondGuard>([](bool, std::size_t) {});
    return PyLeg{self.bond()->redemptions(), self.guard() ? always_succeeds : nullptr};
}

}  // namespace bond_binding

PyTypeObject* PyBond::create_type() {
    namespace b = bond_binding;
    return ClassBuilder<PyBond>(b::CLASS_DOC)
        .subclassable()
        .init<&b::bond_new>()
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::settlement_value, Borrow::Exclusive>(b::SETTLEMENT_VALUE_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .method<&b::recalculate, Borrow::Exclusive>(b::RECALCULATE_DOC)
        .method<&b::freeze>(b::FREEZE_DOC)
        .method<&b::unfreeze>(b::UNFREEZE_DOC)
        .method<&b::is_expired>(b::IS_EXPIRED_DOC)
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::calendar>(b::CALENDAR_DOC)
        .method<&b::notional>(b::NOTIONAL_DOC)
        .method<&b::issue_date>(b::ISSUE_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::settlement_days>(b::SETTLEMENT_DAYS_DOC)
        .method<&b::settlement_date>(b::SETTLEMENT_DATE_DOC)
        .method<&b::cashflows>(b::CASHFLOWS_DOC)
        .method<&b::redemptions>(b::REDEMPTIONS_DOC)
        .create();
}

}  // namespace orvane::py
