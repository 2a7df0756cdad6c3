// Text entry over the whole catalogue: every parameter takes back the text it
// shows, and says which forms it takes.
#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenmira {
namespace {

std::unique_ptr<SyncParameterList> fresh_list() {
    return std::unique_ptr<SyncParameterList>(new SyncParameterList(create_parameters()));
}

// Both ends, the middle and values between the steps and table entries of every
// kind of mapping, all off the defaults.
const std::vector<double> sync_values = {0.0, 1.0, 0.5, 0.001, 0.01, 0.0371, 0.1234, 0.2, 0.249, 0.251, 0.3011, 0.377,
                                         0.42, 0.49, 0.51, 0.5555, 0.61, 0.6667, 0.7, 0.749, 0.75, 0.789, 0.8421, 0.9,
                                         0.95, 0.99, 0.999,
                                         // just below the middle: "-0.00 dB", "-0.0000"
                                         0.49999999999999994, 0.49999999};

TEST(TextEntry, EveryDisplayTextReadsBackAsItself) {
    const auto parameters = fresh_list();
    for (const SyncParameter& parameter : *parameters) {
        for (const double sync : sync_values) {
            const std::string shown = parameter.text_from_value(sync);
            const std::optional<double> typed = parameter.value_from_text(shown);
            ASSERT_TRUE(typed) << parameter.name << ": \"" << shown << "\" (sync " << sync << ") is refused";
            EXPECT_GE(*typed, 0.0) << parameter.name << " \"" << shown << "\"";
            EXPECT_LE(*typed, 1.0) << parameter.name << " \"" << shown << "\"";
            EXPECT_EQ(parameter.text_from_value(*typed), shown) << parameter.name << " (sync " << sync << ")";
        }
    }
}

// Values an integer step of the display apart, where a truncating display is
// the most fragile: every pan position, every hundredth of a share.
TEST(TextEntry, EveryStepOfTheCoarseDisplaysReadsBack) {
    const auto parameters = fresh_list();
    for (const std::size_t index : {std::size_t{3}, std::size_t{18}, std::size_t{20}}) {
        const SyncParameter& parameter = (*parameters)[index];
        for (int step = 0; step <= 100; ++step) {
            const std::string shown = parameter.text_from_value(step / 100.0);
            const std::optional<double> typed = parameter.value_from_text(shown);
            ASSERT_TRUE(typed) << parameter.name << " \"" << shown << "\"";
            EXPECT_EQ(parameter.text_from_value(*typed), shown) << parameter.name;
        }
    }
}

// A dense sweep, for the rare values whose text sits on a rounding edge.
TEST(TextEntry, DenseSweepReadsBack) {
    const auto parameters = fresh_list();
    constexpr int steps = 20000;
    for (const SyncParameter& parameter : *parameters) {
        int failures = 0;
        std::string first_failure;
        for (int step = 0; step <= steps; ++step) {
            const double sync = static_cast<double>(step) / steps;
            const std::string shown = parameter.text_from_value(sync);
            const std::optional<double> typed = parameter.value_from_text(shown);
            if (!typed || parameter.text_from_value(*typed) != shown) {
                first_failure = failures++ == 0 ? shown : first_failure;
            }
        }
        EXPECT_EQ(failures, 0) << parameter.name << ", first at \"" << first_failure << "\"";
    }
}

TEST(TextEntry, EveryParameterDescribesItsForms) {
    const auto parameters = fresh_list();
    for (const SyncParameter& parameter : *parameters) {
        const std::string forms = parameter.text_forms();
        EXPECT_FALSE(forms.empty()) << parameter.name;
        EXPECT_EQ(forms.find('\n'), std::string::npos) << parameter.name;
    }
}

} // namespace
} // namespace quenmira
