/*
 * Holds the bench vehicle dynamics and the thrust conversion they are fed with. step() splits each
 * time step into equal substeps. Each substep updates speed, then heading, pitch, depth and
 * position in that order, and each update uses values just set in the same substep.
 */
#include "VehicleModel.h"

#include <algorithm>
#include <cmath>

#include "Angles.h"

namespace simlite {

namespace {
constexpr double kDegrees = angles::kPi / 180.0;

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}
}  // namespace

double thrustPercentFromRpm(double rpm) {
  // Non-positive and non-finite rpm mean no thrust.
  if (!std::isfinite(rpm) || rpm <= 0) return 0;
  // Undoes the emulator's byte * 1525 / 100: 1525 rpm gives 100, so 100 %. 1983 rpm rounds to 130,
  // which is above 128, so the result is -2 %.
  const double byte = std::round(rpm * 100.0 / 1525.0);
  if (byte <= 128) return std::min(byte, 100.0);
  return -std::min(byte - 128.0, 100.0);
}

void VehicleModel::step(double dt, const Actuators& actuators) {
  if (!std::isfinite(dt) || dt <= 0) return;
  // Non-finite actuator values count as 0, and thrust is clamped to ±100 before it sets the target
  // speed.
  const double thrust = std::clamp(finiteOr(actuators.thrust, 0), -100.0, 100.0);
  const double rudder = finiteOr(actuators.rudder, 0);
  const double elevator = finiteOr(actuators.elevator, 0);
  const double targetSpeed = m_parameters.maxSpeed * thrust / 100.0;
  const double h = dt / kSubsteps;
  VehicleState& s = m_state;
  for (int i = 0; i < kSubsteps; ++i) {
    s.speed += h * (targetSpeed - s.speed) / m_parameters.speedTimeConstant;

    const double turnRate = m_parameters.turnGain * rudder * s.speed;
    s.headingRate += h * (turnRate - s.headingRate) / m_parameters.turnLag;
    // fmod leaves the heading in (-360, 360), and the next line brings negative values into [0,
    // 360).
    s.heading = std::fmod(s.heading + s.headingRate * h, 360.0);
    if (s.heading < 0) s.heading += 360.0;

    s.pitchRate = m_parameters.pitchGain * elevator * s.speed - m_parameters.pitchRestore * s.pitch;
    // Pitch is held within ±maxPitch. pitchRate keeps its unclamped value.
    s.pitch = std::clamp(s.pitch + s.pitchRate * h, -m_parameters.maxPitch, m_parameters.maxPitch);

    // Nose up (positive pitch) makes depthRate negative, so the vehicle rises.
    s.depthRate = -s.speed * std::sin(s.pitch * kDegrees);
    // Depth stops at the surface, but depthRate still holds its negative value.
    s.depth = std::max(0.0, s.depth + s.depthRate * h);

    const double horizontal = s.speed * std::cos(s.pitch * kDegrees);
    // Heading 0 moves north and heading 90 moves east.
    s.north += horizontal * std::cos(s.heading * kDegrees) * h;
    s.east += horizontal * std::sin(s.heading * kDegrees) * h;
  }
}

}  // namespace simlite
