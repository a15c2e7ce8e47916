// The warning and event stores and the report text built from them.
#include <algorithm>
#include <string>

#include "appcast/AppCastingMOOSApp.h"
#include "mbutil/MBUtils.h"

namespace {

// Framing lines: the thick rule goes above and below the title, the thin rule before the warnings
// and events.
constexpr const char* kRule = "===================================================================";
constexpr const char* kThinRule =
    "-------------------------------------------------------------------";

// A text longer than kMaxTextLength keeps its first 1000 characters plus "...", so a stored text
// is at most 1003 characters long.
std::string cut(const std::string& text) {
  if (text.size() <= AppCastingMOOSApp::kMaxTextLength) return text;
  return text.substr(0, AppCastingMOOSApp::kMaxTextLength) + "...";
}

}  // namespace

void AppCastingMOOSApp::reportConfigWarning(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_store_lock);
  // Once 100 warnings are kept, further ones only raise the dropped count; the first ones stay.
  if (m_config_warnings.size() >= kMaxConfigWarnings) {
    ++m_dropped_warnings;
    return;
  }
  m_config_warnings.push_back(cut(text));
}

void AppCastingMOOSApp::reportUnhandledConfigWarning(const std::string& line) {
  reportConfigWarning("Unhandled config line: " + line);
}

void AppCastingMOOSApp::reportRunWarning(const std::string& text) {
  // The text is cut before the comparison, so two texts that differ only after character 1000
  // count as one warning.
  const std::string stored = cut(text);
  std::lock_guard<std::mutex> guard(m_store_lock);
  for (RunWarning& warning : m_run_warnings) {
    if (warning.text == stored) {
      ++warning.count;
      return;
    }
  }
  // A repeat of a known text is still counted when the store is full; only a new text is dropped.
  if (m_run_warnings.size() >= kMaxRunWarnings) {
    ++m_dropped_warnings;
    return;
  }
  m_run_warnings.push_back({stored, 1});
}

void AppCastingMOOSApp::retractRunWarning(const std::string& text) {
  // Cut the same way as when reporting, so a long text matches its stored form; every entry with
  // that text goes, and the dropped count is unchanged.
  const std::string stored = cut(text);
  std::lock_guard<std::mutex> guard(m_store_lock);
  m_run_warnings.erase(
      std::remove_if(m_run_warnings.begin(), m_run_warnings.end(),
                     [&](const RunWarning& warning) { return warning.text == stored; }),
      m_run_warnings.end());
}

void AppCastingMOOSApp::reportEvent(const std::string& text) {
  // Measured before the lock; before OnStartUp sets the start time (0 until then), this is the
  // whole MOOSTime().
  const double elapsed = MOOSTime() - m_start_time;
  std::lock_guard<std::mutex> guard(m_store_lock);
  // Pushed first, then the oldest trimmed: with a bound of 8, the ninth event pushes out the
  // first.
  m_events.push_back({elapsed, cut(text)});
  while (m_events.size() > m_max_events) m_events.pop_front();
}

// Each getter returns a copy taken under the lock, so the caller reads a snapshot that worker
// threads cannot change.
std::vector<std::string> AppCastingMOOSApp::getConfigWarnings() const {
  std::lock_guard<std::mutex> guard(m_store_lock);
  return m_config_warnings;
}

std::vector<AppCastingMOOSApp::RunWarning> AppCastingMOOSApp::getRunWarnings() const {
  std::lock_guard<std::mutex> guard(m_store_lock);
  return m_run_warnings;
}

std::vector<AppCastingMOOSApp::Event> AppCastingMOOSApp::getEvents() const {
  std::lock_guard<std::mutex> guard(m_store_lock);
  return std::vector<Event>(m_events.begin(), m_events.end());
}

std::size_t AppCastingMOOSApp::getDroppedWarnings() const {
  std::lock_guard<std::mutex> guard(m_store_lock);
  return m_dropped_warnings;
}

std::string AppCastingMOOSApp::composeReport() const {
  std::string report = std::string(kRule) + "\n";
  report += GetAppName() + " Status (iteration " + std::to_string(m_iteration) + ", " +
            doubleToString(m_curr_time - m_start_time, 1) + " s)\n";
  report += std::string(kRule) + "\n";
  report += m_msgs.str();
  // A body such as "x=3" gets a newline, so the thin rule starts on its own line.
  if (!report.empty() && report.back() != '\n') report += '\n';

  // The lock is held for the rest of the report, so the counts and the entries printed come from
  // one state of the stores.
  std::lock_guard<std::mutex> guard(m_store_lock);
  report += std::string(kThinRule) + "\n";
  report += "Configuration Warnings: " + std::to_string(m_config_warnings.size()) + "\n";
  for (const std::string& warning : m_config_warnings) report += "  " + warning + "\n";
  report += "Run Warnings: " + std::to_string(m_run_warnings.size()) + "\n";
  for (const RunWarning& warning : m_run_warnings) {
    report += "  [" + std::to_string(warning.count) + "]: " + warning.text + "\n";
  }
  // The dropped line appears only once something has been refused.
  if (m_dropped_warnings > 0) {
    report += "  (" + std::to_string(m_dropped_warnings) + " further warnings not kept)\n";
  }
  // The heading shows the bound, not the number of events currently held.
  report += "Events (last " + std::to_string(m_max_events) + "):\n";
  for (const Event& event : m_events) {
    report += "  [" + doubleToString(event.time, 2) + "]: " + event.text + "\n";
  }
  return report;
}
