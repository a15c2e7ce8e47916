#include "DriveLooper.h"

#include <cmath>
#include <iostream>

#include "ActuatorCommand.h"
#include "DriveSettings.h"
#include "JsonText.h"
#include "mbutil/AngleUtils.h"
#include "mbutil/MBUtils.h"

namespace {

const char* const kOverride = "MOOS_MANUAL_OVERRIDE";
const char* const kOverrideMisspelt = "MOOS_MANUAL_OVERIDE";

const char* const kSubscriptions[] = {"NAV_HEADING",     "NAV_SPEED",       "NAV_DEPTH",
                                      "NAV_PITCH",       "DESIRED_HEADING", "DESIRED_SPEED",
                                      "DESIRED_DEPTH",   "PID_VERBOSE",     "SPEED_FACTOR",
                                      kOverrideMisspelt, kOverride,         "uMotion_config_cmd"};

// The inputs: the variable, the controller's setter, and whether the value is first wrapped
// to [0, 360).
struct Input {
  const char* variable;
  bool (Controler::*set)(double value, double time);
  bool wrap360;
};
const Input kInputs[] = {
    {"NAV_HEADING", &Controler::setCurHeading, true},
    {"NAV_SPEED", &Controler::setCurSpeed, false},
    {"NAV_DEPTH", &Controler::setCurDepth, false},
    {"NAV_PITCH", &Controler::setCurPitch, false},
    {"DESIRED_HEADING", &Controler::setDesHeading, false},
    {"DESIRED_SPEED", &Controler::setDesSpeed, false},
    {"DESIRED_DEPTH", &Controler::setDesDepth, false},
};

bool isOverride(const std::string& key) {
  return key == kOverride || key == kOverrideMisspelt;
}

// Taking control away is always safe, so a stop is honoured however old or new it is.
bool isStop(const CMOOSMsg& msg) {
  return isOverride(msg.GetKey()) && tolower(msg.GetString()) == "true";
}

const char* stateText(int result) {
  if (result == 1) return "Ready";
  if (result == 0) return "Run";
  return "Fault";
}

}  // namespace

bool DriveLooper::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  pengine.setStartTime(MOOSTime());

  STRING_LIST lines;
  m_MissionReader.GetConfiguration(GetAppName(), lines);
  const DriveSettingsRead read = readDriveSettings(lines);
  for (const std::string& warning : read.config_warnings) reportConfigWarning(warning);
  for (const std::string& line : read.unhandled_lines) reportUnhandledConfigWarning(line);
  configFilePath = read.settings.config_file;
  pengine.setTardyHelm(read.settings.tardy_helm_thresh);
  pengine.setTardyNav(read.settings.tardy_nav_thresh);
  pengine.setCheakStalensee(read.settings.cheak_stalensee);
  readLoopRateSettings(read.settings);

  const int result = pengine.setParam(configFilePath);
  if (result == kPidParamsLoaded) return true;
  faultCode = 10 + result;
  const std::string failure = "PID parameter file \"" + configFilePath + "\" not loaded (" +
                              std::to_string(result) + "): " + pengine.lastLoadError();
  std::cerr << failure << std::endl;
  reportConfigWarning(failure);
  return false;
}

void DriveLooper::readLoopRateSettings(const DriveSettings& settings) {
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

void DriveLooper::registerVariables() {
  AppCastingMOOSApp::RegisterVariables();
  for (const char* variable : kSubscriptions) Register(variable, 0);
}

bool DriveLooper::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  // The controller's clock follows the mail too, so a release is timed when it is handled.
  pengine.updateTime(m_curr_time);
  for (const CMOOSMsg& msg : mail) {
    double skew = 0;
    msg.IsSkewed(m_curr_time, &skew);
    if (!(std::fabs(skew) < ok_skew) && !isStop(msg)) continue;
    handleMessage(msg);
  }
  return true;
}

void DriveLooper::handleMessage(const CMOOSMsg& msg) {
  const std::string& key = msg.GetKey();
  if (takeInput(msg)) return;
  if (isOverride(key))
    pengine.overrived(msg.GetString());
  else if (key == MSG_ReadConfig)
    reloadParameters();
}

bool DriveLooper::takeInput(const CMOOSMsg& msg) {
  for (const Input& input : kInputs) {
    if (msg.GetKey() != input.variable) continue;
    // Garbage is dropped: the old value keeps its time, so a source of nothing else goes stale.
    if (!msg.IsDouble() || !std::isfinite(msg.GetDouble())) {
      reportRunWarning(msg.GetKey() + " ignored: not a finite number");
      return true;
    }
    const double value = input.wrap360 ? angle360(msg.GetDouble()) : msg.GetDouble();
    (pengine.*input.set)(value, MOOSTime());
    return true;
  }
  return false;
}

void DriveLooper::reloadParameters() {
  const int result = pengine.setParam(configFilePath);
  pengine.setOverride(true);
  if (!reload_warning.empty()) retractRunWarning(reload_warning);
  reload_warning.clear();
  if (result == kPidParamsLoaded) {
    faultCode = 0;
    reportEvent("PID parameters reloaded from " + configFilePath);
    return;
  }
  faultCode = 10 + result;
  reload_warning = "PID parameter reload failed (" + std::to_string(result) +
                   "), previous set kept: " + pengine.lastLoadError();
  reportRunWarning(reload_warning);
}

bool DriveLooper::Iterate() {
  AppCastingMOOSApp::Iterate();
  pengine.updateTime(m_curr_time);
  const int result = pengine.step();
  RepList["State : "] = stateText(result);
  if (result == -1) faultCode = 1;
  postPengineResults();
  postPenginePostings();
  postCharStatus();
  Notify(MSG_FALUT, faultCode);
  PostReport("");
  return true;
}

void DriveLooper::postPengineResults() {
  if (!pengine.hasControl()) {
    if (allstop_posted) return;
    Notify("DESIRED_RUDDER", 0.0);
    Notify("DESIRED_THRUST", 0.0);
    Notify("DESIRED_ELEVATOR", 0.0);
    postColVarToHL(0, 0, 0);
    allstop_posted = true;
    return;
  }
  int thrust = 0;
  int elevator = 0;
  int rudder = 0;
  if (pengine.hasHdgCtrl()) {
    Notify("DESIRED_RUDDER", pengine.getDesiredRudder());
    rudder = truncateToInt(pengine.getDesiredRudder());
  }
  if (pengine.hasSpdCtrl()) {
    Notify("DESIRED_THRUST", pengine.getDesiredThrust());
    thrust = truncateToInt(pengine.getDesiredThrust());
  }
  if (pengine.hasDphCtrl()) {
    Notify("DESIRED_ELEVATOR", pengine.getDesiredElevator());
    elevator = truncateToInt(pengine.getDesiredElevator());
  }
  postColVarToHL(thrust, elevator, rudder);
  allstop_posted = false;
}

void DriveLooper::postColVarToHL(int thrust, int elevator, int rudder) {
  colVar = actuatorCommand(thrust, elevator, rudder);
  Notify(MSG_TO_HL, jsontext::writeJsonText(colVar));
}

void DriveLooper::postPenginePostings() {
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
  std::cout << (pengine.hasControl() ? "$" : "*") << std::flush;
}

void DriveLooper::checkLoopRate() {
  if (!rate_check_on) return;
  if (pengine.getRunTime() < kRateWarmUpSeconds || pengine.getIterations() < kRateWarmUpSteps)
    return;
  const double deviation = 100 * (setFrequency - pengine.getFrequency()) / setFrequency;
  if (std::fabs(deviation) > frequency_delta) faultCode = 2;
}

bool DriveLooper::buildReport() {
  checkLoopRate();
  m_msgs << "Frequency Delta  : " << pengine.getFrequency() << "\n";
  m_msgs << "PID has_control  : " << (pengine.hasControl() ? "true" : "false") << "\n";
  m_msgs << "Config File Path : " << configFilePath << "\n";
  m_msgs << "S : H : D        : | " << pengine.hasSpdCtrl() << " | " << pengine.hasHdgCtrl()
         << " | " << pengine.hasDphCtrl() << " |\n";
  RepList["to HL"] = colVar;
  RepList["PID"] = pengine.getReport();
  m_msgs << jsontext::writeJsonText(RepList) << "\n";
  return true;
}
