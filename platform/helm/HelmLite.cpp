/*
 * A reduced helm running as a bus application. It keeps the latest run, override, navigation and
 * update inputs, and on each Iterate while engaged() with a known position it advances the route
 * follower and posts desired heading, speed and depth. Route, speed and depth texts are parsed and
 * applied to the follower, and region texts set depth limits. Going deeper than the region maximum
 * latches a fault that posts zero speed and depth until OPREGION_RESET says depth.
 */
#include "HelmLite.h"

#include <algorithm>
#include <cmath>

namespace {
// Registered on start-up and on each connection; handleMessage acts on all of these except
// HELM_MAP_CLEAR.
const char* const kInputs[] = {"RUN",
                               "MOOS_MANUAL_OVERRIDE",
                               "WPT_UPDATE",
                               "SPEED_UPDATE",
                               "DEPTH_UPDATE",
                               "OPREGION_UPDATES",
                               "MAXDEEP_UPDATES",
                               "OPREGION_RESET",
                               "HELM_MAP_CLEAR",
                               "NAV_X",
                               "NAV_Y",
                               "NAV_DEPTH"};
}  // namespace

bool HelmLite::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  registerVariables();
  return true;
}

bool HelmLite::OnConnectToServer() {
  registerVariables();
  return true;
}

void HelmLite::registerVariables() {
  AppCastingMOOSApp::RegisterVariables();
  for (const char* name : kInputs) Register(name, 0);
}

bool HelmLite::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) handleMessage(msg);
  return true;
}

bool HelmLite::takeText(const CMOOSMsg& msg, std::string& text) {
  if (!msg.IsString()) {
    reportRunWarning(msg.GetKey() + " must be a text");
    return false;
  }
  text = msg.GetString();
  return true;
}

bool HelmLite::takeNumber(const CMOOSMsg& msg, double& number) {
  // Rejects text postings and NaN or infinite values, so a bad navigation value never reaches the
  // stored position or depth.
  if (!msg.IsDouble() || !std::isfinite(msg.GetDouble())) {
    reportRunWarning(msg.GetKey() + " must be a finite number");
    return false;
  }
  number = msg.GetDouble();
  return true;
}

void HelmLite::handleMessage(const CMOOSMsg& msg) {
  const std::string& key = msg.GetKey();
  std::string text;
  double number = 0;
  if (key == "RUN") {
    if (takeText(msg, text)) m_run = text;
  } else if (key == "MOOS_MANUAL_OVERRIDE") {
    if (takeText(msg, text)) m_override = text;
  } else if (key == "NAV_X" || key == "NAV_Y") {
    if (!takeNumber(msg, number)) return;
    // NAV_X and NAV_Y arrive separately: the first one to arrive gives the other coordinate a
    // value-initialised default, so a position exists as soon as either has come in.
    helmlite::LocalPoint position = m_position.value_or(helmlite::LocalPoint{});
    (key == "NAV_X" ? position.east : position.north) = number;
    m_position = position;
  } else if (key == "NAV_DEPTH") {
    if (takeNumber(msg, number)) m_navDepth = number;
  } else if (key == "OPREGION_RESET") {
    // Only the text depth clears the latched fault; other reset texts are ignored.
    if (takeText(msg, text) && text == "depth") m_depthFault = false;
  } else if (key == "WPT_UPDATE" || key == "SPEED_UPDATE" || key == "DEPTH_UPDATE" ||
             key == "OPREGION_UPDATES" || key == "MAXDEEP_UPDATES") {
    applyUpdate(msg);
  }
  // HELM_MAP_CLEAR needs nothing here: there is no behaviour map to clear.
}

void HelmLite::applyUpdate(const CMOOSMsg& msg) {
  std::string text;
  if (!takeText(msg, text)) return;
  helmlite::HelmUpdate update;
  std::string why;
  // A text that fails to parse changes nothing and is counted in the report's rejected total.
  if (!helmlite::parseHelmUpdate(text, update, why)) {
    ++m_rejected;
    reportRunWarning("Bad " + msg.GetKey() + " (" + why + ")");
    return;
  }
  const std::string& key = msg.GetKey();
  if (key == "OPREGION_UPDATES") {
    // The region and cap keys use only maxDepth and ignore any other fields the update holds.
    if (update.maxDepth) m_regionMaxDepth = update.maxDepth;
    return;
  }
  if (key == "MAXDEEP_UPDATES") {
    if (update.maxDepth) m_depthCap = update.maxDepth;
    return;
  }
  // A radius missing from the update keeps the follower's current value, so setting one radius
  // leaves the other unchanged.
  if (update.captureRadius || update.slipRadius)
    m_follower.setRadii(update.captureRadius.value_or(m_follower.captureRadius()),
                        update.slipRadius.value_or(m_follower.slipRadius()));
  if (update.speed) m_speed = *update.speed;
  if (update.depth) m_depth = *update.depth;
  if (update.route) {
    m_follower.start(*update.route, update.isTrack);
  } else if (key != "WPT_UPDATE" && (update.speed || update.depth)) {
    // A speed or depth update alone after a reached vertex: go on along the track.
    m_follower.goOn();
  }
}

bool HelmLite::Iterate() {
  AppCastingMOOSApp::Iterate();
  // Nothing is computed or posted until engaged and until a position exists; the report is posted
  // either way.
  if (engaged() && m_position) {
    // The check runs before the set-points, so the same cycle that detects DepthOut already posts
    // zero speed and depth.
    checkDepthLimit();
    const helmlite::RouteFollower::Progress progress = m_follower.update(*m_position);
    if (progress.reached) Notify("CurrentPointComplete", "true");
    if (progress.ended) Notify("END_WayPoint", "true");
    postSetPoints();
  }
  PostReport();
  return true;
}

void HelmLite::checkDepthLimit() {
  // Returns when no region limit is set or a fault is already latched, so TaskFault is posted once
  // per fault. The test is strict: a depth equal to the limit passes.
  if (m_depthFault || !m_regionMaxDepth || !(m_navDepth > *m_regionMaxDepth)) return;
  m_depthFault = true;
  Notify("TaskFault", "DepthOut");
  reportEvent("DepthOut at " + std::to_string(m_navDepth) + " m");
}

void HelmLite::postSetPoints() {
  if (m_depthFault) {
    Notify("DESIRED_HEADING", m_heading);
    Notify("DESIRED_SPEED", 0.0);
    Notify("DESIRED_DEPTH", 0.0);
    return;
  }
  // Recomputed only while driving; while waiting or ended, the last bearing is held.
  if (m_follower.phase() == helmlite::RouteFollower::Phase::Driving)
    m_heading = helmlite::bearingDegrees(*m_position, m_follower.target());
  // The cap clips the requested depth: 50 with a cap of 30 posts 30. The report still shows the
  // uncapped m_depth.
  const double depth = m_depthCap ? std::min(m_depth, *m_depthCap) : m_depth;
  Notify("DESIRED_HEADING", m_heading);
  Notify("DESIRED_SPEED", m_speed);
  Notify("DESIRED_DEPTH", depth);
}

bool HelmLite::buildReport() {
  static const char* const kPhases[] = {"idle", "driving", "waiting", "ended"};
  m_msgs << "Engaged        : " << (engaged() ? "yes" : "no") << " (RUN " << m_run << ", override "
         << m_override << ")\n";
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
