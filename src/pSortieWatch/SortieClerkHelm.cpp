// What task management posts for the helm: one node at a time (a waypoint, or a track
// vertex with the polygon of the vertices queued behind it), the safety rules, the waypoint
// settings, and the resets of the helm's fault flags and map.
#include <iostream>

#include "SortieClerk.h"

namespace sortiewatch {
namespace {

// Sent in place of a polygon when the helm has reached a vertex of the polygon it is running:
// only speed and depth change.
const char* const kPolygonContinues = "#";

}  // namespace
}  // namespace sortiewatch

bool SortieClerk::sendNode(std::string node, std::list<std::string>& list) {
  nodeType = getTaskTpye(node);
  if (nodeType == WAYPOINTS) {
    node_wpt = getWayPoint(node);
    node_depth = getDepth(node);
    node_speed = getSpeed(node);
    setWpt(node_wpt, node_speed, node_depth);
    previousNodeInPolygon = false;
  } else if (nodeType == WAYPOLYGON) {
    node_depth = getDepth(node);
    node_speed = getSpeed(node);
    // The helm reported a reached vertex and has not ended its waypoint behaviour. It is
    // running this very polygon only if the node before this one was one of its vertices.
    const bool continues = current_pol_complete && !current_node_complete && previousNodeInPolygon;
    std::string polygon;
    if (continues) {
      polygon = sortiewatch::kPolygonContinues;
    } else {
      // This vertex and the track vertices queued directly behind it.
      list.push_front(node);
      polygon = getWayPolygon(list);
      list.pop_front();
    }
    setWayPol(polygon, node_speed, node_depth);
    std::cout << "MSG is :Pol=" << polygon << "#speed=" << node_speed << "#depth=" << node_depth
              << std::endl;
    previousNodeInPolygon = true;
  } else {
    previousNodeInPolygon = false;
  }
  current_node_complete = false;
  current_pol_complete = false;
  return true;
}

void SortieClerk::setWpt(std::string wpt, std::string speed, std::string depth) {
  const std::string points = "points=" + wpt + "#speed=" + speed;
  Notify(UPDATE_WPT, points);
  Notify(UPDATE_WPT, "name=way_topoint");
  Notify(UPDATE_DEP, "depth=" + depth);
  Notify(UPDATE_SPD, "speed=" + speed);
  std::cout << "MSG is : " << points << "#depth=" << depth << std::endl;
}

void SortieClerk::setWayPol(std::string polygon, std::string speed, std::string depth) {
  if (polygon == sortiewatch::kPolygonContinues) {
    Notify(UPDATE_SPD, "speed=" + speed);
    Notify(UPDATE_DEP, "depth=" + depth);
    return;
  }
  const std::string update = "polygon=" + polygon + "#speed=" + speed;
  Notify(UPDATE_WPT, update);
  Notify(UPDATE_WPT, "name=way_track");
  Notify(UPDATE_WPT, update);
  Notify(UPDATE_SPD, "speed=" + speed);
  Notify(UPDATE_DEP, "depth=" + depth);
}

void SortieClerk::setMaxDepth(std::string depth) {
  Notify(UPDATE_MAXDEP, "max_depth=" + depth);
  std::cout << "set max depth is " << depth << "m!" << std::endl;
}

void SortieClerk::setSafetyRules(std::string time, std::string depth, std::string altitude,
                                 std::string polygon) {
  const std::string rules = "max_time=" + time + "#max_depth=" + depth +
                            "#min_altitude=" + altitude + "#polygon=" + polygon;
  std::cout << " The Op_Region parm is : " << rules << std::endl;
  Notify(UPDATE_OPREGION, rules);
}

void SortieClerk::setWayConfig(std::string leadText, std::string damper, std::string captureLine,
                               std::string captureRadius, std::string slipRadius) {
  const std::string settings = "lead=" + leadText + "#lead_damper=" + damper +
                               "#capture_line=" + captureLine + "#capture_radius=" + captureRadius +
                               "#slip_radius=" + slipRadius;
  Notify(UPDATE_WPT, settings);
  std::cout << "Config waypoint parm is :" << settings << std::endl;
}

// The members hold their fixed values from construction on; the file name is not read.
void SortieClerk::readSafetyRules(std::string /*fileName*/) {}

void SortieClerk::readWayConfig(std::string /*fileName*/) {}

void SortieClerk::FaultFlagClear() {
  faultNumber = 0;
  if (faultMsg == "AltitudeOut") {
    Notify(UPDATE_RESETFAULT, "altittude");
  } else if (faultMsg == "DepthOut") {
    Notify(UPDATE_RESETFAULT, "depth");
  } else if (faultMsg == "RegionOut") {
    Notify(UPDATE_RESETFAULT, "poly");
  } else if (faultMsg == "TimeOut") {
    Notify(UPDATE_RESETFAULT, "time");
  } else {
    std::cout << "Can not Clear Unknow Fault Flag!!!\n";
  }
  std::cout << "Clear Fault : " << faultMsg << std::endl;
}

void SortieClerk::clearHelmFlag() {
  Notify(bus::HELM_MAP_CLEAR.name, 0.0);
}
