/*
 * Combines four incremental PIDs into a cascade controller. Set-points and measurements arrive
 * through the Controler setters. step checks freshness and the override, runs the speed loop, and
 * runs heading and the depth-to-pitch cascade only while thrust is above the dead zone. Each loop
 * queues a debug posting and fills RepList for the report. setParam applies a parameter set only
 * when it loaded whole, so gains, enables, dead zone and fixed thrust change together or not at
 * all.
 */
#include "pidControl.h"

#include "BusVariables.h"
#include "mbutil/AngleUtils.h"
#include "mbutil/MBUtils.h"

namespace drivelooper {
namespace {

// What a loop's debug line and report show.
struct LoopFigures {
  double want;    // set-point
  double curr;    // measured value
  double diff;    // error
  double delt;    // the PID's last bounded change
  double output;  // the loop's output
};

// "HEAD " then " (Want):", " (Curr):", " (Diff):", [" (Delt):",] and the output label, each
// followed by its number in fixed notation with five decimals.
std::string debugLine(const char* head, const LoopFigures& figures, const char* output_label,
                      bool with_delta = true) {
  auto number = [](double value) { return doubleToString(value, 5); };
  std::string line = std::string(head) + " (Want):" + number(figures.want) +
                     " (Curr):" + number(figures.curr) + " (Diff):" + number(figures.diff);
  if (with_delta) line += " (Delt):" + number(figures.delt);
  return line + output_label + number(figures.output);
}

// The report object: texts in fixed notation with two decimals; the output under its name
// unless that is null.
Json::Value reportObject(const LoopFigures& figures, const char* output_name) {
  auto number = [](double value) { return doubleToString(value, 2); };
  Json::Value object(Json::objectValue);
  object["Want"] = number(figures.want);
  object["Curr"] = number(figures.curr);
  object["Diff"] = number(figures.diff);
  object["Delt"] = number(figures.delt);
  if (output_name != nullptr) object[output_name] = number(figures.output);
  return object;
}

// Copies only the gains and bounds; the error history and output carry over, so a reload does not
// reset a running loop.
void applyGains(const PidGains& gains, pidInc& pid) {
  pid.kp = gains.kp;
  pid.ki = gains.ki;
  pid.kd = gains.kd;
  pid.limit_delta = gains.limit_delta;
  pid.max_out = gains.max_out;
  pid.min_out = gains.min_out;
}

}  // namespace
}  // namespace drivelooper

// All PIDs start cleared and every input starts at zero with time 0.
pidControl::pidControl() {
  clearPids();
  setDesSpeed(0, 0);
  setDesHeading(0, 0);
  setDesDepth(0, 0);
  setDesPitch(0, 0);
  setCurSpeed(0, 0);
  setCurHeading(0, 0);
  setCurPitch(0, 0);
  setCurDepth(0, 0);
  const_thrust = 0;
}

bool pidControl::overrived(const std::string& text) {
  Controler::overrived(text);
  return true;
}

void pidControl::clearPids() {
  pidClear(pid_speed);
  pidClear(pid_heading);
  pidClear(pid_pitch);
  pidClear(pid_depth);
}

int pidControl::step() {
  // When setDesiredValues fails (a stale input), all PID histories are zeroed so control resumes
  // from zero output; RepList is left as it was.
  if (!setDesiredValues()) {
    clearPids();
    return -1;
  }
  if (has_override) {
    // Under override, the histories and inputs are cleared on each step and "Waring" reads 1.
    clearPids();
    clearInputs();
    RepList["Waring"] = 1;
    return 1;
  }
  RepList["Waring"] = 0;

  // With speed control off, the speed loop is skipped and desired_thrust keeps its last value for
  // the dead-zone test.
  if (has_speedCtrl) speedLoop();
  // Written as not-above, so a NaN thrust also counts as inside the zone. With dead_zone 5 and
  // thrust 3, rudder and elevator are zeroed and the step returns Ready (1) without stepping the
  // heading or depth PIDs.
  if (!(desired_thrust.value > dead_zone)) {
    desired_rudder = {0, current_time};
    desired_elevator = {0, current_time};
    return 1;
  }
  if (has_headCtrl) headingLoop();
  if (has_depthCtrl) depthLoop();
  return 0;
}

void pidControl::speedLoop() {
  // A nonzero fixed thrust replaces the speed PID, which is then neither stepped nor reported.
  if (const_thrust != 0) {
    desired_thrust = {const_thrust, current_time};
    return;
  }
  const double error = desired_speed.value - current_speed.value;
  const double thrust = pidStep(error, pid_speed);
  desired_thrust = {thrust, current_time};
  const drivelooper::LoopFigures figures{desired_speed.value, current_speed.value, error,
                                         pid_speed.delta_output, thrust};
  addPosting(bus::PID_SPD_DEBUG.name, drivelooper::debugLine("PID_SPEED: ", figures, " THRUST:"));
  RepList["spd_pid"] = drivelooper::reportObject(figures, "THRUST");
}

void pidControl::headingLoop() {
  // angle180 takes the short way round: a set-point of 10 and a heading of 350 give an error of
  // 20, not -340.
  const double error = angle180(desired_heading.value - current_heading.value);
  const double rudder = pidStep(error, pid_heading);
  desired_rudder = {rudder, current_time};
  const drivelooper::LoopFigures figures{desired_heading.value, current_heading.value, error,
                                         pid_heading.delta_output, rudder};
  addPosting(bus::PID_HDG_DEBUG.name, drivelooper::debugLine("PID_COURSE: ", figures, " RUDDER:"));
  RepList["hdg_pid"] = drivelooper::reportObject(figures, "RUDDER");
}

void pidControl::depthLoop() {
  const double depth_error = desired_depth.value - current_depth.value;
  // A positive depth output (too shallow) asks for the nose down: a negative pitch set-point.
  const double pitch_setpoint = -pidStep(depth_error, pid_depth);
  setDesPitch(pitch_setpoint, current_time);
  // A depth error of 2 with a depth output of 1.5 gives a pitch set-point of -1.5; at a current
  // pitch of 0.5 the pitch error is -2.
  const double pitch_error = pitch_setpoint - current_pitch.value;
  const double elevator = pidStep(pitch_error, pid_pitch);
  desired_elevator = {elevator, current_time};
  const drivelooper::LoopFigures depth{desired_depth.value, current_depth.value, depth_error,
                                       pid_depth.delta_output, elevator};
  const drivelooper::LoopFigures pitch{pitch_setpoint, current_pitch.value, pitch_error,
                                       pid_pitch.delta_output, elevator};
  // The depth line shows the elevator and no change.
  addPosting(bus::PID_DEP_DEBUG.name,
             drivelooper::debugLine("PID_DEPTH: ", depth, " ELEVATOR:", false));
  RepList["dep_pid"] = drivelooper::reportObject(depth, nullptr);
  RepList["pth_pid"] = drivelooper::reportObject(pitch, "ELEVATOR");
}

int pidControl::setParam(const std::string& path) {
  drivelooper::PidParams params;
  // load_error is passed in on every call, so it holds the latest outcome and is empty after a
  // success.
  const int result = drivelooper::loadPidParamFile(path, params, load_error);
  // Only a whole set is applied, so a failed load keeps every earlier parameter.
  if (result == drivelooper::kPidParamsLoaded) applyParams(params);
  return result;
}

// The enables are replaced on every apply, while the dead zone and fixed thrust change only when
// the file names them, and each then also enters the report.
void pidControl::applyParams(const drivelooper::PidParams& params) {
  drivelooper::applyGains(params.speed, pid_speed);
  RepList["speed-param"] = params.speed_block;
  drivelooper::applyGains(params.heading, pid_heading);
  RepList["heading-param"] = params.heading_block;
  drivelooper::applyGains(params.pitch, pid_pitch);
  RepList["pitch-param"] = params.pitch_block;
  drivelooper::applyGains(params.depth, pid_depth);
  RepList["depth-param"] = params.depth_block;
  has_speedCtrl = params.speed_control;
  has_depthCtrl = params.depth_control;
  has_headCtrl = params.heading_control;
  if (params.dead_zone) {
    dead_zone = *params.dead_zone;
    RepList["dead_zone"] = dead_zone;
  }
  if (params.const_thrust) {
    const_thrust = *params.const_thrust;
    RepList["const_thrust"] = const_thrust;
  }
}
