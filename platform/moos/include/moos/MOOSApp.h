// The application frame: a program derives from CMOOSApp, overrides the steps, and hands
// itself to Run, which connects to the bus and drives the steps at the application tick.
#pragma once

#include <signal.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "moos/MOOSMsg.h"
#include "moos/MOOSTime.h"
#include "moos/ProcessConfigReader.h"

namespace MOOS {
class CommClient;
class AppHarness;
}  // namespace MOOS

class CMOOSApp {
 public:
  CMOOSApp();
  virtual ~CMOOSApp();
  CMOOSApp(const CMOOSApp&) = delete;
  CMOOSApp& operator=(const CMOOSApp&) = delete;

  // Reads the mission file (an empty name: no file, defaults), starts the communication
  // thread and waits up to 5 s for the first connection, whose OnConnectToServer has returned
  // before OnStartUp begins. Then, at every tick of AppTick (absolute deadlines; ticks missed
  // during a long step are skipped, not caught up): the mail that arrived since the last tick,
  // stably sorted by time, goes to OnNewMail (only when there is some), then Iterate runs while
  // connected (at every tick with SetIterateWithoutComms); the first tick is one period after
  // OnStartUp. Returns false only: when the mission cannot be read, when OnStartUp fails, with
  // quit-on-failure on, when a step fails, or, with SetStopOnSignal, on SIGINT or SIGTERM.
  // Ignores SIGPIPE for the whole process.
  bool Run(const std::string& name, const std::string& mission);
  // As above, also taking the platform's "--moos_" switches from the command line:
  // --moos_host=H, --moos_port=P, --moos_app_tick=F, --moos_comms_tick=F,
  // --moos_connect_timeout=S; others are ignored.
  bool Run(const std::string& name, const std::string& mission, int argc, char* argv[]);

  // The steps a program overrides. OnConnectToServer runs on the communication thread.
  virtual bool OnStartUp() { return true; }
  virtual bool OnConnectToServer() { return true; }
  virtual bool OnNewMail(MOOSMSG_LIST& /*mail*/) { return true; }
  virtual bool Iterate() { return true; }

  // Subscribes to a variable; the interval is accepted and treated as 0 (every posting).
  bool Register(const std::string& variable, double interval = 0);

  // Posts a value. Thread-safe. Without a time the posting carries MOOSTime().
  bool Notify(const std::string& variable, const std::string& value);
  bool Notify(const std::string& variable, const char* value);
  bool Notify(const std::string& variable, const std::string& value, double time);
  bool Notify(const std::string& variable, const char* value, double time);
  template <typename Number, std::enable_if_t<std::is_arithmetic_v<Number>, int> = 0>
  bool Notify(const std::string& variable, Number value) {
    return NotifyDouble(variable, static_cast<double>(value), MOOSTime());
  }
  template <typename Number, std::enable_if_t<std::is_arithmetic_v<Number>, int> = 0>
  bool Notify(const std::string& variable, Number value, double time) {
    return NotifyDouble(variable, static_cast<double>(value), time);
  }

  std::string GetAppName() const { return m_sAppName; }
  std::string GetMissionFileName() const { return m_sMissionFile; }
  double GetAppFreq() const { return m_dfFreq; }
  // Whether the bus connection is up now. Under the test harness: as the harness plays it
  // (connected unless it plays an outage).
  bool IsConnected() const;

  void SetQuitOnFailure(bool quit) { m_bQuitOnIterateFail = quit; }
  // Off (the default): Iterate runs only while the bus connection is up. On: Iterate runs at
  // every tick, also before the first connection and while the bus is down, for a program whose
  // step must go on without the bus (one that drives outside equipment). Set it in the
  // constructor or in OnStartUp.
  void SetIterateWithoutComms(bool iterate) { m_bIterateWithoutComms = iterate; }
  // Off (the default): SIGINT and SIGTERM end the process at once, without its destructor. On:
  // they end the run loop once the step under way is done (at most one tick later; while Run
  // waits for the first connection, at once, before OnStartUp), Run returns, and the program's
  // destructor can leave outside equipment in a safe state; StopSignal() then names the signal,
  // so the program can end as that signal would have ended it. Set it before Run.
  // Run holds the signals back (blocks them) in its own thread and in the threads started from
  // then on. A thread the program started before Run does not hold them: a stop signal the kernel
  // hands to it ends the process at once. A child the program forks inherits them held, across
  // exec too, until it unblocks them. A stop signal whose action is "ignore" when Run begins
  // (inherited: a script's background job has SIGINT ignored) is not held and stays ignored.
  void SetStopOnSignal(bool stop) { m_bStopOnSignal = stop; }
  // The signal that ended the run loop; 0 when none did.
  int StopSignal() const { return m_iStopSignal; }

 protected:
  CProcessConfigReader m_MissionReader;
  std::string m_sAppName;
  std::string m_sMissionFile;

 private:
  friend class MOOS::AppHarness;

  bool NotifyDouble(const std::string& variable, double value, double time);
  bool Post(CMOOSMsg& msg);
  bool RunLoop();
  // With SetStopOnSignal: waits for the first connection, at most the connect time-out; false
  // when a stop signal came first. Without it, waits for the connection only.
  bool WaitForFirstConnection();
  // Sleeps until `deadline` (seconds after `origin` on the steady clock); with SetStopOnSignal,
  // false as soon as a stop signal arrives (its number then in m_iStopSignal).
  bool WaitForTick(std::chrono::steady_clock::time_point origin, double deadline);

  double m_dfFreq = 5.0;        // AppTick, Hz
  double m_dfCommsFreq = 10.0;  // CommsTick, Hz
  bool m_bQuitOnIterateFail = false;
  bool m_bIterateWithoutComms = false;
  bool m_bStopOnSignal = false;
  sigset_t m_HeldStopSignals{};  // with SetStopOnSignal: the stop signals Run holds back
  int m_iStopSignal = 0;
  bool m_bHarnessConnected = true;  // the bus as the test harness plays it
  std::string m_sServerHost = "localhost";
  int m_lServerPort = 9000;
  double m_dfConnectTimeout = 5.0;
  std::string m_sCommunity = "#1";

  // Set while Run drives the application; absent under the test harness.
  std::unique_ptr<MOOS::CommClient> m_pComms;

  // Under the test harness: every posting and subscription, in order.
  std::mutex m_RecordLock;
  std::vector<CMOOSMsg> m_RecordedPostings;
  std::vector<std::string> m_RecordedRegistrations;
};
