// The clerk's life: construction, configuration, connection, the step and the reports.
#include "SortieClerk.h"

#include <iostream>

#include "mbutil/MBUtils.h"

namespace sortiewatch {
namespace {

const char* const kManualOverride = bus::MOOS_MANUAL_OVERRIDE.name;
// Any short text: the waypoint settings are fixed.
const char* const kWayConfigSource = "WayConfig";

}  // namespace
}  // namespace sortiewatch

SortieClerk::SortieClerk() {
  std::cout << "Sortie Clerk process staring ... " << std::endl;
}

SortieClerk::~SortieClerk() {
  Notify(MSG_RUN, "false");
  Notify(sortiewatch::kManualOverride, "true");
}

bool SortieClerk::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  STRING_LIST lines;
  m_MissionReader.GetConfiguration(GetAppName(), lines);
  for (std::string line : lines) {
    const std::string key = toupper(stripBlankEnds(biteString(line, '=')));
    const std::string value = stripBlankEnds(line);
    if (key == "PLANCONFIGPATH") {
      planConfigPath = value;
      RepList["CueenPath"] = value;
    }
  }
  if (planConfigPath.empty()) reportConfigWarning("NO TASK FILE PATH");
  RegisterVariables();
  return true;
}

bool SortieClerk::OnConnectToServer() {
  // The helm is stopped at every connection; a task that it was running goes on at the next
  // step, which gives the helm the task's point again. The mark comes after every posting of
  // the connection, so that no step resumes the task before InitConfig's RUN = "false".
  Notify(MSG_ENDFLAG, "false");
  Notify(MSG_WPTFLAG, "false");
  Notify(MSG_RUN, "false");
  RegisterVariables();
  InitConfig();
  connectionRenewed = true;
  return true;
}

const mailtable::Table<SortieClerk>& SortieClerk::inputs() {
  // Every row takes either kind, as the handlers always have: a text input reads a number as
  // the empty text, and uManual_enable_cmd reads a text as "not 1". The manual-enable flag and
  // the fault records are states whose handlers change the status (a running task is dropped
  // or ended), so each posting is taken once: the server hands the current value over again
  // with every renewed connection, and that must leave a resumed task going.
  using mailtable::Repeats;
  static const mailtable::Table<SortieClerk> table{
      {bus::anyKind(bus::END_WayPoint), &SortieClerk::takeEndFlag},
      {bus::anyKind(bus::CurrentPointComplete), &SortieClerk::takePointFlag},
      {bus::anyKind(bus::SendSaftRules), &SortieClerk::takeSafetyRulesRequest},
      {bus::anyKind(bus::TaskFault), &SortieClerk::takeTaskFault},
      {bus::ClearFalut, &SortieClerk::takeFaultClear},
      {bus::anyKind(bus::uMission_action_cmd), &SortieClerk::takeActionCommand},
      {bus::anyKind(bus::uManual_enable_cmd), &SortieClerk::takeManualEnable, Repeats::Skipped},
      {bus::anyKind(bus::uAWD_errorMsg2_fb), &SortieClerk::takeFaultRecord, Repeats::Skipped},
      {bus::anyKind(bus::uAWD_errorMsg3_fb), &SortieClerk::takeFaultRecord, Repeats::Skipped}};
  return table;
}

bool SortieClerk::RegisterVariables() {
  AppCastingMOOSApp::RegisterVariables();
  inputs().subscribe(*this);
  return true;
}

bool SortieClerk::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) inputs().dispatch(*this, msg, takenPostings);
  return true;
}

void SortieClerk::InitConfig() {
  Notify(MSG_ENDFLAG, "false");
  Notify(MSG_WPTFLAG, "false");
  Notify(MSG_RUN, "false");
  readSafetyRules(kRulesSource);
  setSafetyRules(maxTime, maxDepth, minAltitude, safePolygon);
  readWayConfig(sortiewatch::kWayConfigSource);
  setWayConfig(lead, lead_damper, capture_line, capture_radius, slip_radius);
}

bool SortieClerk::Iterate() {
  AppCastingMOOSApp::Iterate();
  resumeTaskOnRenewedConnection();
  switch (state) {
    case FAULT:
      stepFault();
      break;
    case UNRUN:
      stepUnrun();
      break;
    case MANUAL:
      stepManual();
      break;
    case RUN:
      stepRun();
      break;
    case CONFIG:
      stepConfig();
      break;
  }
  postReportToTLR();
  PostReport("");
  return true;
}

void SortieClerk::postReportToTLR() {
  Json::Value record(Json::objectValue);
  record["destName"] = getNodeName(current_node);
  record["errorCode"] = faultNumber;
  record["state"] = static_cast<int>(state);
  record["taskName"] = taskName;
  RepList["toTLR"] = record;
  Notify(MSG_TO_TLR, Json::writeString(RepJsBuilder, record));
}

void SortieClerk::postFaultNumber(int number) {
  Notify(MSG_TO_AWD, number);
}

void SortieClerk::postHelmRun(bool running) {
  Notify(MSG_RUN, running ? "true" : "false");
  helmGivenRun = running;
}

void SortieClerk::taskStart() {
  postHelmRun(true);
  Notify(sortiewatch::kManualOverride, "false");
}

void SortieClerk::taskFinish() {
  current_node.clear();
  postHelmRun(false);
  changeState(UNRUN);
  std::cout << "The task node is all complete!!!" << std::endl;
  Notify(sortiewatch::kManualOverride, "true");
}

void SortieClerk::resetStep() {
  current_node_complete = false;
  current_pol_complete = false;
  current_node.clear();
  start = false;
  Notify(MSG_ENDFLAG, "false");
  Notify(MSG_WPTFLAG, "false");
  postHelmRun(false);
  Notify(sortiewatch::kManualOverride, "true");
  std::cout << "Wating task start......" << std::endl;
}

void SortieClerk::resumeTaskOnRenewedConnection() {
  if (!connectionRenewed.exchange(false)) return;
  if (!taskResumable()) {
    helmGivenRun = false;  // the connection step stopped the helm, and no task of it goes on
    return;
  }
  // The task still holds its point. Sub-step 1: the helm was on its way to the current point,
  // unless a completion flag taken since (posted during the outage) reports it reached, which
  // the step would have noticed next; 2: that point was reached, so the task goes on with the
  // next; 3: the next was taken and not yet sent.
  if (st == 1 && (current_node_complete || current_pol_complete)) {
    std::cout << "Current WayPoint Node complete!" << std::endl;
    st = 2;
  }
  if (st == 2) current_node = getNode(nodeList);
  if (current_node.empty()) {  // the last point was reached: the task ends as usual
    st = 9;
    return;
  }
  // The helm was stopped: a run of track points goes again in full, from the current one.
  previousNodeInPolygon = false;
  sendNode(current_node, nodeList);
  taskStart();
  st = 1;
  std::cout << "The bus connection was renewed: task " << taskName << " goes on at point "
            << getNodeName(current_node) << "." << std::endl;
}

bool SortieClerk::buildReport() {
  const char* const label = "$Sortie Clerk Status$:";
  switch (state) {
    case FAULT:
      m_msgs << label << "FAULT\n";
      break;
    case UNRUN:
      m_msgs << label << "UNRUN\n";
      m_msgs << "$Idel Task Number$:" << taskCount << "\n";
      break;
    case RUN:
      m_msgs << label << "RUN\n";
      m_msgs << "$Current Task Point$ :" << current_node << "\n";
      m_msgs << "Currnet Task List    :\n";
      for (const std::string& node : nodeList) m_msgs << "  :  " << node << "\n";
      break;
    case MANUAL:
    case CONFIG:
      break;
  }
  m_msgs << std::string(57, '=') << "\n";
  RepList["Current Node"] = current_node;
  RepList["remaining number of nodes"] = static_cast<int>(nodeList.size()) + 1;
  m_msgs << Json::writeString(RepJsBuilder, RepList) << "\n";
  return true;
}
