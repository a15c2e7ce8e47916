// The console's fixed requests: one per command word, with the sample plan records and the
// log-book request texts they carry.
#include <json/json.h>

#include <functional>
#include <utility>

#include "DeckConsole.h"
#include "JsonText.h"
#include "SamplePlans.h"

namespace deckconsole {
namespace {

// The plan id of every plan-set request, the same for all three sample-plan words. The two survey
// names below are what SetPlan1 and ModifyPlan1 (east) and SetPlan2 (west) are built under, and
// what the Start and Stop words ask for.
constexpr const char* kPlanDbPlanId = "BHV_Waypoint";
constexpr const char* kEastSurvey = "east_waypt_survey";
constexpr const char* kWestSurvey = "west_waypt_survey";
// Run keys of the log-book texts: the RetrLogBook words use only kRunOne; DeleLogBook uses both.
constexpr const char* kRunOne = "skua-870/2023-11-16/103058";
constexpr const char* kRunTwo = "skua-870/2023-11-16/105131";

// { run: { kind: { "file": name } } } for each (run, kind, name).
std::string logBookText(const std::vector<std::vector<const char*>>& files) {
  // Each inner vector needs at least three entries, and indexes 0 to 2 are not checked. Rows with
  // the same run merge into one object; a repeated run and kind keeps the last name. Example:
  // (kRunOne, "auv", …) and (kRunOne, "command", …) give one kRunOne key holding both kinds. An
  // empty list gives an empty object.
  Json::Value request(Json::objectValue);
  for (const std::vector<const char*>& file : files) request[file[0]][file[1]]["file"] = file[2];
  return jsontext::writeJsonText(request);
}

// The record text is taken by value and moved into the request. Every plan-set request goes under
// the single fixed plan id with op SET.
std::unique_ptr<IMC::Message> planSet(std::string info) {
  auto request = std::make_unique<IMC::PlanDB>();
  request->setTimeStamp();
  request->type = IMC::PlanDB::DBT_REQUEST;
  request->op = IMC::PlanDB::DBOP_SET;
  request->plan_id = kPlanDbPlanId;
  request->info = std::move(info);
  return request;
}

// Asks for the database state under the fixed id "Test" with no info; nothing of the console's
// state goes into it.
std::unique_ptr<IMC::Message> planList() {
  auto request = std::make_unique<IMC::PlanDB>();
  request->setTimeStamp();
  request->type = IMC::PlanDB::DBT_REQUEST;
  request->op = IMC::PlanDB::DBOP_GET_STATE;
  request->plan_id = "Test";
  return request;
}

std::unique_ptr<IMC::Message> planControl(uint8_t op, const char* planId) {
  auto request = std::make_unique<IMC::PlanControl>();
  request->setTimeStamp();
  request->type = IMC::PlanControl::PC_REQUEST;
  request->op = op;
  request->plan_id = planId;
  return request;
}

// Fixed test actions: heading -27.5 and thrust -100, sent as one JSON object text.
std::unique_ptr<IMC::Message> remoteActions() {
  Json::Value actions(Json::objectValue);
  actions["Heading"] = -27.5;
  actions["Thrust"] = -100;
  auto request = std::make_unique<IMC::RemoteActions>();
  request->setTimeStamp();
  request->actions = jsontext::writeJsonText(actions);
  return request;
}

std::unique_ptr<IMC::Message> vehicleCommand() {
  auto request = std::make_unique<IMC::VehicleCommand>();
  request->setTimeStamp();
  request->type = IMC::VehicleCommand::VC_REQUEST;
  request->command = 1;
  return request;
}

// Wraps exactly one INFO entry. GetLogBook passes context "LIST" with empty text; the retrieve
// words pass "RETR" and the delete word passes "DELE", each with a file-selection text.
std::unique_ptr<IMC::Message> logBook(uint8_t command, const char* context, std::string text) {
  IMC::LogBookEntry entry;
  entry.type = IMC::LogBookEntry::LBET_INFO;
  entry.context = context;
  entry.text = std::move(text);
  auto request = std::make_unique<IMC::LogBookControl>();
  request->setTimeStamp();
  request->command = command;
  request->msg.push_back(entry);
  return request;
}

// The word must match the Command text exactly. build runs at each request, so time stamps, the
// console's address and the plan origin are read fresh every send.
struct CommandWord {
  const char* word;
  std::function<std::unique_ptr<IMC::Message>(DeckConsole&)> build;
};

// Sets one entity parameter: `entity`'s `parameter` to the integer text `value`.
std::unique_ptr<IMC::Message> entitySetting(DeckConsole& console, const char* entity,
                                            const char* parameter, const char* value) {
  // One clock read stamps both the parameter and the request, so they carry the same time. The
  // parameter value is a JSON object text whose "value" is the string "30" or "1" and whose "type"
  // is "int".
  const double stamp = MOOS::Time();
  IMC::EntityParameter setting;
  setting.setTimeStamp(stamp);
  console.SetEntityStatus(setting, parameter, console.generateEntityValue(value, "int"));
  auto request = std::make_unique<IMC::SetEntityParameters>();
  request->setTimeStamp(stamp);
  request->name = entity;
  request->params.push_back(setting);
  return request;
}

const std::vector<CommandWord>& commandWords() {
  using IMC::LogBookControl;
  // Built once on the first call; later calls share it. The lookup walks the list in order, so
  // with a repeated word the first entry would win.
  static const std::vector<CommandWord> words{
      {"SetPlan1",
       [](DeckConsole& c) { return planSet(c.SetPlan1(deckconsole::kPlanSource, MOOS::Time())); }},
      {"SetPlan2",
       [](DeckConsole& c) { return planSet(c.SetPlan2(deckconsole::kPlanSource, MOOS::Time())); }},
      {"ModifyPlan1",
       [](DeckConsole& c) {
         // Same plan id and task id "1" as SetPlan1, but built from the modified east sample, so
         // it sends a changed east survey.
         return planSet(c.ModifyPlan1(deckconsole::kPlanSource, MOOS::Time()));
       }},
      {"GetPlanList", [](DeckConsole&) { return planList(); }},
      {"SetThrust", [](DeckConsole& c) { return entitySetting(c, "Thrust", "Pwm", "30"); }},
      {"SetIndicatorLight",
       [](DeckConsole& c) { return entitySetting(c, "IndicatorLight", "Status", "1"); }},
      {"StartPlan1",
       [](DeckConsole&) { return planControl(IMC::PlanControl::PC_START, kEastSurvey); }},
      {"StartPlan2",
       [](DeckConsole&) { return planControl(IMC::PlanControl::PC_START, kWestSurvey); }},
      {"StopPlan1",
       [](DeckConsole&) { return planControl(IMC::PlanControl::PC_STOP, kEastSurvey); }},
      {"StopPlan2",
       [](DeckConsole&) { return planControl(IMC::PlanControl::PC_STOP, kWestSurvey); }},
      {"RemoteActions", [](DeckConsole&) { return remoteActions(); }},
      {"VehicleCommand", [](DeckConsole&) { return vehicleCommand(); }},
      {"GetLogBook", [](DeckConsole&) { return logBook(LogBookControl::LBC_GET, "LIST", ""); }},
      {"RetrLogBook1",
       [](DeckConsole&) {
         return logBook(LogBookControl::LBC_GET, "RETR",
                        logBookText({{kRunOne, "auv", "auvData.mdat"}}));
       }},
      {"RetrLogBook2",
       [](DeckConsole&) {
         return logBook(LogBookControl::LBC_GET, "RETR",
                        logBookText({{kRunOne, "command", "clientCommand.txt"}}));
       }},
      {"RetrLogBook3",
       [](DeckConsole&) {
         return logBook(LogBookControl::LBC_GET, "RETR",
                        logBookText({{kRunOne, "mission", "missionHistory.txt"}}));
       }},
      {"DeleLogBook",
       [](DeckConsole&) {
         // The only word using LBC_CLEAR. Its three files span two runs: kRunOne's "auv" and
         // "command" merge under one key, and kRunTwo holds "mission".
         return logBook(LogBookControl::LBC_CLEAR, "DELE",
                        logBookText({{kRunOne, "auv", "auvData.mdat"},
                                     {kRunOne, "command", "clientCommand.txt"},
                                     {kRunTwo, "mission", "missionHistory.txt"}}));
       }},
  };
  return words;
}

}  // namespace
}  // namespace deckconsole

// The match is exact and case-sensitive, so "setplan1" returns null. A new message is built on
// each call and the caller owns it.
std::unique_ptr<IMC::Message> DeckConsole::requestFor(const std::string& word) {
  for (const deckconsole::CommandWord& command : deckconsole::commandWords())
    if (word == command.word) return command.build(*this);
  return nullptr;
}

// Copies the console's own address and plan origin into the record at call time, so the record
// carries whatever those fields hold when the command word is taken. The surface-link key set is
// used for every sample plan.
std::string DeckConsole::planRecord(const WayPointBehavior& plan, const char* taskId,
                                    double stamp) const {
  sampleplans::RecordExtras extras;
  extras.clientStamp = stamp;
  extras.taskId = taskId;
  extras.sourceAddress = ethernetIP;
  extras.originLon = initLon;
  extras.originLat = initLat;
  extras.originAltitude = initAlt;
  return sampleplans::planRecordText(sampleplans::KeySet::SurfaceLink, plan, extras);
}

// SetPlan1, SetPlan2 and ModifyPlan1 differ only in the sample, the survey name, the task id and
// the two trailing values handed to behaviour as they stand.
std::string DeckConsole::SetPlan1(const std::string& sourceName, double stamp) {
  return planRecord(sampleplans::behaviour(sampleplans::Sample::EastSurvey,
                                           deckconsole::kEastSurvey, sourceName, 1, false),
                    "1", stamp);
}

std::string DeckConsole::SetPlan2(const std::string& sourceName, double stamp) {
  return planRecord(sampleplans::behaviour(sampleplans::Sample::WestSurvey,
                                           deckconsole::kWestSurvey, sourceName, -1, true),
                    "2", stamp);
}

std::string DeckConsole::ModifyPlan1(const std::string& sourceName, double stamp) {
  return planRecord(sampleplans::behaviour(sampleplans::Sample::ModifiedEastSurvey,
                                           deckconsole::kEastSurvey, sourceName, 3, false),
                    "1", stamp);
}

// Overwrites both fields of the parameter and always returns 0.
int DeckConsole::SetEntityStatus(IMC::EntityParameter& parameter, const std::string& name,
                                 const std::string& value) {
  parameter.name = name;
  parameter.value = value;
  return 0;
}

// The value stays a JSON string even when type says "int".
std::string DeckConsole::generateEntityValue(const std::string& value, const std::string& type) {
  Json::Value object(Json::objectValue);
  object["value"] = value;
  object["type"] = type;
  return jsontext::writeJsonText(object);
}
