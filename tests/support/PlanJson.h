// JSON helpers for the tests of the plan records: a text parsed (a test failure when it does not
// parse) and a decimal as the records carry it, single precision widened to double.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "JsonText.h"

namespace plantest {

inline Json::Value parsed(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(jsontext::parseJson(text, value)) << text;
  return value;
}

inline Json::Value widened(double decimal) {
  return Json::Value(static_cast<double>(static_cast<float>(decimal)));
}

}  // namespace plantest
