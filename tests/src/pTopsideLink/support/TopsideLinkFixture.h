// A TopsideLink under the in-process harness on a fake clock (testsupport::AppFixture), listening
// on ports of its own, with a scratch folder for the plan store and helpers that build requests and
// consoles.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "ImcConsole.h"
#include "JsonText.h"
#include "PlanSamples.h"
#include "TopsideLink.h"

class TopsideLinkFixture : public testsupport::AppFixture<TopsideLink> {
 protected:
  static constexpr double kPatience = 10.0;  // seconds; only a failing test waits this long
  static constexpr double kStartTime = 1700000000.0;

  TopsideLinkFixture() : AppFixture(kStartTime) {}

  void TearDown() override {
    consoles.clear();
    AppFixture::TearDown();
  }

  // Starts the application with the plan store in the scratch folder, the given globals and
  // the given lines of its block.
  void start(const std::string& globals = "",
             topsidelink::Timeouts timeouts = topsidelink::Timeouts(),
             const std::string& blockLines = "") {
    ASSERT_TRUE(startApp("pTopsideLink",
                         "PlanConfigPath = " + storePath() + "\n" + globals +
                             "\nProcessConfig = pTopsideLink\n{\n  AppTick = 4\n  CommsTick = 4\n" +
                             blockLines + "}\n",
                         endpoints(), timeouts));
    ASSERT_NE(app->consolePort(), 0);
  }

  // Listeners on ports of their own; telemetry to the fixture's own listener.
  topsidelink::Endpoints endpoints(uint16_t downloadPort = 0) {
    if (telemetry.getLocalPort() == 0) {
      EXPECT_TRUE(telemetry.bind(0, Network::Address::Loopback));
    }
    topsidelink::Endpoints chosen;
    chosen.consolePort = 0;
    chosen.downloadPort = downloadPort;
    chosen.telemetryPort = telemetry.getLocalPort();
    return chosen;
  }

  std::string storePath() { return scratchDir() + "/plans.json"; }
  std::string storeText() { return testsupport::ReadFile(storePath()); }
  Json::Value storedPlans() {
    Json::Value store;
    EXPECT_TRUE(jsontext::readJsonObjectFile(storePath(), store)) << storeText();
    return store;
  }

  topsidetest::ImcConsole::Pump stepper() {
    return [this] { harness->Step(); };
  }
  // Steps until the condition holds; each idle step waits in its poll, so this never spins.
  bool stepUntil(const std::function<bool()>& condition, double seconds = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness->Step();
    }
    return true;
  }

  // A console connected and taken by the application (kept by the fixture).
  topsidetest::ImcConsole& connectConsole(const std::string& from = "") {
    consoles.push_back(std::make_unique<topsidetest::ImcConsole>());
    topsidetest::ImcConsole& console = *consoles.back();
    const size_t before = app->consoleCount();
    EXPECT_TRUE(console.connect(app->consolePort(), from));
    EXPECT_TRUE(stepUntil([&] { return app->consoleCount() > before; }));
    return console;
  }

  // The next telemetry datagram, decoded; null when none comes in time.
  std::unique_ptr<IMC::Message> receiveTelemetry(double seconds = kPatience) {
    return topsidetest::receiveDatagram(telemetry, seconds);
  }

  // Hands a message straight to the dispatch, as the receive step does.
  void dispatch(const IMC::Message& message) { app->processMessage(message); }

  static IMC::PlanDB planSet(const std::string& info, const std::string& planId = "") {
    IMC::PlanDB request;
    request.type = IMC::PlanDB::DBT_REQUEST;
    request.op = IMC::PlanDB::DBOP_SET;
    request.plan_id = planId;
    request.info = info;
    return request;
  }
  static IMC::PlanDB planGetState() {
    IMC::PlanDB request;
    request.type = IMC::PlanDB::DBT_REQUEST;
    request.op = IMC::PlanDB::DBOP_GET_STATE;
    return request;
  }
  static IMC::PlanControl planControl(uint8_t op, const std::string& planId,
                                      uint8_t type = IMC::PlanControl::PC_REQUEST) {
    IMC::PlanControl request;
    request.type = type;
    request.op = op;
    request.plan_id = planId;
    return request;
  }

  // A log-book request of one entry.
  static IMC::LogBookControl logBookRequest(uint8_t command, const std::string& context,
                                            const std::string& text = "",
                                            uint8_t type = IMC::LogBookEntry::LBET_INFO) {
    IMC::LogBookControl control;
    control.command = command;
    IMC::LogBookEntry entry;
    entry.type = type;
    entry.context = context;
    entry.text = text;
    control.msg.push_back(entry);
    return control;
  }

  static Json::Value samplePlan(const std::string& name,
                                const std::vector<std::pair<double, double>>& points = {{121.501,
                                                                                         31.201}},
                                double originLon = 121.5, double originLat = 31.2,
                                double originAltitude = 0) {
    return topsidetest::samplePlan(name, points, originLon, originLat, originAltitude);
  }
  static std::string text(const Json::Value& value) { return jsontext::writeJsonText(value); }
  // How many lines of `output` begin with `prefix`.
  static size_t linesStartingWith(const std::string& output, const std::string& prefix) {
    return testsupport::LinesStartingWith(output, prefix).size();
  }

  Network::UDPSocket telemetry;
  std::vector<std::unique_ptr<topsidetest::ImcConsole>> consoles;
};
