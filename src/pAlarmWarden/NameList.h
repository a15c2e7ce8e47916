// A list of names in the order they were added, each name once, with a lookup that does not
// walk the list: the watch list and the excused list of the process watch.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace alarmwarden {

class NameList {
 public:
  bool contains(const std::string& name) const { return m_index.count(name) != 0; }
  // Appends the name unless it is there already; true when appended.
  bool add(const std::string& name) {
    if (!m_index.insert(name).second) return false;
    m_names.push_back(name);
    return true;
  }
  std::size_t size() const { return m_names.size(); }
  const std::vector<std::string>& names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
  std::set<std::string> m_index;  // the same names
};

}  // namespace alarmwarden
