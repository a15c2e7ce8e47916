// Fuzzes the handling of a state datagram from its bytes to the telemetry frame and the
// report's numbers: any length and any doubles (NaN, infinities, huge values) must decode or
// be refused without undefined behaviour.
#include <cstdlib>

#include "BoardFrames.h"
#include "SimDatagrams.h"
#include "SimulatedVehicle.h"
#include "TelemetryFill.h"
#include "mbutil/MBUtils.h"

namespace bb = benchboard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  simdatagrams::StateValues values{};
  const bool taken = simdatagrams::decodeStateDatagram(data, size, values);
  if (taken != (size == simdatagrams::kStateDatagramSize)) std::abort();
  // A short input is also tried as the head of a datagram, so the values are not only zeros.
  if (!taken && size > 0) {
    uint8_t padded[simdatagrams::kStateDatagramSize] = {};
    for (size_t i = 0; i < simdatagrams::kStateDatagramSize; ++i) padded[i] = data[i % size];
    simdatagrams::decodeStateDatagram(padded, sizeof(padded), values);
  }
  const AUVEmbedded telemetry =
      bb::makeTelemetry(bb::scaleState(values), static_cast<unsigned>(size));
  uint8_t frame[kTelemetryFrameSize];
  if (boardframes::writeTelemetryFrame(telemetry, frame) != kTelemetryFrameSize) std::abort();
  for (double value : values) {
    doubleToStringX(value, 1);
    doubleToStringX(value, 5);
  }
  return 0;
}
