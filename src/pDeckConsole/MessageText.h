// The console's printed form of the IMC messages it receives: one "server receive" line with the
// message's name and time stamp, and for some kinds the lines that follow it. Latitudes,
// longitudes and angles are printed in degrees.
#pragma once

#include <string>

#include "dune/DUNE.h"

namespace deckconsole {

// The text printed for `message`: Announce, PlanDB, PlanControlState, MsgList (its
// EntityParameters members), EstimatedState, VehicleState and LogBookControl; "" for any
// other kind.
std::string messageText(const IMC::Message& message);

}  // namespace deckconsole
