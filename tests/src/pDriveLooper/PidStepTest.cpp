// The incremental PID step and the clamp, as tables of error sequences and the outputs they
// must give.
#include "PidIncrement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(LimitTest, RaisesToMinThenLowersToMax) {
  struct Case {
    double value, max, min, expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {5, 3, 1, 3},  {0, 3, 1, 1}, {2, 3, 1, 2},
      {3, 3, 1, 3},  {2, 1, 3, 1},  // min above max: max wins
      {-9, 1, 3, 1},
  };
  for (const Case& c : cases) {
    double value = c.value;
    EXPECT_TRUE(Limit(value, c.max, c.min));
    EXPECT_EQ(value, c.expected) << c.value << " in [" << c.min << ", " << c.max << "]";
  }
  double value = nan;
  Limit(value, 1, -1);
  EXPECT_TRUE(std::isnan(value));  // passes unchanged
}

TEST(PidStepTest, GainsLimitsAndDeltaLimitOverErrorSequences) {
  struct Case {
    std::string what;
    pidInc pid;
    std::vector<double> errors;
    std::vector<double> outputs;  // after each step
    std::vector<double> deltas;   // delta_output after each step
  };
  auto make = [](double kp, double ki, double kd, double limit, double max, double min) {
    pidInc pid;
    pid.kp = kp;
    pid.ki = ki;
    pid.kd = kd;
    pid.limit_delta = limit;
    pid.max_out = max;
    pid.min_out = min;
    return pid;
  };
  const std::vector<Case> cases{
      {"proportional", make(2, 0, 0, 100, 100, -100), {1, 1, 3, 0}, {2, 2, 6, 0}, {2, 0, 4, -6}},
      {"integral", make(0, 0.5, 0, 100, 100, -100), {2, 2, -1}, {1, 2, 1.5}, {1, 1, -0.5}},
      {"derivative", make(0, 0, 1, 100, 100, -100), {1, 1, 1, 3}, {1, 0, 0, 2}, {1, -1, 0, 2}},
      {"all three", make(1, 0.1, 2, 100, 100, -100), {1, 2}, {3.1, 4.3}, {3.1, 1.2}},
      // Each change is held within the delta limit: the proportional kick is lost for good.
      {"delta limit", make(10, 0, 0, 3, 100, -100), {1, 1, -1}, {3, 3, 0}, {3, 0, -3}},
      // The bounded change is kept as delta_output even where the output bound then cut it.
      {"output bound",
       make(0, 1, 0, 100, 2.5, -2.5),
       {1, 1, 1, -4},
       {1, 2, 2.5, -1.5},
       {1, 1, 1, -4}},
      {"no change allowed", make(5, 5, 5, 0, 10, -10), {3, -7}, {0, 0}, {0, 0}},
      {"no change, bounds move it", make(5, 5, 5, 0, 10, 1), {3, -7}, {1, 1}, {0, 0}},
      {"min above max", make(1, 1, 0, 100, -2, 4), {5, -50, 0}, {-2, -2, -2}, {10, -100, 50}},
  };
  for (const Case& c : cases) {
    pidInc pid = c.pid;
    for (size_t i = 0; i < c.errors.size(); ++i) {
      const double output = pidStep(c.errors[i], pid);
      EXPECT_NEAR(output, c.outputs[i], 1e-12) << c.what << ", step " << i;
      EXPECT_EQ(pid.output, output) << c.what;
      EXPECT_NEAR(pid.delta_output, c.deltas[i], 1e-12) << c.what << ", step " << i;
      EXPECT_EQ(pid.error_0, c.errors[i]) << c.what;
      EXPECT_EQ(pid.error_1, c.errors[i]) << c.what;
      EXPECT_EQ(pid.error_2, i > 0 ? c.errors[i - 1] : 0) << c.what;
    }
  }
}

TEST(PidStepTest, ClearForgetsHistoryAndOutputButKeepsGains) {
  pidInc pid;
  pid.kp = 1;
  pid.kd = 1;
  pid.limit_delta = 10;
  pid.max_out = 10;
  pid.min_out = -10;
  pidStep(2, pid);
  pidStep(3, pid);
  pidClear(pid);
  EXPECT_EQ(pid.error_0, 0);
  EXPECT_EQ(pid.error_1, 0);
  EXPECT_EQ(pid.error_2, 0);
  EXPECT_EQ(pid.delta_output, 0);
  EXPECT_EQ(pid.output, 0);
  EXPECT_EQ(pid.kp, 1);
  EXPECT_EQ(pid.limit_delta, 10);
  // After a clear the next step is a first step again: no derivative of the old errors.
  EXPECT_EQ(pidStep(2, pid), 4);
}

}  // namespace
