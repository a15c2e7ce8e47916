/*
 * Runs the bench helm: mail passes through one dispatch table to handlers that store RUN,
 * override, position, depth and parsed update texts, and Iterate turns that state into set points.
 * While engaged with a position known, each step checks the region's depth limit, lets the route
 * follower judge the target, then posts the completion flags and the desired heading, speed and
 * depth. The report is posted on every iteration, engaged or not.
 */
#include "HelmLite.h"

#include <algorithm>
#include <cmath>

const mailtable::Table<HelmLite>& HelmLite::inputs() {
  // Every row takes either kind, so that its handler can name a wrong one in a run warning. A
  // route update (a new route, or a speed or depth update that continues a track) and the fault
  // reset act on the posting, so each posting is taken once: the server hands the last one over
  // again with a renewed connection, which must neither restart the route nor advance it.
  using mailtable::Repeats;
  static const mailtable::Table<HelmLite> table{
      {bus::anyKind(bus::RUN), &HelmLite::takeRun},
      {bus::anyKind(bus::MOOS_MANUAL_OVERRIDE), &HelmLite::takeOverride},
      {bus::anyKind(bus::WPT_UPDATE), &HelmLite::takeUpdate, Repeats::Skipped},
      {bus::anyKind(bus::SPEED_UPDATE), &HelmLite::takeUpdate, Repeats::Skipped},
      {bus::anyKind(bus::DEPTH_UPDATE), &HelmLite::takeUpdate, Repeats::Skipped},
      {bus::anyKind(bus::OPREGION_UPDATES), &HelmLite::takeUpdate},
      {bus::anyKind(bus::MAXDEEP_UPDATES), &HelmLite::takeUpdate},
      {bus::anyKind(bus::OPREGION_RESET), &HelmLite::takeRegionReset, Repeats::Skipped},
      {bus::anyKind(bus::HELM_MAP_CLEAR), &HelmLite::takeMapClear},
      {bus::anyKind(bus::NAV_X), &HelmLite::takePosition<&helmlite::LocalPoint::east>},
      {bus::anyKind(bus::NAV_Y), &HelmLite::takePosition<&helmlite::LocalPoint::north>},
      {bus::anyKind(bus::NAV_DEPTH), &HelmLite::takeNavDepth}};
  return table;
}

bool HelmLite::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  registerVariables();
  return true;
}

// Called on each connection to the server as well as at start-up, so the table's subscriptions are
// registered again.
bool HelmLite::OnConnectToServer() {
  registerVariables();
  return true;
}

void HelmLite::registerVariables() {
  AppCastingMOOSApp::RegisterVariables();
  inputs().subscribe(*this);
}

bool HelmLite::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) inputs().dispatch(*this, msg, takenPostings);
  return true;
}

bool HelmLite::readText(const CMOOSMsg& msg, std::string& text) {
  if (!msg.IsString()) {
    reportRunWarning(msg.GetKey() + " must be a text");
    return false;
  }
  text = msg.GetString();
  return true;
}

bool HelmLite::readNumber(const CMOOSMsg& msg, double& number) {
  if (!msg.IsDouble() || !std::isfinite(msg.GetDouble())) {
    reportRunWarning(msg.GetKey() + " must be a finite number");
    return false;
  }
  number = msg.GetDouble();
  return true;
}

bool HelmLite::takeRun(const CMOOSMsg& msg) {
  return readText(msg, m_run);
}

bool HelmLite::takeOverride(const CMOOSMsg& msg) {
  return readText(msg, m_override);
}

// NAV_X fills east and NAV_Y north; the first of either creates the position with the other axis
// at 0. For example, NAV_X = 12 alone gives (north 0, east 12) until NAV_Y arrives.
template <double helmlite::LocalPoint::*axis>
bool HelmLite::takePosition(const CMOOSMsg& msg) {
  double number = 0;
  if (!readNumber(msg, number)) return false;
  helmlite::LocalPoint position = m_position.value_or(helmlite::LocalPoint{});
  position.*axis = number;
  m_position = position;
  return true;
}

bool HelmLite::takeNavDepth(const CMOOSMsg& msg) {
  return readNumber(msg, m_navDepth);
}

// Texts other than "depth" are accepted but change nothing.
bool HelmLite::takeRegionReset(const CMOOSMsg& msg) {
  std::string text;
  if (!readText(msg, text)) return false;
  if (text == "depth") m_depthFault = false;
  return true;
}

bool HelmLite::takeMapClear(const CMOOSMsg&) {
  return true;
}

bool HelmLite::takeUpdate(const CMOOSMsg& msg) {
  std::string text;
  if (!readText(msg, text)) return false;
  helmlite::HelmUpdate update;
  std::string why;
  if (!helmlite::parseHelmUpdate(text, update, why)) {
    ++m_rejected;
    reportRunWarning("Bad " + msg.GetKey() + " (" + why + ")");
    return false;
  }
  const std::string& key = msg.GetKey();
  // Region and depth-cap texts only feed max_depth; their other keys, a region polygon included,
  // are dropped here.
  if (key == bus::OPREGION_UPDATES.name) {
    if (update.maxDepth) m_regionMaxDepth = update.maxDepth;
    return true;
  }
  if (key == bus::MAXDEEP_UPDATES.name) {
    if (update.maxDepth) m_depthCap = update.maxDepth;
    return true;
  }
  // Only the radii present change: "capture_radius=3" alone keeps the current slip radius.
  if (update.captureRadius || update.slipRadius)
    m_follower.setRadii(update.captureRadius.value_or(m_follower.captureRadius()),
                        update.slipRadius.value_or(m_follower.slipRadius()));
  if (update.speed) m_speed = *update.speed;
  if (update.depth) m_depth = *update.depth;
  // A route restarts the follower at its first point. Otherwise, only a speed or depth text not on
  // WPT_UPDATE advances a waiting track, and goOn does nothing unless a vertex remains.
  if (update.route) {
    m_follower.start(*update.route, update.isTrack);
  } else if (key != bus::WPT_UPDATE.name && (update.speed || update.depth)) {
    // A speed or depth update alone after a reached vertex: go on along the track.
    m_follower.goOn();
  }
  return true;
}

bool HelmLite::Iterate() {
  AppCastingMOOSApp::Iterate();
  // The depth check runs before the follower so that a fault found this step already gives the
  // surface set points below.
  if (engaged() && m_position) {
    checkDepthLimit();
    const helmlite::RouteFollower::Progress progress = m_follower.update(*m_position);
    if (progress.reached) Notify(bus::CurrentPointComplete.name, "true");
    if (progress.ended) Notify(bus::END_WayPoint.name, "true");
    postSetPoints();
  }
  PostReport();
  return true;
}

void HelmLite::checkDepthLimit() {
  // The fault is raised once, and equal depth is not deeper: with max_depth 30, a NAV_DEPTH of 30
  // passes and 30.1 faults. Without a region limit nothing is checked.
  if (m_depthFault || !m_regionMaxDepth || !(m_navDepth > *m_regionMaxDepth)) return;
  m_depthFault = true;
  Notify(bus::TaskFault.name, "DepthOut");
  reportEvent("DepthOut at " + std::to_string(m_navDepth) + " m");
}

void HelmLite::postSetPoints() {
  if (m_depthFault) {
    Notify(bus::DESIRED_HEADING.name, m_heading);
    Notify(bus::DESIRED_SPEED.name, 0.0);
    Notify(bus::DESIRED_DEPTH.name, 0.0);
    return;
  }
  // Heading follows the target only while driving; waiting or ended keeps the last heading, which
  // is how the helm holds course after a vertex.
  if (m_follower.phase() == helmlite::RouteFollower::Phase::Driving)
    m_heading = helmlite::bearingDegrees(*m_position, m_follower.target());
  // The cap only lowers the desired depth: depth 40 with cap 30 posts 30, while depth 20 posts 20.
  const double depth = m_depthCap ? std::min(m_depth, *m_depthCap) : m_depth;
  Notify(bus::DESIRED_HEADING.name, m_heading);
  Notify(bus::DESIRED_SPEED.name, m_speed);
  Notify(bus::DESIRED_DEPTH.name, depth);
}

bool HelmLite::buildReport() {
  static const char* const kPhases[] = {"idle", "driving", "waiting", "ended"};
  m_msgs << "Engaged        : " << (engaged() ? "yes" : "no") << " (RUN " << m_run << ", override "
         << m_override << ")\n";
  // kPhases follows the enum order, and the target index is shown counting from one.
  m_msgs << "Route          : " << kPhases[static_cast<int>(m_follower.phase())] << ", "
         << (m_follower.isTrack() ? "track" : "waypoint") << " target "
         << m_follower.targetIndex() + 1 << " of " << m_follower.routeSize() << "\n";
  m_msgs << "Target (N, E)  : " << m_follower.target().north << ", " << m_follower.target().east
         << "\n";
  m_msgs << "Desired        : heading " << m_heading << ", speed " << m_speed << ", depth "
         << m_depth << "\n";
  m_msgs << "Depth fault    : " << (m_depthFault ? "DepthOut" : "none") << "\n";
  m_msgs << "Rejected texts : " << m_rejected << "\n";
  return true;
}
