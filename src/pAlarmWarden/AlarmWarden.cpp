// The application frame of the fault handler: construction, start-up, subscriptions, mail
// routing and the step.
#include "AlarmWarden.h"

#include <iostream>

#include "BusVariables.h"
#include "CpuTemperature.h"
#include "FaultInputs.h"
#include "mbutil/MBUtils.h"

// The three fault records are set up here, each at level 0 with the current time and a null
// FaultMsgs, so the first fault cycle can post them whole even if no monitor has written yet.
AlarmWarden::AlarmWarden(std::string cpu_temperature_path)
    : m_cpu_temperature_path(std::move(cpu_temperature_path)) {
  errorMsgInit();
}

AlarmWarden::~AlarmWarden() = default;

const mailtable::Table<AlarmWarden>& AlarmWarden::inputs() {
  // Every input is read whatever its kind: a text read as a number is the lowest code, a number
  // read as a text is the empty text.
  static const mailtable::Table<AlarmWarden> table{
      {bus::anyKind(bus::DB_CLIENTS), &AlarmWarden::takeDbClients},
      {bus::anyKind(bus::EXITED_NORMALLY), &AlarmWarden::takeExcused},
      {bus::TIME, &AlarmWarden::takeUnhandled},
      {bus::anyKind(bus::uMission_fault_fb), &AlarmWarden::takeMissionFault},
      {bus::anyKind(bus::uDevice_monitor_fb), &AlarmWarden::takeDeviceMonitor},
      {bus::anyKind(bus::uMotion_fault_fb), &AlarmWarden::takeMotionFault}};
  return table;
}

// The config lines are handled before populateAntlerList, because a config line can change
// m_watch_all_antler, which decides whether the launcher's list is read. Subscriptions come last.
bool AlarmWarden::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  m_MissionReader.EnableVerbatimQuoting(false);
  STRING_LIST lines;
  // A missing block gives only a config warning; start-up goes on with the defaults.
  if (!m_MissionReader.GetConfiguration(GetAppName(), lines))
    reportConfigWarning("No config block found for " + GetAppName());
  for (const std::string& line : lines) handleConfigLine(line);
  if (m_watch_all_antler) populateAntlerList();
  RegisterVariables();
  return true;
}

// This runs on every connection, so the subscriptions are made again after a reconnect.
bool AlarmWarden::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void AlarmWarden::RegisterVariables() {
  AppCastingMOOSApp::RegisterVariables();
  inputs().subscribe(*this);
}

bool AlarmWarden::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) {
    // Table rows come first, so a table variable ending in "_STATUS" still goes to its own
    // handler. Other "_STATUS" names go to the status handler, and anything else gets a run
    // warning. The TIME row also leads to that warning.
    if (inputs().holds(msg.GetKey()))
      inputs().dispatch(*this, msg, takenPostings);
    else if (strEnds(msg.GetKey(), "_STATUS"))
      handleMailStatusUpdate(msg.GetString());
    else
      takeUnhandled(msg);
  }
  return true;
}

bool AlarmWarden::takeUnhandled(const CMOOSMsg& msg) {
  reportRunWarning("Unhandled Mail: " + msg.GetKey());
  return true;
}

bool AlarmWarden::takeMissionFault(const CMOOSMsg& msg) {
  m_Mission_fault_fb = alarmwarden::faultCodeOf(msg);
  return true;
}

bool AlarmWarden::takeMotionFault(const CMOOSMsg& msg) {
  m_Motion_fault_fb = alarmwarden::faultCodeOf(msg);
  return true;
}

bool AlarmWarden::takeDeviceMonitor(const CMOOSMsg& msg) {
  alarmwarden::DeviceFaultValues values;
  std::string reason;
  // On a failed read, the five values and Device_monitor keep what the last good record gave. The
  // reason goes to standard error and not to the report, and the message still counts as taken.
  if (!alarmwarden::readDeviceFaultValues(msg.GetString(), Device_monitor, values, reason)) {
    // The reader's text may run over several lines; the message is one.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    std::cerr << "Failed to parse the JSON: " << stripBlankEnds(reason) << std::endl;
    return true;
  }
  // The values are copied only after the whole record has been read, so the five inputs always
  // come from one record.
  m_batteryLevel = values.batteryLevel;
  m_faultBattery = values.faultBattery;
  m_faultEmergencyBattery = values.faultEmergencyBattery;
  m_faultLeakSensor = values.faultLeakSensor;
  m_faultThrust = values.faultThrust;
  return true;
}

// The temperature is read at every step. The fault cycle runs only when the cadence says it is
// due, and ran() takes this step's time only after the cycle has run. PostReport comes last, so
// the report shows the body this step may have just written.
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

// Reading "45678" gives 45.678, which is posted as "45.678". On failure "Failed" is posted
// instead, and m_CPU_temperature keeps its last value.
void AlarmWarden::CPUTempMonitor() {
  double celsius = 0;
  if (!alarmwarden::readCpuTemperature(m_cpu_temperature_path, celsius)) {
    Notify(bus::CPUTemperature.name, "Failed");
    return;
  }
  m_CPU_temperature = celsius;
  Notify(bus::CPUTemperature.name, alarmwarden::temperatureText(m_CPU_temperature));
}

// Before the first fault cycle the body is empty.
bool AlarmWarden::buildReport() {
  m_msgs << m_report_body;
  return true;
}
