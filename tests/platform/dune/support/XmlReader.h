// A small XML reader for test data: elements with attributes and children; text, comments,
// processing instructions and declarations are skipped. Enough for the IMC protocol file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xmltest {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;

  // The attribute's value, or "" when absent.
  std::string attribute(const std::string& key) const;
  // The direct children named `child`, in document order.
  std::vector<const Element*> childrenNamed(const std::string& child) const;
};

// Parses a document; null with the reason (and the offset) in *error when it is not
// well-formed.
std::unique_ptr<Element> parseXml(const std::string& text, std::string* error);

}  // namespace xmltest
