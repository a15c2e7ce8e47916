/*
 * Picks the address the Announce names: a dotted VehicleIP first, then the first non-loopback
 * interface address, then loopback, with `source` saying which.
 */
#include "VehicleAddress.h"

#include "Ipv4Address.h"

namespace topsidelink {

namespace {

std::string firstInterfaceAddress() {
  // The top eight bits are the first octet, so any 127.x.x.x address is skipped; an empty text
  // means none was found.
  for (const socketio::InterfaceAddress& interface : socketio::interfaceAddresses())
    if ((interface.address >> 24) != 127) return socketio::ipv4Text(interface.address);
  return std::string();
}

}  // namespace

std::string chooseVehicleAddress(const std::string& configured, std::string& source) {
  if (!configured.empty() && socketio::parseIPv4(configured)) {
    source = "the VehicleIP setting";
    return configured;
  }
  const std::string found = firstInterfaceAddress();
  if (!found.empty()) {
    source = "the first network interface";
    return found;
  }
  source = "no network interface";
  return "127.0.0.1";
}

}  // namespace topsidelink
