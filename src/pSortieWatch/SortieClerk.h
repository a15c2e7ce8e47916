// Task management: runs one stored task at a time through the helm. A mission action command
// starts or stops a task; each step of the status machine reads the task from the plan store
// into a queue of node texts, sends the nodes to the helm one by one (a run of track vertices
// as one polygon) and advances on the helm's completion flags. Helm faults and plan-store errors
// put the clerk into its fault status and give the mission fault code; a fault record of fault
// handling ends, that way, a task whose helm runs, and otherwise only sets the fault number.
// Every step posts the task feedback record.
//
// A renewed bus connection stops the helm (RUN = "false"); a task it was running goes on at the
// next step, from the point it holds, or from the next one when the helm reported that point
// reached during the outage. The manual-enable flag and the fault records the server hands over
// again with the connection are postings already taken: they leave the task going.
//
// Threads: OnConnectToServer (and with it RegisterVariables and InitConfig) runs on the
// communication thread. It only reads the fixed safety rules and waypoint settings, which are
// constant, and raises the atomic `connectionRenewed` flag; everything else runs on the
// application thread.
#pragma once

#include <json/json.h>

#include <atomic>
#include <list>
#include <string>

#include "BusVariables.h"
#include "MailTable.h"
#include "appcast/AppCastingMOOSApp.h"

class SortieClerk : public AppCastingMOOSApp {
 public:
  // Task status, published as the feedback record's `state`.
  enum Status { FAULT = 0, UNRUN = 1, MANUAL = 2, RUN = 3, CONFIG = 5 };
  // Type of a node text, from its type code (field 0).
  enum TaskType {
    WAYPOINTS = 0,     // "@1": a single waypoint
    CONSTDEPTH = 1,    // never produced
    CONSTSPEED = 2,    // never produced
    CONSTHEADING = 3,  // "@3": decoded, never produced
    WAYPOLYGON = 4,    // "@2": a track vertex
    NOTYPE = 5         // any other code
  };

  // Fault numbers with a meaning of their own: a fault record with a nonzero level, and a
  // helm fault text that names no known fault.
  static constexpr int kFaultRecordNumber = 1111;
  static constexpr int kOtherHelmFault = 99;

  SortieClerk();
  // Stops the helm and hands control back: RUN = "false", MOOS_MANUAL_OVERRIDE = "true".
  ~SortieClerk() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool buildReport() override;

  bool RegisterVariables();
  // Builds the task feedback record, keeps it in the report map and posts it.
  void postReportToTLR();
  void postFaultNumber(int number);
  // The helm starts running the task; control leaves manual.
  void taskStart();
  // The last node is done: the helm stops, the clerk is idle, control returns to manual.
  void taskFinish();
  // Resets the helm flags and RUN, then pushes the safety rules and waypoint settings.
  void InitConfig();

  // Reads the task `name` from the plan store into the node queue. 0, or the task-file
  // error: 1 no such task (or no readable store), 2 the record is not an object or names
  // another task, 3 its points are not an array, 4 a point that cannot make a node.
  int readTaskFile(std::string name);

  // Node texts: type code, north, east, depth, speed and name joined by ",".
  // Removes and returns the front node; "" for an empty queue.
  static std::string getNode(std::list<std::string>& list);
  // Field `index` of a node text into `word`; false (word = the last field) when it has fewer.
  static bool getWord(std::string text, int index, std::string& word);
  static TaskType getTaskTpye(std::string node);
  static std::string getWayPoint(std::string node);  // "north,east"
  static std::string getDepth(std::string node);
  static std::string getSpeed(std::string node);
  static std::string getNodeName(std::string node);
  // The north,east pairs of the track vertices at the front of the list, joined by ":".
  static std::string getWayPolygon(std::list<std::string>& list);

  // Posts one node to the helm (the list is what is queued behind it); clears both helm flags.
  bool sendNode(std::string node, std::list<std::string>& list);
  void setWpt(std::string wpt, std::string speed, std::string depth);
  void setWayPol(std::string polygon, std::string speed, std::string depth);
  void setMaxDepth(std::string depth);
  void setSafetyRules(std::string time, std::string depth, std::string altitude,
                      std::string polygon);
  void setWayConfig(std::string leadText, std::string damper, std::string captureLine,
                    std::string captureRadius, std::string slipRadius);
  // The safety rules and waypoint settings are fixed at construction; these only confirm it.
  // The file name is not read (callers pass any short text).
  void readSafetyRules(std::string /*fileName*/);
  void readWayConfig(std::string /*fileName*/);
  // Clears the fault number and resets the helm's fault flag named by the last helm fault.
  void FaultFlagClear();
  void clearHelmFlag();

  // Read-back for tests and reports.
  Status status() const { return state; }
  int subStep() const { return st; }
  int fault() const { return faultNumber; }
  const std::list<std::string>& queuedNodes() const { return nodeList; }
  const Json::Value& reportMap() const { return RepList; }
  int tasksInStore() const { return taskCount; }

 private:
  // The nine bus inputs with their handlers, in subscription order.
  static const mailtable::Table<SortieClerk>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  bool takeEndFlag(const CMOOSMsg& msg);
  bool takePointFlag(const CMOOSMsg& msg);
  bool takeSafetyRulesRequest(const CMOOSMsg& msg);
  bool takeTaskFault(const CMOOSMsg& msg);
  bool takeFaultClear(const CMOOSMsg& msg);
  bool takeActionCommand(const CMOOSMsg& msg);
  bool takeManualEnable(const CMOOSMsg& msg);
  bool takeFaultRecord(const CMOOSMsg& msg);

  // Every change of `state` goes through here, so that a fault code taken but not yet posted
  // is posted before the status leaves FAULT.
  void changeState(Status next);
  // Takes a helm or task-file fault code that the fault steps will post once.
  void takeFaultCode(int code);
  void postUnpostedFaultCode();

  // A renewed bus connection posted RUN = "false", which stopped the helm: a task it was running
  // still holds its point, so the helm is given that point again (the next one, when a completion
  // flag came with the connection) and runs on (taskStart).
  void resumeTaskOnRenewedConnection();
  // The helm has been given the task's current point and runs it (sub-steps 1 to 3), so a
  // renewed connection leaves the task to go on.
  bool taskResumable() const { return state == RUN && st >= 1 && st <= 3; }
  // Posts RUN and keeps what the helm was last told (application thread only).
  void postHelmRun(bool running);
  // The helm has been given RUN = "true" and not "false" since; after a renewed connection
  // (which posted "false"), only while the task goes on.
  bool helmRuns() const { return helmGivenRun && (!connectionRenewed || taskResumable()); }
  // A fault record found the helm running: the task ends through the fault steps and the
  // reset step.
  void endTaskOnFaultRecord();

  // One step of the status machine, by status.
  void stepFault();
  void stepUnrun();
  void stepManual();
  void stepRun();
  void stepConfig();
  // Idle and manual: the reset step at `resetSubStep`, then rest at the sub-step after it.
  void stepAtRest(int resetSubStep);
  // Entering idle or manual: helm flags and current node cleared, helm stopped, manual on.
  void resetStep();

  // Bus variable names. The inputs among them are subscribed and dispatched by inputs().
  const std::string UPDATE_WPT = bus::WPT_UPDATE.name;
  const std::string UPDATE_SPD = bus::SPEED_UPDATE.name;
  const std::string UPDATE_DEP = bus::DEPTH_UPDATE.name;
  const std::string UPDATE_MAXDEP = bus::MAXDEEP_UPDATES.name;
  const std::string UPDATE_OPREGION = bus::OPREGION_UPDATES.name;
  const std::string UPDATE_RESETFAULT = bus::OPREGION_RESET.name;
  const std::string MSG_WPTFLAG = bus::CurrentPointComplete.name;
  const std::string MSG_ENDFLAG = bus::END_WayPoint.name;
  const std::string MSG_SENDSAFTRULES = bus::SendSaftRules.name;
  const std::string MSG_FALUT = bus::TaskFault.name;
  const std::string MSG_RUN = bus::RUN.name;
  const std::string MSG_CLEARFAULT = bus::ClearFalut.name;
  const std::string MSG_IN_TLR = bus::uMission_action_cmd.name;
  const std::string MSG_TO_TLR = bus::uMission_task_fb.name;
  const std::string MSG_TO_AWD = bus::uMission_fault_fb.name;
  const std::string MSG_IN_MAN = bus::uManual_enable_cmd.name;
  const std::string MSG_AWD_LEV2 = bus::uAWD_errorMsg2_fb.name;
  const std::string MSG_AWD_LEV3 = bus::uAWD_errorMsg3_fb.name;

  // The name handed to readSafetyRules (any short text: the rules are fixed).
  static constexpr const char* kRulesSource = "SafetyRules";

  // Safety rules and waypoint settings pushed to the helm; constant, so both threads read them.
  const std::string maxTime = "1000";
  const std::string maxDepth = "30";
  const std::string minAltitude = "0";
  const std::string safePolygon = "pts={-80,-00:-30,-175:150,-100:95,25}";
  const std::string lead = "8";
  const std::string lead_damper = "1";
  const std::string capture_line = "true";
  const std::string capture_radius = "5";
  const std::string slip_radius = "15";

  // The task and its nodes.
  std::list<std::string> nodeList;  // node texts still to send, the front one next
  TaskType nodeType = NOTYPE;       // type of the last node given to sendNode
  std::string node_wpt;             // north,east of the last waypoint sent
  std::string node_depth;
  std::string node_speed;
  std::string current_node;  // node being executed; "" when none
  std::string planConfigPath;
  std::string taskName;
  int taskCount = 0;  // tasks in the plan store at the last read
  int readTask = 0;   // result of the last read
  // The last node sent in this task was a vertex of the polygon already posted: only then may
  // a reached vertex continue that polygon instead of posting it anew.
  bool previousNodeInPolygon = false;

  // Helm flags, from mail.
  // Holds END_WayPoint: the helm ended its waypoint behaviour (the last point of a run done).
  bool current_node_complete = false;
  // Holds CurrentPointComplete: the helm reached one point (a waypoint or a track vertex).
  bool current_pol_complete = false;

  // Status machine.
  Status state = UNRUN;
  int st = 10;
  bool start = false;  // a start was commanded and the task has not finished
  int faultNumber = 0;
  std::string faultMsg;
  // A fault code (1, 2, 4, 11 to 14) taken and not yet posted; 0 when none.
  int unpostedFaultCode = 0;
  bool helmGivenRun = false;  // the last RUN posted on the application thread was "true"
  std::atomic<bool> connectionRenewed{false};

  Json::Value RepList;  // the report map
  Json::StreamWriterBuilder RepJsBuilder;
};
