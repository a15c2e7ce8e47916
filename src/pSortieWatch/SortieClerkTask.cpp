// The task file and the node queue: reading one task of the plan store into node texts, and
// the accessors of node texts.
#include <iostream>

#include "JsonReadings.h"
#include "JsonText.h"
#include "SortieClerk.h"

namespace sortiewatch {
namespace {

const char kNodeSeparator = ',';

// The node text of one point: type code, north, east, depth, speed, name. False when the point
// is not an object, when north, east, depth or speed is not a number (they go into the helm's
// texts), when the name is an array or an object, or when the type is neither "point" nor
// "track".
bool nodeOfPoint(const Json::Value& point, std::string& node) {
  if (!point.isObject()) return false;
  std::string name, north, east, depth, speed, type;
  if (!jsontext::readAsString(jsontext::memberOf(point, "name"), name) ||
      !jsontext::readNumberAsString(jsontext::memberOf(point, "north"), north) ||
      !jsontext::readNumberAsString(jsontext::memberOf(point, "east"), east) ||
      !jsontext::readNumberAsString(jsontext::memberOf(point, "depth"), depth) ||
      !jsontext::readNumberAsString(jsontext::memberOf(point, "speed"), speed) ||
      !jsontext::readAsString(jsontext::memberOf(point, "type"), type))
    return false;
  std::string code;
  if (type == "point") {
    code = "@1";
  } else if (type == "track") {
    code = "@2";
  } else {
    return false;
  }
  node = code + kNodeSeparator + north + kNodeSeparator + east + kNodeSeparator + depth +
         kNodeSeparator + speed + kNodeSeparator + name;
  return true;
}

}  // namespace
}  // namespace sortiewatch

int SortieClerk::readTaskFile(std::string name) {
  nodeList.clear();
  previousNodeInPolygon = false;  // a new task: its first node always posts in full

  // Only a store that parses whole as an object is used: a store caught half-written must not
  // run half a plan.
  Json::Value store;
  if (!jsontext::readJsonObjectFile(planConfigPath, store)) store = Json::Value(Json::objectValue);
  taskCount = static_cast<int>(store.size());

  const Json::Value* record = store.find(name.data(), name.data() + name.size());
  if (record == nullptr) {
    RepList["Task in File"] = "False";
    return 1;
  }
  std::string storedName;
  if (!record->isObject() ||
      !jsontext::readAsString(jsontext::memberOf(*record, "taskName"), storedName) ||
      storedName != name)
    return 2;
  const Json::Value& points = jsontext::memberOf(*record, "points");
  if (!points.isArray()) return 3;

  for (const Json::Value& point : points) {
    std::string node;
    if (!sortiewatch::nodeOfPoint(point, node)) return 4;  // the nodes before it stay queued
    nodeList.push_back(node);
  }

  std::cout << "-------current task node--------\n";
  for (const std::string& node : nodeList) std::cout << node << "\n";
  std::cout << "--------------------------------" << std::endl;
  return 0;
}

std::string SortieClerk::getNode(std::list<std::string>& list) {
  if (list.empty()) return "";
  std::cout << "The remaining number of nodes is: " << list.size() << "\n";
  std::string node = list.front();
  list.pop_front();
  std::cout << "Current Node is " << node << std::endl;
  return node;
}

bool SortieClerk::getWord(std::string text, int index, std::string& word) {
  int field = 0;
  size_t begin = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != sortiewatch::kNodeSeparator) continue;
    if (field == index) {
      word = text.substr(begin, at - begin);
      return true;
    }
    ++field;
    begin = at + 1;
  }
  word = text.substr(begin);
  return field == index;
}

SortieClerk::TaskType SortieClerk::getTaskTpye(std::string node) {
  std::string code;
  getWord(node, 0, code);
  if (code == "@1") return WAYPOINTS;
  if (code == "@2") return WAYPOLYGON;
  if (code == "@3") return CONSTHEADING;
  return NOTYPE;
}

std::string SortieClerk::getWayPoint(std::string node) {
  std::string north, east;
  if (!getWord(node, 1, north) || !getWord(node, 2, east)) {
    std::cout << "Warming: read WayPoint Parm Filed" << std::endl;
    return "";
  }
  return north + sortiewatch::kNodeSeparator + east;
}

std::string SortieClerk::getDepth(std::string node) {
  std::string depth;
  if (!getWord(node, 3, depth)) std::cout << "Warming: read Depth Parm Filed" << std::endl;
  return depth;
}

std::string SortieClerk::getSpeed(std::string node) {
  std::string speed;
  if (!getWord(node, 4, speed)) std::cout << "Warming: read Speed Parm Filed" << std::endl;
  return speed;
}

std::string SortieClerk::getNodeName(std::string node) {
  std::string name;
  getWord(node, 5, name);
  return name;
}

std::string SortieClerk::getWayPolygon(std::list<std::string>& list) {
  std::string polygon;
  for (const std::string& node : list) {
    if (getTaskTpye(node) != WAYPOLYGON) break;
    polygon += getWayPoint(node) + ":";
  }
  if (polygon.size() > 1) polygon.pop_back();
  return polygon;
}
