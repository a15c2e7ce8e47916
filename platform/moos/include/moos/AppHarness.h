// In-process test harness: drives an application object without any server. Feed mail batches,
// call the steps in any order, and read back every Notify and Register, in order.
//
//   MOOS::FakeClock clock(1000);
//   MyApp app;
//   MOOS::AppHarness h(app, "pMyApp", "ProcessConfig = pMyApp\n{\n  AppTick = 4\n}\n");
//   h.StartUp();
//   h.Mail({MOOS::AppHarness::Num("NAV_YAW", 1.57)});
//   h.Step();
//   auto posts = h.PostingsOf("uDevice_monitor_fb");
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "moos/MOOSApp.h"

namespace MOOS {

class AppHarness {
 public:
  // Gives the application its process name and a mission text (written to a temporary file
  // so that programs that reopen their mission file find it; removed by the destructor).
  AppHarness(CMOOSApp& app, const std::string& name, const std::string& mission_text = "");
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  // Path of the temporary mission file ("" when no text was given).
  const std::string& MissionFile() const { return m_MissionPath; }

  bool StartUp() { return m_App.OnStartUp(); }
  // A renewed connection: the application's OnConnectToServer.
  bool Connect() { return m_App.OnConnectToServer(); }
  // Plays the bus connection as IsConnected reports it: up by default, down for an outage.
  void SetConnected(bool connected) { m_App.m_bHarnessConnected = connected; }
  bool Step() { return m_App.Iterate(); }
  // Hands one batch to OnNewMail as given (callers choose order, times and sources).
  bool Mail(MOOSMSG_LIST batch);
  bool Mail(std::initializer_list<CMOOSMsg> batch) { return Mail(MOOSMSG_LIST(batch)); }

  // Message builders; time defaults to MOOSTime(), source to "pTester".
  static CMOOSMsg Num(const std::string& key, double value);
  static CMOOSMsg Num(const std::string& key, double value, double time,
                      const std::string& source = "pTester");
  static CMOOSMsg Str(const std::string& key, const std::string& value);
  static CMOOSMsg Str(const std::string& key, const std::string& value, double time,
                      const std::string& source = "pTester");

  // Everything posted so far (also from other threads of the application), in order.
  std::vector<CMOOSMsg> Postings() const;
  std::vector<CMOOSMsg> PostingsOf(const std::string& key) const;
  // Postings made since the last call of TakePostings (or since construction).
  std::vector<CMOOSMsg> TakePostings();
  void ClearPostings();
  std::vector<std::string> Registrations() const;
  void ClearRegistrations();

 private:
  CMOOSApp& m_App;
  std::string m_MissionPath;
  size_t m_TakenCount = 0;
};

}  // namespace MOOS
