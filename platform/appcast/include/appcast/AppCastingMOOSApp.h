// Application frame with status reports. A program derives from AppCastingMOOSApp instead of
// CMOOSApp, calls the base OnStartUp, OnNewMail, Iterate and RegisterVariables first in its own
// steps, writes its report body into m_msgs from buildReport, and calls PostReport at the end of
// every step.
//
// A report is built at the first PostReport, then every term_report_interval seconds of
// MOOSTime() (at the step nearest to that time) while terminal reports are on, and after each
// report request (APPCAST_REQ, or APPCAST_REQ_<NAME> with NAME the process name in upper case).
// Every report is posted as APPCAST; it is printed on standard output only when the block asks.
//
// Keys of the program's own block (names compared without regard to case):
//   term_reporting       = quiet (default): reports on the cadence, posted, not printed
//                          true:  as quiet, and each report printed on standard output
//                          false: terminal reports off: only the first report and requests
//   term_report_interval = seconds between reports, 0 to 3600 (default 0.4; 0: every step)
//   max_appcast_events   = events kept, 1 to 1000 (default 8)
// A bad value gives a configuration warning and keeps the default. The derived program still
// sees these lines in its block.
//
// The warning and event stores are bounded and locked, so worker threads may report too.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "moos/MOOSApp.h"

class AppCastingMOOSApp : public CMOOSApp {
 public:
  struct RunWarning {
    std::string text;
    unsigned count = 0;  // times reported since it was last retracted
  };
  struct Event {
    double time = 0;  // seconds since start-up
    std::string text;
  };

  // Store bounds: at most this many configuration warnings and distinct run warnings are kept
  // (later ones are counted as dropped); texts longer than kMaxTextLength are cut.
  static constexpr std::size_t kMaxConfigWarnings = 100;
  static constexpr std::size_t kMaxRunWarnings = 100;
  static constexpr std::size_t kMaxTextLength = 1000;
  static constexpr unsigned kDefaultMaxEvents = 8;
  static constexpr double kDefaultTermReportInterval = 0.4;

  AppCastingMOOSApp();
  ~AppCastingMOOSApp() override;

  // Records the start-up time and reads the report keys of the program's block. True.
  bool OnStartUp() override;
  // Sets the step time; takes the report requests out of the batch. True.
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  // Counts the step (1 at the first) and sets the step time. True.
  bool Iterate() override;
  // Subscribes APPCAST_REQ and APPCAST_REQ_<NAME>. Safe on the communication thread.
  void RegisterVariables();

  // Writes the report body into m_msgs. Called by PostReport only when a report is due.
  virtual bool buildReport() { return true; }
  // Builds, posts and (when asked) prints a report if one is due; true when one was made.
  // The directive is accepted for compatibility and has no effect.
  bool PostReport(const std::string& directive = "");

  void reportConfigWarning(const std::string& text);
  // The whole unhandled line, reported as "Unhandled config line: " + line.
  void reportUnhandledConfigWarning(const std::string& line);
  // Repeats of the same text are counted.
  void reportRunWarning(const std::string& text);
  // Removes the run warning with exactly this text; nothing when there is none.
  void retractRunWarning(const std::string& text);
  // Time-stamped with the seconds since start-up; the last max_appcast_events are kept.
  void reportEvent(const std::string& text);

  double GetMOOSTimeWarp() const { return 1.0; }

  // Read-back, for reports and tests.
  std::vector<std::string> getConfigWarnings() const;
  std::vector<RunWarning> getRunWarnings() const;
  std::vector<Event> getEvents() const;
  // Warnings refused because their store was full.
  std::size_t getDroppedWarnings() const;
  unsigned getIteration() const { return m_iteration; }
  double getStartTime() const { return m_start_time; }
  const std::string& getLastReport() const { return m_last_report; }
  bool termReportsOn() const { return m_term_reports_on; }
  bool termPrinting() const { return m_term_printing; }
  double termReportInterval() const { return m_term_report_interval; }

 protected:
  double m_curr_time = 0;   // step time: MOOSTime() taken by the base OnNewMail and Iterate
  double m_start_time = 0;  // MOOSTime() taken by the base OnStartUp
  unsigned m_iteration = 0;
  // Report body; emptied, with the default number format, before each buildReport.
  std::stringstream m_msgs;

 private:
  void readReportConfig();
  bool isReportRequest(const CMOOSMsg& msg) const;
  bool reportDue(double now) const;
  std::string composeReport() const;

  bool m_term_reports_on = true;
  bool m_term_printing = false;
  double m_term_report_interval = kDefaultTermReportInterval;
  unsigned m_max_events = kDefaultMaxEvents;

  bool m_report_requested = false;
  unsigned m_report_count = 0;
  double m_last_report_time = 0;
  std::string m_last_report;

  mutable std::mutex m_store_lock;  // guards the stores below
  std::vector<std::string> m_config_warnings;
  std::vector<RunWarning> m_run_warnings;
  std::deque<Event> m_events;
  std::size_t m_dropped_warnings = 0;
};
