// The application frame of the fault handler: construction, subscriptions, mail routing and
// the step.
#include "AlarmWarden.h"

#include <algorithm>
#include <iostream>

#include "CpuTemperature.h"
#include "FaultInputs.h"
#include "mbutil/MBUtils.h"

namespace {

constexpr const char* kServerName = "MOOSDB";

}  // namespace

AlarmWarden::AlarmWarden(std::string cpu_temperature_path)
    : m_cpu_temperature_path(std::move(cpu_temperature_path)) {
  errorMsgInit();
}

AlarmWarden::~AlarmWarden() = default;

bool AlarmWarden::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void AlarmWarden::RegisterVariables() {
  AppCastingMOOSApp::RegisterVariables();
  for (const char* variable : {"DB_CLIENTS", "EXITED_NORMALLY", "TIME", "uMission_fault_fb",
                               "uDevice_monitor_fb", "uMotion_fault_fb"})
    Register(variable, 0);
}

bool AlarmWarden::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) handleMail(msg);
  return true;
}

void AlarmWarden::handleMail(const CMOOSMsg& msg) {
  const std::string& key = msg.GetKey();
  if (key == "DB_CLIENTS") {
    // Only the bus server's list counts: a client could otherwise make a missing process look
    // present (the server refuses client names beginning with "MOOSDB").
    if (msg.GetSource() != kServerName) {
      reportRunWarning("DB_CLIENTS from " + msg.GetSource() + " ignored: only " + kServerName +
                       " lists the clients");
      return;
    }
    storeDbClients(msg.GetString());
    handleMailNewDBClients();
  } else if (strEnds(key, "_STATUS")) {
    handleMailStatusUpdate(msg.GetString());
  } else if (key == "EXITED_NORMALLY") {
    handleMailExcused(msg.GetString());
  } else if (key == "uMission_fault_fb") {
    m_Mission_fault_fb = alarmwarden::faultCodeOf(msg);
  } else if (key == "uMotion_fault_fb") {
    m_Motion_fault_fb = alarmwarden::faultCodeOf(msg);
  } else if (key == "uDevice_monitor_fb") {
    handleMailDeviceMonitor(msg.GetString());
  } else {
    reportRunWarning("Unhandled Mail: " + key);
  }
}

void AlarmWarden::handleMailDeviceMonitor(const std::string& text) {
  alarmwarden::DeviceFaultValues values;
  std::string reason;
  if (!alarmwarden::readDeviceFaultValues(text, Device_monitor, values, reason)) {
    // The reader's text may run over several lines; the message is one.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    std::cerr << "Failed to parse the JSON: " << stripBlankEnds(reason) << std::endl;
    return;
  }
  m_batteryLevel = values.batteryLevel;
  m_faultBattery = values.faultBattery;
  m_faultEmergencyBattery = values.faultEmergencyBattery;
  m_faultLeakSensor = values.faultLeakSensor;
  m_faultThrust = values.faultThrust;
}

bool AlarmWarden::Iterate() {
  AppCastingMOOSApp::Iterate();
  CPUTempMonitor();
  if (m_fault_cycle.due(m_curr_time, GetAppFreq())) {
    runFaultCycle();
    m_fault_cycle.ran(m_curr_time);
  }
  PostReport();
  return true;
}

void AlarmWarden::CPUTempMonitor() {
  double celsius = 0;
  if (!alarmwarden::readCpuTemperature(m_cpu_temperature_path, celsius)) {
    Notify("CPUTemperature", "Failed");
    return;
  }
  m_CPU_temperature = celsius;
  Notify("CPUTemperature", alarmwarden::temperatureText(m_CPU_temperature));
}

bool AlarmWarden::buildReport() {
  m_msgs << m_report_body;
  return true;
}
