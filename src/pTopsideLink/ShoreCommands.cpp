// Handlers of the console requests that carry plans and shore commands: each prints its
// receipt line, turns the request into the plan store and bus postings, and posts one
// client-command record.
#include <cstdio>
#include <iostream>

#include "ClientCommandLine.h"
#include "EntityParameterText.h"
#include "JsonReadings.h"
#include "JsonText.h"
#include "PlanRecord.h"
#include "PlanStore.h"
#include "TopsideLink.h"

namespace topsidelink {
namespace {

constexpr int kStartPauseMs = 2000;  // between the origin and the start, for the board link

void reportParseFailure() {
  std::cerr << "Failed to parse JSON string." << std::endl;
}

// stdout is flushed after each receipt printf, so the line appears before any standard-error
// output the handler writes next.
void flushReceipt() {
  std::fflush(stdout);
}

// Thrust and Heading of a manual drive command; false unless it is a JSON object whose two
// members, where present, are numbers an int and a float can hold.
bool readManualDrive(const std::string& text, int& thrust, float& heading) {
  // Members are read into locals first, so thrust and heading keep their values when any read
  // fails.
  Json::Value command;
  int readThrust = 0;
  float readHeading = 0;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readIntMember(command, "Thrust", readThrust) ||
      !jsontext::readFloatMember(command, "Heading", readHeading))
    return false;
  thrust = readThrust;
  heading = readHeading;
  return true;
}

}  // namespace
}  // namespace topsidelink

void TopsideLink::handlePlanDB(const IMC::PlanDB& request) {
  std::printf("server receive %s: %lf, %u, %u, %s\n", request.getName(), request.getTimeStamp(),
              unsigned(request.type), unsigned(request.op), request.plan_id.c_str());
  topsidelink::flushReceipt();
  // Anything other than a request is ignored once the receipt is printed, and so is any op other
  // than SET and GET_STATE.
  if (request.type != IMC::PlanDB::DBT_REQUEST) return;
  if (request.op == IMC::PlanDB::DBOP_SET) {
    planSet(request.info);
  } else if (request.op == IMC::PlanDB::DBOP_GET_STATE) {
    planGetState();
  }
}

void TopsideLink::planSet(const std::string& info) {
  Json::Value record;
  std::string taskName;
  if (!jsontext::parseJsonObject(info, record) ||
      !topsidelink::preparePlanRecord(record, MOOS::Time(), taskName)) {
    topsidelink::reportParseFailure();
    return;
  }
  // storePlan's result is not checked: it reports its own failure, and the PlanDB Set log line
  // below is posted either way.
  topsidelink::storePlan(planConfigPath, taskName, record, MOOS::Time());
  Notify(bus::uClient_plandbSet_log.name,
         topsidelink::ClientCommandLine("PlanDB Set", MOOS::Time()).field(taskName).text());
}

void TopsideLink::planGetState() {
  Json::Value store;
  // The read state is ignored. A missing, unreadable or corrupt store leaves an empty object,
  // which planList turns into a null list, so the reply still goes out.
  topsidelink::readPlanStore(planConfigPath, store);
  IMC::PlanDB reply;
  reply.type = IMC::PlanDB::DBT_SUCCESS;
  reply.op = IMC::PlanDB::DBOP_GET_STATE;
  reply.info = jsontext::writeJsonText(topsidelink::planList(store));
  size_t size = 0;
  // replyToConsoles fills size before serializing, so a reply that is too large can be reported
  // with its byte count, and one short failure reply is sent in its place.
  if (!replyToConsoles(reply, size)) {
    std::cerr << "PlanDB reply too large (" << size << " bytes)" << std::endl;
    IMC::PlanDB failure;
    failure.type = IMC::PlanDB::DBT_FAILURE;
    failure.op = IMC::PlanDB::DBOP_GET_STATE;
    failure.info = "plan list too large";
    replyToConsoles(failure, size);
  }
  Notify(bus::uClient_plandbGet_log.name,
         topsidelink::ClientCommandLine("PlanDB Get", MOOS::Time()).text());
}

void TopsideLink::handleSetEntityParameters(const IMC::SetEntityParameters& request) {
  std::printf("server receive %s: %lf\n", request.getName(), request.getTimeStamp());
  topsidelink::flushReceipt();
  topsidelink::ClientCommandLine line("SetEntityParameters", MOOS::Time());
  for (const IMC::EntityParameter* parameter : request.params) {
    Json::Value setting;
    std::string type, value;
    // The first parameter that fails stops the handler. Lines already printed for earlier
    // parameters stay printed, but no log posting is made for the request.
    if (!jsontext::parseJsonObject(parameter->value, setting) ||
        !jsontext::readAsString(jsontext::memberOf(setting, "type"), type) ||
        !jsontext::readAsString(jsontext::memberOf(setting, "value"), value)) {
      topsidelink::reportParseFailure();
      return;
    }
    std::fputs(topsidelink::entityParameterLine(request.name, parameter->name, type, value).c_str(),
               stdout);
    std::fflush(stdout);
    // Each parameter adds its entity name, parameter name and value to the one log line that is
    // posted after the loop.
    line.field(request.name).field(parameter->name).field(value);
  }
  Notify(bus::uClient_parameterSet_log.name, line.text());
}

void TopsideLink::handlePlanControl(const IMC::PlanControl& request) {
  std::printf("server receive %s: %lf, %s\n", request.getName(), request.getTimeStamp(),
              request.plan_id.c_str());
  topsidelink::flushReceipt();
  if (request.type != IMC::PlanControl::PC_REQUEST) return;
  std::string action;
  if (request.op == IMC::PlanControl::PC_START) {
    action = "start";
  } else if (request.op == IMC::PlanControl::PC_STOP) {
    action = "stop";
  }
  Json::Value command(Json::objectValue);
  command["action"] = action;
  command["taskName"] = request.plan_id;

  if (action == "start") {
    Json::Value store;
    topsidelink::readPlanStore(planConfigPath, store);
    topsidelink::PlanOrigin origin;
    // Without a stored plan there is no origin to give: the board link keeps the vehicle's.
    if (topsidelink::findPlanOrigin(store, request.plan_id, origin)) {
      Json::Value originCommand(Json::objectValue);
      // The float origin values are widened to double before they are written as JSON reals.
      originCommand["alt"] = static_cast<double>(origin.altitude);
      originCommand["lat"] = static_cast<double>(origin.lat);
      originCommand["lon"] = static_cast<double>(origin.lon);
      originCommand["task"] = request.plan_id;
      Notify(bus::uMission_origin_cmd.name, jsontext::writeJsonText(originCommand));
      MOOS::Pause(topsidelink::kStartPauseMs);
    }
    Notify(bus::uMission_action_cmd.name, jsontext::writeJsonText(command));
  } else if (action == "stop") {
    Notify(bus::uMission_action_cmd.name, jsontext::writeJsonText(command));
  }
  Notify(bus::uClient_planControl_log.name,
         topsidelink::ClientCommandLine("PlanControl", MOOS::Time())
             .field(request.plan_id)
             .field(action)
             .text());
}

void TopsideLink::handleVehicleCommand(const IMC::VehicleCommand& request) {
  std::printf("server receive %s: %lf, %u, %u\n", request.getName(), request.getTimeStamp(),
              unsigned(request.type), unsigned(request.command));
  topsidelink::flushReceipt();
  // Only command values 0 and 1 of a request switch manual mode, 1 on and 0 off. Other values and
  // types are logged but not acted on.
  if (request.type == IMC::VehicleCommand::VC_REQUEST && request.command <= 1)
    Notify(bus::uManual_enable_cmd.name, request.command == 1 ? 1.0 : 0.0);
  Notify(bus::uClient_manualEnable_log.name,
         topsidelink::ClientCommandLine("VehicleCommand", MOOS::Time())
             .field(std::to_string(request.command))
             .text());
}

void TopsideLink::handleRemoteActions(const IMC::RemoteActions& request) {
  std::printf("server receive %s: %lf, %s\n", request.getName(), request.getTimeStamp(),
              request.actions.c_str());
  topsidelink::flushReceipt();
  int thrust = 0;
  float heading = 0;
  // Only a well-formed drive command reaches the board link.
  if (topsidelink::readManualDrive(request.actions, thrust, heading))
    Notify(bus::uManual_drive_cmd.name, request.actions);
  // Heading is logged with six decimals. After a rejected command the logged Thrust and Heading
  // are the initial zeros, because readManualDrive leaves its outputs unchanged on failure.
  char headingText[64];
  std::snprintf(headingText, sizeof headingText, "%.6f", static_cast<double>(heading));
  Notify(bus::uClient_manualDrive_log.name,
         topsidelink::ClientCommandLine("RemoteActions", MOOS::Time())
             .field("Thrust")
             .field(std::to_string(thrust))
             .field("Heading")
             .field(headingText)
             .text());
}
