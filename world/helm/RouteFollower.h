// Follows a route of local points one target at a time: a lone waypoint, or the vertices of a
// track. A target is reached inside the capture radius, or inside the slip radius once the
// distance starts to grow again (the vehicle has passed its closest point). After each reached
// vertex the follower waits until it is told to go on; after the last one the route has ended.
#pragma once

#include <cstddef>
#include <vector>

#include "HelmUpdates.h"

namespace helmlite {

class RouteFollower {
 public:
  enum class Phase { Idle, Driving, Waiting, Ended };
  struct Progress {
    bool reached = false;  // a target was reached by this update
    bool ended = false;    // ... and it was the last of the route
  };

  // The distance the vehicle must move away from its closest approach, inside the slip
  // radius, before the target counts as passed.
  static constexpr double kSlipHysteresis = 0.5;

  void setRadii(double capture, double slip);
  double captureRadius() const { return m_capture; }
  double slipRadius() const { return m_slip; }

  // A new route; its first point is the target.
  void start(const std::vector<LocalPoint>& route, bool isTrack);
  // From Waiting, the next vertex becomes the target; false (nothing changes) otherwise.
  bool goOn();
  // Checks the vehicle's position against the target while driving.
  Progress update(const LocalPoint& position);

  Phase phase() const { return m_phase; }
  bool isTrack() const { return m_isTrack; }
  size_t targetIndex() const { return m_target; }
  size_t routeSize() const { return m_route.size(); }
  // The target, or the last one reached while waiting or ended; (0, 0) while idle.
  LocalPoint target() const;

 private:
  std::vector<LocalPoint> m_route;
  bool m_isTrack = false;
  size_t m_target = 0;
  Phase m_phase = Phase::Idle;
  double m_capture = 5;
  double m_slip = 15;
  double m_closest = -1;  // closest approach to the target so far; < 0 before the first update
};

// Compass bearing in degrees, [0, 360), from one point to another (0 north, 90 east).
double bearingDegrees(const LocalPoint& from, const LocalPoint& to);
double distanceMetres(const LocalPoint& from, const LocalPoint& to);

}  // namespace helmlite
