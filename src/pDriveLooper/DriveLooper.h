// Motion control: feeds the PID controller with the helm's set-points and the navigation
// values, passes on the manual override, runs one control step per application tick and
// publishes the actuator command (uMotion_control_cmd, for the board link), the motion fault
// code (uMotion_fault_fb, for fault handling), DESIRED_RUDDER/THRUST/ELEVATOR and the
// controller's postings, with a status report.
//
// Motion fault codes: 0 none; 1 a step found a stale input; 2 the average loop rate is off;
// 11..16 a reload of the parameter file failed with loader result 1..6. A stale step sets 1
// over any code, a reload sets 0 or 10 + its result; the loop-rate check sets 2 only over 0,
// so a lost control or a failed reload is not hidden by the rate it brings. Only a reload that
// succeeds returns the code to 0.
#pragma once

#include <json/json.h>

#include <string>

#include "BusVariables.h"
#include "DriveSettings.h"
#include "MailTable.h"
#include "appcast/AppCastingMOOSApp.h"
#include "pidControl.h"

class DriveLooper : public AppCastingMOOSApp {
 public:
  // The loop-rate check waits for this much run time and this many steps.
  static constexpr double kRateWarmUpSeconds = 2.0;
  static constexpr unsigned kRateWarmUpSteps = 10;

  DriveLooper() = default;
  ~DriveLooper() override = default;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool buildReport() override;

  // Read-back for tests.
  int getFaultCode() const { return faultCode; }
  const pidControl& controller() const { return pengine; }
  bool loopRateCheckOn() const { return rate_check_on; }

 private:
  // The twelve bus inputs with their handlers, in subscription order.
  static const mailtable::Table<DriveLooper>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void registerVariables();
  // Stores a navigation value or set-point with the controller's setter, first wrapped to
  // [0, 360) when `wrap360`. A value that is not a finite number is dropped with a run warning.
  template <bool (Controler::*set)(double value, double time), bool wrap360 = false>
  bool takeInput(const CMOOSMsg& msg);
  bool takeOverride(const CMOOSMsg& msg);
  bool takeReloadCommand(const CMOOSMsg& msg);
  void reloadParameters();
  void readLoopRateSettings(const drivelooper::DriveSettings& settings);
  void checkLoopRate();
  void postPenginePostings();
  void postPengineResults();
  void postColVarToHL(int thrust, int elevator, int rudder);
  void postCharStatus();

  const std::string MSG_FALUT = bus::uMotion_fault_fb.name;
  // The reload command's name; the input table subscribes and dispatches it.
  const std::string MSG_ReadConfig = bus::uMotion_config_cmd.name;
  const std::string MSG_TO_HL = bus::uMotion_control_cmd.name;
  // Cleared while control is held; the first step, before control was ever held, also posts
  // the all-stop, so the board starts from a zero command.
  bool allstop_posted = false;
  bool verbose = false;
  double ok_skew = 2.0;
  int faultCode = 0;           // the motion fault code (above), posted every step
  double setFrequency = 0;     // AppTick of the block
  double frequency_delta = 0;  // delta_freqency of the block, percent
  bool rate_check_on = false;  // both given and above 0
  Json::Value RepList;
  Json::Value colVar;
  pidControl pengine;
  std::string configFilePath;  // config_file, or the path beside the mission (ParamFileLocation.h)
  std::string reload_warning;  // run warning of the last failed reload, if any
};
