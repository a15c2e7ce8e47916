#include "appcast/AppCastingMOOSApp.h"

#include <algorithm>
#include <cstdio>

#include "mbutil/MBUtils.h"

namespace {

constexpr const char* kRequestVar = "APPCAST_REQ";
constexpr const char* kReportVar = "APPCAST";
// A report falls due at the step nearest to the interval: steps come a little early or late,
// and waiting for the next one would stretch 0.4 s at 5 Hz to 0.6 s.
constexpr double kCadenceSlackInSteps = 0.5;
constexpr double kMinCadenceSlack = 1e-6;  // rounding of clock sums: 0.2 + 0.2 vs 0.4

std::string requestVarOf(const std::string& app_name) {
  return std::string(kRequestVar) + "_" + toupper(app_name);
}

}  // namespace

AppCastingMOOSApp::AppCastingMOOSApp() = default;
AppCastingMOOSApp::~AppCastingMOOSApp() = default;

bool AppCastingMOOSApp::OnStartUp() {
  m_start_time = MOOSTime();
  m_curr_time = m_start_time;
  readReportConfig();
  return true;
}

bool AppCastingMOOSApp::OnNewMail(MOOSMSG_LIST& mail) {
  m_curr_time = MOOSTime();
  const std::string own_request = requestVarOf(GetAppName());
  for (auto it = mail.begin(); it != mail.end();) {
    const std::string& key = it->GetKey();
    if (key != kRequestVar && key != own_request) {
      ++it;
      continue;
    }
    if (isReportRequest(*it)) m_report_requested = true;
    it = mail.erase(it);
  }
  return true;
}

bool AppCastingMOOSApp::Iterate() {
  ++m_iteration;
  m_curr_time = MOOSTime();
  return true;
}

void AppCastingMOOSApp::RegisterVariables() {
  Register(kRequestVar, 0);
  Register(requestVarOf(GetAppName()), 0);
}

bool AppCastingMOOSApp::isReportRequest(const CMOOSMsg& msg) const {
  if (msg.GetKey() != kRequestVar) return true;  // the request addressed to this process
  // The general request may name one process ("app=NAME"); no name, or "all", means everyone.
  const std::string app = tokStringParse(msg.GetString(), "app", ',', '=');
  return app.empty() || tolower(app) == "all" || tolower(app) == tolower(GetAppName());
}

bool AppCastingMOOSApp::reportDue(double now) const {
  if (m_report_count == 0 || m_report_requested) return true;
  if (!m_term_reports_on) return false;
  if (now < m_last_report_time) return true;  // the clock was set back
  const double freq = GetAppFreq();
  const double slack =
      freq > 0 ? std::max(kMinCadenceSlack, kCadenceSlackInSteps / freq) : kMinCadenceSlack;
  return now - m_last_report_time + slack >= m_term_report_interval;
}

bool AppCastingMOOSApp::PostReport(const std::string& /*directive*/) {  // no directive is acted on
  const double now = MOOSTime();
  if (!reportDue(now)) return false;
  // A fresh stream for each report: no text, no error state, the default number format.
  m_msgs.str("");
  m_msgs.clear();
  m_msgs.copyfmt(std::stringstream());
  buildReport();
  m_last_report = composeReport();
  m_last_report_time = now;
  m_report_requested = false;
  ++m_report_count;
  Notify(kReportVar, m_last_report);
  if (m_term_printing) {
    std::fputs((m_last_report + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  return true;
}
