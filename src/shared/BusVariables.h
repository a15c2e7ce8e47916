// The suite's bus vocabulary: every variable that crosses between processes (the programs, the
// helm, the navigation, the bus server, operators' pokes), with the kind of value it carries.
// Each comment says what the value holds, who writes it and who reads it. Programs name these
// variables only through this header, so a writer and its readers cannot drift apart; a mail
// table row is built from one of them (mailtable::Table).
//
// Each variable is also a state, a record or a command. The bus server hands a subscriber the
// current value of every variable it subscribes to, so a program that starts, restarts or
// reconnects receives old postings. A state (a flag, a set-point, navigation, a record renewed
// every step) is taken every time: its latest value is what holds. A record (a line to be logged,
// a lasting fact such as an excusal) counts whenever it was posted, once: a program takes each
// posting it has not taken yet, the current value at its start included. A command asks for an
// action, so each posting is carried out once and only by a program that ran when it was
// posted: a program takes none posted before it started, none stamped ahead of the clock (posted
// before the clock was set back) and none it has already taken (mailtable::TakenPostings).
#pragma once

namespace bus {

// What a posting carries: a number, or a text (a JSON record, a word, a log line). Any: the
// reader takes either, because it does not read the value.
enum class Kind { Number, Text, Any };

// State: every posting is taken, the latest holds. Record: each posting is taken once, whenever
// it was posted. Command: each posting is taken once, if posted while the program runs.
enum class Role { State, Record, Command };

struct Variable {
  const char* name;
  Kind kind;
  Role role = Role::State;
};

// The same variable, read whatever its kind (the reader does not look at the value's kind).
constexpr Variable anyKind(const Variable& v) {
  return Variable{v.name, Kind::Any, v.role};
}

// ---- Commands from the shore: written by the surface link ----------------------------------

// Mission action: JSON {"action": "start" | "stop", "taskName": <task>}; read by task management.
inline constexpr Variable uMission_action_cmd{"uMission_action_cmd", Kind::Text, Role::Command};
// Mission origin: JSON {"alt", "lat", "lon", "task"}, the origin of a plan being started; read by
// the board link, which keeps it in the origin file.
inline constexpr Variable uMission_origin_cmd{"uMission_origin_cmd", Kind::Text};
// Manual-enable flag: 1 manual control on, 0 off; read by task management, the board link and
// state management. A state; task management takes each posting once, as its handler drops a
// running task: the same posting, handed again with a renewed connection, changes nothing.
inline constexpr Variable uManual_enable_cmd{"uManual_enable_cmd", Kind::Number};
// Manual drive: JSON {"Thrust": percent, "Heading": degrees}, a console's remote actions as
// sent; read by the board link. A command to the link that ran when it was posted: a link that
// starts or restarts in manual mode rests the board until the operator's next command, and one
// handed again after a bus outage (which put the board at rest) does not drive it again.
inline constexpr Variable uManual_drive_cmd{"uManual_drive_cmd", Kind::Text, Role::Command};

// ---- Client-command records: written by the surface link, logged by data logging -----------
// Each is one text line naming the request and its fields: a record, so that each line is
// logged once, also one posted while data logging was down.

inline constexpr Variable uClient_plandbSet_log{"uClient_plandbSet_log", Kind::Text, Role::Record};
inline constexpr Variable uClient_plandbGet_log{"uClient_plandbGet_log", Kind::Text, Role::Record};
inline constexpr Variable uClient_parameterSet_log{"uClient_parameterSet_log", Kind::Text,
                                                   Role::Record};
inline constexpr Variable uClient_planControl_log{"uClient_planControl_log", Kind::Text,
                                                  Role::Record};
inline constexpr Variable uClient_manualEnable_log{"uClient_manualEnable_log", Kind::Text,
                                                   Role::Record};
inline constexpr Variable uClient_manualDrive_log{"uClient_manualDrive_log", Kind::Text,
                                                  Role::Record};

// ---- Vehicle state: written by the board link ----------------------------------------------

// Device-monitor record: JSON object of 32 members (drive mode, navigation, velocities,
// battery, device flags, fault masks, north and east, the origin), one per block of board
// telemetry; read by the surface link, fault handling and data logging.
inline constexpr Variable uDevice_monitor_fb{"uDevice_monitor_fb", Kind::Text};

// ---- Mission: written by task management ---------------------------------------------------

// Task feedback record: JSON {"destName", "errorCode", "state", "taskName"}, every step; read by
// the surface link, data logging, state management and fault handling.
inline constexpr Variable uMission_task_fb{"uMission_task_fb", Kind::Text};
// Mission fault code: 1, 2, 4 (helm faults), 11 to 14 (plan-store errors), 99 (other helm
// faults, at every step until cleared), 0 (cleared); read by fault handling. Each posting reports
// an event that task management has handled: a command, so a fault handler started later (the
// remedy for latched fault records) does not raise it again.
inline constexpr Variable uMission_fault_fb{"uMission_fault_fb", Kind::Number, Role::Command};
// Manual override: "false" while a task sends its points, "true" when it ends or is idle; read
// by motion control (without regard to case) and the helm.
inline constexpr Variable MOOS_MANUAL_OVERRIDE{"MOOS_MANUAL_OVERRIDE", Kind::Text};

// ---- Control: written by motion control ----------------------------------------------------

// Actuator command record: JSON {"elevator", "mode", "rudder", "thrust"} (integers), every step
// while control is held; read by the board link.
inline constexpr Variable uMotion_control_cmd{"uMotion_control_cmd", Kind::Text};
// Motion fault code, every step: 0, 1 (a stale input: control lost), 2 (the loop rate is off) or
// 10 + the PID parameter file's load result (a failed reload); read by fault handling.
inline constexpr Variable uMotion_fault_fb{"uMotion_fault_fb", Kind::Number};
// The commanded actuator values as numbers, for outside observers.
inline constexpr Variable DESIRED_THRUST{"DESIRED_THRUST", Kind::Number};
inline constexpr Variable DESIRED_RUDDER{"DESIRED_RUDDER", Kind::Number};
inline constexpr Variable DESIRED_ELEVATOR{"DESIRED_ELEVATOR", Kind::Number};

// ---- Faults: written by fault handling -----------------------------------------------------

// Fault records by severity: JSON objects of fault entries (FaultLevel, FirstRecvTime, ...),
// posted again complete at every fault cycle. 1 warnings, 2 faults, 3 leakage; all three read by
// data logging, 2 and 3 by task management, which takes each posting once (a record ends a
// running task).
inline constexpr Variable uAWD_errorMsg1_fb{"uAWD_errorMsg1_fb", Kind::Text};
inline constexpr Variable uAWD_errorMsg2_fb{"uAWD_errorMsg2_fb", Kind::Text};
inline constexpr Variable uAWD_errorMsg3_fb{"uAWD_errorMsg3_fb", Kind::Text};
// The on-board CPU temperature: degrees Celsius written as text ("45.678"), or "Failed", every
// step; read by the surface link.
inline constexpr Variable CPUTemperature{"CPUTemperature", Kind::Text};

// ---- From the helm (outside the suite; pHelmLite on the bench) -----------------------------

// Set-points: heading (degrees), speed (m/s), depth (m); read by motion control, data logging
// and the board emulator.
inline constexpr Variable DESIRED_HEADING{"DESIRED_HEADING", Kind::Number};
inline constexpr Variable DESIRED_SPEED{"DESIRED_SPEED", Kind::Number};
inline constexpr Variable DESIRED_DEPTH{"DESIRED_DEPTH", Kind::Number};
// Behaviour flags, "true" or "false": the last point of a run done, one point done; read by
// task management, which also resets them to "false". Completion reports: commands, so that a
// point is advanced once per report.
inline constexpr Variable END_WayPoint{"END_WayPoint", Kind::Text, Role::Command};
inline constexpr Variable CurrentPointComplete{"CurrentPointComplete", Kind::Text, Role::Command};
// A helm fault text ("DepthOut", "RegionOut", "TimeOut", "AltitudeOut", ...); read by task
// management.
inline constexpr Variable TaskFault{"TaskFault", Kind::Text, Role::Command};

// ---- To the helm: written by task management -----------------------------------------------
// Update texts of key=value pairs joined by "#", except HELM_MAP_CLEAR (the number 0) and RUN
// ("true" or "false"). The helm stand-in takes each posting of a route update (WPT_UPDATE,
// SPEED_UPDATE, DEPTH_UPDATE) and of OPREGION_RESET once: each starts or moves a route, or
// clears a fault.

inline constexpr Variable WPT_UPDATE{"WPT_UPDATE", Kind::Text};
inline constexpr Variable SPEED_UPDATE{"SPEED_UPDATE", Kind::Text};
inline constexpr Variable DEPTH_UPDATE{"DEPTH_UPDATE", Kind::Text};
inline constexpr Variable MAXDEEP_UPDATES{"MAXDEEP_UPDATES", Kind::Text};
inline constexpr Variable OPREGION_UPDATES{"OPREGION_UPDATES", Kind::Text};
inline constexpr Variable OPREGION_RESET{"OPREGION_RESET", Kind::Text};
inline constexpr Variable HELM_MAP_CLEAR{"HELM_MAP_CLEAR", Kind::Number};
inline constexpr Variable RUN{"RUN", Kind::Text};

// ---- From the navigation (outside the suite; uSimLite on the bench) ------------------------
// Local position (m east, m north, m down of the origin), geographic position (degrees), speed
// (m/s), depth (m), heading (degrees), yaw (radians) and pitch; read by the board link and
// motion control.

inline constexpr Variable NAV_X{"NAV_X", Kind::Number};
inline constexpr Variable NAV_Y{"NAV_Y", Kind::Number};
inline constexpr Variable NAV_Z{"NAV_Z", Kind::Number};
inline constexpr Variable NAV_LAT{"NAV_LAT", Kind::Number};
inline constexpr Variable NAV_LONG{"NAV_LONG", Kind::Number};
inline constexpr Variable NAV_SPEED{"NAV_SPEED", Kind::Number};
inline constexpr Variable NAV_DEPTH{"NAV_DEPTH", Kind::Number};
inline constexpr Variable NAV_HEADING{"NAV_HEADING", Kind::Number};
inline constexpr Variable NAV_YAW{"NAV_YAW", Kind::Number};
inline constexpr Variable NAV_PITCH{"NAV_PITCH", Kind::Number};

// ---- From the bus server -------------------------------------------------------------------

// The connected clients' names, comma-separated; read by fault handling. (Each process also
// posts its status record, <NAME>_STATUS: MOOS::StatusVariable.)
inline constexpr Variable DB_CLIENTS{"DB_CLIENTS", Kind::Text};

// ---- From operators and other outside posters: no program of the suite writes them -----------

// A command word for the shore test console ("SetPlan1", "StartPlan1", ...).
inline constexpr Variable Command{"Command", Kind::Text, Role::Command};
// "true" opens the task-sending window.
inline constexpr Variable SendTask{"SendTask", Kind::Text, Role::Command};
// A helm warning text; shown on the task-sending window's status line.
inline constexpr Variable BHV_WARNING{"BHV_WARNING", Kind::Text};
// Printed by the shore test console, nothing more.
inline constexpr Variable Key{"Key", Kind::Any};
inline constexpr Variable Value{"Value", Kind::Any};
// Reloads motion control's PID parameter file, whatever the value.
inline constexpr Variable uMotion_config_cmd{"uMotion_config_cmd", Kind::Any, Role::Command};
// The old spelling of MOOS_MANUAL_OVERRIDE, which motion control takes as the same flag.
inline constexpr Variable MOOS_MANUAL_OVERIDE{"MOOS_MANUAL_OVERIDE", Kind::Text};
// Subscribed by motion control, not acted on.
inline constexpr Variable PID_VERBOSE{"PID_VERBOSE", Kind::Any};
inline constexpr Variable SPEED_FACTOR{"SPEED_FACTOR", Kind::Any};
// "true" makes task management push its safety rules to the helm.
inline constexpr Variable SendSaftRules{"SendSaftRules", Kind::Text, Role::Command};
// Clears task management's helm fault, whatever the value.
inline constexpr Variable ClearFalut{"ClearFalut", Kind::Any, Role::Command};
// Device fault masks for the board link's device-monitor record.
inline constexpr Variable Fault_LeakSensor{"Fault_LeakSensor", Kind::Number};
inline constexpr Variable Fault_Battery{"Fault_Battery", Kind::Number};
inline constexpr Variable Fault_EmergencyBattery{"Fault_EmergencyBattery", Kind::Number};
inline constexpr Variable Fault_Thrust{"Fault_Thrust", Kind::Number};
// The name of a process that ended on purpose, so fault handling excuses its absence from then
// on: a lasting fact, so a fault handler started later is excused it too.
inline constexpr Variable EXITED_NORMALLY{"EXITED_NORMALLY", Kind::Text, Role::Record};
// Subscribed by fault handling, answered with a run warning.
inline constexpr Variable TIME{"TIME", Kind::Any};

// ---- For outside observers: no program of the suite reads them -----------------------------

// Operating mode: JSON {"opMode": n}, or "null"; from state management.
inline constexpr Variable uDevice_state_fb{"uDevice_state_fb", Kind::Text};
// Data logging's converted lines, which it also reads back and writes to its files: commands,
// so that each line is written once, by the logger that made it.
inline constexpr Variable uMotion_pose_log{"uMotion_pose_log", Kind::Text, Role::Command};
inline constexpr Variable uMission_task_log{"uMission_task_log", Kind::Text, Role::Command};
inline constexpr Variable uAWD_errorMsg_log{"uAWD_errorMsg_log", Kind::Text, Role::Command};
inline constexpr Variable uMotion_desired_log{"uMotion_desired_log", Kind::Text, Role::Command};
// Fault handling's process-status record (JSON) and its cycle's local time and step time.
inline constexpr Variable MoosAppStatus{"MoosAppStatus", Kind::Text};
inline constexpr Variable Current_Time{"Current_Time", Kind::Text};
inline constexpr Variable m_curr_time{"m_curr_time", Kind::Number};
// Motion control: whether it holds control, and which inputs went stale.
inline constexpr Variable HAS_CONTROL{"HAS_CONTROL", Kind::Text};
inline constexpr Variable PID_STALE{"PID_STALE", Kind::Text};
// Motion control's debug line of each loop run: wanted, current, error and output.
inline constexpr Variable PID_SPD_DEBUG{"PID_SPD_DEBUG", Kind::Text};
inline constexpr Variable PID_HDG_DEBUG{"PID_HDG_DEBUG", Kind::Text};
inline constexpr Variable PID_DEP_DEBUG{"PID_DEP_DEBUG", Kind::Text};

}  // namespace bus
