// Fault handling: watches which processes are on the bus and how loaded they are, turns the
// fault codes and fault bit masks of the other programs into three fault records by severity
// (1 warnings, 2 faults, 3 leakage), and posts the CPU temperature at every step.
//
// The process watch (ProcessWatch.cpp) keeps a watch list of process names, from the program's
// block, the launcher's ANTLER block and the bus server's DB_CLIENTS, and notes each as present,
// missing or excused. The fault cycle (FaultCycle.cpp, FaultMonitors.cpp) runs at the first
// step and then every 0.4 s of step time, whatever the status-report settings: it posts
// Current_Time, the three records, MoosAppStatus and m_curr_time, and leaves the report body
// that the next status report shows.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AlarmWarden_Info.h"
#include "FaultCycleCadence.h"
#include "MailTable.h"
#include "NameList.h"
#include "appcast/AppCastingMOOSApp.h"

class AlarmWarden : public AppCastingMOOSApp {
 public:
  // Bounds of the lists that grow from bus input; one run warning when a list is full.
  static constexpr std::size_t kMaxWatchedNames = 1024;
  static constexpr std::size_t kMaxExcusedNames = 1024;
  static constexpr std::size_t kMaxLoadNames = 1024;
  // The mission fault list grows by one identifier per change of code; it keeps this many.
  static constexpr std::size_t kMaxMissionFaultIds = 1024;
  static constexpr double kFaultCycleInterval = 0.4;

  // `cpu_temperature_path`: the file the temperature is read from at every step.
  explicit AlarmWarden(std::string cpu_temperature_path = alarmwarden::kCpuTemperaturePath);
  ~AlarmWarden() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  // Writes the report body of the last fault cycle.
  bool buildReport() override;
  // The base subscriptions, then the rows of inputs(). Safe on the communication thread: it only
  // subscribes.
  void RegisterVariables();

  // Read-back, for tests.
  const std::vector<std::string>& watchList() const { return m_watch_list.names(); }
  const std::vector<std::string>& excusedList() const { return m_excused_list.names(); }
  double allowRetractions() const { return m_allow_retractions; }
  bool watchAllAntler() const { return m_watch_all_antler; }
  bool watchAllDb() const { return m_watch_all_db; }

 private:
  // The five processes whose absence and overload are faults, in the order every monitor
  // handles them.
  struct FixedProcess {
    const char* name;
    int missing_id;
    int overload_id;
    const char* report_label;
  };
  static const std::array<FixedProcess, 5> kFixedProcesses;
  // What the two application monitors keep per fixed process (HLK_StatusStr, HLK_CPUloadStr,
  // HLK_cpuload, HLKLastTimeStatus and HLK_OverLoadFlag for pHullLink, and so on).
  struct FixedProcessState {
    std::string status_str;
    std::string cpuload_str;
    double cpuload = 0;
    std::string last_time_status = "OK";  // never goes back from "MISSING"
    bool overload_flag = false;
  };
  // A monitor's first-seen time: the platform clock at the first cycle with a non-zero input.
  struct FirstSeen {
    bool firstRecvFlag = false;
    double FirstRecvTime = 0;
    void note(bool input_nonzero);
  };
  // A monitor of one fault bit mask.
  struct MaskMonitorState {
    FirstSeen first_seen;
    uint32_t last_reported = 0;  // the mask last written; 0 at start
    Json::Value ids;             // working list of identifiers
  };

  // The bus inputs: the subscriptions, in this order, and the handler of each. The status
  // variables of the watched names are subscribed one by one as names are added
  // (addToWatchList) and handled by handleMailStatusUpdate.
  static const mailtable::Table<AlarmWarden>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  // The handlers (they never refuse a message: true).
  bool takeDbClients(const CMOOSMsg& msg);
  bool takeExcused(const CMOOSMsg& msg);
  bool takeUnhandled(const CMOOSMsg& msg);
  bool takeMissionFault(const CMOOSMsg& msg);
  bool takeDeviceMonitor(const CMOOSMsg& msg);
  bool takeMotionFault(const CMOOSMsg& msg);

  // Process watch.
  void handleConfigLine(const std::string& line);
  bool handleConfigWatchList(const std::string& value);
  bool handleConfigWatchItem(std::string item);
  bool handleConfigExcludeList(const std::string& value);
  bool handleConfigExcludeItem(std::string item);
  bool handleConfigList(const std::string& value, const std::string& key,
                        bool (AlarmWarden::*handle_item)(std::string));
  void handleConfigWatchAll(const std::string& value);
  void handleConfigAllowRetractions(const std::string& value);
  void handlePostMapping(const std::string& value);
  bool processIncluded(const std::string& name) const;
  bool processExcluded(const std::string& name) const;
  bool addToWatchList(std::string name);
  void populateAntlerList();
  void storeDbClients(const std::string& text);
  void handleMailNewDBClients();
  bool isAlive(std::string name) const;
  bool isExcused(const std::string& name) const;
  void procNotedHere(std::string name);
  void procNotedGone(std::string name);
  void procNotedExcused(std::string name);
  void handleMailStatusUpdate(const std::string& text);
  // True when a list of `size` entries, bounded by `limit`, may take one more; its first refusal
  // gives the run warning `full_warning` (`full_reported` remembers it).
  bool roomFor(std::size_t size, std::size_t limit, bool& full_reported,
               const std::string& full_warning);

  // Fault cycle.
  void errorMsgInit();
  void CPUTempMonitor();
  void runFaultCycle();
  void updateMoosAppStatus();
  void DeviceLeakageMonitor();
  void DriveLoopMonitor();
  void MoosAppStatusMonitor();
  void MoosAppOverloadMonitor();
  void MissionFaultMonitor();
  void BatteryStatusMonitor();
  void EmergencyBatteryMonitor();
  void ThrustStatusMonitor();
  void runMaskMonitor(MaskMonitorState& state, uint32_t mask, Json::Value& record, int level,
                      const char* fault_name, int first_id);
  bool MoosAppMissing() const;
  bool MoosAppOverload() const;
  std::string convertSecondsToString() const;

  // Process watch state. The lists and maps only grow.
  std::string m_db_clients;                          // text of the last DB_CLIENTS mail
  std::set<std::string> m_db_client_names;           // its items, trimmed
  alarmwarden::NameList m_watch_list;                // watched names, in the order added
  alarmwarden::NameList m_excused_list;              // EXITED_NORMALLY names, in arrival order
  std::map<std::string, bool> m_map_alive;           // per watched name: present now
  std::map<std::string, uint32_t> m_map_noted_here;  // per name: times noted present
  std::map<std::string, double> m_map_now_cpuload;   // per MOOSName: latest cpuload
  std::vector<std::string> m_include_list;           // entries of watch
  std::vector<bool> m_include_list_prefix;
  std::vector<std::string> m_exclude_list;  // entries of nowatch
  std::vector<bool> m_exclude_list_prefix;
  std::vector<std::pair<std::string, std::string>> m_post_mappings;  // accepted, no effect
  bool m_watch_all_antler = true;
  bool m_watch_all_db = true;
  double m_allow_retractions = -1;  // negative: always; else at most this many seconds after
  double m_noted_gone_wait = 10.0;  // seconds after start-up before anyone is noted gone
  double m_last_posting_time = 0;   // time base of the retraction rule; never changes
  bool m_watch_list_full_reported = false;
  bool m_excused_list_full_reported = false;
  bool m_load_list_full_reported = false;

  // Monitor inputs.
  int32_t m_Mission_fault_fb = 0;
  int32_t m_Motion_fault_fb = 0;
  uint32_t m_batteryLevel = 80;
  uint32_t m_faultBattery = 0;
  uint32_t m_faultEmergencyBattery = 0;
  uint32_t m_faultLeakSensor = 0;
  uint32_t m_faultThrust = 0;
  double m_CPU_temperature = 0;
  std::string m_cpu_temperature_path;

  // Records.
  Json::Value Device_monitor;   // the last device-monitor record read
  Json::Value MoosAppStatus;    // per process name: CpuLoad and Status
  Json::Value MoosApp_cpuLoad;  // the copy the overload monitor reads
  Json::Value uAWD_errorMsg1_fb;
  Json::Value uAWD_errorMsg2_fb;
  Json::Value uAWD_errorMsg3_fb;

  // Per-monitor state, never reset.
  MaskMonitorState m_leakage_monitor;
  MaskMonitorState m_battery_monitor;
  MaskMonitorState m_emergency_battery_monitor;
  MaskMonitorState m_thrust_monitor;
  FirstSeen m_motion_first_seen;
  bool motionFaultFlag1 = false;  // code 1 seen: its 1101 is in record 2
  bool motionFaultFlag2 = false;  // a code above 2 seen: its 1103 is in record 2
  bool motionFaultFlag3 = false;  // code 2 seen: its warning 1102 is in record 1
  FirstSeen m_mission_first_seen;
  int32_t misson_fault_lastTime = 0;  // the mission fault code of the previous fault cycle
  bool FirstLowPower_flag = false;    // the low-battery warning 700 is in record 1
  FirstSeen m_app_missing_first_seen;
  FirstSeen m_app_overload_first_seen;
  std::array<FixedProcessState, 5> m_fixed_processes;

  alarmwarden::FaultCycleCadence m_fault_cycle{kFaultCycleInterval};
  std::string m_report_body;  // written by the last fault cycle
};
