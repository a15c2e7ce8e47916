// The converters: the handlers of the records and set-points that become lines (RecordLines.h),
// posted on the converted variables; the writer logs those lines when the bus hands them back.
#include <iostream>

#include "BusVariables.h"
#include "JsonText.h"
#include "LogVault.h"

namespace {

const bus::Variable* const kFaultRecords[] = {&bus::uAWD_errorMsg1_fb, &bus::uAWD_errorMsg2_fb,
                                              &bus::uAWD_errorMsg3_fb};

void printParseError() {
  std::cout << "parse error" << std::endl;
}

}  // namespace

bool LogVault::takeDeviceMonitor(const CMOOSMsg& msg) {
  Json::Value record;
  std::string line;
  if (!jsontext::parseJson(msg.GetString(), record) ||
      !logvault::vehicleDataLine(record, MOOS::Time(), line)) {
    std::cerr << "Failed to parse JSON string." << std::endl;
    return false;
  }
  Notify(bus::uMotion_pose_log.name, line);
  return true;
}

bool LogVault::takeTaskFeedback(const CMOOSMsg& msg) {
  Json::Value record;
  std::string line;
  if (!jsontext::parseJson(msg.GetString(), record)) {
    printParseError();
    return true;
  }
  switch (logvault::missionHistoryLine(record, MOOS::Time(), line)) {
    case logvault::MissionLine::Made:
      Notify(bus::uMission_task_log.name, line);
      break;
    case logvault::MissionLine::NotRunning:
      break;
    case logvault::MissionLine::Unreadable:
      printParseError();
      break;
  }
  return true;
}

bool LogVault::takeFaultRecord(const CMOOSMsg& msg) {
  int recordIndex = 0;
  while (msg.GetKey() != kFaultRecords[recordIndex]->name) ++recordIndex;
  Json::Value record;
  if (!jsontext::parseJson(msg.GetString(), record)) {
    printParseError();
    return true;
  }
  std::string lines;
  std::string fault;
  const logvault::FaultText result = logvault::faultLogText(record, MOOS::Time(), lines, fault);
  // Fault handling posts every record again every cycle: an empty list is told once, until
  // that record holds faults again.
  bool& emptyShown = m_faultListEmptyShown[recordIndex];
  if (result != logvault::FaultText::Empty && record.isObject()) emptyShown = false;
  switch (result) {
    case logvault::FaultText::Made:
      Notify(bus::uAWD_errorMsg_log.name, lines);
      break;
    case logvault::FaultText::Empty:
      if (!emptyShown) std::cout << "faultMsgs empty" << std::endl;
      emptyShown = true;
      break;
    case logvault::FaultText::FaultIdNotArray:
      std::cout << fault << " FaultID is not array" << std::endl;
      break;
    case logvault::FaultText::Unreadable:
      printParseError();
      break;
  }
  return true;
}

bool LogVault::takeSetPoint(const CMOOSMsg& msg) {
  // A set-point posted as text carries no number to store.
  if (!msg.IsDouble()) return true;
  const std::string& key = msg.GetKey();
  const double value = msg.GetDouble();
  if (key == bus::DESIRED_HEADING.name) {
    driveLoopInfo.desiredHeading = value;
  } else if (key == bus::DESIRED_SPEED.name) {
    driveLoopInfo.desiredSpeed = value;
  } else {
    driveLoopInfo.desiredDepth = value;
  }
  Notify(bus::uMotion_desired_log.name, logvault::setPointLine(driveLoopInfo, MOOS::Time()));
  return true;
}
