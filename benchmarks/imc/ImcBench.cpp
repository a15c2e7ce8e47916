// Throughput of the IMC codec: packets and bytes per second to serialise and to parse an
// EstimatedState and a PlanDB carrying a 4 KiB plan record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dune/DUNE.h"

namespace {

// Fixed field values so every run encodes the same message; only the timestamp comes from the
// clock.
IMC::EstimatedState sampleState() {
  IMC::EstimatedState state;
  state.lat = 0.7649;
  state.lon = -1.2275;
  state.height = 1.5f;
  state.depth = 12.25f;
  state.phi = 0.01f;
  state.theta = -0.02f;
  state.psi = 1.57f;
  state.vx = 1.2f;
  state.vy = -0.3f;
  state.vz = 0.05f;
  state.setTimeStamp();
  state.setSource(20);
  state.setSourceEntity(62);
  state.setDestinationEntity(255);
  return state;
}

// Whole point records are appended while they fit under 4096 characters, then spaces pad info to
// exactly 4096.
IMC::PlanDB samplePlan() {
  IMC::PlanDB plan;
  plan.type = IMC::PlanDB::DBT_REQUEST;
  plan.op = IMC::PlanDB::DBOP_SET;
  plan.plan_id = "BHV_Waypoint";
  const std::string point =
      "{\"depth\":10.0,\"east\":-1.0,\"lat\":43.82443,\"lon\":-70.32889,\"name\":\"station\","
      "\"north\":-1.0,\"speed\":3.0,\"type\":\"point\"},";
  while (plan.info.size() + point.size() < 4096) plan.info += point;
  plan.info.resize(4096, ' ');
  plan.setTimeStamp();
  return plan;
}

void serialize(benchmark::State& state, const IMC::Message& message) {
  DUNE::Utils::ByteBuffer buffer(128);
  size_t size = 0;
  for (auto _ : state) {
    // The byte count uses the last packet's size, which stays the same because the message never
    // changes.
    size = IMC::Packet::serialize(message, buffer);
    benchmark::DoNotOptimize(buffer.getBuffer());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// Parses a stream of back-to-back packets fed in 2048-byte reads, as a console's bytes arrive.
void parse(benchmark::State& state, const IMC::Message& message) {
  DUNE::Utils::ByteBuffer buffer(128);
  const size_t size = IMC::Packet::serialize(message, buffer);
  // Enough copies to fill about 64 KiB, and at least one; a 100-byte packet gives 655 copies.
  const size_t copies = std::max<size_t>(1, 65536 / size);
  std::vector<uint8_t> stream;
  for (size_t i = 0; i < copies; ++i)
    stream.insert(stream.end(), buffer.getBuffer(), buffer.getBuffer() + size);
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  for (auto _ : state) {
    // 2048-byte reads split packets across calls, so the parser must carry partial packets from
    // one call to the next; the last read is shorter.
    for (size_t at = 0; at < stream.size(); at += 2048)
      parser.parse(stream.data() + at, std::min<size_t>(2048, stream.size() - at), messages);
    // Every pass must yield exactly one message per copy; clearing the list afterwards keeps each
    // check to one pass.
    if (messages.size() != copies) state.SkipWithError("parser lost packets");
    messages.clear();
  }
  state.SetItemsProcessed(int64_t(state.iterations() * copies));
  state.SetBytesProcessed(int64_t(state.iterations() * stream.size()));
}

// Decodes one packet held in a buffer (a datagram).
void deserialize(benchmark::State& state, const IMC::Message& message) {
  DUNE::Utils::ByteBuffer buffer(128);
  const size_t size = IMC::Packet::serialize(message, buffer);
  for (auto _ : state) {
    // The decoded message is freed each iteration, so allocation and release are part of the timed
    // cost.
    std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(buffer.getBuffer(), size));
    benchmark::DoNotOptimize(decoded.get());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_SerializeEstimatedState(benchmark::State& state) {
  serialize(state, sampleState());
}
void BM_ParseEstimatedState(benchmark::State& state) {
  parse(state, sampleState());
}
void BM_DeserializeEstimatedState(benchmark::State& state) {
  deserialize(state, sampleState());
}
void BM_SerializePlanDB4KiB(benchmark::State& state) {
  serialize(state, samplePlan());
}
void BM_ParsePlanDB4KiB(benchmark::State& state) {
  parse(state, samplePlan());
}
void BM_DeserializePlanDB4KiB(benchmark::State& state) {
  deserialize(state, samplePlan());
}

}  // namespace

// Registered at namespace scope; BENCHMARK_MAIN supplies main, which runs them.
BENCHMARK(BM_SerializeEstimatedState);
BENCHMARK(BM_ParseEstimatedState);
BENCHMARK(BM_DeserializeEstimatedState);
BENCHMARK(BM_SerializePlanDB4KiB);
BENCHMARK(BM_ParsePlanDB4KiB);
BENCHMARK(BM_DeserializePlanDB4KiB);

BENCHMARK_MAIN();
