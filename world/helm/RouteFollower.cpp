/*
 * Holds a route and a target index and moves through the phases as start, update and goOn are
 * called. update judges each position by its distance to the target and the closest approach seen
 * so far.
 */
#include "RouteFollower.h"

#include <cmath>

#include "Angles.h"

namespace helmlite {

double bearingDegrees(const LocalPoint& from, const LocalPoint& to) {
  double degrees =
      angles::degreesFromRadians(std::atan2(to.east - from.east, to.north - from.north));
  // Wraps atan2's range into compass degrees: a point due west, (0, -1), gives -90, then 270; a
  // sum rounding to 360 becomes 0.
  if (degrees < 0) degrees += 360.0;
  return degrees >= 360.0 ? 0.0 : degrees;
}

double distanceMetres(const LocalPoint& from, const LocalPoint& to) {
  return std::hypot(to.north - from.north, to.east - from.east);
}

void RouteFollower::setRadii(double capture, double slip) {
  m_capture = capture;
  m_slip = slip;
}

void RouteFollower::start(const std::vector<LocalPoint>& route, bool isTrack) {
  m_route = route;
  m_isTrack = isTrack;
  m_target = 0;
  m_closest = -1;
  m_phase = m_route.empty() ? Phase::Idle : Phase::Driving;
}

bool RouteFollower::goOn() {
  if (m_phase != Phase::Waiting || m_target + 1 >= m_route.size()) return false;
  ++m_target;
  m_closest = -1;
  m_phase = Phase::Driving;
  return true;
}

RouteFollower::Progress RouteFollower::update(const LocalPoint& position) {
  Progress progress;
  if (m_phase != Phase::Driving) return progress;
  const double distance = distanceMetres(position, m_route[m_target]);
  const bool captured = distance <= m_capture;
  // Slip uses the closest approach before this position is folded in: with closest 10 inside slip
  // 15, a distance of 10.6 > 10.5 counts as passed.
  const bool slipped =
      m_closest >= 0 && m_closest <= m_slip && distance > m_closest + kSlipHysteresis;
  if (m_closest < 0 || distance < m_closest) m_closest = distance;
  if (!captured && !slipped) return progress;
  progress.reached = true;
  progress.ended = m_target + 1 >= m_route.size();
  m_phase = progress.ended ? Phase::Ended : Phase::Waiting;
  return progress;
}

LocalPoint RouteFollower::target() const {
  return m_route.empty() ? LocalPoint{} : m_route[m_target];
}

}  // namespace helmlite
