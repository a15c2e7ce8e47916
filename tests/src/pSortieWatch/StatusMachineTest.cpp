// The status machine tick by tick: start-up, a whole task, stops, manual control, the safety
// rules, starts during a task, a renewed bus connection, and the reports.
#include "SortieFixture.h"

namespace {

using namespace sortietest;

class StatusMachine : public SortieFixture {};

TEST_F(StatusMachine, ConnectionStartUpAndFirstTicks) {
  start();
  const std::vector<std::string> helmResets{"END_WayPoint=false", "CurrentPointComplete=false",
                                            "RUN=false"};
  EXPECT_EQ(startupPostings,
            Joined({helmResets,
                    helmResets,
                    {"OPREGION_UPDATES=max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,"
                     "-00:-30,-175:150,-100:95,25}",
                     "WPT_UPDATE=lead=8#lead_damper=1#capture_line=true#capture_radius=5#slip_"
                     "radius=15"}}));
  const std::vector<std::string> subscriptions{"APPCAST_REQ",        "APPCAST_REQ_PSORTIEWATCH",
                                               "END_WayPoint",       "CurrentPointComplete",
                                               "SendSaftRules",      "TaskFault",
                                               "ClearFalut",         "uMission_action_cmd",
                                               "uManual_enable_cmd", "uAWD_errorMsg2_fb",
                                               "uAWD_errorMsg3_fb"};
  EXPECT_EQ(harness->Registrations(), Joined({subscriptions, subscriptions}))
      << "the connection subscribes, and start-up again";
  EXPECT_TRUE(app->getConfigWarnings().empty());

  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(feedbackText,
            "{\n\t\"destName\" : \"\",\n\t\"errorCode\" : 0,\n\t\"state\" : 1,\n\t\"taskName\" : "
            "\"\"\n}");
  EXPECT_EQ(tick(), ResetPostings());
  EXPECT_EQ(tick(), std::vector<std::string>{});
}

TEST_F(StatusMachine, TwoWaypointTaskTickByTick) {
  writeStore(Store({TwoWaypoints()}));
  startIdle();
  struct Tick {
    std::vector<CMOOSMsg> mail;
    std::vector<std::string> posted;
    int state;
    int subStep;
    const char* destName;
  };
  const Tick ticks[] = {
      {{StartTask("p1")}, {}, 3, 11, ""},  // 1: the start is taken
      {{}, {}, 3, 0, ""},                  // 2: the task is read
      {{}, Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}), 3, 1, "wp1"},
      {{}, {}, 3, 1, "wp1"},  // the helm is on its way
      {{Text("CurrentPointComplete", "true")}, {"HELM_MAP_CLEAR=0"}, 3, 2, "wp1"},
      {{}, {}, 3, 3, "wp2"},             // the next node is taken
      {{}, Wp2Postings(), 3, 1, "wp2"},  // and sent
      {{Text("END_WayPoint", "true")}, {}, 3, 2, "wp2"},
      {{}, {}, 3, 1, ""},                                           // no node left
      {{}, {}, 3, 9, ""},                                           // the flags are still set
      {{}, {"RUN=false", "MOOS_MANUAL_OVERRIDE=true"}, 1, 10, ""},  // finished
      {{}, {}, 1, 20, ""},
      {{}, ResetPostings(), 1, 21, ""},
      {{}, {}, 1, 21, ""},
  };
  testing::internal::CaptureStdout();
  int number = 0;
  for (const Tick& t : ticks) {
    SCOPED_TRACE("tick " + std::to_string(++number));
    EXPECT_EQ(tick(t.mail), t.posted);
    EXPECT_EQ(app->subStep(), t.subStep);
    EXPECT_EQ(feedback["state"].asInt(), t.state);
    EXPECT_EQ(feedback["destName"].asString(), t.destName);
    EXPECT_EQ(feedback["taskName"].asString(), "p1") << "kept after the task finishes";
    EXPECT_EQ(feedback["errorCode"].asInt(), 0);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  auto count = [&](const std::string& line) {
    size_t n = 0;
    for (size_t at = printed.find(line); at != std::string::npos; at = printed.find(line, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("Current WayPoint Node complete!\n"), 3u);
  EXPECT_EQ(count("The task node is all complete!!!\n"), 1u);
  EXPECT_NE(printed.find("-------current task node--------\n@1,10.0,-4.5,2,1.5,wp1\n"
                         "@1,20,3.25,2.5,1,wp2\n--------------------------------\n"),
            std::string::npos)
      << printed;
}

TEST_F(StatusMachine, EmptyTaskStartsAndFinishesAtOnce) {
  writeStore(Store({Plan("empty", {})}));
  startIdle();
  tick({StartTask("empty")});
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}));
  EXPECT_EQ(tick(), (std::vector<std::string>{"RUN=false", "MOOS_MANUAL_OVERRIDE=true"}));
  EXPECT_EQ(feedback["state"].asInt(), 1);
}

// A start that cannot be read ends in the fault status with the task-file code, posted once,
// then idle; the code stays in the feedback record until the operator clears it.
TEST_F(StatusMachine, StartsThatFailToReadTable) {
  const std::string point = Point("a", "1", "2", "3", "4", "point");
  const struct {
    const char* what;
    bool storePath;
    std::string store;
    std::string command;
    int code;
  } cases[] = {
      {"unknown task", true, Store({TwoWaypoints()}), R"({"action":"start","taskName":"nope"})",
       11},
      {"no store path", false, Store({TwoWaypoints()}), R"({"action":"start","taskName":"p1"})",
       11},
      {"task name an array", true, Store({TwoWaypoints()}),
       R"({"action":"start","taskName":["p1"]})", 11},
      {"stored under another name", true,
       "{\"p1\": {\"taskName\": \"p9\", \"points\": [" + point + "]}}",
       R"({"action":"start","taskName":"p1"})", 12},
      {"points not an array", true, R"({"p1": {"taskName": "p1", "points": 3}})",
       R"({"action":"start","taskName":"p1"})", 13},
      {"a bad point type", true, Store({Plan("p1", {Point("a", "1", "2", "3", "4", "line")})}),
       R"({"action":"start","taskName":"p1"})", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeStore(c.store);
    startIdle(c.storePath);
    EXPECT_EQ(app->getConfigWarnings(), c.storePath
                                            ? std::vector<std::string>{}
                                            : std::vector<std::string>{"NO TASK FILE PATH"});
    EXPECT_EQ(tick({Text("uMission_action_cmd", c.command)}), std::vector<std::string>{});
    EXPECT_EQ(tick(), std::vector<std::string>{});  // the read fails
    EXPECT_EQ(feedback["state"].asInt(), 0);
    EXPECT_EQ(feedback["errorCode"].asInt(), c.code);
    expectCodePostedThenIdle(c.code);
    EXPECT_EQ(tick(), std::vector<std::string>{});

    testing::internal::CaptureStdout();
    EXPECT_EQ(tick({Text("ClearFalut", "")}), std::vector<std::string>{"uMission_fault_fb=0"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can not Clear Unknow Fault Flag!!!\nClear Fault : TaskFileError : " +
                  std::to_string(c.code - 10) + "\n");
    EXPECT_EQ(feedback["errorCode"].asInt(), 0);
    EXPECT_EQ(feedback["state"].asInt(), 1);
  }
}

TEST_F(StatusMachine, StopMidTaskResetsAtOnceAndKeepsNothingRunning) {
  runTwoWaypoints();
  EXPECT_EQ(tick({StopTask()}), ResetPostings());
  EXPECT_EQ(feedback["state"].asInt(), 1);
  EXPECT_EQ(feedback["taskName"].asString(), "");
  EXPECT_EQ(feedback["destName"].asString(), "");
  EXPECT_EQ(tick({Text("CurrentPointComplete", "true")}),
            std::vector<std::string>{"HELM_MAP_CLEAR=0"});
  EXPECT_EQ(tick(), std::vector<std::string>{});
  // A new start reads the task again from its first point.
  tick({StartTask("p1")});
  tick();
  EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
}

TEST_F(StatusMachine, StartAndStopInOneBatch) {
  writeStore(Store({TwoWaypoints()}));
  startIdle();
  EXPECT_EQ(tick({StartTask("p1"), StopTask()}), ResetPostings());
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 1);

  // The other way round the start wins.
  EXPECT_EQ(tick({StopTask(), StartTask("p1")}), std::vector<std::string>{});
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
}

TEST_F(StatusMachine, ManualOnAndOff) {
  writeStore(Store({TwoWaypoints()}));
  startIdle();
  EXPECT_EQ(tick({Number("uManual_enable_cmd", 0)}), std::vector<std::string>{})
      << "manual off while idle changes nothing";
  EXPECT_EQ(tick({Number("uManual_enable_cmd", 1.0)}), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 2);
  EXPECT_EQ(tick(), ResetPostings());
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(tick({Number("uManual_enable_cmd", 0.0)}), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 1);
  EXPECT_EQ(tick(), ResetPostings());

  // Manual control taken during a task drops the task.
  tick({StartTask("p1")});
  tick();
  tick();
  EXPECT_EQ(tick({Number("uManual_enable_cmd", 1)}), std::vector<std::string>{});
  EXPECT_EQ(tick(), ResetPostings());
  EXPECT_EQ(feedback["destName"].asString(), "");
  EXPECT_EQ(tick({Text("END_WayPoint", "true")}), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 2);
  // A start in manual runs the task all the same.
  tick({StartTask("p1")});
  tick();
  EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
}

TEST_F(StatusMachine, SafetyRulesOnRequest) {
  startIdle();
  EXPECT_EQ(tick({Text("SendSaftRules", "TRUE")}), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 1);
  EXPECT_EQ(tick({Text("SendSaftRules", "true")}),
            (std::vector<std::string>{
                "OPREGION_UPDATES=max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,-00:"
                "-30,-175:150,-100:95,25}",
                "MAXDEEP_UPDATES=max_depth=2"}));
  EXPECT_EQ(feedback["state"].asInt(), 5);
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(feedback["state"].asInt(), 1);
  EXPECT_EQ(tick(), std::vector<std::string>{});
  EXPECT_EQ(tick(), ResetPostings());
}

// A start that arrives with the helm's report of a reached vertex of the old track must not
// continue the old polygon: the new task's first vertex posts its own polygon.
TEST_F(StatusMachine, StartDuringARunningTrack) {
  writeStore(Store(
      {Plan("t1", {Point("a", "1", "1", "2", "1", "track"), Point("b", "2", "2", "2", "1", "track"),
                   Point("c", "3", "3", "2", "1", "track")}),
       Plan("t2", {Point("x", "10", "10", "4", "2", "track"),
                   Point("y", "11", "11", "4", "2", "track")})}));
  startIdle();
  tick({StartTask("t1")});
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{
                        "WPT_UPDATE=polygon=1,1:2,2:3,3#speed=1", "WPT_UPDATE=name=way_track",
                        "WPT_UPDATE=polygon=1,1:2,2:3,3#speed=1", "SPEED_UPDATE=speed=1",
                        "DEPTH_UPDATE=depth=2", "RUN=true", "MOOS_MANUAL_OVERRIDE=false"}));
  tick({Text("CurrentPointComplete", "true")});
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{"SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=2"}))
      << "vertex b continues the polygon the helm runs";

  tick({Text("CurrentPointComplete", "true"), StartTask("t2")});
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{
                        "WPT_UPDATE=polygon=10,10:11,11#speed=2", "WPT_UPDATE=name=way_track",
                        "WPT_UPDATE=polygon=10,10:11,11#speed=2", "SPEED_UPDATE=speed=2",
                        "DEPTH_UPDATE=depth=4", "RUN=true", "MOOS_MANUAL_OVERRIDE=false"}));
  EXPECT_EQ(feedback["taskName"].asString(), "t2");
  EXPECT_EQ(feedback["destName"].asString(), "x");
}

// The connection step posts RUN = "false", which stops the helm. A task that the helm was
// running still holds its point: at the next step the helm is given that point again and runs
// on, the feedback record stays at state 3, and the next completion flag advances the task as
// before; a completion flag posted during the outage advances it at once. Before the helm was
// started there is nothing to give it; after the last point the task ends as it would have.
TEST_F(StatusMachine, RenewedConnectionGivesTheHelmTheTaskPointAgain) {
  const std::vector<std::string> helmRunsAgain{"RUN=true", "MOOS_MANUAL_OVERRIDE=false"};
  const std::vector<std::vector<CMOOSMsg>> onItsWayToWp1{{StartTask("p1")}, {}, {}};
  const std::vector<std::vector<CMOOSMsg>> onItsWayToWp2 =
      Joined({onItsWayToWp1, {{Text("CurrentPointComplete", "true")}, {}, {}}});
  // What the connection hands over: a completion flag the helm posted during the outage, then
  // the clerk's own resets of both flags from its connection step; nothing without a flag.
  const auto withFlag = [](const std::string& flag) {
    if (flag.empty()) return std::vector<CMOOSMsg>{};
    const double now = MOOSTime();
    return std::vector<CMOOSMsg>{
        MOOS::AppHarness::Str(flag, "true", now - 0.1, "pHelm"),
        MOOS::AppHarness::Str("END_WayPoint", "false", now, "pSortieWatch"),
        MOOS::AppHarness::Str("CurrentPointComplete", "false", now, "pSortieWatch")};
  };
  const struct {
    const char* what;
    std::vector<std::vector<CMOOSMsg>> prepare;  // ticks from idle, before the renewal
    std::vector<std::string> posted;             // by the tick after the renewal
    int state;
    const char* destName;
    std::string flagDuringOutage = "";  // posted by the helm, handed over with the connection
  } cases[] = {
      {"idle", {}, {}, 1, ""},
      {"started, the task not yet read", {{StartTask("p1")}}, {}, 3, ""},
      {"on its way to wp1", onItsWayToWp1, Joined({Wp1Postings(), helmRunsAgain}), 3, "wp1"},
      {"wp1 reached", Joined({onItsWayToWp1, {{Text("CurrentPointComplete", "true")}}}),
       Joined({Wp2Postings(), helmRunsAgain}), 3, "wp2"},
      {"wp2 taken, not yet sent",
       Joined({onItsWayToWp1, {{Text("CurrentPointComplete", "true")}, {}}}),
       Joined({Wp2Postings(), helmRunsAgain}), 3, "wp2"},
      {"the last point reached",
       Joined(
           {onItsWayToWp1,
            {{Text("CurrentPointComplete", "true")}, {}, {}, {Text("END_WayPoint", "true")}, {}}}),
       {"RUN=false", "MOOS_MANUAL_OVERRIDE=true"},
       1,
       ""},
      // A completion flag posted while the connection was down advances the task as the next
      // step would have; the clerk's own resets do not clear it.
      {"wp1 reached during the outage", onItsWayToWp1,
       Joined({{"HELM_MAP_CLEAR=0", "HELM_MAP_CLEAR=0"}, Wp2Postings(), helmRunsAgain}), 3, "wp2",
       "CurrentPointComplete"},
      {"the last point reached during the outage",
       onItsWayToWp2,
       {"HELM_MAP_CLEAR=0", "RUN=false", "MOOS_MANUAL_OVERRIDE=true"},
       1,
       "",
       "END_WayPoint"},
  };
  writeStore(Store({TwoWaypoints()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startIdle();
    for (const std::vector<CMOOSMsg>& batch : c.prepare) tick(batch);
    ASSERT_TRUE(harness->Connect());
    takePostings();
    EXPECT_EQ(tick(withFlag(c.flagDuringOutage)), c.posted);
    EXPECT_EQ(feedback["state"].asInt(), c.state);
    EXPECT_EQ(feedback["destName"].asString(), c.destName);
    EXPECT_EQ(feedback["errorCode"].asInt(), 0);
    EXPECT_TRUE(app->getRunWarnings().empty());
  }

  // Given wp1 again, the task advances on the next completion flag and ends after wp2.
  startIdle();
  for (const std::vector<CMOOSMsg>& batch : onItsWayToWp1) tick(batch);
  ASSERT_TRUE(harness->Connect());
  takePostings();
  tick();
  tick({Text("CurrentPointComplete", "true")});
  tick();
  EXPECT_EQ(tick(), Wp2Postings());
  EXPECT_EQ(feedback["destName"].asString(), "wp2");
  tick({Text("END_WayPoint", "true")});
  tick();
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{"RUN=false", "MOOS_MANUAL_OVERRIDE=true"}));
  EXPECT_EQ(feedback["state"].asInt(), 1);
  EXPECT_EQ(feedback["errorCode"].asInt(), 0);
}

// The helm lost the track it ran with the connection: it is given the track again in full, from
// the vertex the task holds, and the next vertex continues that track.
TEST_F(StatusMachine, RenewedConnectionGivesTheHelmTheRestOfTheTrack) {
  writeStore(Store(
      {Plan("t1", {Point("a", "1", "1", "2", "1", "track"), Point("b", "2", "2", "2", "1", "track"),
                   Point("c", "3", "3", "2", "1", "track")})}));
  startIdle();
  tick({StartTask("t1")});
  tick();
  tick();
  tick({Text("CurrentPointComplete", "true")});
  tick();
  ASSERT_EQ(tick(), (std::vector<std::string>{"SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=2"}))
      << "b continues the track";

  ASSERT_TRUE(harness->Connect());
  takePostings();
  EXPECT_EQ(tick(), (std::vector<std::string>{
                        "WPT_UPDATE=polygon=2,2:3,3#speed=1", "WPT_UPDATE=name=way_track",
                        "WPT_UPDATE=polygon=2,2:3,3#speed=1", "SPEED_UPDATE=speed=1",
                        "DEPTH_UPDATE=depth=2", "RUN=true", "MOOS_MANUAL_OVERRIDE=false"}));
  EXPECT_EQ(feedback["state"].asInt(), 3);
  EXPECT_EQ(feedback["destName"].asString(), "b");

  tick({Text("CurrentPointComplete", "true")});
  tick();
  EXPECT_EQ(tick(), (std::vector<std::string>{"SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=2"}))
      << "c continues the track given again";
  EXPECT_EQ(feedback["destName"].asString(), "c");
}

TEST_F(StatusMachine, ActionCommandsTable) {
  const struct {
    const char* text;
    int state;  // after the tick
    const char* warning;
  } cases[] = {
      {R"({"action":"pause","taskName":"p1"})", 1, "form TLR have unhandle action : pause"},
      {"not json", 1, "form TLR have unhandle action : "},
      {R"(["start"])", 1, "form TLR have unhandle action : "},
      {R"({"action":["start"]})", 1, "form TLR have unhandle action : "},
      {R"({"action":5})", 1, "form TLR have unhandle action : 5"},
      {R"({"taskName":"p1"})", 1, "form TLR have unhandle action : "},
      {R"({"action":"start","taskName":"p1")", 3, ""},  // cut short: what was read is used
      {R"({"action":"start","taskName":"p1"} trailing)", 3, ""},
  };
  writeStore(Store({TwoWaypoints()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    startIdle();
    tick({Text("uMission_action_cmd", c.text)});
    EXPECT_EQ(feedback["state"].asInt(), c.state);
    EXPECT_EQ(app->reportMap()["RunWaring"].asString(), c.warning);
  }
  EXPECT_EQ(app->reportMap()["FormTLR"]["taskName"].asString(), "p1");
}

TEST_F(StatusMachine, StatusReportByState) {
  const std::string rule(57, '=');
  writeStore(Store({TwoWaypoints(), Plan("p2", {})}));
  startIdle();
  tick({StartTask("p1")});
  tick();
  tick();
  std::string body = requestedReport();
  EXPECT_EQ(body.substr(0, body.find(rule)),
            "$Sortie Clerk Status$:RUN\n$Current Task Point$ :@1,10.0,-4.5,2,1.5,wp1\n"
            "Currnet Task List    :\n  :  @1,20,3.25,2.5,1,wp2\n");
  Json::Value map;
  ASSERT_TRUE(jsontext::parseJsonObject(body.substr(body.find(rule) + rule.size()), map)) << body;
  EXPECT_EQ(map["CueenPath"].asString(), storePath);
  EXPECT_EQ(map["Current Node"].asString(), "@1,10.0,-4.5,2,1.5,wp1");
  EXPECT_EQ(map["remaining number of nodes"].asInt(), 2);
  EXPECT_EQ(map["toTLR"]["destName"].asString(), "wp1");

  tick({StopTask()});
  body = requestedReport();
  EXPECT_EQ(body.substr(0, body.find(rule)), "$Sortie Clerk Status$:UNRUN\n$Idel Task Number$:2\n");
  tick({Text("TaskFault", "DepthOut")});
  EXPECT_EQ(requestedReport().substr(0, 29), "$Sortie Clerk Status$:FAULT\n" + rule.substr(0, 1));
  tick({Number("uManual_enable_cmd", 1)});
  EXPECT_EQ(requestedReport().substr(0, 58), rule + "\n");
  tick({Text("SendSaftRules", "true")});
  EXPECT_EQ(requestedReport().substr(0, 58), rule + "\n");
}

}  // namespace
