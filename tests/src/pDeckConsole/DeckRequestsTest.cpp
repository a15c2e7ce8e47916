// Command words to requests: every word's request as the fake surface link decodes it, field by
// field; words that are not exactly a command send nothing; without a server each word prints
// one error line.
#include <functional>

#include "DeckConsoleFixture.h"
#include "PlanJson.h"

namespace {

using plantest::parsed;
using plantest::widened;

// One expected waypoint, given in source precision; expectedPlan passes each number through
// widened so that it equals the single-precision value the console actually sends.
struct Point {
  const char* name;
  double lon, lat, depth, speed;
  const char* type;
};

// Builds the record a PlanDB set request must carry in info: the fields shared by all plans come
// from a literal, then name, id, repeat, perpetual, origin and points are set on top. The
// comparison is made on parsed values, so key order and spacing in the console's text do not
// matter.
Json::Value expectedPlan(const char* name, const char* id, int repeat, bool perpetual,
                         const std::vector<Point>& points) {
  Json::Value plan = parsed(R"({
    "sourceName": "CCU Neptus 0_163", "sourceAddress": "127.0.0.1", "clientStamp": 1000.0,
    "boardStamp": -1, "priority": 10, "duration": -1.0, "closedLoop": true,
    "constSpeed": -1.0, "minDepth": -1.0, "maxDepth": -1.0})");
  plan["taskName"] = name;
  plan["taskId"] = id;
  plan["repeat"] = repeat;
  plan["perpetual"] = perpetual;
  // The origin is the same for all three plans; only altitude is left unwidened.
  plan["origin"]["lon"] = widened(-70.3304);
  plan["origin"]["lat"] = widened(43.8253);
  plan["origin"]["altitude"] = 0.0;
  // Set as an explicit empty array, so a point list left empty would still compare as [] and not
  // as null.
  plan["points"] = Json::Value(Json::arrayValue);
  for (const Point& p : points) {
    Json::Value point;
    point["name"] = p.name;
    point["lon"] = widened(p.lon);
    point["lat"] = widened(p.lat);
    point["depth"] = widened(p.depth);
    point["speed"] = widened(p.speed);
    // north and east are always the real -1.0; the type test below checks east of the fourth point
    // is a real.
    point["north"] = -1.0;
    point["east"] = -1.0;
    point["type"] = p.type;
    plan["points"].append(point);
  }
  return plan;
}

// Function-local statics build each expected record once and share it among the check lambdas.
// plan1 has repeat 1, is not perpetual and uses "point" waypoints.
const Json::Value& plan1() {
  static const Json::Value plan =
      expectedPlan("east_waypt_survey", "1", 1, false,
                   {{"station_1", -70.32889, 43.82443, 10, 3, "point"},
                    {"station_2", -70.32789, 43.824677, 8, 5, "point"},
                    {"station_3", -70.327866, 43.823624, 6, 7, "point"},
                    {"station_4", -70.328766, 43.823624, 4, 9, "point"}});
  return plan;
}

// plan2 differs from plan1 in name, id "2", repeat -1 with perpetual true, the "track" type and
// the western stations.
const Json::Value& plan2() {
  static const Json::Value plan =
      expectedPlan("west_waypt_survey", "2", -1, true,
                   {{"station_1", -70.331535, 43.824196, 9, 4, "track"},
                    {"station_2", -70.33033, 43.8243, 7, 6, "track"},
                    {"station_3", -70.330345, 43.823517, 5, 8, "track"},
                    {"station_4", -70.331406, 43.823208, 3, 10, "track"}});
  return plan;
}

// Keeps plan1's name and id, so it targets the same plan. Repeat becomes 3, each depth and speed
// is one lower (10 to 9, 3 to 2, and so on), and types alternate track and point.
const Json::Value& modifiedPlan1() {
  static const Json::Value plan =
      expectedPlan("east_waypt_survey", "1", 3, false,
                   {{"station_1", -70.32889, 43.82443, 9, 2, "track"},
                    {"station_2", -70.32789, 43.824677, 7, 4, "point"},
                    {"station_3", -70.327866, 43.823624, 5, 6, "track"},
                    {"station_4", -70.328766, 43.823624, 3, 8, "point"}});
  return plan;
}

// Every set word shares type, op and request_id 0 and the plan_id "BHV_Waypoint"; only the JSON in
// info tells the plans apart. On a mismatch the raw text is printed.
void expectPlanSet(const IMC::Message& message, const Json::Value& plan) {
  const auto& m = static_cast<const IMC::PlanDB&>(message);
  EXPECT_EQ(m.type, 0);
  EXPECT_EQ(m.op, 0);
  EXPECT_EQ(m.request_id, 0);
  EXPECT_EQ(m.plan_id, "BHV_Waypoint");
  EXPECT_TRUE(m.arg.isNull());
  const Json::Value record = parsed(m.info);
  EXPECT_EQ(record, plan) << m.info;
}

// Start words use op 0 and Stop words op 1 (see wordCases); the plan is named by its taskName, not
// by its taskId.
void expectPlanControl(const IMC::Message& message, int op, const char* planId) {
  const auto& m = static_cast<const IMC::PlanControl&>(message);
  EXPECT_EQ(m.type, 0);
  EXPECT_EQ(m.op, op);
  EXPECT_EQ(m.request_id, 0);
  EXPECT_EQ(m.plan_id, planId);
  EXPECT_EQ(m.flags, 0);
  EXPECT_TRUE(m.arg.isNull());
  EXPECT_EQ(m.info, "");
}

void expectEntitySetting(const IMC::Message& message, const char* entity, const char* parameter,
                         const char* value) {
  const auto& m = static_cast<const IMC::SetEntityParameters&>(message);
  EXPECT_EQ(m.name, entity);
  // An ASSERT in a void helper ends only this helper, so a wrong count skips the params[0] access
  // below.
  ASSERT_EQ(m.params.size(), 1u);
  EXPECT_EQ(m.params[0]->name, parameter);
  // The parameter value travels as JSON text with type "int" and the number as a string, e.g.
  // {"type":"int","value":"30"} for SetThrust.
  Json::Value expected;
  expected["type"] = "int";
  expected["value"] = value;
  EXPECT_EQ(parsed(m.params[0]->value), expected) << m.params[0]->value;
  EXPECT_EQ(m.getTimeStamp(), 1000.0) << "stamped with the platform clock";
}

// Checks a log book request with exactly one entry, whose context carries the verb (LIST, RETR or
// DELE) and whose text is the file selection.
void expectLogBook(const IMC::Message& message, int command, const char* context,
                   const char* text) {
  const auto& m = static_cast<const IMC::LogBookControl&>(message);
  EXPECT_EQ(m.command, command);
  EXPECT_EQ(m.htime, 0);
  ASSERT_EQ(m.msg.size(), 1u);
  const IMC::LogBookEntry& entry = *m.msg[0];
  EXPECT_EQ(entry.type, 0);
  EXPECT_EQ(entry.htime, 0);
  EXPECT_EQ(entry.context, context);
  // An empty expected text is compared literally; any other is compared as parsed JSON, so the
  // layout of the raw literals does not matter.
  if (*text == '\0')
    EXPECT_EQ(entry.text, "");
  else
    EXPECT_EQ(parsed(entry.text), parsed(text)) << entry.text;
}

// One command word, the IMC id its request must have, and the field checks for that request.
struct WordCase {
  const char* word;
  uint16_t id;
  std::function<void(const IMC::Message&)> check;
};

// The order here is the mailing order in the first test and the order of the error lines in the
// test without a server; there are 17 words.
const std::vector<WordCase>& wordCases() {
  static const std::vector<WordCase> cases{
      {"SetPlan1", IMC::PlanDB::c_id, [](auto& m) { expectPlanSet(m, plan1()); }},
      {"SetPlan2", IMC::PlanDB::c_id, [](auto& m) { expectPlanSet(m, plan2()); }},
      {"ModifyPlan1", IMC::PlanDB::c_id, [](auto& m) { expectPlanSet(m, modifiedPlan1()); }},
      {"GetPlanList", IMC::PlanDB::c_id,
       [](auto& message) {
         // Unlike the set words, GetPlanList uses op 5 and plan_id "Test".
         const auto& m = static_cast<const IMC::PlanDB&>(message);
         EXPECT_EQ(m.type, 0);
         EXPECT_EQ(m.op, 5);
         EXPECT_EQ(m.plan_id, "Test");
         EXPECT_TRUE(m.arg.isNull());
         EXPECT_EQ(m.info, "");
       }},
      {"SetThrust", IMC::SetEntityParameters::c_id,
       [](auto& m) { expectEntitySetting(m, "Thrust", "Pwm", "30"); }},
      {"SetIndicatorLight", IMC::SetEntityParameters::c_id,
       [](auto& m) { expectEntitySetting(m, "IndicatorLight", "Status", "1"); }},
      {"StartPlan1", IMC::PlanControl::c_id,
       [](auto& m) { expectPlanControl(m, 0, "east_waypt_survey"); }},
      {"StartPlan2", IMC::PlanControl::c_id,
       [](auto& m) { expectPlanControl(m, 0, "west_waypt_survey"); }},
      {"StopPlan1", IMC::PlanControl::c_id,
       [](auto& m) { expectPlanControl(m, 1, "east_waypt_survey"); }},
      {"StopPlan2", IMC::PlanControl::c_id,
       [](auto& m) { expectPlanControl(m, 1, "west_waypt_survey"); }},
      {"RemoteActions", IMC::RemoteActions::c_id,
       [](auto& message) {
         // Exactly two actions; Thrust must compare equal to the integer -100, Heading to the real
         // -27.5.
         const auto& m = static_cast<const IMC::RemoteActions&>(message);
         const Json::Value actions = parsed(m.actions);
         EXPECT_EQ(actions.size(), 2u);
         EXPECT_EQ(actions["Heading"], Json::Value(-27.5));
         EXPECT_EQ(actions["Thrust"], Json::Value(-100)) << "an integer";
       }},
      {"VehicleCommand", IMC::VehicleCommand::c_id,
       [](auto& message) {
         const auto& m = static_cast<const IMC::VehicleCommand&>(message);
         EXPECT_EQ(m.type, 0);
         EXPECT_EQ(m.command, 1);
         EXPECT_EQ(m.request_id, 0);
         EXPECT_TRUE(m.maneuver.isNull());
         EXPECT_EQ(m.calib_time, 0);
         EXPECT_EQ(m.info, "");
       }},
      {"GetLogBook", IMC::LogBookControl::c_id, [](auto& m) { expectLogBook(m, 0, "LIST", ""); }},
      {"RetrLogBook1", IMC::LogBookControl::c_id,
       [](auto& m) {
         // A RETR selection names one run, one log and its file.
         expectLogBook(m, 0, "RETR",
                       R"({"skua-870/2023-11-16/103058": {"auv": {"file": "auvData.mdat"}}})");
       }},
      {"RetrLogBook2", IMC::LogBookControl::c_id,
       [](auto& m) {
         expectLogBook(
             m, 0, "RETR",
             R"({"skua-870/2023-11-16/103058": {"command": {"file": "clientCommand.txt"}}})");
       }},
      {"RetrLogBook3", IMC::LogBookControl::c_id,
       [](auto& m) {
         expectLogBook(
             m, 0, "RETR",
             R"({"skua-870/2023-11-16/103058": {"mission": {"file": "missionHistory.txt"}}})");
       }},
      {"DeleLogBook", IMC::LogBookControl::c_id,
       [](auto& m) {
         // DELE uses command 1 and spans two runs: two logs of the first run and one of a second.
         expectLogBook(m, 1, "DELE", R"({
           "skua-870/2023-11-16/103058": {"auv": {"file": "auvData.mdat"},
                                          "command": {"file": "clientCommand.txt"}},
           "skua-870/2023-11-16/105131": {"mission": {"file": "missionHistory.txt"}}})");
       }},
  };
  return cases;
}

// Each word goes out exactly, followed by the same word with a trailing space. The batch ends with
// a lower-case word, a numeric Command and an exact word on Key, and all of these must send
// nothing.
TEST_F(DeckConsoleTest, EveryCommandWordSendsItsRequestInMailOrder) {
  start();
  ASSERT_EQ(app->ownAddress(), "127.0.0.1");
  EXPECT_EQ(harness->Registrations(), (std::vector<std::string>{"Command", "Key", "Value"}));
  MOOSMSG_LIST batch;
  for (const WordCase& c : wordCases()) {
    batch.push_back(str("Command", c.word));
    // Near misses in between: none of them may send anything.
    batch.push_back(str("Command", std::string(c.word) + " "));
  }
  batch.push_back(str("Command", "setplan1"));
  batch.push_back(MOOS::AppHarness::Num("Command", 1));
  batch.push_back(str("Key", "SetPlan1"));
  mail(batch);
  // One more word after the near misses: when it has arrived, anything they sent would have too.
  mail({str("Command", "GetPlanList")});

  // 17 words plus the closing GetPlanList make 18 messages. Pumping 0.1 s after the wait lets a
  // stray extra message show up in the size check.
  const size_t count = wordCases().size() + 1;
  ASSERT_TRUE(server.waitForMessages(count, kPatience));
  server.pump(0.1);
  ASSERT_EQ(server.messages().size(), count);
  for (size_t i = 0; i < wordCases().size(); ++i) {
    const WordCase& c = wordCases()[i];
    SCOPED_TRACE(c.word);
    const IMC::Message& message = *server.messages()[i];
    ASSERT_EQ(message.getId(), c.id);
    // Every request carries a positive time stamp and zero source and destination fields.
    EXPECT_GT(message.getTimeStamp(), 0);
    EXPECT_EQ(message.getSource(), 0);
    EXPECT_EQ(message.getSourceEntity(), 0);
    EXPECT_EQ(message.getDestination(), 0);
    EXPECT_EQ(message.getDestinationEntity(), 0);
    c.check(message);
  }
  // The last message is the closing GetPlanList, so it must decode as a PlanDB.
  EXPECT_NE(server.messageAs<IMC::PlanDB>(count - 1), nullptr);

  // Every Command mail prints one "Command : " line: 17 exact plus 17 near misses, plus the
  // lower-case word, the numeric mail and the closing GetPlanList make 2*17+3 = 37. The Key mail
  // prints as "Key : " and is not counted.
  const std::string printed = out.text();
  EXPECT_EQ(testsupport::LinesStartingWith(printed, "Command : ").size(),
            2 * wordCases().size() + 3);
  EXPECT_NE(printed.find("Command : StartPlan1\n"), std::string::npos);
  EXPECT_NE(printed.find("Command : setplan1\n"), std::string::npos);
  EXPECT_NE(printed.find("Command : \n"), std::string::npos) << "a numeric mail prints empty";
  EXPECT_NE(printed.find("Key : SetPlan1\n"), std::string::npos);
  // No near miss and no word prints an error, either on the output or on the error stream.
  EXPECT_EQ(testsupport::LinesStartingWith(printed, "ERROR").size(), 0u);
  EXPECT_EQ(err.text(), "");
}

// The server hands the console the current Command word when it connects or reconnects: a word
// posted before the console started, or one it has already sent, sends nothing.
TEST_F(DeckConsoleTest, AWordPostedBeforeTheStartOrHandedAgainSendsNothing) {
  start();
  // Stamped 5 s in the past, before the console started, which the stderr line below reports as
  // "5.0 s ago".
  const CMOOSMsg early = MOOS::AppHarness::Str("Command", "StartPlan1", MOOSTime() - 5);
  const CMOOSMsg word = str("Command", "GetPlanList");
  testing::internal::CaptureStderr();  // the table's line goes to the standard error
  // First handover: the early word prints its one ignore line and GetPlanList is sent.
  mail({early, word});
  // The same two mails again: the ignore line is not printed a second time and the repeated
  // GetPlanList sends nothing.
  mail({early, word});  // after a reconnection
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Ignored Command from pTester: posted 5.0 s ago, before this program started.\n");
  clock.Advance(1);
  // One more word: when it has arrived, anything sent before would have too.
  mail({str("Command", "GetLogBook")});
  // Exactly two requests are expected, the first GetPlanList and the marker GetLogBook, in that
  // order.
  ASSERT_TRUE(server.waitForMessages(2, kPatience));
  server.pump(0.1);
  ASSERT_EQ(server.messages().size(), 2u);
  EXPECT_NE(server.messageAs<IMC::PlanDB>(0), nullptr);
  EXPECT_NE(server.messageAs<IMC::LogBookControl>(1), nullptr);
}

// Calls SetPlan1 directly. plan1's -70.32889 arrives as -70.328887939453125 and the origin's
// 43.8253 as 43.825298309326172, i.e. single-precision values held as doubles. The type checks pin
// taskId as a string, boardStamp and priority as integers, and duration and east as reals.
TEST_F(DeckConsoleTest, PlanRecordsCarryTheWidenedSinglePrecisionNumbers) {
  start();
  const Json::Value record = parsed(app->SetPlan1("CCU Neptus 0_163", 1000.0));
  EXPECT_EQ(record["points"][0]["lon"].asDouble(), -70.328887939453125);
  EXPECT_EQ(record["origin"]["lat"].asDouble(), 43.825298309326172);
  EXPECT_EQ(record["taskId"].type(), Json::stringValue);
  EXPECT_EQ(record["boardStamp"].type(), Json::intValue);
  EXPECT_EQ(record["priority"].type(), Json::intValue);
  EXPECT_EQ(record["duration"].type(), Json::realValue);
  EXPECT_EQ(record["points"][3]["east"].type(), Json::realValue);
}

TEST_F(DeckConsoleTest, OwnAddressComesFromTheProbeTargetOfTheBlock) {
  struct Case {
    std::string block;
    std::string address;
    bool connectError;
  };
  // This namespace has only the loopback: the public default is unreachable, and an
  // unconnected probe reports the unspecified address.
  const Case cases[] = {{"ProbeAddress = 127.0.0.1", "127.0.0.1", false},
                        {"AppTick = 4", "0.0.0.0", true},
                        {"ProbeAddress = not-an-address", "0.0.0.0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    start(true, c.block);
    EXPECT_EQ(app->ownAddress(), c.address);
    // take() empties the captured output, so each case sees only its own start-up line.
    EXPECT_EQ(out.take() == "connect err \n", c.connectError);
    mail({str("Command", "SetPlan1")});
    ASSERT_TRUE(server.waitForMessages(1, kPatience));
    const Json::Value record = parsed(server.messageAs<IMC::PlanDB>(0)->info);
    EXPECT_EQ(record["sourceAddress"], Json::Value(c.address));
    // Each case ends by dropping the harness before the app it drives, then closing the server's
    // connection and clearing what it received. That way the next case's message 0 is its own.
    out.take();
    harness.reset();
    app.reset();
    server.closeConnection();
    server.clearReceived();
  }
}

// Without a listener the console reports the refused connect once at start and keeps running. Each
// word then prints one "ERROR sending" line in word order, and Step still returns true.
TEST_F(DeckConsoleTest, WithoutAServerEachWordPrintsOneErrorLineAndTheConsoleRunsOn) {
  start(false);
  EXPECT_FALSE(app->serverConnected());
  EXPECT_EQ(err.take(), "connect: Connection refused\n");
  MOOSMSG_LIST batch;
  for (const WordCase& c : wordCases()) batch.push_back(str("Command", c.word));
  mail(batch);
  EXPECT_TRUE(harness->Step());

  const std::vector<std::string> errors =
      testsupport::LinesStartingWith(out.text(), "ERROR sending ");
  ASSERT_EQ(errors.size(), wordCases().size()) << out.text();
  for (size_t i = 0; i < errors.size(); ++i) {
    // The abbreviation of the expected kind, e.g. PlanDB for SetPlan1; rfind with position 0 tests
    // for a prefix.
    const std::string name = IMC::Factory::getAbbrevFromId(wordCases()[i].id);
    EXPECT_EQ(errors[i].rfind("ERROR sending " + name + " to 127.0.0.1:8000: ", 0), 0u)
        << errors[i];
  }
  EXPECT_EQ(err.take(), "");
}

}  // namespace
