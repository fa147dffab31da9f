#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

void step_condition_detail::exercise(Array& a, Real t, const FdmMesher& mesher,
                                     const FdmInnerValueCalculator& calculator) {
    const FdmLinearOpLayout& layout = *mesher.layout();
    ORV_ASSERT(a.size() == layout.size(), "inconsistent array dimensions");
    for (const auto& item : layout.iter()) {
        const Real v = calculator.inner_value(item, t);
        if (v > a[item.index()]) a[item.index()] = v;
    }
}

FdmAmericanStepCondition::FdmAmericanStepCondition(std::shared_ptr<const FdmMesher> mesher,
                                                   std::shared_ptr<const FdmInnerValueCalculator> calculator,
                                                   Real start_time)
    : mesher_(std::move(mesher)), calculator_(std::move(calculator)), start_time_(start_time) {}

void FdmAmericanStepCondition::apply_to(Array& a, Real t) const {
    if (t < start_time_) return;
    step_condition_detail::exercise(a, t, *mesher_, *calculator_);
}

}  // namespace orvane
