// The process watch: the program's block, the watch list with its include and exclude
// entries, the ANTLER scan, the client list of the bus server, excusals and status records.
#include <algorithm>
#include <cstdlib>

#include "AlarmWarden.h"
#include "mbutil/MBUtils.h"

namespace {

// The only source whose DB_CLIENTS list is taken. The ANTLER scan also skips any name that begins
// with it, so the server itself is never watched.
constexpr const char* kServerName = "MOOSDB";

// True when `name` is an entry, or begins with a non-empty prefix entry (case-sensitive).
bool matchesEntry(const std::string& name, const std::vector<std::string>& entries,
                  const std::vector<bool>& prefix) {
  // The entry and prefix vectors run in parallel, index for index; addEntry keeps their sizes
  // equal. An exact match needs no prefix flag. With a prefix entry "pHelm", the name "pHelmIvP"
  // matches but "uHelm" does not. An empty prefix entry, from a lone "*", matches only the empty
  // name.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (name == entries[i]) return true;
    if (prefix[i] && !entries[i].empty() && strBegins(name, entries[i])) return true;
  }
  return false;
}

// Adds an entry, or merges the prefix flag into the entry of that name; true when added.
bool addEntry(const std::string& name, bool is_prefix, std::vector<std::string>& entries,
              std::vector<bool>& prefix) {
  // This is a linear search. A repeated name keeps one entry, and its prefix flag can only turn
  // on: "pNav" followed by "pNav*" gives one prefix entry. Returning false tells
  // handleConfigWatchItem not to add the name to the watch list again.
  const auto found = std::find(entries.begin(), entries.end(), name);
  if (found != entries.end()) {
    const auto index = static_cast<std::size_t>(found - entries.begin());
    prefix[index] = prefix[index] || is_prefix;
    return false;
  }
  entries.push_back(name);
  prefix.push_back(is_prefix);
  return true;
}

// Trims an item and takes off a trailing "*"; false when it is empty or holds a blank or tab.
bool readListItem(std::string& item, bool& is_prefix) {
  // Example: " pNav* " becomes "pNav" with is_prefix true. A lone "*" passes as an empty name with
  // the prefix flag set.
  item = stripBlankEnds(item);
  if (item.empty() || strContainsWhite(item)) return false;
  is_prefix = item.back() == '*';
  if (is_prefix) item.pop_back();
  return true;
}

// The process name of an ANTLER "Run" value: the alias after "~" when there is one, else the
// program name before "@"; a value without "@" is the name as a whole.
std::string antlerProcessName(const std::string& value) {
  // Example: "pHelmIvP @ NewConsole=false ~ helm" gives "helm", and "pNav @ NewConsole=true" gives
  // "pNav". An empty alias after "~" falls back to the program name.
  const std::size_t at = value.find('@');
  if (at == std::string::npos) return stripBlankEnds(value);
  const std::string options = value.substr(at + 1);
  const std::size_t tilde = options.find('~');
  if (tilde != std::string::npos) {
    const std::string alias = stripBlankEnds(options.substr(tilde + 1));
    if (!alias.empty()) return alias;
  }
  return stripBlankEnds(value.substr(0, at));
}

// Both the gone warning and its retraction build their text here, so the retraction names the same
// text that was posted.
std::string missingText(const std::string& name) {
  return "Process [" + name + "] is missing.";
}

}  // namespace

// Only the key is lower-cased; the value keeps its case. The value is everything after the first
// "=". An unknown key is reported together with the whole line.
void AlarmWarden::handleConfigLine(const std::string& line) {
  std::string value = line;
  const std::string param = tolower(biteStringX(value, '='));
  if (param == "watch") {
    handleConfigWatchList(value);
  } else if (param == "nowatch") {
    handleConfigExcludeList(value);
  } else if (param == "watch_all") {
    handleConfigWatchAll(value);
  } else if (param == "summary_wait") {
    if (!isNumber(value)) reportConfigWarning("SUMMARY_WAIT must be numerical value");
  } else if (param == "allow_retractions") {
    handleConfigAllowRetractions(value);
  } else if (param == "post_mapping") {
    handlePostMapping(value);
  } else {
    reportUnhandledConfigWarning(line);
  }
}

bool AlarmWarden::handleConfigWatchList(const std::string& value) {
  return handleConfigList(value, "WATCH", &AlarmWarden::handleConfigWatchItem);
}

bool AlarmWarden::handleConfigWatchItem(std::string item) {
  bool is_prefix = false;
  if (!readListItem(item, is_prefix)) {
    reportConfigWarning("Bad or Null procname on the WATCH list: [" + item + "]");
    return false;
  }
  // "name:VAR" names a posting variable, which is accepted and has no further effect.
  const std::string name = biteStringX(item, ':');
  if (!addEntry(name, is_prefix, m_include_list, m_include_list_prefix)) return false;
  // A prefix entry never enters the watch list itself; it only lets matching names past the
  // exclude check. An exact name is marked present at once, so if it never shows up in DB_CLIENTS
  // it is reported gone once the wait has passed.
  if (!is_prefix && addToWatchList(name)) procNotedHere(name);
  return true;
}

bool AlarmWarden::handleConfigExcludeList(const std::string& value) {
  return handleConfigList(value, "NOWATCH", &AlarmWarden::handleConfigExcludeItem);
}

// Splits a list value at every "," and hands each item on; true only when every item was
// taken. An empty value gives the configuration warning for the key.
bool AlarmWarden::handleConfigList(const std::string& value, const std::string& key,
                                   bool (AlarmWarden::*handle_item)(std::string)) {
  const std::vector<std::string> items = parseString(value, ',');
  if (items.empty()) {
    reportConfigWarning("Empty list provided to " + key + " config param");
    return false;
  }
  bool all_taken = true;
  // The handler call stands before the "&&" so that every item is handled even after one fails.
  // With the operands the other way round, the first failure would skip the rest.
  for (const std::string& item : items) all_taken = (this->*handle_item)(item) && all_taken;
  return all_taken;
}

bool AlarmWarden::handleConfigExcludeItem(std::string item) {
  bool is_prefix = false;
  if (!readListItem(item, is_prefix)) {
    reportConfigWarning("Bad or Null procname on NOWATCH list: [" + item + "]");
    return false;
  }
  // Gives false for a repeated name, although a prefix flag given with it is still merged in.
  return addEntry(item, is_prefix, m_exclude_list, m_exclude_list_prefix);
}

void AlarmWarden::handleConfigWatchAll(const std::string& value) {
  // Matching is case-insensitive, so "TRUE" and "Antler" are accepted. An unknown value leaves
  // both flags as they were.
  const std::string choice = tolower(value);
  if (choice == "true") {
    m_watch_all_antler = true;
    m_watch_all_db = true;
  } else if (choice == "false") {
    m_watch_all_antler = false;
    m_watch_all_db = false;
  } else if (choice == "antler") {
    m_watch_all_antler = true;
    m_watch_all_db = false;
  } else if (choice == "dbclients" || choice == "db_clients") {
    m_watch_all_antler = false;
    m_watch_all_db = true;
  } else {
    reportConfigWarning("Invalide WATCH_ALL value:" + value);
  }
}

void AlarmWarden::handleConfigAllowRetractions(const std::string& value) {
  const std::string choice = tolower(value);
  if (choice == "true") {
    // A negative setting means every resurrection retracts the missing warning (see
    // procNotedHere). A number is a window in seconds since the last posting: with 30, a process
    // back 20 s later has its warning retracted, while one back after 40 s keeps it. With 0, a
    // warning is retracted only when no time has passed.
    m_allow_retractions = -1;
  } else if (choice == "false") {
    m_allow_retractions = 0;
  } else if (isNumber(value)) {
    m_allow_retractions = std::atof(value.c_str());
  } else {
    reportConfigWarning("Param ALLOW_RETRACTIONS must be Boolean or numerial");
  }
}

void AlarmWarden::handlePostMapping(const std::string& value) {
  std::string rest = value;
  const std::string from = biteStringX(rest, ',');
  m_post_mappings.emplace_back(from, rest);
}

bool AlarmWarden::processIncluded(const std::string& name) const {
  return matchesEntry(name, m_include_list, m_include_list_prefix);
}

bool AlarmWarden::processExcluded(const std::string& name) const {
  return matchesEntry(name, m_exclude_list, m_exclude_list_prefix);
}

bool AlarmWarden::addToWatchList(std::string name) {
  // A name is refused when it is empty, this program's own name, already listed, excluded without
  // being included, or the list is full. Example: include "pHelm*" and exclude "pH*" let
  // "pHelmIvP" in but keep "pHost" out.
  name = stripBlankEnds(name);
  // This program's own default name, as written, whatever name it runs under.
  if (name.empty() || name == alarmwarden::kProgramName || m_watch_list.contains(name))
    return false;
  // An include entry overrides an exclude entry.
  if (!processIncluded(name) && processExcluded(name)) return false;
  // roomFor warns only the first time the list is found full.
  if (!roomFor(m_watch_list.size(), kMaxWatchedNames, m_watch_list_full_reported,
               "Watch list full: only the first " + std::to_string(kMaxWatchedNames) +
                   " names are watched"))
    return false;
  m_watch_list.add(name);
  // Subscribes to the upper-cased name plus "_STATUS" (pNav gives PNAV_STATUS) with interval 0, so
  // every posting is delivered.
  Register(toupper(name) + "_STATUS", 0);
  return true;
}

void AlarmWarden::populateAntlerList() {
  STRING_LIST lines;
  m_MissionReader.GetConfiguration("ANTLER", lines);
  for (const std::string& line : lines) {
    std::string value = line;
    // Only "Run" lines of the ANTLER block count, matched case-insensitively.
    if (tolower(biteStringX(value, '=')) != "run") continue;
    const std::string name = antlerProcessName(value);
    if (name.empty() || name == "uProcessWatch" || strBegins(name, kServerName)) continue;
    if (addToWatchList(name)) procNotedHere(name);
  }
}

bool AlarmWarden::takeDbClients(const CMOOSMsg& msg) {
  // Only the bus server's list counts: a client could otherwise make a missing process look
  // present (the server refuses client names beginning with "MOOSDB").
  if (msg.GetSource() != kServerName) {
    reportRunWarning("DB_CLIENTS from " + msg.GetSource() + " ignored: only " + kServerName +
                     " lists the clients");
    // Gives true even when the list is ignored.
    return true;
  }
  storeDbClients(msg.GetString());
  handleMailNewDBClients();
  return true;
}

void AlarmWarden::storeDbClients(const std::string& text) {
  // The raw text is kept for the watch_all pass, and the trimmed names go into the set used by
  // isAlive. Each list replaces the whole set, so a name missing from the newest list counts as
  // not alive.
  m_db_clients = text;
  m_db_client_names.clear();
  for (const std::string& item : parseString(text, ','))
    m_db_client_names.insert(stripBlankEnds(item));
}

void AlarmWarden::handleMailNewDBClients() {
  if (m_watch_all_db) {
    // Names added here are not noted directly: the loop below notes them as present because they
    // are alive but not yet counted.
    for (const std::string& item : parseString(m_db_clients, ',')) addToWatchList(item);
  }
  // The MOOS clock runs warped, so dividing by the warp gives real seconds: 60 warped seconds at
  // warp 10 are 6. No process is reported gone until m_noted_gone_wait has passed.
  const double elapsed = (m_curr_time - m_start_time) / GetMOOSTimeWarp();
  for (const std::string& name : m_watch_list.names()) {
    const auto alive = m_map_alive.find(name);
    // A name that was never noted counts as absent, so a process that is gone before it was ever
    // seen is not reported.
    const bool counted_present = alive != m_map_alive.end() && alive->second;
    if (isAlive(name)) {
      if (!counted_present) procNotedHere(name);
    } else if (elapsed > m_noted_gone_wait && counted_present) {
      if (isExcused(name))
        procNotedExcused(name);
      else
        procNotedGone(name);
    }
  }
}

bool AlarmWarden::isAlive(std::string name) const {
  // Trimmed, so that it matches the trimmed names stored by storeDbClients.
  return m_db_client_names.count(stripBlankEnds(name)) != 0;
}

bool AlarmWarden::isExcused(const std::string& name) const {
  return m_excused_list.contains(name);
}

void AlarmWarden::procNotedHere(std::string name) {
  name = stripBlankEnds(name);
  // operator[] starts a new name's counter at 0. The first noting reports the process as present;
  // every later one is a resurrection.
  const uint32_t count = ++m_map_noted_here[name];
  m_map_alive[name] = true;
  if (count == 1) {
    reportEvent("Noted to be present: [" + name + "]");
    return;
  }
  bool retract = m_allow_retractions < 0;
  if (!retract) {
    double since_posting = m_curr_time - m_last_posting_time;
    // The elapsed time is in warped seconds and becomes real seconds here, the same scale as the
    // ALLOW_RETRACTIONS window.
    if (GetMOOSTimeWarp() > 0) since_posting /= GetMOOSTimeWarp();
    retract = m_allow_retractions >= since_posting;
  }
  if (retract) retractRunWarning(missingText(name));
  reportEvent("Resurrected: [" + name + "]");
}

void AlarmWarden::procNotedGone(std::string name) {
  name = stripBlankEnds(name);
  m_map_alive[name] = false;
  const std::string text = missingText(name);
  reportEvent("PROC_WATCH_EVENT: " + text);
  reportRunWarning(text);
}

void AlarmWarden::procNotedExcused(std::string name) {
  name = stripBlankEnds(name);
  m_map_alive[name] = false;
  reportEvent("PROC_WATCH_EVENT: Process [" + name + "] is gone but excused.");
}

void AlarmWarden::handleMailStatusUpdate(const std::string& text) {
  // Example text: "MOOSName=pNav,cpuload=1.5,...", which gives the name "pNav" and the load "1.5".
  const std::string name = tokStringParse(text, "MOOSName", ',', '=');
  const std::string load = tokStringParse(text, "cpuload", ',', '=');
  if (name.empty()) {
    reportRunWarning("Unhandled STATUS update: Missing MOOSName.");
    return;
  }
  if (load.empty()) {
    reportRunWarning("Unhandled STATUS update: Missing cpuload for " + name);
    return;
  }
  // Only a new name needs room; a name already stored is always updated.
  if (m_map_now_cpuload.count(name) == 0 &&
      !roomFor(m_map_now_cpuload.size(), kMaxLoadNames, m_load_list_full_reported,
               "Load list full: the loads of only the first " + std::to_string(kMaxLoadNames) +
                   " processes are kept"))
    return;
  // A load that is not a number is stored as 0.
  m_map_now_cpuload[name] = std::atof(load.c_str());
}

bool AlarmWarden::takeExcused(const CMOOSMsg& msg) {
  // The whole string is the name, untrimmed. A repeated name is ignored, and the message is always
  // reported as handled.
  const std::string name = msg.GetString();
  if (isExcused(name)) return true;
  if (roomFor(m_excused_list.size(), kMaxExcusedNames, m_excused_list_full_reported,
              "Excused list full: only the first " + std::to_string(kMaxExcusedNames) +
                  " names are kept"))
    m_excused_list.add(name);
  return true;
}

// The full_reported flag belongs to one list and stays set, so each list posts its full warning at
// most once.
bool AlarmWarden::roomFor(std::size_t size, std::size_t limit, bool& full_reported,
                          const std::string& full_warning) {
  if (size < limit) return true;
  if (!full_reported) reportRunWarning(full_warning);
  full_reported = true;
  return false;
}
