// The operating mode of the vehicle, decided from the manual-enable flag and the task status.
#pragma once

#include <optional>
#include <string>

namespace modeledger {

// The operating-mode numbers.
struct OpModeLists {
  int service = 0;      // manual control off, task not run (status 1)
  int calibration = 1;  // never decided
  int error = 2;        // manual control off, task fault (status 0)
  int maneuver = 3;     // manual control off, task running (status 3)
  int external = 4;     // manual control on
  int boot = 5;         // never decided
};

// The flag counts as 1 or 0 within 1e-6; the task status is compared exactly. No mode for a
// flag that is neither, nor, with the flag at 0, for a status other than 0, 1 and 3.
std::optional<int> decideOpMode(const OpModeLists& modes, double manualState, double missionState);

// The operating-mode record: {"opMode": n} in the stream writer's form, or "null" for no mode.
std::string opModeRecord(const std::optional<int>& mode);

}  // namespace modeledger
