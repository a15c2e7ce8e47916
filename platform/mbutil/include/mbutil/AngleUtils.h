// Angle wrapping in degrees. Both use fmod, so huge inputs cost no more than small ones; a
// non-finite input gives NaN.
#pragma once

// The angle wrapped to (-180, 180].
double angle180(double degrees);
// The angle wrapped to [0, 360); a tiny negative input gives 0, never 360.
double angle360(double degrees);
