// One incremental PID: its gains and bounds, its error history and output, and the step that
// turns an error into a new output. No time step enters: the gains act per control step.
#pragma once

struct pidInc {
  double kp = 0;            // proportional gain
  double ki = 0;            // integral gain
  double kd = 0;            // derivative gain
  double error_0 = 0;       // error of the current step
  double error_1 = 0;       // error of the previous step
  double error_2 = 0;       // error of the step before that
  double limit_delta = 0;   // one step's output change is held within +/- this
  double max_out = 0;       // upper bound of the output
  double min_out = 0;       // lower bound of the output
  double delta_output = 0;  // output change of the last step, after its bound
  double output = 0;        // current output
};

// Clamps value in place: first raised to min, then lowered to max, so with min above max the
// result is max. A value that is not a number passes unchanged. Always true.
bool Limit(double& value, double max, double min);

// One step: the bounded change kp*(e0-e1) + ki*e0 + kd*(e0 - 2*e1 + e2) is added to the output,
// which is then held within its bounds; returns the new output.
double pidStep(double error, pidInc& pid);

// Zeroes the error history, the last change and the output; gains and bounds stay.
void pidClear(pidInc& pid);
