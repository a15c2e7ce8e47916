#include "ModeLedger.h"

#include <iostream>

#include "JsonReadings.h"
#include "JsonText.h"

namespace {
const char* const kManualEnable = "uManual_enable_cmd";
const char* const kTaskFeedback = "uMission_task_fb";
const char* const kDeviceState = "uDevice_state_fb";
}  // namespace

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
  Register(kManualEnable, 0);
  Register(kTaskFeedback, 0);
}

bool ModeLedger::Iterate() {
  return true;
}

bool ModeLedger::OnNewMail(MOOSMSG_LIST& NewMail) {
  // An unreadable task feedback record skips only itself: the later messages of the batch still
  // count, and each message handled posts the record.
  for (const CMOOSMsg& msg : NewMail) {
    if (!takeInput(msg)) {
      std::cerr << "Failed to parse JSON string." << std::endl;
      continue;
    }
    Notify(kDeviceState, modeledger::opModeRecord(
                             modeledger::decideOpMode(opModeLists, manualState, missionState)));
  }
  return true;
}

bool ModeLedger::takeInput(const CMOOSMsg& msg) {
  if (msg.GetKey() == kManualEnable) {
    // A flag posted as text carries no number; the last one stays.
    if (msg.IsDouble()) manualState = msg.GetDouble();
    return true;
  }
  if (msg.GetKey() != kTaskFeedback) return true;
  Json::Value record;
  int state = 0;
  if (!jsontext::parseJsonObject(msg.GetString(), record) ||
      !jsontext::readAsInt(jsontext::memberOf(record, "state"), state))
    return false;
  missionState = state;
  return true;
}
