/*
 * Holds the controller's inputs as value-and-time pairs, the override switch and a staleness test,
 * and queues bus postings for the application to publish. The application feeds inputs through the
 * setters and moves the clock with updateTime. A derived step then calls setDesiredValues, which
 * zeroes the outputs. It does nothing more while control is off and a required input has not
 * arrived. Otherwise it takes control away when any checked input is older than its threshold.
 * overrived flips the override and sets the release time from which inputs not received since then
 * age.
 */
#include "Controler.h"

#include "BusVariables.h"
#include "mbutil/AngleUtils.h"
#include "mbutil/MBUtils.h"

namespace drivelooper {
namespace {

constexpr const char* kHasControl = bus::HAS_CONTROL.name;
constexpr const char* kStale = bus::PID_STALE.name;

}  // namespace
}  // namespace drivelooper

Controler::Controler() {
  initVariable();
}

std::array<vlaTim*, 8> Controler::inputs() {
  return {&desired_speed, &desired_heading, &desired_depth, &desired_pitch,
          &current_speed, &current_heading, &current_pitch, &current_depth};
}

void Controler::initVariable() {
  clearInputs();
  ClearValTim(desired_thrust);
  ClearValTim(desired_rudder);
  ClearValTim(desired_elevator);
  current_time = 0;
  start_time = 0;
  iterations = 0;
  tardy_helm_thresh = 2.0;
  tardy_nav_thresh = 2.0;
}

bool Controler::ClearValTim(vlaTim& entry) {
  entry.value = 0;
  entry.time = 0;
  return true;
}

void Controler::clearInputs() {
  for (vlaTim* input : inputs()) ClearValTim(*input);
}

bool Controler::setDesSpeed(double value, double time) {
  desired_speed = {value, time};
  return true;
}

bool Controler::setDesHeading(double value, double time) {
  desired_heading = {angle180(value), time};
  return true;
}

bool Controler::setDesDepth(double value, double time) {
  desired_depth = {value, time};
  return true;
}

bool Controler::setDesPitch(double value, double time) {
  desired_pitch = {value, time};
  return true;
}

bool Controler::setCurSpeed(double value, double time) {
  current_speed = {value, time};
  return true;
}

bool Controler::setCurHeading(double value, double time) {
  current_heading = {value, time};
  return true;
}

bool Controler::setCurPitch(double value, double time) {
  current_pitch = {value, time};
  return true;
}

bool Controler::setCurDepth(double value, double time) {
  current_depth = {value, time};
  return true;
}

double Controler::getFrequency() const {
  const double elapsed = current_time - start_time;
  return elapsed > 0 ? iterations / elapsed : 0;
}

void Controler::addPosting(const std::string& variable, const std::string& text) {
  // When 1000 postings are queued, the oldest is dropped first, so the newest are kept.
  if (postings.size() >= kMaxPostings) postings.erase(postings.begin());
  postings.emplace_back(variable, text);
}

bool Controler::overrived(const std::string& text) {
  const std::string word = tolower(text);
  if (word == "true") {
    if (!has_override) addPosting(drivelooper::kHasControl, "false");
    has_override = true;
  } else if (word == "false") {
    if (has_override) {
      // Zeroing the times on release makes every input age from release_time until fresh mail
      // arrives, so values from before the override never pass as current.
      for (vlaTim* input : inputs()) input->time = 0;
      release_time = current_time;
    }
    has_override = false;
    addPosting(drivelooper::kHasControl, "true");
  }
  return true;
}

bool Controler::awaitingFirstInputs() const {
  if (!has_override) return false;
  if (has_speedCtrl && (desired_heading.time == 0 || desired_speed.time == 0)) return true;
  if (has_headCtrl && (current_heading.time == 0 || current_speed.time == 0)) return true;
  return has_depthCtrl &&
         (desired_depth.time == 0 || current_depth.time == 0 || current_pitch.time == 0);
}

bool Controler::setDesiredValues() {
  ++iterations;
  desired_thrust.value = 0;
  desired_rudder.value = 0;
  desired_elevator.value = 0;
  // The outputs are zeroed before any early return, so each return path leaves zero commands; the
  // iteration count still grows on those paths.
  if (awaitingFirstInputs()) return true;
  if (!cheakStalensee) return true;
  // A stale input takes control away by setting has_override directly, so no HAS_CONTROL posting
  // is queued, only the PID_STALE ones.
  if (checkForStaleness()) {
    has_override = true;
    return false;
  }
  return true;
}

double Controler::ageOf(const vlaTim& input) const {
  // Example: control was given back at 100 and the input never arrived. At a current time of 103
  // its age is 3, which is stale under the default 2 s limit. With no release either, the age is
  // the whole current time.
  return current_time - (input.time != 0 ? input.time : release_time);
}

bool Controler::checkForStaleness() {
  struct Check {
    const vlaTim& input;
    double limit;
    const char* label;
    bool tested;
  };
  // The heading and speed checks run whatever loops are enabled; the three depth-related inputs
  // are checked only with depth control on. Set-points use the helm threshold and navigation
  // values the nav threshold.
  const Check checks[] = {
      {desired_heading, tardy_helm_thresh, "Stale DesHdg:", true},
      {desired_speed, tardy_helm_thresh, "Stale DesSpd:", true},
      {current_heading, tardy_nav_thresh, "Stale NavHdg:", true},
      {current_speed, tardy_nav_thresh, "Stale NavSpd:", true},
      {desired_depth, tardy_helm_thresh, "Stale DesDepth:", has_depthCtrl},
      {current_depth, tardy_nav_thresh, "Stale NavDep:", has_depthCtrl},
      {current_pitch, tardy_nav_thresh, "Stale NavPitch:", has_depthCtrl},
  };
  bool stale = false;
  for (const Check& check : checks) {
    if (!check.tested) continue;
    const double age = ageOf(check.input);
    // The comparison is strict, so an age equal to its limit is not stale. Every stale input
    // queues its own posting, because the loop does not stop at the first one.
    if (age > check.limit) {
      addPosting(drivelooper::kStale, check.label + doubleToStringX(age, 3));
      stale = true;
    }
  }
  return stale;
}
