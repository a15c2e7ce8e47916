// Mail: helm flags and faults, mission action commands, manual control, fault records and
// the operator's requests. Mail changes the status; the step of the same tick acts on it.
#include <iostream>

#include "JsonReadings.h"
#include "JsonText.h"
#include "SortieClerk.h"

namespace sortiewatch {
namespace {

// The mission fault code of a helm fault text.
int helmFaultCode(const std::string& text) {
  if (text == "AltitudeOut") return 4;
  if (text == "DepthOut") return 1;
  if (text == "RegionOut" || text == "TimeOut") return 2;
  return SortieClerk::kOtherHelmFault;
}

// A scalar member as text; "" for a missing member, an array or an object.
std::string memberText(const Json::Value& object, const char* name) {
  std::string text;
  if (!jsontext::readAsString(jsontext::memberOf(object, name), text)) text.clear();
  return text;
}

}  // namespace
}  // namespace sortiewatch

// The helm's completion flags. The clerk's own resets to "false", which the server hands back,
// are no report of the helm: the reset step clears the flags itself, and the resets of a renewed
// connection must not clear a flag the helm posted during the outage.
bool SortieClerk::takeEndFlag(const CMOOSMsg& msg) {
  if (msg.GetSource() != GetAppName()) current_node_complete = msg.GetString() == "true";
  return true;
}

bool SortieClerk::takePointFlag(const CMOOSMsg& msg) {
  if (msg.GetSource() != GetAppName()) current_pol_complete = msg.GetString() == "true";
  clearHelmFlag();
  return true;
}

bool SortieClerk::takeSafetyRulesRequest(const CMOOSMsg& msg) {
  if (msg.GetString() == "true") {
    changeState(CONFIG);
    st = 40;
  }
  return true;
}

bool SortieClerk::takeFaultClear(const CMOOSMsg&) {
  st = 39;
  changeState(FAULT);
  return true;
}

bool SortieClerk::takeActionCommand(const CMOOSMsg& msg) {
  Json::Value command;
  jsontext::parseJsonClassic(msg.GetString(), command);  // what was read before an error is used
  RepList["FormTLR"] = command;
  const std::string action = sortiewatch::memberText(command, "action");
  if (action == "start") {
    taskName = sortiewatch::memberText(command, "taskName");
    changeState(RUN);
    std::cout << "Sortie Clerk Status is Run!!!" << std::endl;
    start = true;
    st = 10;
  } else if (action == "stop") {
    taskName.clear();
    changeState(UNRUN);
    std::cout << "Sortie Clerk Status is UnRun!!!" << std::endl;
    st = 20;
  } else {
    RepList["RunWaring"] = "form TLR have unhandle action : " + action;
  }
  return true;
}

bool SortieClerk::takeTaskFault(const CMOOSMsg& msg) {
  changeState(FAULT);
  faultMsg = msg.GetString();
  faultNumber = sortiewatch::helmFaultCode(faultMsg);
  takeFaultCode(faultNumber);
  return true;
}

bool SortieClerk::takeFaultRecord(const CMOOSMsg& msg) {
  Json::Value record;
  int level = 0;
  // The level reads as an integer the way the JSON library's asInt reads it: true is 1, false
  // and null are 0, a real keeps its integer part; a text, an array, an object or a number
  // beyond the int range is no level.
  if (!jsontext::parseJsonClassic(msg.GetString(), record) ||
      !jsontext::readAsInt(jsontext::memberOf(record, "FaultLevel"), level) || level == 0)
    return true;
  // A helm or plan-store code still to be posted keeps its place.
  if (unpostedFaultCode == 0) faultNumber = kFaultRecordNumber;
  // Fault handling posts its records again at every fault cycle, faster than the fault steps
  // reach the reset step, and their level never returns to 0. So only a record that finds the
  // helm running ends the task, once: the reset step stops the helm, and later records only
  // set the fault number until a new start has the helm running again.
  if (helmRuns()) endTaskOnFaultRecord();
  return true;
}

void SortieClerk::endTaskOnFaultRecord() {
  start = false;
  if (state == RUN) {
    changeState(FAULT);  // the sub-step is kept: the fault steps begin with their dispatch
  } else if (state == FAULT && st == 38) {
    // An unknown helm fault, posted at every step and never leading to the reset step: the
    // dispatch runs again, for the fault number as the record leaves it.
    st = 30;
  }
  // Any other status is already on its way to the reset step: idle and manual control take it
  // next, the safety rules and the other fault steps through idle.
}

bool SortieClerk::takeManualEnable(const CMOOSMsg& msg) {
  changeState(msg.IsDouble() && msg.GetDouble() == 1.0 ? MANUAL : UNRUN);
  return true;
}

void SortieClerk::changeState(Status next) {
  if (state == FAULT && next != FAULT) postUnpostedFaultCode();
  state = next;
}

void SortieClerk::takeFaultCode(int code) {
  // A different code taken before the last one was posted: post that one now.
  if (unpostedFaultCode != code) postUnpostedFaultCode();
  // 99 needs no keeping: its step posts it at every tick.
  if (code != kOtherHelmFault) unpostedFaultCode = code;
}

void SortieClerk::postUnpostedFaultCode() {
  if (unpostedFaultCode == 0) return;
  postFaultNumber(unpostedFaultCode);
  unpostedFaultCode = 0;
}
