/*
 * Checks how a store of parameters flattens its arguments into one array, writes such an array
 * back, and splits it again for the constraints. Arguments of different lengths, one of them with
 * no values, make a wrong offset show up in the expected arrays. Constraints that log their slices
 * reveal which were asked and in what order. The last test follows a quote change to the model's
 * observers, with the model alive and after it is gone.
 */
#include "core/models/calibrated_model.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/models/calibration_test_model.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::calibrated_model_test {

using calibration_test::TestModel;

// A constraint that records which slices it was asked about.
class RecordingConstraint final : public Constraint {
public:
    RecordingConstraint(bool verdict, std::vector<Array>* log) : verdict_(verdict), log_(log) {}
    [[nodiscard]] bool test(const Array& x) const override {
        // Logged before the verdict is returned, so a slice that is refused appears in the log
        // too.
        log_->push_back(x);
        return verdict_;
    }
    // The bound depends on the first value of the slice, which must not be empty: a slice starting
    // at 2.0 gets 12.0 in each position, so a test can tell which slice was handed over.
    [[nodiscard]] Array upper_bound(const Array& x) const override { return Array::filled(x.size(), 10.0 + x[0]); }

private:
    bool verdict_;
    std::vector<Array>* log_;
};

// Arguments of 1, 0 and 2 values: 1.0 | - | 2.0, 3.0.
CalibratedModel three_arguments(std::vector<Array>* log = nullptr, bool second_refuses = false) {
    CalibratedModel store(3);
    std::vector<Array> unused;
    std::vector<Array>* sink = log ? log : &unused;
    store.set_argument(0, Parameter::custom(Array{1.0}, std::make_shared<RecordingConstraint>(true, sink),
                                            std::make_shared<NumericalImpl>()));
    // Holds no values, so it takes no place in the flat array: the 2.0 of the next argument sits
    // at index 1, straight after 1.0.
    store.set_argument(1, Parameter());
    store.set_argument(2, Parameter::custom(Array{2.0, 3.0},
                                            std::make_shared<RecordingConstraint>(!second_refuses, sink),
                                            std::make_shared<NumericalImpl>()));
    return store;
}

TEST(CalibratedModel, FreshStoreHasUndefinedArgumentsAndAnEmptyRecord) {
    const CalibratedModel store(2);
    ASSERT_EQ(store.arguments().size(), 2u);
    for (const Parameter& p : store.arguments()) EXPECT_EQ(p.kind(), ParameterImpl::Undefined);
    EXPECT_TRUE(store.params().empty());
    EXPECT_TRUE(store.problem_values().empty());
    EXPECT_EQ(store.function_evaluations(), 0u);
    EXPECT_EQ(store.end_criteria(), EndCriteriaType::None);
    EXPECT_TRUE(store.constraint()->test(Array()));
}

TEST(CalibratedModel, ParamsConcatenateInArgumentOrder) {
    EXPECT_EQ(three_arguments().params(), (Array{1.0, 2.0, 3.0}));
}

TEST(CalibratedModel, WriteParamsChecksTheLengthAsItGoes) {
    struct Case {
        Array values;
        Array after;
        const char* message;
    };
    // Values are written before a shortage or surplus is noticed, and nothing is rolled back. Two
    // values for three places leave 4.0, 5.0 and the old 3.0; four values fill all three places
    // and then fail on the 7.0.
    const Case cases[] = {
        {Array{4.0, 5.0, 6.0}, Array{4.0, 5.0, 6.0}, nullptr},
        {Array{4.0, 5.0}, Array{4.0, 5.0, 3.0}, "parameter array too small"},
        {Array{}, Array{1.0, 2.0, 3.0}, "parameter array too small"},
        {Array{4.0, 5.0, 6.0, 7.0}, Array{4.0, 5.0, 6.0}, "parameter array too big!"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // A new store for each row, since a failed write can leave it partly changed.
        CalibratedModel store = three_arguments();
        if (cases[i].message)
            EXPECT_CORE_ERROR(store.write_params(cases[i].values), cases[i].message);
        else
            store.write_params(cases[i].values);
        EXPECT_EQ(store.params(), cases[i].after);
    }
}

TEST(PrivateConstraint, TestStopsAtTheFirstRefusingArgument) {
    std::vector<Array> log;
    CalibratedModel store(3);
    store.set_argument(0, ConstantParameter::make(1.0, std::make_shared<RecordingConstraint>(true, &log)));
    store.set_argument(1, ConstantParameter::make(2.0, std::make_shared<RecordingConstraint>(true, &log)));
    store.set_argument(2, ConstantParameter::make(3.0, std::make_shared<RecordingConstraint>(true, &log)));
    // Drops anything logged while the arguments were built, so the comparison sees the slices of
    // one call.
    log.clear();
    // the constraints judge slices, not the values the arguments hold
    EXPECT_TRUE(store.constraint()->test(Array{7.0, 8.0, 9.0}));
    EXPECT_EQ(log, (std::vector<Array>{Array{7.0}, Array{8.0}, Array{9.0}}));

    std::vector<Array> refusing_log;
    CalibratedModel refusing = three_arguments(&refusing_log, true);
    // Swaps the empty argument for one with a single value, so the constraint now divides four
    // values as 1, 1 and 2.
    refusing.set_argument(1, ConstantParameter::make(0.5, std::make_shared<PositiveConstraint>()));
    refusing_log.clear();
    // arguments: [1 value, accepts] [1 value, positive] [2 values, refuses]
    const auto constraint = refusing.constraint();
    EXPECT_FALSE(constraint->test(Array{1.0, -1.0, 2.0, 3.0}));
    EXPECT_EQ(refusing_log, (std::vector<Array>{Array{1.0}}));  // the third was never asked
    refusing_log.clear();
    // With 1.0 the second argument passes, so the third is asked, logs its slice and refuses.
    EXPECT_FALSE(constraint->test(Array{1.0, 1.0, 2.0, 3.0}));
    EXPECT_EQ(refusing_log, (std::vector<Array>{Array{1.0}, Array{2.0, 3.0}}));
}

TEST(PrivateConstraint, BoundsConcatenateEachArgumentsBounds) {
    CalibratedModel store = three_arguments();
    store.set_argument(1, ConstantParameter::make(0.5, std::make_shared<BoundaryConstraint>(-1.0, 1.0)));
    const auto constraint = store.constraint();
    const Array x{1.0, 0.5, 2.0, 3.0};
    // 10 + 1.0 for the first slice, the boundary's own 1.0, then 10 + 2.0 twice, as the last slice
    // starts at 2.0. The recording constraint overrides no lower bound, so -MAX_REAL comes from
    // its base class.
    EXPECT_EQ(constraint->upper_bound(x), (Array{11.0, 1.0, 12.0, 12.0}));
    EXPECT_EQ(constraint->lower_bound(x), (Array{-MAX_REAL, -1.0, -MAX_REAL, -MAX_REAL}));
}

TEST(CalibratedModel, ConstraintIsASnapshotOfTheArguments) {
    CalibratedModel store(1);
    const auto before = store.constraint();  // the undefined argument: no values
    store.set_argument(0, ConstantParameter::make(1.0, std::make_shared<PositiveConstraint>()));
    EXPECT_TRUE(before->test(Array()));
    EXPECT_FALSE(store.constraint()->test(Array{-1.0}));
}

struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

TEST(RegisterWithTermStructure, RegeneratesAndNotifiesWhileTheModelLives) {
    auto model = TestModel::positive(1, 1.0);
    auto quote = SimpleQuote::make(1.0);
    const Handle<Quote> handle(quote);
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);
    const auto observer = register_with_term_structure(model, handle);

    quote->set_value(2.0);
    EXPECT_EQ(model->borrow()->generations, 2);
    EXPECT_EQ(counter->borrow()->count, 1);

    // a dropped model: the observer survives it and does nothing
    const std::weak_ptr<Cell<TestModel>> weak = model;
    // This has to be the last owner: the assertion below shows that neither the observer nor the
    // quote keeps the model alive.
    model.reset();
    ASSERT_TRUE(weak.expired());
    quote->set_value(3.0);
    EXPECT_EQ(counter->borrow()->count, 2);  // still broadcasts on the observable it kept
}

}  // namespace orvane::calibrated_model_test
