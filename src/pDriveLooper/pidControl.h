// The PID motion controller: speed to thrust, heading to rudder, and the cascade depth to pitch
// set-point to elevator, each an incremental PID, on the values and gating of Controler. The
// gains and bounds come from the PID parameter file (setParam).
#pragma once

#include <string>

#include "Controler.h"
#include "PidIncrement.h"
#include "PidParamFile.h"

class pidControl : public Controler {
 public:
  pidControl();

  // One control step: 1 with control off or the thrust within the dead zone, 0 when the loops
  // ran, -1 when an input was stale (control is then off).
  int step() override;
  bool overrived(const std::string& text) override;
  bool hasConfigSettings() override { return false; }

  // Loads the parameter file; its result code (drivelooper::PidParamResult). The new set takes
  // effect only when the whole file loads: on any other code everything in force stays, and the
  // reason is in lastLoadError(). The error history and outputs of the PIDs are kept either way.
  int setParam(const std::string& path);
  const std::string& lastLoadError() const { return load_error; }

  double getDeadZone() const { return dead_zone; }
  double getConstThrust() const { return const_thrust; }
  const pidInc& speedPid() const { return pid_speed; }
  const pidInc& headingPid() const { return pid_heading; }
  const pidInc& pitchPid() const { return pid_pitch; }

 private:
  void applyParams(const drivelooper::PidParams& params);
  void clearPids();
  void speedLoop();
  void headingLoop();
  void depthLoop();

  pidInc pid_speed;    // speed error to thrust
  pidInc pid_heading;  // heading error to rudder
  pidInc pid_pitch;    // pitch error to elevator
  pidInc pid_depth;    // depth error to pitch set-point (negated)
  std::string load_error;
};
