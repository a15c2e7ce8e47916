// The motion-control application under the harness on a fake clock: what each step posts and
// in which order, the all-stop, the fault code, reloads, skewed and malformed mail, the
// loop-rate check, the block keys and the subscriptions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "ActuatorCommand.h"
#include "DriveSettings.h"
#include "DriveTestSupport.h"
#include "JsonText.h"

namespace {

using drivetest::DriveLooperFixture;
using drivetest::inputMail;
using drivetest::Inputs;
using drivetest::keysOf;
using drivetest::setBlock;
using drivetest::unitGainParams;

// The command goes out as JSON text, and the fault code goes out as a number that every step
// posts.
const char* const kCommand = "uMotion_control_cmd";
const char* const kFault = "uMotion_fault_fb";

// Inputs that give a thrust of 1, a rudder of 20 and an elevator of -2 with unit gains.
const Inputs kRunning{0, 0.5, 3, 0, 20, 1.5, 5};

// An all-stop is zero thrust, rudder and elevator in mode 2. A record without a "mode" member
// reads as 0 there, so it does not count.
bool isAllStop(const Json::Value& command) {
  return command["thrust"].asInt() == 0 && command["rudder"].asInt() == 0 &&
         command["elevator"].asInt() == 0 && command["mode"].asInt() == 2;
}

// Counts the all-stops among the records it is given. The tests use it to check that one loss of
// control yields exactly one all-stop, however many steps follow.
size_t allStops(const std::vector<Json::Value>& commands) {
  size_t count = 0;
  for (const Json::Value& command : commands) count += isAllStop(command) ? 1 : 0;
  return count;
}

// Adds `run`, a step with fresh inputs. The clock moves first and the inputs are mailed after it,
// so a larger `seconds` ages the clock without letting the inputs go stale.
class DriveLooperTest : public DriveLooperFixture {
 protected:
  // A step with fresh inputs.
  void run(const Inputs& inputs = kRunning, double seconds = 0.1) {
    clock.Advance(seconds);
    mail(inputMail(inputs));
    harness->Step();
  }
};

// Five ticks with control never held post the start's all-stop once: three desired values and the
// command record at the first tick. After that, each step posts only its fault code.
TEST_F(DriveLooperTest, PostingsOfAStepInOrder) {
  ASSERT_TRUE(start());
  // Before control was ever held: one all-stop, at the first step, then nothing.
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(keysOf(harness->TakePostings()),
            (std::vector<std::string>{"DESIRED_RUDDER", "DESIRED_THRUST", "DESIRED_ELEVATOR",
                                      kCommand, kFault, kFault, kFault, kFault, kFault}));

  // Once released, one step posts the desired values, the record, HAS_CONTROL, then the speed,
  // heading and depth debug lines, and the fault code last.
  release(kRunning);
  tick();
  const std::vector<CMOOSMsg> postings = harness->TakePostings();
  EXPECT_EQ(keysOf(postings),
            (std::vector<std::string>{"DESIRED_RUDDER", "DESIRED_THRUST", "DESIRED_ELEVATOR",
                                      kCommand, "HAS_CONTROL", "PID_SPD_DEBUG", "PID_HDG_DEBUG",
                                      "PID_DEP_DEBUG", kFault}));
  // From kRunning with unit gains: a heading error of 20 - 0 = 20 gives a rudder of 20.
  EXPECT_EQ(postings[0].GetDouble(), 20);
  // Speed 1.5 - 0.5 = 1 gives the thrust.
  EXPECT_EQ(postings[1].GetDouble(), 1);
  // Depth 5 - 3 = 2 gives a depth output of 2. The pitch set-point becomes -2, the pitch error is
  // -2 - 0, and the elevator is -2.
  EXPECT_EQ(postings[2].GetDouble(), -2);
  // The record must match byte for byte: keys in alphabetical order, tab indentation, integer
  // values.
  EXPECT_EQ(postings[3].GetString(),
            "{\n\t\"elevator\" : -2,\n\t\"mode\" : 2,\n\t\"rudder\" : 20,\n\t\"thrust\" : 1\n}");
  EXPECT_EQ(postings[4].GetString(), "true");
  EXPECT_TRUE(postings[8].IsDouble());
  EXPECT_EQ(postings[8].GetDouble(), 0);
}

// truncateToInt cuts toward zero, saturates at the int limits and maps NaN to 0. For example,
// 2147483647.9 cuts to INT_MAX itself, and 2147483648.0 is past the range, so it clamps to
// INT_MAX.
TEST(ActuatorCommandTest, OutputsBecomeIntegersTruncatedAndSaturated) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int expected;
  };
  const std::vector<Case> cases{
      {12.9, 12},
      {-4.7, -4},
      {0.99, 0},
      {-0.99, 0},
      {2147483647.9, INT_MAX},
      {2147483648.0, INT_MAX},
      {1e300, INT_MAX},
      {inf, INT_MAX},
      {-2147483648.9, INT_MIN},
      {-2147483649.0, INT_MIN},
      {-inf, INT_MIN},
      {nan, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(drivelooper::truncateToInt(c.value), c.expected) << c.value;
}

// The JSON record carries truncated integers, while DESIRED_THRUST and DESIRED_RUDDER keep the
// unrounded outputs.
TEST_F(DriveLooperTest, RecordTruncatesWhileDesiredValuesKeepTheOutputs) {
  struct Case {
    double const_thrust;
    double heading_gain;
    double pitch_gain;
    int thrust, rudder, elevator;
  };
  // Case 1: 12.9 truncates to 12; a heading error of -4.7 gives a rudder of -4; a pitch error of
  // 0.25 truncates to 0. Case 2: gains of 1e12 push -4.7e12, 2.5e11 and 1e12 past the int range,
  // so they saturate.
  const std::vector<Case> cases{
      {12.9, 1, 1, 12, -4, 0},
      {1e12, 1e12, 1e12, INT_MAX, INT_MIN, INT_MAX},
  };
  for (const Case& c : cases) {
    Json::Value params = unitGainParams();
    params["const_thrust"] = c.const_thrust;
    setBlock(params, "heading", c.heading_gain, 0, 0, 1e300, 1e300, -1e300);
    setBlock(params, "pitch", c.pitch_gain, 0, 0, 1e300, 1e300, -1e300);
    ASSERT_TRUE(start(params));
    // Heading error -4.7; pitch error 0.25 (nose 0.25 below a level set-point).
    release({4.7, 0, 0, -0.25, 0, 0, 0});
    tick();
    const std::vector<Json::Value> commands = commandsSince();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["thrust"].asInt(), c.thrust) << c.const_thrust;
    EXPECT_EQ(commands[0]["rudder"].asInt(), c.rudder) << c.heading_gain;
    EXPECT_EQ(commands[0]["elevator"].asInt(), c.elevator) << c.pitch_gain;
    // The fixed thrust passes through untouched, so an exact comparison with 12.9 holds.
    EXPECT_EQ(lastNumber("DESIRED_THRUST"), c.const_thrust);
    EXPECT_DOUBLE_EQ(lastNumber("DESIRED_RUDDER"), -4.7 * c.heading_gain);
  }
}

// With the heading and depth loops off, rudder and elevator are posted only by the first all-stop.
// Thrust is posted three times: by that all-stop and by the two running ticks.
TEST_F(DriveLooperTest, DisabledLoopsPostNothingAndZeroTheirMember) {
  Json::Value params = unitGainParams();
  params["HeadingCol"] = false;
  params["depthCol"] = false;
  ASSERT_TRUE(start(params));
  tick();
  release(kRunning);
  tick();
  tick();
  EXPECT_EQ(harness->PostingsOf("DESIRED_RUDDER").size(), 1u);  // the first all-stop
  EXPECT_EQ(harness->PostingsOf("DESIRED_ELEVATOR").size(), 1u);
  EXPECT_EQ(harness->PostingsOf("DESIRED_THRUST").size(), 3u);
  const Json::Value last = commandsSince().back();
  EXPECT_EQ(last["thrust"].asInt(), 1);
  EXPECT_EQ(last["rudder"].asInt(), 0);
  EXPECT_EQ(last["elevator"].asInt(), 0);
}

// `since` returns the records posted after `from` and moves `from` on, so each check sees only its
// own phase.
TEST_F(DriveLooperTest, OneAllStopPerLossOfControl) {
  ASSERT_TRUE(start());
  tick();
  tick();
  size_t from = harness->Postings().size();
  auto since = [&] {
    const std::vector<Json::Value> commands = commandsSince(from);
    from = harness->Postings().size();
    return commands;
  };

  // Held: a record every step. "true": one all-stop, then silence.
  release(kRunning);
  for (int i = 0; i < 3; ++i) run();
  EXPECT_EQ(since().size(), 3u);
  mail({str("MOOS_MANUAL_OVERRIDE", "true")});
  for (int i = 0; i < 3; ++i) run();
  std::vector<Json::Value> commands = since();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(isAllStop(commands[0]));
  EXPECT_EQ(harness->PostingsOf("HAS_CONTROL").back().GetString(), "false");

  // Stale input: one all-stop while it stays stale and after.
  release(kRunning);
  tick();
  for (int i = 0; i < 30; ++i) tick();
  commands = since();
  EXPECT_EQ(allStops(commands), 1u);
  EXPECT_TRUE(isAllStop(commands.back()));
  EXPECT_EQ(lastNumber(kFault), 1);
  // Fresh inputs alone do not bring control back; a new "false" is needed.
  for (int i = 0; i < 3; ++i) run();
  EXPECT_TRUE(since().empty());

  // Reload: the all-stop comes in the step of the same tick.
  release(kRunning);
  run();
  since();
  // The reload is mailed in the same tick as a step, and its all-stop appears in that step's
  // postings.
  clock.Advance(0.1);
  mail({str("uMotion_config_cmd", "reload")});
  harness->Step();
  commands = since();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(isAllStop(commands[0]));
  for (int i = 0; i < 3; ++i) run();
  EXPECT_TRUE(since().empty());
}

// NAV_DEPTH is withheld while everything else stays fresh. At 0.5 s per step, the depth is more
// than 2 s old by the fifth step, so the code becomes 1, the report says Fault, and PID_STALE
// names NavDep.
TEST_F(DriveLooperTest, StaleInputFaultStaysUntilAReloadSucceeds) {
  ASSERT_TRUE(start());
  tick();
  release(kRunning);
  tick();
  // Everything but the navigation depth stays fresh.
  for (int i = 0; i < 5; ++i) {
    clock.Advance(0.5);
    MOOSMSG_LIST batch = inputMail(kRunning);
    batch.remove_if([](const CMOOSMsg& msg) { return msg.GetKey() == "NAV_DEPTH"; });
    mail(std::move(batch));
    harness->Step();
  }
  EXPECT_EQ(lastNumber(kFault), 1);
  EXPECT_NE(app->getLastReport().find("\"State : \" : \"Fault\""), std::string::npos)
      << app->getLastReport();
  EXPECT_NE(harness->PostingsOf("PID_STALE").front().GetString().find("Stale NavDep:"),
            std::string::npos);

  // Fresh again and released: running, the code stays.
  release(kRunning);
  run(kRunning, 0.5);
  EXPECT_TRUE(app->controller().hasControl());
  EXPECT_EQ(lastNumber(kFault), 1);
  EXPECT_NE(app->getLastReport().find("\"State : \" : \"Run\""), std::string::npos);

  // A successful reload, triggered here by a number, resets the code to 0 and also drops control.
  mail({num("uMotion_config_cmd", 1)});
  tick();
  EXPECT_EQ(lastNumber(kFault), 0);
  EXPECT_FALSE(app->controller().hasControl());
}

// The first file has a speed Kp of 2. The broken file changes Kp to 9 and lacks pitch MinOut.
TEST_F(DriveLooperTest, FailedReloadKeepsTheSetInForceAndStopsControl) {
  Json::Value params = unitGainParams();
  params["speed"]["Kp"] = 2;
  ASSERT_TRUE(start(params));
  release(kRunning);
  tick();
  EXPECT_EQ(lastNumber("DESIRED_THRUST"), 2);

  Json::Value broken = unitGainParams();
  broken["speed"]["Kp"] = 9;
  broken["pitch"].removeMember("MinOut");
  param_file.write(broken);
  mail({str("uMotion_config_cmd", "")});
  tick();
  // The failed reload posts code 15, drops control, keeps the Kp of 2 in force and leaves a run
  // warning naming MinOut.
  EXPECT_EQ(lastNumber(kFault), 15);
  EXPECT_FALSE(app->controller().hasControl());
  EXPECT_EQ(app->controller().speedPid().kp, 2);
  EXPECT_TRUE(hasRunWarning("MinOut"));
  EXPECT_TRUE(isAllStop(commandsSince().back()));

  // After a release the old set still drives: thrust is 2 × 1.
  release(kRunning);
  tick();
  EXPECT_EQ(lastNumber("DESIRED_THRUST"), 2);  // the old gain
  EXPECT_EQ(lastNumber(kFault), 15);

  // With MinOut restored, the reload succeeds: the code returns to 0, the warning goes, and the
  // next released step uses Kp 9.
  broken["pitch"]["MinOut"] = -1000;
  param_file.write(broken);
  mail({str("uMotion_config_cmd", "")});
  tick();
  EXPECT_EQ(lastNumber(kFault), 0);
  EXPECT_FALSE(hasRunWarning("MinOut"));
  release(kRunning);
  tick();
  EXPECT_EQ(lastNumber("DESIRED_THRUST"), 9);

  // An empty file makes the reload fail with code 11.
  param_file.writeText("");
  mail({str("uMotion_config_cmd", "")});
  tick();
  EXPECT_EQ(lastNumber(kFault), 11);
}

// Mail dated 2 s or more in the past, or 2 s or more ahead, is skipped. A stop is the exception
// and is honoured at any age or skew. A release counts only when it is fresh, and a stale reload
// is ignored.
TEST_F(DriveLooperTest, SkewedMailIsSkippedExceptAStop) {
  struct Case {
    std::string what;
    bool string_value;
    std::string key;
    double number;
    std::string text;
    double age;  // seconds before now
    bool control_before;
    bool handled;
  };
  const std::vector<Case> cases{
      {"set-point 1.99 s old", false, "DESIRED_SPEED", 3, "", 1.99, true, true},
      {"set-point 2 s old", false, "DESIRED_SPEED", 3, "", 2.0, true, false},
      {"set-point 2 s ahead", false, "DESIRED_SPEED", 3, "", -2.0, true, false},
      {"stop 60 s old", true, "MOOS_MANUAL_OVERRIDE", 0, "TRUE", 60, true, true},
      {"stop 60 s ahead", true, "MOOS_MANUAL_OVERIDE", 0, "true", -60, true, true},
      {"release 60 s old", true, "MOOS_MANUAL_OVERRIDE", 0, "false", 60, false, false},
      {"release 1 s old", true, "MOOS_MANUAL_OVERRIDE", 0, "false", 1, false, true},
      {"reload 3 s old", true, "uMotion_config_cmd", 0, "x", 3, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(start());
    tick();
    if (c.control_before) release(kRunning);
    tick();
    ASSERT_EQ(app->controller().hasControl(), c.control_before) << c.what;
    clock.Advance(0.1);
    // The age is taken against the clock after the advance, so it is measured from the moment this
    // step runs.
    const double time = MOOSTime() - c.age;
    MOOSMSG_LIST batch = inputMail(kRunning);
    batch.push_back(c.string_value ? MOOS::AppHarness::Str(c.key, c.text, time)
                                   : MOOS::AppHarness::Num(c.key, c.number, time));
    mail(std::move(batch));
    harness->Step();
    if (c.key == "DESIRED_SPEED") {
      EXPECT_EQ(app->controller().getReport()["spd_pid"]["Want"].asString(),
                c.handled ? "3.00" : "1.50")
          << c.what;
    } else if (c.key == "uMotion_config_cmd") {
      EXPECT_TRUE(app->controller().hasControl()) << c.what;
    } else {
      // Control changes exactly when the mail is handled. For example, a handled stop with control
      // held leaves it off (true != true is false).
      EXPECT_EQ(app->controller().hasControl(), c.control_before != c.handled) << c.what;
    }
  }
}

// The misspelt flag name works like the correct one, and "False" in mixed case counts as a
// release.
TEST_F(DriveLooperTest, MisspeltOverrideNameActsTheSame) {
  ASSERT_TRUE(start());
  mail({str("MOOS_MANUAL_OVERIDE", "False")});
  mail(inputMail(kRunning));
  tick();
  EXPECT_TRUE(app->controller().hasControl());
  EXPECT_EQ(harness->PostingsOf("HAS_CONTROL").back().GetString(), "true");
  // A number on the flag is no text: nothing changes.
  mail({num("MOOS_MANUAL_OVERRIDE", 1)});
  run();
  EXPECT_TRUE(app->controller().hasControl());
}

// NAV_DEPTH receives in turn NaN, +inf, -inf and a text "4.5". None of these replaces the last
// good depth of 3 or its time.
TEST_F(DriveLooperTest, InputsThatAreNotFiniteNumbersAreIgnoredAndGoStale) {
  ASSERT_TRUE(start());
  tick();
  const double released = MOOSTime();
  release(kRunning);
  tick();
  const std::vector<CMOOSMsg> garbage{num("NAV_DEPTH", std::nan("")), num("NAV_DEPTH", HUGE_VAL),
                                      num("NAV_DEPTH", -HUGE_VAL), str("NAV_DEPTH", "4.5")};
  // A source that sends only garbage: the last good value and its time stay, so it goes stale.
  for (size_t step = 0; step < 30 && app->controller().hasControl(); ++step) {
    clock.Advance(0.1);
    MOOSMSG_LIST batch = inputMail(kRunning);
    batch.remove_if([](const CMOOSMsg& msg) { return msg.GetKey() == "NAV_DEPTH"; });
    CMOOSMsg bad = garbage[step % garbage.size()];
    bad.SetTime(MOOSTime());
    batch.push_back(bad);
    mail(std::move(batch));
    harness->Step();
    if (app->controller().hasControl()) {
      // While control lasts, the depth PID still reads the last good depth, 3.
      ASSERT_EQ(app->controller().getReport()["dep_pid"]["Curr"].asString(), "3.00");
    }
  }
  ASSERT_FALSE(app->controller().hasControl());
  // Lost at the first step more than 2 s after the last good depth.
  EXPECT_GT(MOOSTime() - released, 2.0);
  EXPECT_LT(MOOSTime() - released, 2.1 + 1e-6);
  EXPECT_EQ(lastNumber(kFault), 1);
  EXPECT_TRUE(hasRunWarning("NAV_DEPTH ignored: not a finite number"));
  // No command text may carry "nan".
  for (const CMOOSMsg& command : harness->PostingsOf(kCommand))
    EXPECT_EQ(command.GetString().find("nan"), std::string::npos);
}

// The rate check compares the average steps per second since start-up with AppTick, allowing
// delta_freqency percent either way.
TEST_F(DriveLooperTest, LoopRateCheckAfterItsWarmUp) {
  struct Case {
    std::string what;
    std::string lines;
    int steps;
    double seconds;
    int fault;
    bool check_on;
  };
  const std::string rate = "AppTick = 10\ndelta_freqency = 20\nterm_report_interval = 0\n";
  // 1000 steps in 120 s is 8.33 a second, 16.7 % slow, which passes. 130 s gives 7.69, 23 % slow,
  // so the code is 2. 11.8 and 12.5 a second sit 18 % and 25 % fast. The one-step-a-second and 2 s
  // cases show nothing is flagged before ten steps and more than 2 s have run.
  const std::vector<Case> cases{
      {"16.7 % slow", rate, 1000, 120, 0, true},
      {"23 % slow", rate, 1000, 130, 2, true},
      {"18 % fast", rate, 118, 10, 0, true},
      {"25 % fast", rate, 125, 10, 2, true},
      {"1 step a second, 9 steps", rate, 9, 9, 0, true},
      {"1 step a second, 10 steps", rate, 10, 10, 2, true},
      {"slow within 2 s", rate, 10, 1.9, 0, true},
      {"slow past 2 s", rate, 11, 2.09, 2, true},
      {"no AppTick", "delta_freqency = 20\nterm_report_interval = 0\n", 100, 100, 0, false},
      {"no delta", "AppTick = 10\nterm_report_interval = 0\n", 100, 100, 0, false},
      {"AppTick 0", "AppTick = 0\ndelta_freqency = 20\nterm_report_interval = 0\n", 100, 100, 0,
       false},
      {"delta 0", "AppTick = 10\ndelta_freqency = 0\nterm_report_interval = 0\n", 100, 100, 0,
       false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(start(unitGainParams(), c.lines)) << c.what;
    for (int i = 0; i < c.steps; ++i) tick(c.seconds / c.steps);
    EXPECT_EQ(app->getFaultCode(), c.fault) << c.what;
    EXPECT_EQ(app->loopRateCheckOn(), c.check_on) << c.what;
    size_t warnings = 0;
    for (const std::string& warning : app->getConfigWarnings())
      warnings += warning.find("Loop-rate check off") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, c.check_on ? 0u : 1u) << c.what;
  }
  ASSERT_TRUE(start(unitGainParams(), rate));
  // 1000 steps of 0.12 s average 1 / 0.12 = 8.33333 a second, and the report prints that figure.
  for (int i = 0; i < 1000; ++i) tick(0.12);
  EXPECT_NE(app->getLastReport().find("Frequency Delta  : 8.33333\n"), std::string::npos)
      << app->getLastReport();
}

// Fault handling reads only the latest code, so the rate that a stall leaves behind must not
// replace the lost control (or a failed reload) that the stall brought, once the inputs are
// fresh again and control stays off.
TEST_F(DriveLooperTest, LoopRateCodeDoesNotReplaceAnEarlierCode) {
  // A report, and so a loop-rate check, at every step.
  ASSERT_TRUE(
      start(unitGainParams(), "AppTick = 10\ndelta_freqency = 20\nterm_report_interval = 0\n"));
  // The codes of `steps` steps with fresh inputs.
  auto faultsOver = [&](int steps) {
    // Collects only the codes posted during `steps` runs with fresh inputs.
    const size_t from = numbersOf(kFault).size();
    for (int i = 0; i < steps; ++i) run();
    const std::vector<double> faults = numbersOf(kFault);
    return std::vector<double>(faults.begin() + static_cast<std::ptrdiff_t>(from), faults.end());
  };
  auto reload = [&] {
    mail({str("uMotion_config_cmd", "reload")});
    run();
  };
  release(kRunning);
  EXPECT_EQ(faultsOver(30), std::vector<double>(30, 0));

  // A stall of 3 s with nothing fed: the inputs are stale and the average rate is off by half.
  tick(3.0);
  EXPECT_FALSE(app->controller().hasControl());
  EXPECT_EQ(lastNumber(kFault), 1);
  EXPECT_EQ(faultsOver(10), std::vector<double>(10, 1));
  EXPECT_LT(app->controller().getFrequency(), 8);
  EXPECT_FALSE(app->controller().hasControl());

  // A successful reload clears the code; the rate then sets 2 from 0, and 2 stays.
  reload();
  EXPECT_EQ(lastNumber(kFault), 0);
  EXPECT_EQ(faultsOver(5), std::vector<double>(5, 2));

  // A failed reload's code stays too.
  param_file.writeText("");
  reload();
  EXPECT_EQ(faultsOver(5), std::vector<double>(5, 11));
  param_file.write(unitGainParams());
  reload();
  EXPECT_EQ(lastNumber(kFault), 0);
  EXPECT_EQ(faultsOver(1), std::vector<double>(1, 2));

  // Lost control outranks the rate: a stale step over a 2 sets 1, which stays.
  release(kRunning);
  run();
  EXPECT_TRUE(app->controller().hasControl());
  EXPECT_EQ(lastNumber(kFault), 2);
  tick(2.5);
  EXPECT_EQ(lastNumber(kFault), 1);
  EXPECT_EQ(faultsOver(5), std::vector<double>(5, 1));
}

// No subscriptions are made before a connection. Each connection, including a repeat after the
// list is cleared, registers all fourteen variables, both override spellings among them.
TEST_F(DriveLooperTest, SubscribesOnEveryConnection) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(harness->Registrations().empty());
  const std::vector<std::string> expected{"APPCAST_REQ",
                                          "APPCAST_REQ_PDRIVELOOP",
                                          "NAV_HEADING",
                                          "NAV_SPEED",
                                          "NAV_DEPTH",
                                          "NAV_PITCH",
                                          "DESIRED_HEADING",
                                          "DESIRED_SPEED",
                                          "DESIRED_DEPTH",
                                          "PID_VERBOSE",
                                          "SPEED_FACTOR",
                                          "MOOS_MANUAL_OVERIDE",
                                          "MOOS_MANUAL_OVERRIDE",
                                          "uMotion_config_cmd"};
  ASSERT_TRUE(harness->Connect());
  EXPECT_EQ(harness->Registrations(), expected);
  harness->ClearRegistrations();
  ASSERT_TRUE(harness->Connect());
  EXPECT_EQ(harness->Registrations(), expected);
}

// Start-up fails without a readable parameter file, with code 11. The key "config_file" is
// case-sensitive, so "Config_File" is reported back as a warning and does not count.
TEST_F(DriveLooperTest, StartUpNeedsTheParameterFile) {
  struct Case {
    std::string what;
    std::string block;  // a whole block; PATH stands for the parameter file
    bool started;
    int fault;
    std::string warning;
  };
  const std::vector<Case> cases{
      {"good", "config_file = PATH\nCommsTick = 4\n", true, 0, "CommsTick = 4"},
      {"no config_file", "AppTick = 10\n", false, 11, "not loaded (1)"},
      {"other capitals", "Config_File = PATH\n", false, 11, "Config_File = PATH"},
      {"no such file", "config_file = PATH.missing\n", false, 11, "cannot open"},
  };
  for (const Case& c : cases) {
    param_file.write(unitGainParams());
    std::string block = c.block;
    const size_t at = block.find("PATH");
    // Only the first PATH in the block is replaced with the file's path.
    if (at != std::string::npos) block.replace(at, 4, param_file.path());
    EXPECT_EQ(startApp("pDriveLoop", "ProcessConfig = pDriveLoop\n{\n" + block + "}\n"), c.started)
        << c.what;
    EXPECT_EQ(app->getFaultCode(), c.fault) << c.what;
    std::string expected_warning = c.warning;
    const size_t path_at = expected_warning.find("PATH");
    if (path_at != std::string::npos) expected_warning.replace(path_at, 4, param_file.path());
    EXPECT_TRUE(hasConfigWarning(expected_warning)) << c.what;
  }
  // A faulty file at start-up: 10 + the loader's result.
  Json::Value params_without_heading = unitGainParams();
  params_without_heading.removeMember("heading");
  // A file without the heading block fails at start-up with code 12.
  EXPECT_FALSE(start(params_without_heading));
  EXPECT_EQ(app->getFaultCode(), 12);
}

// Keys match case-sensitively, so "Tardy_nav_thresh" goes unhandled, as does a line without '='. A
// non-finite threshold is rejected with one warning and the default 2.0 is kept. delta_freqency
// goes through atof without a warning, so "x" becomes 0.
TEST(DriveSettingsTest, BlockLines) {
  const drivelooper::DriveSettingsRead read = drivelooper::readDriveSettings(
      {"config_file = /etc/pid.json", "tardy_helm_thresh = 3.5", "tardy_nav_thresh = nan",
       "cheak_stalensee = TRUE", "AppTick = 10", "delta_freqency = x", "Tardy_nav_thresh = 1",
       "PID_VERBOSE"});
  EXPECT_EQ(read.settings.config_file, "/etc/pid.json");
  EXPECT_EQ(read.settings.tardy_helm_thresh, 3.5);
  EXPECT_EQ(read.settings.tardy_nav_thresh, 2.0);  // not a finite number: kept
  EXPECT_EQ(read.settings.cheak_stalensee, "TRUE");
  EXPECT_EQ(read.settings.app_tick, 10);
  EXPECT_EQ(read.settings.delta_frequency, 0);  // atof of a text
  ASSERT_EQ(read.config_warnings.size(), 1u);
  EXPECT_NE(read.config_warnings[0].find("tardy_nav_thresh"), std::string::npos);
  EXPECT_EQ(read.unhandled_lines,
            (std::vector<std::string>{"Tardy_nav_thresh = 1", "PID_VERBOSE"}));
}

// "false" on cheak_stalensee turns the stale check off. A navigation limit of 0.5 s holds control
// at an age of 0.45 s and loses it at 0.55 s.
TEST_F(DriveLooperTest, BlockKeysReachTheController) {
  ASSERT_TRUE(
      start(unitGainParams(), "cheak_stalensee = false\ntardy_nav_thresh = 0.5\nAppTick = 10\n"));
  EXPECT_FALSE(app->controller().staleCheckOn());
  ASSERT_TRUE(start(unitGainParams(), "tardy_nav_thresh = 0.5\n"));
  EXPECT_TRUE(app->controller().staleCheckOn());
  release(kRunning);
  tick(0.45);
  EXPECT_TRUE(app->controller().hasControl());
  tick(0.1);
  EXPECT_FALSE(app->controller().hasControl());
}

TEST_F(DriveLooperTest, ReportTexts) {
  ASSERT_TRUE(start());
  tick();
  const std::string report = app->getLastReport();
  for (const std::string& line :
       {std::string("Frequency Delta  : 10\n"), std::string("PID has_control  : false\n"),
        "Config File Path : " + param_file.path() + "\n",
        std::string("S : H : D        : | 1 | 1 | 1 |\n")})
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  // The report is text lines followed by a JSON body. The body runs from the first "{\n" to the
  // last "\n}\n"; `close + 2` ends the substring just after the closing brace.
  const size_t open = report.find("{\n");
  const size_t close = report.rfind("\n}\n");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  Json::Value body;
  ASSERT_TRUE(jsontext::parseJsonObject(report.substr(open, close + 2 - open), body)) << report;
  EXPECT_EQ(body["State : "].asString(), "Ready");
  EXPECT_TRUE(isAllStop(body["to HL"]));
  // While control is off, the controller's "Waring" member reads 1 and "to HL" holds the all-stop
  // record.
  EXPECT_EQ(body["PID"]["Waring"].asInt(), 1);
  EXPECT_EQ(body["PID"]["speed-param"]["Kp"].asDouble(), 1);
}

}  // namespace
