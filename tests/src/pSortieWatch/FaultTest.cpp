// Helm faults, the operator's fault clear, the fault records of fault handling, and mission
// fault codes that must reach fault handling whatever arrives before they are posted.
#include <algorithm>

#include "SortieFixture.h"

namespace {

using namespace sortietest;

class Faults : public SortieFixture {
 protected:
  // Everything posted on the mission fault code over `ticks` ticks, the first with `batch`.
  std::vector<std::string> faultCodesOver(int ticks, const std::vector<CMOOSMsg>& batch = {}) {
    std::vector<std::string> codes;
    for (int i = 0; i < ticks; ++i)
      for (const std::string& posted : tick(i == 0 ? batch : std::vector<CMOOSMsg>{}))
        if (posted.rfind("uMission_fault_fb=", 0) == 0) codes.push_back(posted);
    return codes;
  }

  static CMOOSMsg record(const std::string& variable, const std::string& text) {
    return Text(variable, text);
  }
  static std::string levelRecord(int level) {
    return "{\n\t\"CurrentTime\" : \"2026-01-01 10:00:00\",\n\t\"FaultLevel\" : " +
           std::to_string(level) + ",\n\t\"FaultMsgs\" : null\n}\n";
  }
};

TEST_F(Faults, HelmFaultsAndTheirClearTable) {
  const struct {
    const char* text;
    int code;
    const char* reset;  // OPREGION_RESET at the clear
  } cases[] = {
      {"DepthOut", 1, "depth"},
      {"RegionOut", 2, "poly"},
      {"TimeOut", 2, "time"},
      {"AltitudeOut", 4, "altittude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    runTwoWaypoints();
    EXPECT_EQ(tick({Text("TaskFault", c.text)}), std::vector<std::string>{});
    EXPECT_EQ(feedback["state"].asInt(), 0) << "at once";
    EXPECT_EQ(feedback["errorCode"].asInt(), c.code);
    expectCodePostedThenIdle(c.code);
    EXPECT_EQ(faultCodesOver(3), std::vector<std::string>{}) << "posted once";
    EXPECT_EQ(feedback["errorCode"].asInt(), c.code) << "kept until cleared";

    testing::internal::CaptureStdout();
    EXPECT_EQ(tick({Text("ClearFalut", "x")}),
              (std::vector<std::string>{std::string("OPREGION_RESET=") + c.reset,
                                        "uMission_fault_fb=0"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Clear Fault : ") + c.text + "\n");
    EXPECT_EQ(feedback["errorCode"].asInt(), 0);
    EXPECT_EQ(feedback["state"].asInt(), 1);
    // After the 0 the same fault again is a change that fault handling records.
    EXPECT_EQ(faultCodesOver(3, {Text("TaskFault", c.text)}),
              std::vector<std::string>{"uMission_fault_fb=" + std::to_string(c.code)});
  }
}

TEST_F(Faults, UnknownHelmFaultIsPostedAtEveryTickUntilCleared) {
  runTwoWaypoints();
  EXPECT_EQ(faultCodesOver(2, {Text("TaskFault", "SonarOut")}), std::vector<std::string>{});
  EXPECT_EQ(faultCodesOver(3), std::vector<std::string>(3, "uMission_fault_fb=99"));
  EXPECT_EQ(feedback["state"].asInt(), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tick({Text("ClearFalut", "")}), std::vector<std::string>{"uMission_fault_fb=0"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can not Clear Unknow Fault Flag!!!\nClear Fault : SonarOut\n");
  EXPECT_EQ(faultCodesOver(3), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 1);
}

// A helm fault code taken and not yet posted reaches the bus before anything else moves the
// clerk out of its fault status, and a fault record does not take its place.
TEST_F(Faults, TakenCodeIsPostedWhateverComesBeforeItsStep) {
  const struct {
    const char* what;
    std::vector<CMOOSMsg> batch;  // the tick after the helm fault
    std::vector<std::string> firstTick;
    std::vector<std::string> codes;  // all codes posted from that tick on
    int errorCode;
  } cases[] = {
      {"stop",
       {StopTask()},
       Joined({{"uMission_fault_fb=1"}, ResetPostings()}),
       {"uMission_fault_fb=1"},
       1},
      {"manual on",
       {Number("uManual_enable_cmd", 1)},
       {"uMission_fault_fb=1"},
       {"uMission_fault_fb=1"},
       1},
      {"manual off",
       {Number("uManual_enable_cmd", 0)},
       {"uMission_fault_fb=1"},
       {"uMission_fault_fb=1"},
       1},
      {"start", {StartTask("p1")}, {"uMission_fault_fb=1"}, {"uMission_fault_fb=1"}, 1},
      {"safety rules",
       {Text("SendSaftRules", "true")},
       {"uMission_fault_fb=1",
        "OPREGION_UPDATES=max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,-00:-30,-175:"
        "150,-100:95,25}",
        "MAXDEEP_UPDATES=max_depth=2"},
       {"uMission_fault_fb=1"},
       1},
      {"clear",
       {Text("ClearFalut", "")},
       {"uMission_fault_fb=1", "OPREGION_RESET=depth", "uMission_fault_fb=0"},
       {"uMission_fault_fb=1", "uMission_fault_fb=0"},
       0},
      {"fault record", {Text("uAWD_errorMsg2_fb", levelRecord(2))}, {}, {"uMission_fault_fb=1"}, 1},
      {"another helm fault",
       {Text("TaskFault", "RegionOut")},
       {"uMission_fault_fb=1"},
       {"uMission_fault_fb=1", "uMission_fault_fb=2"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runTwoWaypoints();
    tick({Text("TaskFault", "DepthOut")});  // the dispatch is one tick away, the posting two
    EXPECT_EQ(tick(c.batch), c.firstTick);
    std::vector<std::string> codes;
    for (const std::string& posted : c.firstTick)
      if (posted.rfind("uMission_fault_fb=", 0) == 0) codes.push_back(posted);
    const std::vector<std::string> later = faultCodesOver(6);
    codes.insert(codes.end(), later.begin(), later.end());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(feedback["errorCode"].asInt(), c.errorCode);
  }
}

// A fault taken in the very tick after the last one was handled is dispatched as a fault of
// its own: a fault record never posts 1111, a helm fault is never cleared by the clear before it.
TEST_F(Faults, FaultRightAfterTheLastOneWasHandled) {
  const struct {
    const char* what;
    std::vector<CMOOSMsg> first;  // handled at its third tick (the clear at its first)
    int ticksToHandle;
    std::vector<CMOOSMsg> second;  // arrives in the tick after
    std::vector<std::string> codes;
    int errorCode;
  } cases[] = {
      {"record after a helm fault",
       {Text("TaskFault", "DepthOut")},
       3,
       {Text("uAWD_errorMsg2_fb", levelRecord(2))},
       {"uMission_fault_fb=1"},
       1111},
      {"helm fault after a record",
       {Text("uAWD_errorMsg2_fb", levelRecord(2))},
       3,
       {Text("TaskFault", "DepthOut")},
       {"uMission_fault_fb=1"},
       1},
      {"helm fault after a clear",
       {Text("ClearFalut", "")},
       1,
       {Text("TaskFault", "TimeOut")},
       {"uMission_fault_fb=0", "uMission_fault_fb=2"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runTwoWaypoints();
    std::vector<std::string> codes = faultCodesOver(c.ticksToHandle, c.first);
    ASSERT_EQ(feedback["state"].asInt(), 1);
    testing::internal::CaptureStdout();
    const std::vector<std::string> later = faultCodesOver(8, c.second);
    const std::string printed = testing::internal::GetCapturedStdout();
    codes.insert(codes.end(), later.begin(), later.end());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(feedback["errorCode"].asInt(), c.errorCode);
    EXPECT_EQ(printed.find("Clear Fault"), std::string::npos) << printed;
  }
}

TEST_F(Faults, TaskFileCodeIsPostedBeforeAStopOrAFaultRecord) {
  writeStore(Store({TwoWaypoints()}));
  for (const CMOOSMsg& interruption : {StopTask(), Text("uAWD_errorMsg3_fb", levelRecord(3))}) {
    SCOPED_TRACE(interruption.GetKey());
    startIdle();
    tick({StartTask("nope")});
    tick();  // the read fails: code 11 taken
    std::vector<std::string> codes = faultCodesOver(6, {interruption});
    EXPECT_EQ(codes, std::vector<std::string>{"uMission_fault_fb=11"});
  }
}

// Fault handling posts its records at every cycle and their level never returns to 0, so a
// record with a level ends any task, also the next one started.
TEST_F(Faults, FaultRecordsEndTheTaskThroughTheResetStep) {
  for (const char* variable : {"uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"}) {
    SCOPED_TRACE(variable);
    runTwoWaypoints();
    EXPECT_EQ(tick({record(variable, levelRecord(2))}), std::vector<std::string>{});
    EXPECT_EQ(feedback["state"].asInt(), 0);
    EXPECT_EQ(feedback["errorCode"].asInt(), 1111);
    EXPECT_EQ(tick(), std::vector<std::string>{});  // dispatch
    EXPECT_EQ(tick(), std::vector<std::string>{});  // idle, nothing posted
    EXPECT_EQ(feedback["state"].asInt(), 1);
    EXPECT_EQ(tick(), std::vector<std::string>{});
    EXPECT_EQ(tick(), ResetPostings());

    tick({StartTask("p1")});
    tick();
    tick();
    EXPECT_EQ(tick({record(variable, levelRecord(2))}), std::vector<std::string>{});
    EXPECT_EQ(faultCodesOver(6), std::vector<std::string>{});
    EXPECT_EQ(feedback["state"].asInt(), 1);
    EXPECT_EQ(feedback["errorCode"].asInt(), 1111);
  }
}

// A bus outage long enough for fault handling to raise a record: the record, handed over with
// the renewed connection, ends the task before the helm is given its point again.
TEST_F(Faults, ARecordThatComesWithARenewedConnectionEndsTheTask) {
  runTwoWaypoints();
  ASSERT_TRUE(harness->Connect());
  takePostings();
  EXPECT_EQ(tick({record("uAWD_errorMsg2_fb", levelRecord(2))}), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 0);
  EXPECT_EQ(feedback["errorCode"].asInt(), 1111);
  EXPECT_EQ(tick(), std::vector<std::string>{});  // dispatch
  EXPECT_EQ(tick(), std::vector<std::string>{});  // idle
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(tick(), ResetPostings());
  EXPECT_EQ(feedback["state"].asInt(), 1);
}

// On the bench fault handling posts its records every other tick, or at every tick: each
// rate, like a single record, ends a task whose helm runs once, through the reset step, and
// leaves the clerk idle with the fault number; a new start runs until the next record ends it
// again. That holds also while an unknown helm fault is posted at every tick, which alone never
// stops the helm, and for a level given as true.
TEST_F(Faults, RepeatedFaultRecordsEndTheRunningTaskOnce) {
  const std::vector<std::vector<CMOOSMsg>> unknownHelmFault{
      {Text("TaskFault", "SonarOut")}, {}, {}};
  const struct {
    const char* what;
    int period;  // a batch of records every `period` ticks; 0: a single batch
    std::vector<const char*> variables;
    std::string text = levelRecord(2);
    std::vector<std::vector<CMOOSMsg>> helmRunning = {};  // ticks after the helm got RUN = "true"
    int faultTicks = 2;  // ticks in the fault status from the first record on
  } cases[] = {
      {"every tick", 1, {"uAWD_errorMsg2_fb"}},
      {"every other tick", 2, {"uAWD_errorMsg2_fb"}},
      {"records 2 and 3 every other tick", 2, {"uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"}},
      {"one record", 0, {"uAWD_errorMsg3_fb"}},
      {"level true", 0, {"uAWD_errorMsg3_fb"}, R"({"FaultLevel": true})"},
      {"unknown helm fault, every tick",
       1,
       {"uAWD_errorMsg3_fb"},
       levelRecord(3),
       unknownHelmFault,
       1},
      {"unknown helm fault, one record",
       0,
       {"uAWD_errorMsg2_fb"},
       levelRecord(2),
       unknownHelmFault,
       1},
  };
  const int kTicks = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CMOOSMsg> records;
    for (const char* variable : c.variables) records.push_back(record(variable, c.text));
    // In the fault status, then idle from the tick that leaves it on.
    std::vector<int> settling(kTicks, 1);
    std::fill_n(settling.begin(), c.faultTicks, 0);
    runTwoWaypoints();
    for (const char* run : {"the first task", "started again"}) {
      SCOPED_TRACE(run);
      // Each run's helm fault is a posting of its own: a command posting is taken once.
      for (std::vector<CMOOSMsg> batch : c.helmRunning) {
        for (CMOOSMsg& msg : batch) msg.SetTime(MOOSTime());
        tick(batch);
      }
      std::vector<std::string> posted;
      std::vector<int> states;
      std::vector<int> errorCodes;
      testing::internal::CaptureStdout();
      for (int i = 0; i < kTicks; ++i) {
        const bool due = c.period == 0 ? i == 0 : i % c.period == 0;
        // Each cycle's records are postings of their own, stamped when fault handling posts them.
        std::vector<CMOOSMsg> batch = due ? records : std::vector<CMOOSMsg>{};
        for (CMOOSMsg& msg : batch) msg.SetTime(MOOSTime());
        const std::vector<std::string> now = tick(batch);
        posted.insert(posted.end(), now.begin(), now.end());
        states.push_back(feedback["state"].asInt());
        errorCodes.push_back(feedback["errorCode"].asInt());
      }
      const std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_EQ(posted, ResetPostings()) << "one reset step, no fault code";
      EXPECT_EQ(printed, "Wating task start......\n");
      EXPECT_EQ(states, settling);
      EXPECT_EQ(errorCodes, std::vector<int>(kTicks, 1111));

      tick({StartTask("p1")});
      EXPECT_EQ(feedback["state"].asInt(), 3);
      tick();
      EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
    }
  }
}

// A record ends a task only when it finds the helm running with nothing else stopping it;
// otherwise it changes only the fault number. Idle stays idle; manual control stays manual, also
// when it is taken from a running task in the batch of the record; the safety rules still reach
// the helm; an unknown helm fault taken before the helm ran, or whose helm a renewed connection
// stopped, is still posted at every tick until the operator clears it; and a task started in the
// batch of a record goes on to start the helm.
TEST_F(Faults, FaultRecordsThatEndNoTaskSetOnlyTheFaultNumber) {
  const std::vector<std::string> rules{
      "OPREGION_UPDATES=max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,-00:-30,-175:"
      "150,-100:95,25}",
      "MAXDEEP_UPDATES=max_depth=2"};
  const int kTicks = 8;
  const std::vector<std::vector<CMOOSMsg>> helmStarted{{StartTask("p1")}, {}, {}};
  const struct {
    const char* what;
    std::vector<std::vector<CMOOSMsg>> prepare;  // ticks from idle, before the first record
    std::vector<CMOOSMsg> withFirstRecord;       // in the batch of the first record, before it
    std::vector<std::string> posted;
    int state;                     // the feedback's state from the second tick with records on
    bool renewConnection = false;  // the bus connection is renewed after the preparation
    std::vector<int> recordTicks = {0, 2, 4, 6};
  } cases[] = {
      {"idle", {}, {}, {}, 1},
      {"manual", {}, {Number("uManual_enable_cmd", 1)}, ResetPostings(), 2},
      {"manual, taken from a running task",
       helmStarted,
       {Number("uManual_enable_cmd", 1)},
       ResetPostings(),
       2},
      {"safety rules", {}, {Text("SendSaftRules", "true")}, Joined({rules, ResetPostings()}), 1},
      {"safety rules, asked for while a task runs",
       helmStarted,
       {Text("SendSaftRules", "true")},
       Joined({rules, ResetPostings()}),
       1},
      {"unknown helm fault",
       {{StartTask("p1")}, {Text("TaskFault", "SonarOut")}, {}},
       {},
       std::vector<std::string>(kTicks, "uMission_fault_fb=99"),
       0},
      {"unknown helm fault, the helm stopped by a renewed connection",
       {{StartTask("p1")}, {}, {}, {Text("TaskFault", "SonarOut")}, {}, {}},
       {},
       std::vector<std::string>(kTicks, "uMission_fault_fb=99"),
       0,
       true},
      {"started, the helm not yet running",
       {},
       {StartTask("p1")},
       Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}),
       3,
       false,
       {0, 1, 2}},
  };
  writeStore(Store({TwoWaypoints()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startIdle();
    for (const std::vector<CMOOSMsg>& batch : c.prepare) tick(batch);
    if (c.renewConnection) {
      ASSERT_TRUE(harness->Connect());
      takePostings();
    }
    std::vector<std::string> posted;
    std::vector<int> states;
    for (int i = 0; i < kTicks; ++i) {
      std::vector<CMOOSMsg> batch = i == 0 ? c.withFirstRecord : std::vector<CMOOSMsg>{};
      if (std::count(c.recordTicks.begin(), c.recordTicks.end(), i) > 0)
        batch.push_back(record("uAWD_errorMsg2_fb", levelRecord(2)));
      const std::vector<std::string> now = tick(batch);
      posted.insert(posted.end(), now.begin(), now.end());
      if (i > 0) states.push_back(feedback["state"].asInt());
      EXPECT_EQ(feedback["errorCode"].asInt(), 1111);
    }
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(states, std::vector<int>(kTicks - 1, c.state));
  }
}

TEST_F(Faults, RecordsWithoutALevelChangeNothing) {
  const struct {
    const char* variable;
    std::string text;
  } cases[] = {
      {"uAWD_errorMsg2_fb", levelRecord(0)},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": false})"},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": 0.9})"},  // an integer reading keeps the 0
      {"uAWD_errorMsg2_fb", "not json"},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": 2)"},  // cut short
      {"uAWD_errorMsg2_fb", R"({"CurrentTime": "x"})"},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": "2"})"},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": [2]})"},
      {"uAWD_errorMsg2_fb", R"({"FaultLevel": 1e300})"},
      {"uAWD_errorMsg3_fb", R"([{"FaultLevel": 3}])"},
      {"uAWD_errorMsg1_fb", levelRecord(1)},
  };
  runTwoWaypoints();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tick({Text(c.variable, c.text)}), std::vector<std::string>{});
    EXPECT_EQ(feedback["state"].asInt(), 3);
    EXPECT_EQ(feedback["errorCode"].asInt(), 0);
  }
}

}  // namespace
