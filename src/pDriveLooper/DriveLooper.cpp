/*
 * Runs the motion controller as a MOOS application. Incoming mail is filtered by clock skew and
 * routed through a static input table into the pidControl engine. Iterate advances the engine's
 * clock, runs one step, and posts the actuator outputs, the engine's queued postings and the fault
 * code. buildReport checks the loop rate and renders the status. OnStartUp must load the parameter
 * file before any step runs, and every reload command reuses the path it settles on; startup,
 * reload, step and rate check all share faultCode.
 */
#include "DriveLooper.h"

#include <cmath>
#include <iostream>

#include "ActuatorCommand.h"
#include "DriveSettings.h"
#include "JsonText.h"
#include "ParamFileLocation.h"
#include "mbutil/AngleUtils.h"
#include "mbutil/MBUtils.h"

namespace drivelooper {
namespace {

// Either spelling of the manual-override key counts, matching the two table rows that both route
// to takeOverride.
bool isOverride(const std::string& key) {
  return key == bus::MOOS_MANUAL_OVERRIDE.name || key == bus::MOOS_MANUAL_OVERIDE.name;
}

// Taking control away is always safe, so a stop is honoured however old or new it is.
bool isStop(const CMOOSMsg& msg) {
  // Only the text "true", compared after lowering its case, is a stop: "TRUE" qualifies and "yes"
  // does not.
  return isOverride(msg.GetKey()) && tolower(msg.GetString()) == "true";
}

// Maps step results: 1 (override, or thrust within the dead zone) is Ready, 0 (loops ran) is Run,
// and -1 or any other value is Fault.
const char* stateText(int result) {
  if (result == 1) return "Ready";
  if (result == 0) return "Run";
  return "Fault";
}

}  // namespace
}  // namespace drivelooper

bool DriveLooper::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  // The engine's start time anchors its run time, which the loop-rate warm-up reads.
  pengine.setStartTime(MOOSTime());

  STRING_LIST lines;
  m_MissionReader.GetConfiguration(GetAppName(), lines);
  const drivelooper::DriveSettingsRead read = drivelooper::readDriveSettings(lines);
  // Setting problems become config warnings, not startup failures.
  for (const std::string& warning : read.config_warnings) reportConfigWarning(warning);
  for (const std::string& line : read.unhandled_lines) reportUnhandledConfigWarning(line);
  // The file in use from here on, for reloads and the report too.
  configFilePath = drivelooper::locateParamFile(read.settings.config_file, GetMissionFileName());
  // The staleness limits and the check switch go to the engine before the first load, so they
  // apply from the first step.
  pengine.setTardyHelm(read.settings.tardy_helm_thresh);
  pengine.setTardyNav(read.settings.tardy_nav_thresh);
  pengine.setCheakStalensee(read.settings.cheak_stalensee);
  readLoopRateSettings(read.settings);

  const int result = pengine.setParam(configFilePath);
  if (result == drivelooper::kPidParamsLoaded) return true;
  // On failure the fault code is 10 plus the loader result, so an invalid "heading" block (4)
  // gives 14, and startup returns false.
  faultCode = 10 + result;
  const std::string failure = "PID parameter file \"" + configFilePath + "\" not loaded (" +
                              std::to_string(result) + "): " + pengine.lastLoadError();
  std::cerr << failure << std::endl;
  reportConfigWarning(failure);
  return false;
}

void DriveLooper::readLoopRateSettings(const drivelooper::DriveSettings& settings) {
  // A value counts only when present, finite and above 0, so NaN, infinity, 0 or a missing key
  // each switch the check off.
  auto positive = [](const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value > 0;
  };
  rate_check_on = positive(settings.app_tick) && positive(settings.delta_frequency);
  if (rate_check_on) {
    setFrequency = *settings.app_tick;
    frequency_delta = *settings.delta_frequency;
  } else {
    reportConfigWarning("Loop-rate check off: AppTick and delta_freqency must both be above 0");
  }
}

bool DriveLooper::OnConnectToServer() {
  registerVariables();
  return true;
}

// The table is built once on first call and shared by subscription and dispatch; rows without a
// handler are only subscribed.
const mailtable::Table<DriveLooper>& DriveLooper::inputs() {
  // The inputs read their values whatever the kind: a set-point or navigation value that is
  // not a number gets its run warning, an override that is a number reads as the empty text.
  static const mailtable::Table<DriveLooper> table{
      {bus::anyKind(bus::NAV_HEADING), &DriveLooper::takeInput<&Controler::setCurHeading, true>},
      {bus::anyKind(bus::NAV_SPEED), &DriveLooper::takeInput<&Controler::setCurSpeed>},
      {bus::anyKind(bus::NAV_DEPTH), &DriveLooper::takeInput<&Controler::setCurDepth>},
      {bus::anyKind(bus::NAV_PITCH), &DriveLooper::takeInput<&Controler::setCurPitch>},
      {bus::anyKind(bus::DESIRED_HEADING), &DriveLooper::takeInput<&Controler::setDesHeading>},
      {bus::anyKind(bus::DESIRED_SPEED), &DriveLooper::takeInput<&Controler::setDesSpeed>},
      {bus::anyKind(bus::DESIRED_DEPTH), &DriveLooper::takeInput<&Controler::setDesDepth>},
      {bus::PID_VERBOSE},   // subscribed, not acted on
      {bus::SPEED_FACTOR},  // subscribed, not acted on
      {bus::anyKind(bus::MOOS_MANUAL_OVERIDE), &DriveLooper::takeOverride},
      {bus::anyKind(bus::MOOS_MANUAL_OVERRIDE), &DriveLooper::takeOverride},
      {bus::uMotion_config_cmd, &DriveLooper::takeReloadCommand}};
  return table;
}

void DriveLooper::registerVariables() {
  AppCastingMOOSApp::RegisterVariables();
  inputs().subscribe(*this);
}

bool DriveLooper::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  // The controller's clock follows the mail too, so a release is timed when it is handled.
  pengine.updateTime(m_curr_time);
  for (const CMOOSMsg& msg : mail) {
    double skew = 0;
    msg.IsSkewed(m_curr_time, &skew);
    // A message whose skew is ok_skew or more, or is NaN, fails this test and is dropped, except a
    // stop override, which always passes.
    if (!(std::fabs(skew) < ok_skew) && !drivelooper::isStop(msg)) continue;
    inputs().dispatch(*this, msg, takenPostings);
  }
  return true;
}

// The time stored is MOOSTime() at handling, not the message's own time, so staleness is measured
// from when the mail was taken.
template <bool (Controler::*set)(double value, double time), bool wrap360>
bool DriveLooper::takeInput(const CMOOSMsg& msg) {
  // Garbage is dropped: the old value keeps its time, so a source of nothing else goes stale.
  if (!msg.IsDouble() || !std::isfinite(msg.GetDouble())) {
    reportRunWarning(msg.GetKey() + " ignored: not a finite number");
    return true;
  }
  // With wrap360 a heading of -10 is stored as 350.
  const double value = wrap360 ? angle360(msg.GetDouble()) : msg.GetDouble();
  (pengine.*set)(value, MOOSTime());
  return true;
}

bool DriveLooper::takeOverride(const CMOOSMsg& msg) {
  // The override text goes to the engine as received; the engine decides what it means.
  pengine.overrived(msg.GetString());
  return true;
}

// The command's content is ignored: any posting triggers a reload from configFilePath.
bool DriveLooper::takeReloadCommand(const CMOOSMsg&) {
  reloadParameters();
  return true;
}

void DriveLooper::reloadParameters() {
  const int result = pengine.setParam(configFilePath);
  // The override is set on every reload, whatever the load result.
  pengine.setOverride(true);
  // Retracting the earlier failure first keeps at most one reload warning shown.
  if (!reload_warning.empty()) retractRunWarning(reload_warning);
  reload_warning.clear();
  if (result == drivelooper::kPidParamsLoaded) {
    faultCode = 0;
    reportEvent("PID parameters reloaded from " + configFilePath);
    return;
  }
  // A file that no longer opens gives result 1 and code 11; the engine keeps the parameters it
  // had.
  faultCode = 10 + result;
  reload_warning = "PID parameter reload failed (" + std::to_string(result) +
                   "), previous set kept: " + pengine.lastLoadError();
  reportRunWarning(reload_warning);
}

bool DriveLooper::Iterate() {
  AppCastingMOOSApp::Iterate();
  // The clock is refreshed before the step, so staleness is judged against this tick's time.
  pengine.updateTime(m_curr_time);
  const int result = pengine.step();
  RepList["State : "] = drivelooper::stateText(result);
  // A stale step sets code 1 over any earlier code; nothing here clears it, only a successful
  // reload does.
  if (result == -1) faultCode = 1;
  postPengineResults();
  postPenginePostings();
  postCharStatus();
  // The fault code is posted every tick, even when unchanged.
  Notify(MSG_FALUT, faultCode);
  PostReport("");
  return true;
}

void DriveLooper::postPengineResults() {
  // Without control, the zero commands are posted once and then suppressed until control returns
  // and clears allstop_posted.
  if (!pengine.hasControl()) {
    if (allstop_posted) return;
    Notify(bus::DESIRED_RUDDER.name, 0.0);
    Notify(bus::DESIRED_THRUST.name, 0.0);
    Notify(bus::DESIRED_ELEVATOR.name, 0.0);
    postColVarToHL(0, 0, 0);
    allstop_posted = true;
    return;
  }
  // A loop switched off in the parameter file posts no desired value and puts 0 into the board
  // command.
  int thrust = 0;
  int elevator = 0;
  int rudder = 0;
  if (pengine.hasHdgCtrl()) {
    Notify(bus::DESIRED_RUDDER.name, pengine.getDesiredRudder());
    rudder = drivelooper::truncateToInt(pengine.getDesiredRudder());
  }
  if (pengine.hasSpdCtrl()) {
    Notify(bus::DESIRED_THRUST.name, pengine.getDesiredThrust());
    thrust = drivelooper::truncateToInt(pengine.getDesiredThrust());
  }
  if (pengine.hasDphCtrl()) {
    Notify(bus::DESIRED_ELEVATOR.name, pengine.getDesiredElevator());
    elevator = drivelooper::truncateToInt(pengine.getDesiredElevator());
  }
  postColVarToHL(thrust, elevator, rudder);
  allstop_posted = false;
}

void DriveLooper::postColVarToHL(int thrust, int elevator, int rudder) {
  // The command is kept in colVar so the report shows the last one sent.
  colVar = drivelooper::actuatorCommand(thrust, elevator, rudder);
  Notify(MSG_TO_HL, jsontext::writeJsonText(colVar));
}

void DriveLooper::postPenginePostings() {
  // Each queued posting goes out with its own type, and the queue is cleared afterwards, so each
  // is sent once.
  for (const VarDataPair& pair : pengine.getPostings()) {
    if (pair.is_string())
      Notify(pair.get_var(), pair.get_sdata());
    else
      Notify(pair.get_var(), pair.get_ddata());
  }
  pengine.clearPostings();
}

void DriveLooper::postCharStatus() {
  if (!verbose) return;
  // Prints "$" while the engine holds control and "*" otherwise, one character per tick with no
  // newline.
  std::cout << (pengine.hasControl() ? "$" : "*") << std::flush;
}

void DriveLooper::checkLoopRate() {
  if (!rate_check_on) return;
  if (pengine.getRunTime() < kRateWarmUpSeconds || pengine.getIterations() < kRateWarmUpSteps)
    return;
  // Deviation is a percent of the set rate: with AppTick 10 and a measured 8.5, 100*(10-8.5)/10 =
  // 15, which exceeds a delta_freqency of 10 and raises code 2.
  const double deviation = 100 * (setFrequency - pengine.getFrequency()) / setFrequency;
  // Only over 0: a lost-control or reload code set before must reach fault handling, which reads
  // only the latest code.
  if (std::fabs(deviation) > frequency_delta && faultCode == 0) faultCode = 2;
}

bool DriveLooper::buildReport() {
  // The rate check runs at report time, after Iterate has posted the fault code, so a new code 2
  // reaches the bus on the next tick.
  checkLoopRate();
  m_msgs << "Frequency Delta  : " << pengine.getFrequency() << "\n";
  m_msgs << "PID has_control  : " << (pengine.hasControl() ? "true" : "false") << "\n";
  m_msgs << "Config File Path : " << configFilePath << "\n";
  m_msgs << "S : H : D        : | " << pengine.hasSpdCtrl() << " | " << pengine.hasHdgCtrl()
         << " | " << pengine.hasDphCtrl() << " |\n";
  RepList["to HL"] = colVar;
  RepList["PID"] = pengine.getReport();
  // RepList gathers the step state, the last board command and the engine report, written out as
  // one JSON text.
  m_msgs << jsontext::writeJsonText(RepList) << "\n";
  return true;
}
