// The mission origin: read at start-up from the origin file, or else from the mission file's
// global values; replaced by every mission origin command, which also rewrites the file.
#include <iostream>

#include "HullLink.h"
#include "JsonReadings.h"
#include "JsonText.h"
#include "OriginFile.h"
#include "ValueConversions.h"

void HullLink::loadOrigin() {
  hulllink::MissionOrigin origin;
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    origin = {estimatedState.referenceLon, estimatedState.referenceLat,
              estimatedState.referenceAltitude};
  }
  if (!hulllink::readOriginFile(llaOriginPath, origin)) {
    // An absent global value leaves its field as it was; values that give no position are
    // not used at all.
    double lon = origin.lon;
    double lat = origin.lat;
    double alt = origin.alt;
    m_MissionReader.GetValue("LongOrigin", lon);
    m_MissionReader.GetValue("LatOrigin", lat);
    m_MissionReader.GetValue("AltOrigin", alt);
    if (!hulllink::isValidOrigin(lon, lat, alt)) {
      std::cerr << "Ignored the mission file's origin (LongOrigin " << lon << ", LatOrigin " << lat
                << ", AltOrigin " << alt << "): not a position." << std::endl;
      return;
    }
    origin = {hulllink::toFloat(lon), hulllink::toFloat(lat), hulllink::toFloat(alt)};
  }
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.referenceLon = origin.lon;
  estimatedState.referenceLat = origin.lat;
  estimatedState.referenceAltitude = origin.alt;
}

bool HullLink::handleMissionOrigin(const CMOOSMsg& msg) {
  const std::string text = msg.GetString();
  Json::Value command;
  double lon = 0;
  double lat = 0;
  double alt = 0;
  std::string task;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readNumberMember(command, "lon", lon) ||
      !jsontext::readNumberMember(command, "lat", lat) ||
      !jsontext::readNumberMember(command, "alt", alt) ||
      !jsontext::readTextMember(command, "task", task) || !hulllink::isValidOrigin(lon, lat, alt))
    return reportParseFailure();
  const hulllink::MissionOrigin origin{hulllink::toFloat(lon), hulllink::toFloat(lat),
                                       hulllink::toFloat(alt)};
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    estimatedState.referenceAltitude = origin.alt;
    estimatedState.referenceLat = origin.lat;
    estimatedState.referenceLon = origin.lon;
  }
  if (!hulllink::writeOriginFile(llaOriginPath, origin, task))
    std::cerr << "Failed to write the origin file \"" << llaOriginPath << "\"." << std::endl;
  return true;
}
