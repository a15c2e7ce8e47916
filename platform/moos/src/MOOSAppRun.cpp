// Placeholder until the run loop lands.
#include "moos/MOOSApp.h"

bool CMOOSApp::Run(const std::string& name, const std::string& mission) {
  return Run(name, mission, 0, nullptr);
}

bool CMOOSApp::Run(const std::string& name, const std::string& mission, int, char*[]) {
  m_sAppName = name;
  m_sMissionFile = mission;
  return MOOSFail("the run loop is not available yet");
}

bool CMOOSApp::RunLoop() { return false; }
