// Postings and subscriptions of the application frame. The run loop is in MOOSAppRun.cpp.
#include "moos/MOOSApp.h"

#include "moos/CommClient.h"

CMOOSApp::CMOOSApp() = default;

CMOOSApp::~CMOOSApp() {
  // Stops the bus connection that Run created, if there is one.
  if (m_pComms) m_pComms->Stop();
}

bool CMOOSApp::IsConnected() const {
  // Without a client, reports the m_bHarnessConnected flag instead of a live connection.
  return m_pComms ? m_pComms->IsConnected() : m_bHarnessConnected;
}

// The interval is unused; without a client the name is recorded under m_RecordLock rather than
// sent.
bool CMOOSApp::Register(const std::string& variable, double /*interval*/) {
  if (variable.empty()) return false;
  if (m_pComms) return m_pComms->Register(variable);
  std::lock_guard<std::mutex> guard(m_RecordLock);
  m_RecordedRegistrations.push_back(variable);
  return true;
}

bool CMOOSApp::Notify(const std::string& variable, const std::string& value) {
  return Notify(variable, value, MOOSTime());
}

bool CMOOSApp::Notify(const std::string& variable, const char* value) {
  // A null value is posted as an empty string rather than dereferenced.
  return Notify(variable, std::string(value == nullptr ? "" : value), MOOSTime());
}

bool CMOOSApp::Notify(const std::string& variable, const char* value, double time) {
  return Notify(variable, std::string(value == nullptr ? "" : value), time);
}

bool CMOOSApp::Notify(const std::string& variable, const std::string& value, double time) {
  CMOOSMsg msg(variable, value, time);
  return Post(msg);
}

bool CMOOSApp::NotifyDouble(const std::string& variable, double value, double time) {
  CMOOSMsg msg(variable, value, time);
  return Post(msg);
}

// Every Notify form ends here: a keyless message is refused, source and community are stamped from
// the app's settings, and then it goes to the client or, without one, is recorded.
bool CMOOSApp::Post(CMOOSMsg& msg) {
  if (msg.GetKey().empty()) return false;
  msg.SetSource(m_sAppName);
  msg.SetCommunity(m_sCommunity);
  if (m_pComms) return m_pComms->Post(msg);
  std::lock_guard<std::mutex> guard(m_RecordLock);
  m_RecordedPostings.push_back(msg);
  return true;
}
