/*
 * Stands in for the bus when testing a CMOOSApp: the constructor gives the app its name and a
 * mission written to a temporary file, Mail hands a batch straight to OnNewMail, and Num and Str
 * build messages as the server would deliver them. The app records what it posts and registers;
 * the readers here copy those records under the app's own lock. TakePostings remembers how many
 * postings it has already returned.
 */
#include "moos/AppHarness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace MOOS {

AppHarness::AppHarness(CMOOSApp& app, const std::string& name, const std::string& mission_text)
    : m_App(app) {
  m_App.m_sAppName = name;
  if (!mission_text.empty()) {
    // mkstemps replaces the six X and keeps the 5-character ".moos" suffix; the template must be a
    // writable array.
    char path[] = "/tmp/harness-XXXXXX.moos";
    int fd = mkstemps(path, 5);
    if (fd >= 0) {
      close(fd);
      std::ofstream(path) << mission_text;
      m_MissionPath = path;
    }
  }
  // When no file was made, the path is empty and the reader yields an empty configuration.
  m_App.m_MissionReader.SetFile(m_MissionPath);
  m_App.m_sMissionFile = m_MissionPath;
  // The application tick, as the run loop would take it, for programs that use GetAppFreq.
  std::string tick;
  if (m_App.m_MissionReader.GetConfigurationParam(name, "AppTick", tick)) {
    double frequency = std::strtod(tick.c_str(), nullptr);
    // A value outside (0, 1000] keeps the default 5 Hz; "abc" parses as 0 and is ignored.
    if (frequency > 0 && frequency <= 1000) m_App.m_dfFreq = frequency;
  }
}

AppHarness::~AppHarness() {
  if (!m_MissionPath.empty()) std::remove(m_MissionPath.c_str());
}

bool AppHarness::Mail(MOOSMSG_LIST batch) {
  return m_App.OnNewMail(batch);
}

CMOOSMsg AppHarness::Num(const std::string& key, double value) {
  return Num(key, value, MOOSTime());
}

CMOOSMsg AppHarness::Num(const std::string& key, double value, double time,
                         const std::string& source) {
  // Community "#1" is the client's default community.
  CMOOSMsg msg(key, value, time);
  msg.SetSource(source);
  msg.SetCommunity("#1");
  return msg;
}

CMOOSMsg AppHarness::Str(const std::string& key, const std::string& value) {
  return Str(key, value, MOOSTime());
}

CMOOSMsg AppHarness::Str(const std::string& key, const std::string& value, double time,
                         const std::string& source) {
  CMOOSMsg msg(key, value, time);
  msg.SetSource(source);
  msg.SetCommunity("#1");
  return msg;
}

std::vector<CMOOSMsg> AppHarness::Postings() const {
  std::lock_guard<std::mutex> guard(m_App.m_RecordLock);
  return m_App.m_RecordedPostings;
}

std::vector<CMOOSMsg> AppHarness::PostingsOf(const std::string& key) const {
  std::vector<CMOOSMsg> matching;
  for (const CMOOSMsg& msg : Postings())
    if (msg.GetKey() == key) matching.push_back(msg);
  return matching;
}

std::vector<CMOOSMsg> AppHarness::TakePostings() {
  std::lock_guard<std::mutex> guard(m_App.m_RecordLock);
  const auto& all = m_App.m_RecordedPostings;
  // Returns only postings after the m_TakenCount already taken; min keeps the start inside the
  // vector. With 5 recorded and 3 taken, it returns the last 2 and the count becomes 5.
  std::vector<CMOOSMsg> fresh(all.begin() + static_cast<long>(std::min(m_TakenCount, all.size())),
                              all.end());
  m_TakenCount = all.size();
  return fresh;
}

void AppHarness::ClearPostings() {
  std::lock_guard<std::mutex> guard(m_App.m_RecordLock);
  m_App.m_RecordedPostings.clear();
  // Resets the count so the next TakePostings starts from the first new posting.
  m_TakenCount = 0;
}

std::vector<std::string> AppHarness::Registrations() const {
  std::lock_guard<std::mutex> guard(m_App.m_RecordLock);
  return m_App.m_RecordedRegistrations;
}

void AppHarness::ClearRegistrations() {
  std::lock_guard<std::mutex> guard(m_App.m_RecordLock);
  m_App.m_RecordedRegistrations.clear();
}

}  // namespace MOOS
