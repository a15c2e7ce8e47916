// pHelmLite: a small stand-in for the platform's behaviour-based helm, for the bench. It takes
// task management's update variables, steers toward one target at a time from NAV_X / NAV_Y
// and posts DESIRED_HEADING (compass degrees), DESIRED_SPEED and DESIRED_DEPTH at every step
// while RUN is "true" and MOOS_MANUAL_OVERRIDE is "false". A reached target posts
// CurrentPointComplete = "true" (and END_WayPoint = "true" when it ends the route); after a
// track vertex the helm holds its course until the next speed or depth update tells it to go
// on. Below the operating region's max_depth it posts TaskFault = "DepthOut" once, and asks
// for the surface at rest until OPREGION_RESET = "depth".
#pragma once

#include <optional>
#include <string>

#include "BusVariables.h"
#include "HelmUpdates.h"
#include "MailTable.h"
#include "RouteFollower.h"
#include "appcast/AppCastingMOOSApp.h"

class HelmLite : public AppCastingMOOSApp {
 public:
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  bool Iterate() override;
  bool buildReport() override;

  // For tests.
  const helmlite::RouteFollower& follower() const { return m_follower; }
  bool engaged() const { return m_run == "true" && m_override == "false"; }

 private:
  // The twelve bus inputs with their handlers, in subscription order. A value of the wrong kind
  // is refused with a run warning by the handler (readText, readNumber).
  static const mailtable::Table<HelmLite>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void registerVariables();
  bool takeRun(const CMOOSMsg& msg);
  bool takeOverride(const CMOOSMsg& msg);
  // Task management's update texts: the route, speed and depth, and the operating region.
  bool takeUpdate(const CMOOSMsg& msg);
  bool takeRegionReset(const CMOOSMsg& msg);
  // HELM_MAP_CLEAR needs nothing here: there is no behaviour map to clear.
  bool takeMapClear(const CMOOSMsg& msg);
  template <double helmlite::LocalPoint::*axis>
  bool takePosition(const CMOOSMsg& msg);
  bool takeNavDepth(const CMOOSMsg& msg);
  bool readText(const CMOOSMsg& msg, std::string& text);
  bool readNumber(const CMOOSMsg& msg, double& number);
  void checkDepthLimit();
  void postSetPoints();

  helmlite::RouteFollower m_follower;
  std::string m_run = "false";
  std::string m_override = "true";
  std::optional<helmlite::LocalPoint> m_position;  // from NAV_Y (north) and NAV_X (east)
  double m_navDepth = 0;
  double m_speed = 0;
  double m_depth = 0;
  std::optional<double> m_depthCap;        // MAXDEEP_UPDATES: desired depth never below it
  std::optional<double> m_regionMaxDepth;  // OPREGION_UPDATES: deeper is a fault
  bool m_depthFault = false;
  double m_heading = 0;  // last desired heading posted
  unsigned m_rejected = 0;
};
