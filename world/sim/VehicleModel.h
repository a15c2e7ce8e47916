// A small vehicle model for the bench: enough dynamics for the control loops to have something
// to steer, nothing more.
//   speed:   first-order lag toward maxSpeed * thrust / 100
//   heading: rate follows turnGain * rudder * speed with a first-order lag (positive rudder
//            turns to starboard)
//   pitch:   rate = pitchGain * elevator * speed - pitchRestore * pitch (positive: nose up)
//   depth:   rate = -speed * sin(pitch), never above the surface
//   position integrated in metres north and east of the start.
#pragma once

namespace simlite {

struct ModelParameters {
  double maxSpeed = 2.0;           // m/s at full thrust
  double speedTimeConstant = 2.0;  // s
  double turnGain = 0.5;           // deg/s per degree of rudder per m/s
  double turnLag = 0.5;            // s
  double pitchGain = 0.4;          // deg/s per degree of elevator per m/s
  double pitchRestore = 0.2;       // 1/s
  double maxPitch = 30.0;          // degrees
};

struct Actuators {
  double rudder = 0;    // degrees
  double elevator = 0;  // degrees
  double thrust = 0;    // percent, -100 to 100
};

struct VehicleState {
  double north = 0, east = 0, depth = 0;  // metres
  double heading = 0;                     // compass degrees, [0, 360)
  double pitch = 0;                       // degrees
  double speed = 0;                       // m/s along the body
  double headingRate = 0;                 // deg/s
  double pitchRate = 0;                   // deg/s
  double depthRate = 0;                   // m/s, positive down
};

class VehicleModel {
 public:
  explicit VehicleModel(ModelParameters parameters = {}) : m_parameters(parameters) {}

  void reset(const VehicleState& state) { m_state = state; }
  // Advances the model by dt seconds, in kSubsteps equal parts (a non-positive or non-finite
  // dt does nothing).
  static constexpr int kSubsteps = 10;
  void step(double dt, const Actuators& actuators);
  const VehicleState& state() const { return m_state; }

 private:
  ModelParameters m_parameters;
  VehicleState m_state;
};

// The emulator sends the thrust as revolutions per minute: the frame's thrust byte times 1525,
// divided by 100. Bytes above 128 are the board's negative thrusts (128 + magnitude); this
// gives back the signed percent.
double thrustPercentFromRpm(double rpm);

}  // namespace simlite
