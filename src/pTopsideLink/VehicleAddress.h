// The vehicle's own IPv4 address, which the Announce names as the IMC TCP endpoint.
#pragma once

#include <string>

namespace topsidelink {

// `configured` (the VehicleIP setting) when it is a dotted IPv4 address; else the first
// non-loopback IPv4 address of the machine's interfaces; else 127.0.0.1. `source` says which.
std::string chooseVehicleAddress(const std::string& configured, std::string& source);

}  // namespace topsidelink
