// The report keys of the program's own block.
#include <cstdlib>
#include <string>

#include "appcast/AppCastingMOOSApp.h"
#include "mbutil/MBUtils.h"

namespace {

// Upper bounds of the two keys; the warning texts below quote them literally, so a change here
// must change those texts too.
constexpr double kMaxTermReportInterval = 3600;
constexpr double kMaxEventsLimit = 1000;

// Reads a number within [low, high] into out; false (out unchanged) otherwise.
bool readBoundedNumber(const std::string& text, double low, double high, double& out) {
  // isNumber is checked first because atof turns text that is not a number into 0, which would
  // pass as a valid interval.
  if (!isNumber(text)) return false;
  const double value = std::atof(text.c_str());
  // The negated form also rejects NaN, since every comparison with NaN is false.
  if (!(value >= low && value <= high)) return false;
  out = value;
  return true;
}

}  // namespace

void AppCastingMOOSApp::readReportConfig() {
  const std::string block = GetAppName();
  std::string value;
  // Any other term_reporting value leaves both flags as they were: reports on the cadence, not
  // printed.
  if (m_MissionReader.GetConfigurationParam(block, "term_reporting", value)) {
    const std::string mode = tolower(stripBlankEnds(value));
    if (mode == "true") {
      m_term_reports_on = true;
      m_term_printing = true;
    } else if (mode == "false") {
      m_term_reports_on = false;
      m_term_printing = false;
    } else if (mode == "quiet") {
      m_term_reports_on = true;
      m_term_printing = false;
    } else {
      reportConfigWarning("TERM_REPORTING must be true, false or quiet: " + value);
    }
  }
  if (m_MissionReader.GetConfigurationParam(block, "term_report_interval", value) &&
      !readBoundedNumber(value, 0, kMaxTermReportInterval, m_term_report_interval)) {
    reportConfigWarning("TERM_REPORT_INTERVAL must be a number from 0 to 3600: " + value);
  }
  // Read as a double because readBoundedNumber works in doubles; a fraction is cut down by the
  // cast, so 7.5 keeps 7 events.
  double max_events = m_max_events;
  if (m_MissionReader.GetConfigurationParam(block, "max_appcast_events", value)) {
    if (readBoundedNumber(value, 1, kMaxEventsLimit, max_events)) {
      // Locked because the event store is shared with worker threads; trimming drops the oldest
      // events already kept beyond the new bound.
      std::lock_guard<std::mutex> guard(m_store_lock);
      m_max_events = static_cast<unsigned>(max_events);
      while (m_events.size() > m_max_events) m_events.pop_front();
    } else {
      reportConfigWarning("MAX_APPCAST_EVENTS must be a number from 1 to 1000: " + value);
    }
  }
}
