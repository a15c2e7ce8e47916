// Conversions between geographic coordinates and local offsets about a mission origin, on the
// WGS84 ellipsoid. Geographic vectors are [longitude deg, latitude deg, altitude m]; east-north-up
// vectors [east, north, up] and north-east-down vectors [north, east, down], in metres.
//
// Each helper keeps one converter for the process life and resets it to the given origin on every
// call, so a result depends only on the arguments. Calls of one helper are serialised.
// A helper whose vectors hold fewer than three elements changes nothing and returns false.
#pragma once

#include <vector>

namespace geodesy {

bool ConvertLLAToENU(const std::vector<double>& origin, const std::vector<double>& lla,
                     std::vector<double>& enu);
bool ConvertENUToLLA(const std::vector<double>& origin, const std::vector<double>& enu,
                     std::vector<double>& lla);
bool ConvertLLAToNED(const std::vector<double>& origin, const std::vector<double>& lla,
                     std::vector<double>& ned);
bool ConvertNEDToLLA(const std::vector<double>& origin, const std::vector<double>& ned,
                     std::vector<double>& lla);

}  // namespace geodesy
