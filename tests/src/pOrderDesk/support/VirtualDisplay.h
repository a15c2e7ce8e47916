// A virtual X server (Xvfb) for window tests: it picks a free display number itself, so tests
// running side by side never share one. Stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <string>

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts Xvfb and waits until it serves; false, with the reason, when it cannot.
  bool start(std::string* why);
  // The display name, e.g. ":3".
  const std::string& name() const { return displayName; }

 private:
  pid_t pid = -1;
  std::string displayName;
};
