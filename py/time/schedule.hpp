// The Python Schedule and the IMM functions (submodule `time`).
#pragma once

#include <Python.h>

#include "core/time/schedule.hpp"
#include "py/time/calendar.hpp"

namespace orvane::py {

// A schedule generated through MakeSchedule, with the Python calendar it was
// built on; immutable.
class PySchedule {
public:
    static constexpr const char* python_module = "orvane.time";
    static constexpr const char* python_name = "Schedule";
    static PyTypeObject* create_type();

    PySchedule(Schedule schedule, PyCalendar calendar)
        : schedule_(std::move(schedule)), calendar_(std::move(calendar)) {}

    // An owned copy of the core schedule: dates, flags, calendar, conventions.
    [[nodiscard]] Schedule inner() const { return schedule_; }
    [[nodiscard]] const Schedule& schedule() const noexcept { return schedule_; }
    // The Python calendar the schedule was built on, with its span of years.
    [[nodiscard]] const PyCalendar& retained_calendar() const noexcept { return calendar_; }

private:
    Schedule schedule_;
    PyCalendar calendar_;
};

// Registry makers of the module functions is_imm_date and next_imm_date.
PyObject* is_imm_date_entry(PyObject* module);
PyObject* next_imm_date_entry(PyObject* module);

}  // namespace orvane::py
