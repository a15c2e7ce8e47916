// Waits until one of a set of handles is ready. A handle is triggered when it has data to read,
// or when it has hung up or failed, so that the next read reports what happened.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "dune/IO/Handle.h"

namespace DUNE {
namespace IO {

class Poll {
 public:
  // Watches `handle` (once, however often it is added; one without a descriptor is ignored).
  void add(const Handle& handle);
  void remove(const Handle& handle);
  size_t size() const { return m_entries.size(); }

  // Waits up to `seconds` (negative: without limit) and returns the number of triggered
  // handles: 0 when none (time-out or interrupted), -1 on failure with the text in *error.
  int poll(double seconds, std::string* error = nullptr);
  // True when the last poll found `handle` triggered.
  bool wasTriggered(const Handle& handle) const;

 private:
  std::vector<pollfd> m_entries;
};

}  // namespace IO
}  // namespace DUNE
