// The fault cycle: the process-status record, the monitors, and the postings of the three fault
// records, which are posted complete at every cycle, changed or not.
#include <ctime>

#include "AlarmWarden.h"
#include "BusVariables.h"
#include "JsonText.h"
#include "mbutil/MBUtils.h"

namespace {

// A record as posted: the stream writer's text and a line break.
std::string postedText(const Json::Value& record) {
  return jsontext::writeJsonText(record) + "\n";
}

}  // namespace

// The order must match m_fixed_processes, whose entry i holds the state of row i. The missing
// identifiers run from 901 to 905 and the overload identifiers from 1001 to 1005.
const std::array<AlarmWarden::FixedProcess, 5> AlarmWarden::kFixedProcesses = {{
    {"pHullLink", 901, 1001, "HLK_cpuload:"},
    {"pLogVault", 902, 1002, "LGV_cpuload:"},
    {"pDriveLoop", 903, 1003, "DLP_cpuload:"},
    {"pTopsideLink", 904, 1004, "TLK_cpuload:"},
    {"pSortieWatch", 905, 1005, "SKW_cpuload:"},
}};

void AlarmWarden::errorMsgInit() {
  for (Json::Value* record : {&uAWD_errorMsg1_fb, &uAWD_errorMsg2_fb, &uAWD_errorMsg3_fb}) {
    (*record)["FaultLevel"] = 0;
    (*record)["CurrentTime"] = convertSecondsToString();
    (*record)["FaultMsgs"] = Json::Value();
  }
}

// The time is local and to the second. "YYYY-MM-DD HH:MM:SS" is 19 characters, which fits the
// 32-byte buffer.
std::string AlarmWarden::convertSecondsToString() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// MoosAppStatus is refreshed first, because the status and overload monitors read it. The body is
// cleared before the monitors run; the overload monitor adds its load lines, and the three records
// are added after the postings.
void AlarmWarden::runFaultCycle() {
  updateMoosAppStatus();
  m_report_body.clear();  // the overload monitor writes the load lines first
  DeviceLeakageMonitor();
  DriveLoopMonitor();
  MoosAppStatusMonitor();
  MoosAppOverloadMonitor();
  MissionFaultMonitor();
  BatteryStatusMonitor();
  EmergencyBatteryMonitor();
  ThrustStatusMonitor();

  const std::string now = convertSecondsToString();
  const std::pair<const char*, Json::Value*> records[] = {
      {bus::uAWD_errorMsg1_fb.name, &uAWD_errorMsg1_fb},
      {bus::uAWD_errorMsg2_fb.name, &uAWD_errorMsg2_fb},
      {bus::uAWD_errorMsg3_fb.name, &uAWD_errorMsg3_fb}};
  // All three records get the same timestamp before any of them is posted, so one cycle's postings
  // carry one time.
  for (const auto& [variable, record] : records) (*record)["CurrentTime"] = now;
  for (const auto& [variable, record] : records) Notify(variable, postedText(*record));
  Notify(bus::MoosAppStatus.name, postedText(MoosAppStatus));
  for (const auto& [variable, record] : records)
    m_report_body += "\n" + jsontext::writeJsonText(*record);
  Notify(bus::m_curr_time.name, m_curr_time);
}

// An entry exists only for a name in m_map_alive, and it is never removed. The status is "OK" when
// the name is present, otherwise "EXCUSED" if the name is excused, otherwise "MISSING". A name
// with no load noted gets "0.00".
void AlarmWarden::updateMoosAppStatus() {
  for (const auto& [name, alive] : m_map_alive) {
    Json::Value& entry = MoosAppStatus[name];
    entry["Status"] = alive ? "OK" : (isExcused(name) ? "EXCUSED" : "MISSING");
    const auto load = m_map_now_cpuload.find(name);
    entry["CpuLoad"] = doubleToString(load == m_map_now_cpuload.end() ? 0.0 : load->second, 2);
  }
}
