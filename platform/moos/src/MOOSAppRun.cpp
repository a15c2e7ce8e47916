// The run loop of the application frame: settings, the bus connection and the fixed-rate steps.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "moos/CommClient.h"
#include "moos/MOOSApp.h"
#include "moos/ServerSettings.h"
#include "moos/TickSchedule.h"

namespace {

constexpr double kMaxTick = 1000.0;  // Hz

void IgnoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// A whole-text number; false for empty text, trailing characters or a value out of range.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool ParseTick(const std::string& what, const std::string& text, double& out) {
  double value = 0;
  if (!ParseNumber(text, value) || value <= 0)
    return MOOSFail("ignoring %s \"%s\": not a positive number", what.c_str(), text.c_str());
  out = std::fmin(value, kMaxTick);
  return true;
}

// The value of "--moos_<name>=value" in `argument`; false when it is another argument.
bool SwitchValue(const std::string& argument, const char* name, std::string& value) {
  std::string prefix = std::string("--moos_") + name + "=";
  if (argument.compare(0, prefix.size(), prefix) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

}  // namespace

bool CMOOSApp::Run(const std::string& name, const std::string& mission) {
  return Run(name, mission, 0, nullptr);
}

bool CMOOSApp::Run(const std::string& name, const std::string& mission, int argc, char* argv[]) {
  IgnoreBrokenPipe();
  m_sAppName = name;
  m_sMissionFile = mission;
  if (m_pComms) return MOOSFail("%s: Run may be called only once", name.c_str());
  if (!m_MissionReader.SetFile(mission))
    return MOOSFail("%s: cannot read the mission file \"%s\"", name.c_str(), mission.c_str());

  MOOS::ServerSettings server;
  std::string text, error;
  if (!server.Read(m_MissionReader, error)) return MOOSFail("%s: %s", name.c_str(), error.c_str());
  if (m_MissionReader.GetConfigurationParam(name, "AppTick", text))
    ParseTick("AppTick", text, m_dfFreq);
  if (m_MissionReader.GetConfigurationParam(name, "CommsTick", text))
    ParseTick("CommsTick", text, m_dfCommsFreq);

  for (int i = 1; i < argc && argv != nullptr; ++i) {
    std::string argument = argv[i] == nullptr ? "" : argv[i];
    bool taken = false;
    if (!server.TakeSwitch(argument, taken, error))
      return MOOSFail("%s: %s", name.c_str(), error.c_str());
    if (taken) continue;
    if (SwitchValue(argument, "app_tick", text)) {
      ParseTick("--moos_app_tick", text, m_dfFreq);
    } else if (SwitchValue(argument, "comms_tick", text)) {
      ParseTick("--moos_comms_tick", text, m_dfCommsFreq);
    } else if (SwitchValue(argument, "connect_timeout", text)) {
      double seconds = 0;
      if (ParseNumber(text, seconds) && seconds >= 0)
        m_dfConnectTimeout = seconds;
      else
        MOOSFail("ignoring --moos_connect_timeout \"%s\"", text.c_str());
    }
  }
  m_sServerHost = server.host;
  m_lServerPort = server.port;
  m_sCommunity = server.community;

  m_pComms = std::make_unique<MOOS::CommClient>();
  m_pComms->SetCommunity(m_sCommunity);
  if (!m_pComms->Start(m_sServerHost, m_lServerPort, name, m_dfCommsFreq,
                       [this] { OnConnectToServer(); }))
    return MOOSFail("%s: cannot start the bus connection", name.c_str());
  if (!m_pComms->WaitForConnection(m_dfConnectTimeout))
    MOOSFail("%s: no MOOSDB at %s:%d yet; starting anyway and retrying", name.c_str(),
             m_sServerHost.c_str(), m_lServerPort);

  if (!OnStartUp()) {
    MOOSFail("%s: start-up failed", name.c_str());
  } else {
    RunLoop();
  }
  // The object may be destroyed once Run returns: no more callbacks into it.
  m_pComms->DisableOnConnect();
  return false;
}

bool CMOOSApp::RunLoop() {
  using Clock = std::chrono::steady_clock;
  const double period = 1.0 / m_dfFreq;
  const Clock::time_point origin = Clock::now();
  auto since_origin = [origin] {
    return std::chrono::duration<double>(Clock::now() - origin).count();
  };
  double deadline = period;
  while (true) {
    std::this_thread::sleep_until(origin + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(deadline)));
    MOOSMSG_LIST mail;
    m_pComms->Fetch(mail);
    if (!mail.empty()) {
      // std::list::sort is stable: mail of equal time keeps its arrival order.
      mail.sort([](const CMOOSMsg& a, const CMOOSMsg& b) { return a.GetTime() < b.GetTime(); });
      if (!OnNewMail(mail) && m_bQuitOnIterateFail)
        return MOOSFail("%s: OnNewMail failed; quitting", m_sAppName.c_str());
    }
    const bool stepping = m_bIterateWithoutComms || m_pComms->IsConnected();
    if (stepping && !Iterate() && m_bQuitOnIterateFail)
      return MOOSFail("%s: Iterate failed; quitting", m_sAppName.c_str());
    deadline = MOOS::NextTickDeadline(deadline, since_origin(), period);
  }
}
