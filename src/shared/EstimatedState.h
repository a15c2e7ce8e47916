// Navigation state and mission origin as the board link and the surface link hold it: 17
// single-precision values.
#pragma once

struct EstimatedState {
  float referenceLon = 0;  // mission origin, degrees
  float referenceLat = 0;
  float referenceAltitude = 0;  // metres
  float currentLon = 0;         // vehicle position, degrees
  float currentLat = 0;
  float currentAltitude = 0;
  float offsetNorth = 0;  // metres from the origin
  float offsetEast = 0;
  float offsetDown = 0;
  float roll = 0;
  float pitch = 0;
  float yaw = 0;                  // heading, degrees
  float linearVelocityNorth = 0;  // m/s
  float linearVelocityEast = 0;
  float linearVelocityDown = 0;
  float height = 0;
  float depth = 0;
};
