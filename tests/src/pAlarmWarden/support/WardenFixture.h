// An AlarmWarden under the in-process harness on a fake clock (testsupport::AppFixture), with
// its own CPU temperature file in the scratch folder, and helpers that build its mail and read back
// its records, events and warnings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "AlarmWarden.h"
#include "AppFixture.h"
#include "JsonReadings.h"
#include "JsonText.h"

class WardenFixture : public testsupport::AppFixture<AlarmWarden> {
 protected:
  static constexpr double kStart = 1000.0;

  WardenFixture() : AppFixture(kStart) {}

  // Starts a new program at the start time, with the given lines in its block (no block when
  // `with_block` is false) and the rest of the mission after it.
  void start(const std::string& block_lines = "", const std::string& rest = "",
             bool with_block = true) {
    if (temperature_file.empty()) writeTemperature("45678\n");
    clock.Set(kStart);
    const std::string block =
        with_block ? "ProcessConfig = pAlarmWarden\n{\n" + block_lines + "\n}\n" : "";
    ASSERT_TRUE(startApp("pAlarmWarden", block + rest + "\n", temperature_file));
  }

  // Writes the CPU temperature file, in the scratch folder.
  void writeTemperature(const std::string& text) {
    if (temperature_file.empty()) temperature_file = scratchDir() + "/cpu.temp";
    std::ofstream(temperature_file, std::ios::trunc) << text;
  }

  static CMOOSMsg str(const std::string& key, const std::string& value,
                      const std::string& source = "pTester") {
    return MOOS::AppHarness::Str(key, value, MOOSTime(), source);
  }
  // The bus server's client list.
  static CMOOSMsg clients(const std::string& names) { return str("DB_CLIENTS", names, "MOOSDB"); }
  static CMOOSMsg device(const std::string& record) { return str("uDevice_monitor_fb", record); }

  void mail(std::initializer_list<CMOOSMsg> batch) { ASSERT_TRUE(AppFixture::mail(batch)); }
  // Moves the clock to start + `seconds`, then hands over the batch.
  void mailAt(double seconds, std::initializer_list<CMOOSMsg> batch) {
    clock.Set(kStart + seconds);
    mail(batch);
  }
  // One step, after moving the clock on by `seconds`.
  void step(double seconds = 0) { ASSERT_TRUE(AppFixture::step(seconds)); }
  // A step at least one fault-cycle interval after the last, so a cycle runs.
  void cycle() { step(1.0); }

  std::string lastText(const std::string& variable) const {
    const std::vector<std::string> values = textsOf(variable);
    return values.empty() ? std::string() : values.back();
  }
  Json::Value lastRecord(const std::string& variable) const {
    Json::Value record;
    EXPECT_TRUE(jsontext::parseJson(lastText(variable), record)) << variable;
    return record;
  }
  // The record's FaultID list of one fault, as numbers ({} when there is none).
  std::vector<int> faultIds(const std::string& variable, const std::string& fault) const {
    std::vector<int> ids;
    const Json::Value list = jsontext::memberOf(
        jsontext::memberOf(lastRecord(variable)["FaultMsgs"], fault.c_str()), "FaultID");
    for (const Json::Value& id : list) ids.push_back(id.asInt());
    return ids;
  }
  int faultLevel(const std::string& variable) const {
    return lastRecord(variable)["FaultLevel"].asInt();
  }
  // A posted text with its local time stamp replaced by "TIME" (after checking its form).
  static std::string withoutTime(const std::string& text) {
    static const std::regex stamp("\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\"");
    EXPECT_TRUE(std::regex_search(text, stamp)) << text;
    return std::regex_replace(text, stamp, "\"TIME\"");
  }

  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& event : app->getEvents()) out.push_back(event.text);
    return out;
  }
  std::vector<std::string> runWarnings() const {
    std::vector<std::string> out;
    for (const auto& warning : app->getRunWarnings()) out.push_back(warning.text);
    return out;
  }
  static size_t count(const std::vector<std::string>& list, const std::string& text) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), text));
  }

  std::string temperature_file;
};
