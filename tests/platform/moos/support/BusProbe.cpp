// pBusProbe mission.moos NAME [--moos_...] [--stop_on_signal]: an application for process tests
// of the bus and the run loop; --stop_on_signal turns on CMOOSApp::SetStopOnSignal. Its block
// configures it:
//   subscribe = A,B        registered in OnConnectToServer and again in OnStartUp
//   echo = IN:OUT          on mail IN, post OUT with the same value (several lines allowed)
//   block_on = VAR         on mail VAR = n, pause the application thread n seconds
//   startup_post = VAR=x   posted (as a text) by OnStartUp
//   fail_startup = true    OnStartUp returns false
//   value_sizes = true     MAIL lines show each value as its size ("<n bytes>"), for large values
//   iterate_without_comms = true   Iterate runs also while not connected
// It prints one line per event on standard output: "CONNECT n", "STARTUP", "BATCH n",
// "MAIL key time source value", "FIRST_ITERATE", "ITERATE_DISCONNECTED" (the first step run
// while not connected), "BLOCK_BEGIN", "BLOCK_END", "STOP_SIGNAL n" (the signal that ended the
// run loop), "RUN_RETURNED",
// and "READY" once the server has its subscriptions: after start-up it posts <NAME>_READY,
// to which it subscribes last, and its own posting coming back shows that the server has taken
// every subscription before it. Tests post to it only after READY.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "moos/MOOSApp.h"

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string item = Trim(text.substr(start, end - start));
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

class BusProbe : public CMOOSApp {
 public:
  bool OnConnectToServer() override {
    std::lock_guard<std::mutex> guard(m_Lock);
    MOOSTrace("CONNECT %d\n", ++m_Connections);
    RegisterAllLocked();
    return true;
  }

  bool OnStartUp() override {
    std::lock_guard<std::mutex> guard(m_Lock);  // a connection may come meanwhile
    STRING_LIST lines;
    m_MissionReader.GetConfiguration(GetAppName(), lines);
    for (const std::string& line : lines) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
      if (key == "subscribe") {
        for (const std::string& variable : SplitList(value, ','))
          m_Subscriptions.push_back(variable);
      } else if (key == "echo") {
        auto pair = SplitList(value, ':');
        if (pair.size() == 2) m_Echo[pair[0]] = pair[1];
      } else if (key == "block_on") {
        m_BlockOn = value;
      } else if (key == "startup_post") {
        size_t inner = value.find('=');
        if (inner != std::string::npos)
          m_StartupPosts.emplace_back(Trim(value.substr(0, inner)), Trim(value.substr(inner + 1)));
      } else if (key == "fail_startup") {
        m_FailStartup = value == "true";
      } else if (key == "value_sizes") {
        m_ValueSizes = value == "true";
      } else if (key == "iterate_without_comms") {
        SetIterateWithoutComms(value == "true");
      }
    }
    MOOSTrace("STARTUP\n");
    if (m_FailStartup) return false;
    RegisterAllLocked();
    Register(ReadyVariable(), 0);
    for (const auto& [variable, text] : m_StartupPosts) Notify(variable, text);
    Notify(ReadyVariable(), "ready");
    return true;
  }

  bool OnNewMail(MOOSMSG_LIST& mail) override {
    MOOSTrace("BATCH %zu\n", mail.size());
    for (const CMOOSMsg& msg : mail) {
      std::string value = msg.IsDouble() ? std::to_string(msg.GetDouble()) : msg.GetString();
      if (m_ValueSizes) value = "<" + std::to_string(value.size()) + " bytes>";
      MOOSTrace("MAIL %s %.6f %s %s\n", msg.GetKey().c_str(), msg.GetTime(),
                msg.GetSource().c_str(), value.c_str());
    }
    for (const CMOOSMsg& msg : mail) {
      auto echo = m_Echo.find(msg.GetKey());
      if (echo != m_Echo.end()) {
        if (msg.IsDouble())
          Notify(echo->second, msg.GetDouble());
        else
          Notify(echo->second, msg.GetString());
      }
      if (msg.GetKey() == ReadyVariable() && !m_Ready) {
        m_Ready = true;
        MOOSTrace("READY\n");
      }
      if (msg.GetKey() == m_BlockOn) {
        MOOSTrace("BLOCK_BEGIN\n");
        MOOS::Pause(static_cast<int>(msg.GetDouble() * 1000));
        MOOSTrace("BLOCK_END\n");
      }
    }
    return true;
  }

  bool Iterate() override {
    if (!m_Iterated) MOOSTrace("FIRST_ITERATE\n");
    m_Iterated = true;
    if (!m_IteratedDisconnected && !IsConnected()) {
      MOOSTrace("ITERATE_DISCONNECTED\n");
      m_IteratedDisconnected = true;
    }
    return true;
  }

 private:
  std::string ReadyVariable() const { return GetAppName() + "_READY"; }

  void RegisterAllLocked() {
    for (const std::string& variable : m_Subscriptions) Register(variable, 0);
    if (!m_BlockOn.empty()) Register(m_BlockOn, 0);
    for (const auto& echo : m_Echo) Register(echo.first, 0);
  }

  std::mutex m_Lock;  // the configuration, read by both threads
  int m_Connections = 0;
  bool m_Iterated = false;
  bool m_IteratedDisconnected = false;
  bool m_Ready = false;
  bool m_FailStartup = false;
  bool m_ValueSizes = false;
  std::vector<std::string> m_Subscriptions;
  std::map<std::string, std::string> m_Echo;
  std::string m_BlockOn;
  std::vector<std::pair<std::string, std::string>> m_StartupPosts;
};

}  // namespace

int main(int argc, char* argv[]) {
  std::string mission = argc > 1 ? argv[1] : "";
  std::string name = argc > 2 ? argv[2] : "pBusProbe";
  BusProbe probe;
  for (int i = 3; i < argc; ++i)
    if (std::string(argv[i]) == "--stop_on_signal") probe.SetStopOnSignal(true);
  probe.Run(name, mission, argc, argv);
  if (probe.StopSignal() != 0) MOOSTrace("STOP_SIGNAL %d\n", probe.StopSignal());
  MOOSTrace("RUN_RETURNED\n");
  return 2;
}
