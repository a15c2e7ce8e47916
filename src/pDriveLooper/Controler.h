// The base of the motion controller: the latest set-points and navigation values with the time
// each arrived, the manual override, the staleness test, the queue of postings for the
// application and the controller report. It reads no bus and posts nothing itself: the
// application hands it values and times, runs its step, and publishes what it leaves.
#pragma once

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mbutil/VarDataPair.h"

// A value and the platform time it was set at (0: never).
struct vlaTim {
  double value = 0;
  double time = 0;
};

class Controler {
 public:
  // Postings kept between two steps at most; beyond that the oldest are dropped.
  static constexpr std::size_t kMaxPostings = 1000;

  Controler();
  virtual ~Controler() = default;

  // Hooks for derived controllers; the PID controller overrides step, overrived and
  // hasConfigSettings. The settings hooks (setConfigParams, handle...Settings) have no caller.
  virtual int step() { return 0; }
  virtual bool setConfigParams() { return false; }
  // Override text, without regard to case: "true" takes control away (queues HAS_CONTROL
  // "false" when control was held); "false" gives it back (queues HAS_CONTROL "true" every
  // time, and when control was off forgets the times of all inputs); other texts do nothing.
  virtual bool overrived(const std::string& text);
  virtual bool handleYawSettings() { return false; }
  virtual bool handleSpeedSettings() { return false; }
  virtual bool handleDepthSettings() { return false; }
  virtual bool hasConfigSettings() { return false; }

  bool setDesSpeed(double value, double time);
  // Held wrapped to (-180, 180].
  bool setDesHeading(double value, double time);
  bool setDesDepth(double value, double time);
  bool setCurSpeed(double value, double time);
  bool setCurHeading(double value, double time);
  bool setCurPitch(double value, double time);
  bool setCurDepth(double value, double time);

  // The controller's clock: the time of the latest mail batch or step.
  void updateTime(double time) { current_time = time; }
  void setStartTime(double time) { start_time = time; }
  // Sets the override without a posting.
  void setOverride(bool value) { has_override = value; }
  void setTardyHelm(double seconds) { tardy_helm_thresh = seconds; }
  void setTardyNav(double seconds) { tardy_nav_thresh = seconds; }
  // Staleness checking is on exactly when the text is "true" (case counts).
  void setCheakStalensee(const std::string& text) { cheakStalensee = text == "true"; }
  // The loop enables. Nothing calls these: a load of the parameter file sets them (setParam).
  void setSpeedControl(bool on) { has_speedCtrl = on; }
  void setHeadingControl(bool on) { has_headCtrl = on; }
  void setDepthControl(bool on) { has_depthCtrl = on; }

  bool hasControl() const { return !has_override; }
  bool hasSpdCtrl() const { return has_speedCtrl; }
  bool hasHdgCtrl() const { return has_headCtrl; }
  bool hasDphCtrl() const { return has_depthCtrl; }
  bool staleCheckOn() const { return cheakStalensee; }
  double getDesiredThrust() const { return desired_thrust.value; }
  double getDesiredRudder() const { return desired_rudder.value; }
  double getDesiredElevator() const { return desired_elevator.value; }
  double getDesiredPitch() const { return desired_pitch.value; }

  std::vector<VarDataPair> getPostings() const { return postings; }
  void clearPostings() { postings.clear(); }
  Json::Value getReport() const { return RepList; }

  // Average steps per second since the start time (0 before any time has passed).
  double getFrequency() const;
  std::uint32_t getIterations() const { return iterations; }
  // Seconds from the start time to the controller's clock.
  double getRunTime() const { return current_time - start_time; }

 protected:
  // The per-step checks: counts the step and zeroes the outputs; false (and control off) when
  // an input is stale.
  bool setDesiredValues();
  // True when an input is stale; queues one PID_STALE posting per stale input.
  bool checkForStaleness();
  void addPosting(const std::string& variable, const std::string& text);
  bool setDesPitch(double value, double time);
  void initVariable();
  // Zeroes the values and times of the eight inputs.
  void clearInputs();
  static bool ClearValTim(vlaTim& entry);
  // The eight inputs: the three set-points, the pitch set-point and the four navigation values.
  std::array<vlaTim*, 8> inputs();

  vlaTim desired_speed;
  vlaTim desired_heading;
  vlaTim desired_depth;
  vlaTim desired_pitch;
  vlaTim current_speed;
  vlaTim current_heading;
  vlaTim current_pitch;
  vlaTim current_depth;
  double current_time = 0;
  double start_time = 0;
  // When control was last given back (0: never). An input not received since then ages from
  // this time, so one that never arrives goes stale after its limit.
  double release_time = 0;
  vlaTim desired_thrust;
  vlaTim desired_rudder;
  vlaTim desired_elevator;
  bool has_speedCtrl = true;
  bool has_headCtrl = true;
  bool has_depthCtrl = true;
  bool has_override = true;
  bool cheakStalensee = true;
  std::vector<VarDataPair> postings;
  std::uint32_t iterations = 0;
  double tardy_helm_thresh = 2.0;
  double tardy_nav_thresh = 2.0;
  double const_thrust = 0;
  double dead_zone = 0;
  Json::Value RepList;

 private:
  // Age of an input at the current time, counted from the release when it has no time.
  double ageOf(const vlaTim& input) const;
  // True while control is off and an input that an enabled loop needs has not arrived.
  bool awaitingFirstInputs() const;
};
