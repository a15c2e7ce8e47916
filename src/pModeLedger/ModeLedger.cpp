// The mode ledger's application: start-up, subscriptions, mail and the step.
#include "ModeLedger.h"

#include <iostream>

#include "BusVariables.h"
#include "JsonReadings.h"
#include "JsonText.h"

const mailtable::Table<ModeLedger>& ModeLedger::inputs() {
  // Both inputs are read whatever their kind: a flag posted as text is not a number and keeps
  // the last flag; a task feedback "record" posted as a number is an empty text and unreadable.
  static const mailtable::Table<ModeLedger> table{
      {bus::anyKind(bus::uManual_enable_cmd), &ModeLedger::takeManualEnable},
      {bus::anyKind(bus::uMission_task_fb), &ModeLedger::takeTaskFeedback}};
  return table;
}

bool ModeLedger::OnStartUp() {
  // The block holds only the platform's keys; no global value is read.
  m_MissionReader.EnableVerbatimQuoting(false);
  RegisterVariables();
  return true;
}

bool ModeLedger::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void ModeLedger::RegisterVariables() {
  inputs().subscribe(*this);
}

bool ModeLedger::Iterate() {
  return true;
}

bool ModeLedger::OnNewMail(MOOSMSG_LIST& NewMail) {
  // Every message handled posts the record, whatever its name; an unreadable one skips only
  // itself, and the later messages of the batch still count.
  for (const CMOOSMsg& msg : NewMail) {
    if (!inputs().dispatch(*this, msg, takenPostings)) continue;
    Notify(bus::uDevice_state_fb.name, modeledger::opModeRecord(modeledger::decideOpMode(
                                           opModeLists, manualState, missionState)));
  }
  return true;
}

bool ModeLedger::takeManualEnable(const CMOOSMsg& msg) {
  if (msg.IsDouble()) manualState = msg.GetDouble();
  return true;
}

bool ModeLedger::takeTaskFeedback(const CMOOSMsg& msg) {
  Json::Value record;
  int state = 0;  // a record without state reads as status 0
  if (!jsontext::parseJsonObject(msg.GetString(), record) ||
      !jsontext::readAsInt(jsontext::memberOf(record, "state"), state)) {
    std::cerr << "Failed to parse JSON string." << std::endl;
    return false;
  }
  missionState = state;
  return true;
}
