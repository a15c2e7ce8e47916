// The eight monitors of the fault cycle. Each writes into a record by setting the record's
// level and the fault entry's first-seen time and source, then appending identifiers to the
// entry's FaultID or replacing the list. Records only grow: FaultLevel never returns to 0 and
// entries are never removed.
#include <cstdlib>
#include <sstream>

#include "AlarmWarden.h"
#include "BusVariables.h"
#include "FaultInputs.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace {

constexpr const char* kDeviceSource = "AUV";
constexpr const char* kProcessSource = "MOOSDB";
constexpr double kOverloadPercent = 80;
constexpr uint32_t kLowBatteryLevel = 20;

// Sets the record's level and the entry's first-seen time and source; returns the entry.
Json::Value& writeFault(Json::Value& record, int level, const char* fault_name, double first_seen,
                        const char* source) {
  record["FaultLevel"] = level;
  Json::Value& entry = record["FaultMsgs"][fault_name];
  entry["FirstRecvTime"] = first_seen;
  entry["Source"] = source;
  return entry;
}

void appendFault(Json::Value& record, int level, const char* fault_name, double first_seen,
                 const char* source, int id) {
  writeFault(record, level, fault_name, first_seen, source)["FaultID"].append(id);
}

std::string textOf(const Json::Value& value) {
  return value.isString() ? value.asString() : std::string();
}

}  // namespace

void AlarmWarden::FirstSeen::note(bool input_nonzero) {
  if (firstRecvFlag || !input_nonzero) return;
  firstRecvFlag = true;
  FirstRecvTime = MOOSTime();
}

// A mask is written when it is not 0 and differs from the mask last written; the identifiers
// of its set bits replace the entry's list. So a mask that falls to 0 and returns with the same
// bits is not written again.
void AlarmWarden::runMaskMonitor(MaskMonitorState& state, uint32_t mask, Json::Value& record,
                                 int level, const char* fault_name, int first_id) {
  state.first_seen.note(mask != 0);
  if (mask == 0 || mask == state.last_reported) return;
  state.ids = alarmwarden::maskFaultIds(mask, first_id);
  writeFault(record, level, fault_name, state.first_seen.FirstRecvTime, kDeviceSource)["FaultID"] =
      state.ids;
  state.last_reported = mask;
}

void AlarmWarden::DeviceLeakageMonitor() {
  runMaskMonitor(m_leakage_monitor, m_faultLeakSensor, uAWD_errorMsg3_fb, 3,
                 "uSensor_leakage_fault", 1);
}

// Codes 1, 2 and above 2 are each written once per run; 0 and negative codes write nothing.
void AlarmWarden::DriveLoopMonitor() {
  const int32_t code = m_Motion_fault_fb;
  m_motion_first_seen.note(code != 0);
  const double first_seen = m_motion_first_seen.FirstRecvTime;
  const char* const fault = "uMotion_control_fault";
  const char* const source = "DriveLoop";
  if (code == 1 && !motionFaultFlag1) {
    appendFault(uAWD_errorMsg2_fb, 2, fault, first_seen, source, 1101);
    motionFaultFlag1 = true;
  } else if (code > 2 && !motionFaultFlag2) {
    appendFault(uAWD_errorMsg2_fb, 2, fault, first_seen, source, 1103);
    motionFaultFlag2 = true;
  } else if (code == 2 && !motionFaultFlag3) {
    appendFault(uAWD_errorMsg1_fb, 1, fault, first_seen, source, 1102);
    motionFaultFlag3 = true;
  }
}

// A fixed process's missing identifier is appended the first time its status reads "MISSING";
// its last status never goes back, so each identifier comes at most once per run.
void AlarmWarden::MoosAppStatusMonitor() {
  for (std::size_t i = 0; i < kFixedProcesses.size(); ++i) {
    // A fixed name that is not watched stands in the record with a null Status.
    m_fixed_processes[i].status_str = textOf(MoosAppStatus[kFixedProcesses[i].name]["Status"]);
  }
  const bool missing = MoosAppMissing();
  m_app_missing_first_seen.note(missing);
  if (missing) {
    Json::Value& entry = writeFault(uAWD_errorMsg2_fb, 2, "uSoftWare_appMiss_fault",
                                    m_app_missing_first_seen.FirstRecvTime, kProcessSource);
    for (std::size_t i = 0; i < kFixedProcesses.size(); ++i) {
      FixedProcessState& process = m_fixed_processes[i];
      if (process.status_str == "MISSING" && process.last_time_status != "MISSING") {
        entry["FaultID"].append(kFixedProcesses[i].missing_id);
        process.last_time_status = "MISSING";
      }
    }
  }
  Notify(bus::Current_Time.name, convertSecondsToString());
}

// The load compared is the two-decimal text of the record, so 80.004 reads as 80.00.
void AlarmWarden::MoosAppOverloadMonitor() {
  MoosApp_cpuLoad = MoosAppStatus;
  std::ostringstream lines;
  for (std::size_t i = 0; i < kFixedProcesses.size(); ++i) {
    FixedProcessState& process = m_fixed_processes[i];
    const Json::Value& entry = jsontext::memberOf(MoosApp_cpuLoad, kFixedProcesses[i].name);
    process.cpuload_str = textOf(jsontext::memberOf(entry, "CpuLoad"));
    process.cpuload = std::atof(process.cpuload_str.c_str());
    lines << kFixedProcesses[i].report_label << process.cpuload << "\n";
  }
  m_report_body += lines.str();
  const bool overload = MoosAppOverload();
  m_app_overload_first_seen.note(overload);
  if (!overload) return;
  Json::Value& entry = writeFault(uAWD_errorMsg1_fb, 1, "uSoftWare_appOverload_fault",
                                  m_app_overload_first_seen.FirstRecvTime, kProcessSource);
  for (std::size_t i = 0; i < kFixedProcesses.size(); ++i) {
    FixedProcessState& process = m_fixed_processes[i];
    if (process.cpuload > kOverloadPercent && !process.overload_flag) {
      entry["FaultID"].append(kFixedProcesses[i].overload_id);
      process.overload_flag = true;
    }
  }
}

// A code is written when it is not 0 and differs from the code of the previous cycle, so a
// code that returns after another code, or after 0, is appended again.
void AlarmWarden::MissionFaultMonitor() {
  const int32_t code = m_Mission_fault_fb;
  m_mission_first_seen.note(code != 0);
  const char* const fault = "uMission_status_fault";
  if (code != 0 && code != misson_fault_lastTime) {
    // A poster that keeps changing the code must not grow the record without end.
    const Json::Value& ids =
        jsontext::memberOf(jsontext::memberOf(uAWD_errorMsg2_fb["FaultMsgs"], fault), "FaultID");
    if (ids.size() < kMaxMissionFaultIds)
      appendFault(uAWD_errorMsg2_fb, 2, fault, m_mission_first_seen.FirstRecvTime, "SortieWatch",
                  alarmwarden::missionFaultId(code));
    else
      reportRunWarning("Mission fault list full: only the first 1024 changes of code are kept");
  }
  misson_fault_lastTime = code;
}

// The low-battery warning comes once per run, with the time of the cycle that writes it.
void AlarmWarden::BatteryStatusMonitor() {
  if (m_batteryLevel < kLowBatteryLevel && !FirstLowPower_flag) {
    appendFault(uAWD_errorMsg1_fb, 1, "uBattery_level_warning", MOOSTime(), kDeviceSource, 700);
    FirstLowPower_flag = true;
  }
  runMaskMonitor(m_battery_monitor, m_faultBattery, uAWD_errorMsg2_fb, 2, "uBattery_status_fault",
                 501);
}

void AlarmWarden::EmergencyBatteryMonitor() {
  runMaskMonitor(m_emergency_battery_monitor, m_faultEmergencyBattery, uAWD_errorMsg2_fb, 2,
                 "uEmergency_Battery_fault", 509);
}

void AlarmWarden::ThrustStatusMonitor() {
  runMaskMonitor(m_thrust_monitor, m_faultThrust, uAWD_errorMsg2_fb, 2, "uPropeller_status_fault",
                 701);
}

bool AlarmWarden::MoosAppMissing() const {
  for (const FixedProcessState& process : m_fixed_processes)
    if (process.status_str == "MISSING") return true;
  return false;
}

bool AlarmWarden::MoosAppOverload() const {
  for (const FixedProcessState& process : m_fixed_processes)
    if (process.cpuload > kOverloadPercent) return true;
  return false;
}
