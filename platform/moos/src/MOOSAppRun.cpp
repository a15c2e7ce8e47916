// The run loop of the application frame: settings, the bus connection and the fixed-rate steps.
#include <signal.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "moos/CommClient.h"
#include "moos/MOOSApp.h"
#include "moos/ServerSettings.h"
#include "moos/StopSignals.h"
#include "moos/TickSchedule.h"

namespace {

constexpr double kMaxTick = 1000.0;  // Hz

void IgnoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// Holds the stop signals back in this thread and in every thread it starts from now on, so that
// they stay pending until the run loop takes them (TakeStopSignal); returns the set held. A stop
// signal whose action is "ignore" (inherited: a script's background job has SIGINT ignored) is
// left out and stays ignored (MOOS::SignalsNotIgnored).
sigset_t HoldStopSignals() {
  const sigset_t signals = MOOS::SignalsNotIgnored({SIGINT, SIGTERM});
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// Waits until `until` at the latest for one of the stop signals held back (`signals`): its
// number, or 0 when none came (also when the wait fails).
int TakeStopSignal(const sigset_t& signals, std::chrono::steady_clock::time_point until) {
  while (true) {
    const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                               until - std::chrono::steady_clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    const int taken = sigtimedwait(&signals, nullptr, &timeout);
    if (taken > 0) return taken;
    if (errno != EINTR) return 0;  // EAGAIN: the time is up
  }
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

  // Before the communication thread starts, so that it holds them back too.
  if (m_bStopOnSignal) m_HeldStopSignals = HoldStopSignals();
  m_pComms = std::make_unique<MOOS::CommClient>();
  m_pComms->SetCommunity(m_sCommunity);
  if (!m_pComms->Start(m_sServerHost, m_lServerPort, name, m_dfCommsFreq,
                       [this] { OnConnectToServer(); }))
    return MOOSFail("%s: cannot start the bus connection", name.c_str());

  if (!WaitForFirstConnection()) {
    // A stop signal came first: nothing has started.
  } else if (!OnStartUp()) {
    MOOSFail("%s: start-up failed", name.c_str());
  } else {
    RunLoop();
  }
  // The object may be destroyed once Run returns: no more callbacks into it.
  m_pComms->DisableOnConnect();
  return false;
}

bool CMOOSApp::WaitForFirstConnection() {
  bool connected = false;
  if (!m_bStopOnSignal) {
    connected = m_pComms->WaitForConnection(m_dfConnectTimeout);
  } else {
    // In short slices, looking for a stop signal between them.
    constexpr double kSlice = 0.05;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(m_dfConnectTimeout));
    while (!connected) {
      m_iStopSignal = TakeStopSignal(m_HeldStopSignals, std::chrono::steady_clock::now());
      if (m_iStopSignal != 0) return false;
      if (std::chrono::steady_clock::now() >= until) break;
      connected = m_pComms->WaitForConnection(kSlice);
    }
  }
  if (!connected)
    MOOSFail("%s: no MOOSDB at %s:%d yet; starting anyway and retrying", m_sAppName.c_str(),
             m_sServerHost.c_str(), m_lServerPort);
  return true;
}

bool CMOOSApp::WaitForTick(std::chrono::steady_clock::time_point origin, double deadline) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point wake =
      origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deadline));
  if (!m_bStopOnSignal) {
    std::this_thread::sleep_until(wake);
    return true;
  }
  m_iStopSignal = TakeStopSignal(m_HeldStopSignals, wake);
  return m_iStopSignal == 0;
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
    if (!WaitForTick(origin, deadline)) return false;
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
