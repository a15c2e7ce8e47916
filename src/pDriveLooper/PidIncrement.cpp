/*
 * Implements the incremental PID step, its clamp and its reset over a pidInc record.
 */
#include "PidIncrement.h"

bool Limit(double& value, double max, double min) {
  if (min > value) value = min;
  if (value > max) value = max;
  return true;
}

double pidStep(double error, pidInc& pid) {
  pid.error_0 = error;
  // With kp 1, ki 0.1, kd 0, e1 2 and e0 3: delta = 1*(3-2) + 0.1*3 = 1.3, before the ±limit_delta
  // bound.
  double delta = pid.kp * (pid.error_0 - pid.error_1) + pid.ki * pid.error_0;
  delta += pid.kd * (pid.error_2 + (pid.error_0 - 2 * pid.error_1));
  Limit(delta, pid.limit_delta, -pid.limit_delta);
  pid.output += delta;
  Limit(pid.output, pid.max_out, pid.min_out);
  pid.delta_output = delta;
  pid.error_2 = pid.error_1;
  pid.error_1 = pid.error_0;
  return pid.output;
}

void pidClear(pidInc& pid) {
  pid.error_0 = 0;
  pid.error_1 = 0;
  pid.error_2 = 0;
  pid.delta_output = 0;
  pid.output = 0;
}
