// The shore commands through the dispatch: receipt lines, client-command records, plan
// control, manual control and driving, and entity-parameter settings.
#include <cmath>
#include <memory>

#include "TopsideLinkFixture.h"

namespace {

using topsidetest::ImcConsole;

// The fake clock's start time, formatted with six decimals as it appears in the records.
const std::string kT = "1700000000.000000";  // the fake clock as the records write it

// Fixture for the shore-command tests. SetUp starts the app. The helpers return the printed
// receipt or drop the postings made while a plan is stored.
class ShoreCommands : public TopsideLinkFixture {
 protected:
  void SetUp() override { start(); }

  // Returns what dispatching the message printed to standard output, which is the receipt line, if
  // there is one.
  std::string stdoutOf(const IMC::Message& message) {
    testing::internal::CaptureStdout();
    dispatch(message);
    return testing::internal::GetCapturedStdout();
  }

  // Postings are cleared after the SET, so its record does not count in the later checks.
  void storePlan(const Json::Value& plan) {
    dispatch(planSet(text(plan)));
    harness->ClearPostings();
  }
};

// Starting from objectValue makes an empty list give {} rather than null. The result then compares
// equal to a parsed "{}".
Json::Value objectOf(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value object(Json::objectValue);
  for (const auto& [name, value] : members) object[name] = value;
  return object;
}

// Stamps the message with 1234.5 and takes ownership of the raw pointer. Each receipt line below
// shows this time as 1234.500000.
std::unique_ptr<IMC::Message> stamped(IMC::Message* message) {
  message->setTimeStamp(1234.5);
  return std::unique_ptr<IMC::Message>(message);
}

// The PlanDB receipt prints type and op as numbers and then the plan id. The LogBookControl
// receipt prints the command, the number of entries and the context of the last entry ("LIST"),
// and nothing after the comma when there are no entries.
TEST_F(ShoreCommands, EachHandledMessagePrintsItsReceiptLine) {
  auto* plan = new IMC::PlanDB;
  plan->type = IMC::PlanDB::DBT_SUCCESS;
  plan->op = IMC::PlanDB::DBOP_GET;
  plan->plan_id = "p1";
  auto* settings = new IMC::SetEntityParameters;
  auto* control = new IMC::PlanControl;
  control->type = IMC::PlanControl::PC_FAILURE;
  control->plan_id = "p2";
  auto* command = new IMC::VehicleCommand;
  command->type = IMC::VehicleCommand::VC_IN_PROGRESS;
  command->command = 7;
  auto* actions = new IMC::RemoteActions;
  actions->actions = "not json";
  auto* logBook = new IMC::LogBookControl;
  logBook->command = IMC::LogBookControl::LBC_REPLY;
  IMC::LogBookEntry entry;
  entry.type = IMC::LogBookEntry::LBET_ERROR;
  entry.context = "first";
  logBook->msg.push_back(entry);
  entry.type = IMC::LogBookEntry::LBET_WARNING;
  entry.context = "LIST";
  logBook->msg.push_back(entry);
  auto* emptyLogBook = new IMC::LogBookControl;
  emptyLogBook->command = IMC::LogBookControl::LBC_GET_ERR;

  // A vector of pairs holding unique_ptr cannot be built from an initializer list, because that
  // would copy. So the rows are emplaced inside a lambda and the vector is moved out.
  const std::vector<std::pair<std::unique_ptr<IMC::Message>, std::string>> cases = [&] {
    std::vector<std::pair<std::unique_ptr<IMC::Message>, std::string>> rows;
    rows.emplace_back(stamped(plan), "server receive PlanDB: 1234.500000, 1, 2, p1\n");
    rows.emplace_back(stamped(settings), "server receive SetEntityParameters: 1234.500000\n");
    rows.emplace_back(stamped(control), "server receive PlanControl: 1234.500000, p2\n");
    rows.emplace_back(stamped(command), "server receive VehicleCommand: 1234.500000, 2, 7\n");
    rows.emplace_back(stamped(actions), "server receive RemoteActions: 1234.500000, not json\n");
    rows.emplace_back(stamped(logBook), "server receive LogBookControl: 1234.500000, 3, 1, LIST\n");
    rows.emplace_back(stamped(emptyLogBook),
                      "server receive LogBookControl: 1234.500000, 2, 0, \n");
    // Heartbeat and EstimatedState are dispatched but print no receipt line.
    rows.emplace_back(stamped(new IMC::Heartbeat), "");
    rows.emplace_back(stamped(new IMC::EstimatedState), "");
    return rows;
  }();
  for (const auto& [message, line] : cases) {
    SCOPED_TRACE(message->getName());
    EXPECT_EQ(stdoutOf(*message), line);
  }
}

// Every CR or LF in the record becomes one blank each, so "p\r\n1" becomes "p  1" and "1.5\n"
// becomes "1.5 ". The settings record repeats the entity name before each parameter. LOAD leaves
// the action field empty. The drive record prints Thrust as an integer and Heading with six
// decimals.
TEST_F(ShoreCommands, EveryRequestPostsItsRecordWithLineBreaksAsBlanks) {
  IMC::SetEntityParameters settings;
  settings.name = "Ent\r";
  IMC::EntityParameter gain;
  gain.name = "Ga\nin";
  gain.value = R"({"type": "float", "value": "1.5\n"})";
  settings.params.push_back(gain);
  gain.name = "Mode";
  gain.value = R"({"type": "text", "value": "slow"})";
  settings.params.push_back(gain);
  IMC::VehicleCommand manual;
  manual.command = 2;
  IMC::RemoteActions drive;
  drive.actions = R"({"Thrust": -100, "Heading": -27.5})";

  // Row keeps a reference to the request. Every request is declared before rows and lives to the
  // end of the test.
  struct Row {
    const IMC::Message& request;
    const char* variable;
    std::string line;
  };
  const IMC::PlanDB set = planSet(text(samplePlan("p\n1")));
  const IMC::PlanDB get = planGetState();
  const IMC::PlanControl stop = planControl(IMC::PlanControl::PC_STOP, "p\r\n1");
  const IMC::PlanControl load = planControl(IMC::PlanControl::PC_LOAD, "p1");
  const std::vector<Row> rows = {
      {set, "uClient_plandbSet_log", "PlanDB Set:" + kT + ",p 1"},
      {get, "uClient_plandbGet_log", "PlanDB Get:" + kT},
      {settings, "uClient_parameterSet_log",
       "SetEntityParameters:" + kT + ",Ent ,Ga in,1.5 ,Ent ,Mode,slow"},
      {stop, "uClient_planControl_log", "PlanControl:" + kT + ",p  1,stop"},
      {load, "uClient_planControl_log", "PlanControl:" + kT + ",p1,"},
      {manual, "uClient_manualEnable_log", "VehicleCommand:" + kT + ",2"},
      {drive, "uClient_manualDrive_log", "RemoteActions:" + kT + ",Thrust,-100,Heading,-27.500000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    harness->ClearPostings();
    testing::internal::CaptureStdout();
    dispatch(row.request);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(textsOf(row.variable), std::vector<std::string>{row.line});
  }
}

// A START for a stored plan posts the origin, then the action at least 2 s later on the fake
// clock, then the record. The record's time, 1700000002, shows the clock moved 2 s from kT.
TEST_F(ShoreCommands, StartPostsTheStoredOriginThenWaitsThenStarts) {
  storePlan(samplePlan("p1", {{121.501, 31.201}}, 121.5, 31.2, 3.5));
  dispatch(planControl(IMC::PlanControl::PC_START, "p1"));

  const std::vector<CMOOSMsg> postings = harness->Postings();
  ASSERT_EQ(postings.size(), 3u);
  EXPECT_EQ(postings[0].GetKey(), "uMission_origin_cmd");
  EXPECT_EQ(postings[1].GetKey(), "uMission_action_cmd");
  EXPECT_EQ(postings[2].GetKey(), "uClient_planControl_log");
  EXPECT_GE(postings[1].GetTime() - postings[0].GetTime(), 2.0);

  Json::Value origin, action;
  ASSERT_TRUE(jsontext::parseJsonObject(postings[0].GetString(), origin));
  // The origin passes through single precision on its way.
  EXPECT_EQ(origin["lon"].asDouble(), static_cast<double>(121.5f));
  EXPECT_EQ(origin["lat"].asDouble(), static_cast<double>(31.2f));
  EXPECT_EQ(origin["alt"].asDouble(), 3.5);
  EXPECT_EQ(origin["task"].asString(), "p1");
  // The origin object has exactly four members: lon, lat, alt and task.
  EXPECT_EQ(origin.size(), 4u);
  ASSERT_TRUE(jsontext::parseJsonObject(postings[1].GetString(), action));
  EXPECT_EQ(action, objectOf({{"action", "start"}, {"taskName", "p1"}}));
  EXPECT_EQ(postings[2].GetString(), "PlanControl:1700000002.000000,p1,start");
}

// For an unknown plan the start action is still posted with the requested name, but there is no
// origin and no pause: the clock stays at kStartTime.
TEST_F(ShoreCommands, StartOfAPlanNotStoredGivesNoOriginAndNoPause) {
  storePlan(samplePlan("p1"));
  dispatch(planControl(IMC::PlanControl::PC_START, "p9"));
  EXPECT_TRUE(harness->PostingsOf("uMission_origin_cmd").empty());
  const std::vector<std::string> actions = textsOf("uMission_action_cmd");
  ASSERT_EQ(actions.size(), 1u);
  Json::Value action;
  ASSERT_TRUE(jsontext::parseJsonObject(actions[0], action));
  EXPECT_EQ(action, objectOf({{"action", "start"}, {"taskName", "p9"}}));
  EXPECT_EQ(clock.Now(), kStartTime);
  EXPECT_EQ(textsOf("uClient_planControl_log"),
            std::vector<std::string>{"PlanControl:" + kT + ",p9,start"});
}

// Only PC_REQUEST acts. STOP posts a stop action, while LOAD and GET post no action and a record
// with an empty action field. Other types post neither. No row posts an origin or moves the clock.
TEST_F(ShoreCommands, StopAndTheOtherOperationsAndTypes) {
  storePlan(samplePlan("p1"));
  struct Row {
    uint8_t type;
    uint8_t op;
    const char* action;  // null: no action posted
    const char* record;  // null: no record posted
  };
  const std::vector<Row> rows = {
      {IMC::PlanControl::PC_REQUEST, IMC::PlanControl::PC_STOP, "stop", ",p1,stop"},
      {IMC::PlanControl::PC_REQUEST, IMC::PlanControl::PC_LOAD, nullptr, ",p1,"},
      {IMC::PlanControl::PC_REQUEST, IMC::PlanControl::PC_GET, nullptr, ",p1,"},
      {IMC::PlanControl::PC_SUCCESS, IMC::PlanControl::PC_START, nullptr, nullptr},
      {IMC::PlanControl::PC_IN_PROGRESS, IMC::PlanControl::PC_STOP, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.op));
    harness->ClearPostings();
    dispatch(planControl(row.op, "p1", row.type));
    EXPECT_TRUE(harness->PostingsOf("uMission_origin_cmd").empty());
    const std::vector<std::string> actions = textsOf("uMission_action_cmd");
    if (row.action == nullptr) {
      EXPECT_TRUE(actions.empty());
    } else {
      ASSERT_EQ(actions.size(), 1u);
      Json::Value action;
      ASSERT_TRUE(jsontext::parseJsonObject(actions[0], action));
      EXPECT_EQ(action, objectOf({{"action", row.action}, {"taskName", "p1"}}));
    }
    const std::vector<std::string> records = textsOf("uClient_planControl_log");
    if (row.record == nullptr) {
      EXPECT_TRUE(records.empty());
    } else {
      EXPECT_EQ(records, std::vector<std::string>{"PlanControl:" + kT + row.record});
    }
  }
  EXPECT_EQ(clock.Now(), kStartTime);
}

// The flag is posted as a double equal to the command, and only for request-type commands 0 and 1.
// Every row still posts its record with the command number.
TEST_F(ShoreCommands, VehicleCommandSetsManualControlOnlyForRequestsZeroAndOne) {
  struct Row {
    uint8_t type;
    uint8_t command;
    int flag;  // -1: none posted
  };
  const std::vector<Row> rows = {
      {IMC::VehicleCommand::VC_REQUEST, 0, 0},  {IMC::VehicleCommand::VC_REQUEST, 1, 1},
      {IMC::VehicleCommand::VC_REQUEST, 2, -1}, {IMC::VehicleCommand::VC_REQUEST, 255, -1},
      {IMC::VehicleCommand::VC_SUCCESS, 1, -1}, {IMC::VehicleCommand::VC_FAILURE, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.command));
    harness->ClearPostings();
    IMC::VehicleCommand request;
    request.type = row.type;
    request.command = row.command;
    dispatch(request);
    const std::vector<CMOOSMsg> flags = harness->PostingsOf("uManual_enable_cmd");
    if (row.flag < 0) {
      EXPECT_TRUE(flags.empty());
    } else {
      ASSERT_EQ(flags.size(), 1u);
      EXPECT_TRUE(flags[0].IsDouble());
      EXPECT_EQ(flags[0].GetDouble(), row.flag);
    }
    EXPECT_EQ(textsOf("uClient_manualEnable_log"),
              std::vector<std::string>{"VehicleCommand:" + kT + "," + std::to_string(row.command)});
  }
}

// Only a JSON object whose Thrust and Heading are numbers that the app accepts is forwarded, as
// the original text, with extra members included. Thrust 12.9 is logged as 12 and missing members
// as 0. Refused actions log zeros.
TEST_F(ShoreCommands, RemoteActionsReachTheBoardLinkOnlyAsADriveObject) {
  struct Row {
    std::string actions;
    bool forwarded;
    std::string logged;  // after "RemoteActions:T,"
  };
  const std::vector<Row> rows = {
      {R"({"Thrust": -100, "Heading": -27.5})", true, "Thrust,-100,Heading,-27.500000"},
      {R"({"Heading": 90.25, "Thrust": 40, "Extra": [1]})", true, "Thrust,40,Heading,90.250000"},
      {R"({"Thrust": 12.9})", true, "Thrust,12,Heading,0.000000"},
      {"{}", true, "Thrust,0,Heading,0.000000"},
      {"not json", false, "Thrust,0,Heading,0.000000"},
      {"", false, "Thrust,0,Heading,0.000000"},
      {"[1, 2]", false, "Thrust,0,Heading,0.000000"},
      {"50", false, "Thrust,0,Heading,0.000000"},
      {R"({"Thrust": "50", "Heading": 1})", false, "Thrust,0,Heading,0.000000"},
      {R"({"Thrust": 50, "Heading": {"deg": 1}})", false, "Thrust,0,Heading,0.000000"},
      {R"({"Thrust": 1e12, "Heading": 1})", false, "Thrust,0,Heading,0.000000"},
      {R"({"Thrust": 5, "Heading": 1e300})", false, "Thrust,0,Heading,0.000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.actions);
    harness->ClearPostings();
    IMC::RemoteActions request;
    request.actions = row.actions;
    testing::internal::CaptureStdout();
    dispatch(request);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(textsOf("uManual_drive_cmd"),
              row.forwarded ? std::vector<std::string>{row.actions} : std::vector<std::string>{});
    EXPECT_EQ(textsOf("uClient_manualDrive_log"),
              std::vector<std::string>{"RemoteActions:" + kT + "," + row.logged});
  }
}

// The receipt shows 0.000000 because the request is not stamped. A float ignores leading blanks
// and trailing text (" -2.5e1kg" → -25), but gives 0 for hex or values past float range. A bool is
// 1 for any nonzero number and 0 for "true". An int stops at the first non-digit ("1e3" → 1,
// "-7.9" → -7) and gives 0 when it overflows or is empty. A word gives the first blank-separated
// word.
TEST_F(ShoreCommands, EntityParametersArePrintedByTheirType) {
  struct Row {
    std::string value;  // the JSON of the parameter's value
    std::string printed;
  };
  const std::vector<Row> rows = {
      {R"({"type": "float", "value": "1.5"})", "E, P: float, 1.500000\n"},
      {R"({"type": "float", "value": " -2.5e1kg"})", "E, P: float, -25.000000\n"},
      {R"({"type": "float", "value": "abc"})", "E, P: float, 0.000000\n"},
      {R"({"type": "float", "value": "0x10"})", "E, P: float, 0.000000\n"},
      {R"({"type": "float", "value": "1e39"})", "E, P: float, 0.000000\n"},
      {R"({"type": "float", "value": 2})", "E, P: float, 2.000000\n"},
      {R"({"type": "bool", "value": "0"})", "E, P: bool, 0\n"},
      {R"({"type": "bool", "value": "0.25"})", "E, P: bool, 1\n"},
      {R"({"type": "bool", "value": "-3"})", "E, P: bool, 1\n"},
      {R"({"type": "bool", "value": "true"})", "E, P: bool, 0\n"},
      {R"({"type": "int", "value": "42"})", "E, P: int, 42\n"},
      {R"({"type": "int", "value": "-7.9"})", "E, P: int, -7\n"},
      {R"({"type": "int", "value": "1e3"})", "E, P: int, 1\n"},
      {R"({"type": "int", "value": "99999999999"})", "E, P: int, 0\n"},
      {R"({"type": "int", "value": ""})", "E, P: int, 0\n"},
      {R"({"type": "word", "value": "  two words"})", "E, P: word, two\n"},
      {R"({"value": "plain"})", "E, P: , plain\n"},
      {R"({"type": "int"})", "E, P: int, 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    IMC::SetEntityParameters request;
    request.name = "E";
    IMC::EntityParameter parameter;
    parameter.name = "P";
    parameter.value = row.value;
    request.params.push_back(parameter);
    EXPECT_EQ(stdoutOf(request), "server receive SetEntityParameters: 0.000000\n" + row.printed);
  }
}

TEST_F(ShoreCommands, AnEntityParameterThatDoesNotReadStopsTheRequestWithoutARecord) {
  // In each case the first parameter reads and prints. The second fails, which prints one parse
  // error, stops the request and posts no settings record.
  for (const std::string bad : {"not json", "[1]", R"({"type": {"a": 1}, "value": "1"})",
                                R"({"type": "int", "value": [1]})"}) {
    SCOPED_TRACE(bad);
    harness->ClearPostings();
    IMC::SetEntityParameters request;
    request.name = "E";
    IMC::EntityParameter parameter;
    parameter.name = "first";
    parameter.value = R"({"type": "int", "value": "3"})";
    request.params.push_back(parameter);
    parameter.name = "second";
    parameter.value = bad;
    request.params.push_back(parameter);
    testing::internal::CaptureStderr();
    const std::string printed = stdoutOf(request);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to parse JSON string.\n");
    EXPECT_EQ(printed, "server receive SetEntityParameters: 0.000000\nE, first: int, 3\n");
    EXPECT_TRUE(harness->PostingsOf("uClient_parameterSet_log").empty());
  }
}

}  // namespace
