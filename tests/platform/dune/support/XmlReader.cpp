/*
 * Parses a small subset of XML text into an Element tree for the tests. A recursive-descent Reader
 * walks the string with one offset cursor and one success flag. It skips comments, processing
 * instructions, declarations and CDATA sections, and builds elements with their entity-decoded
 * attributes; text between tags is dropped. The first failure records its reason and offset, and
 * every later step stops, so parseXml returns null on any error. Element's lookups give an empty
 * string for a missing attribute and search direct children only.
 */
#include "XmlReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace xmltest {
namespace {

// Holds a reference to the text, so the text must outlive the Reader; parseXml keeps it alive for
// the call.
class Reader {
 public:
  Reader(const std::string& text, std::string* error) : m_text(text), m_error(error) {}

  // Top-level loop: stray text and markup are skipped, the first element becomes the root, and a
  // second element fails.
  std::unique_ptr<Element> document() {
    std::unique_ptr<Element> root;
    while (m_ok) {
      skipText();
      if (m_at >= m_text.size()) break;
      if (skipMarkup()) continue;
      // The comma runs fail for its side effect and then yields nullptr as the return value.
      if (root) return fail("more than one root element"), nullptr;
      root = element();
    }
    if (m_ok && !root) fail("no root element");
    return m_ok ? std::move(root) : nullptr;
  }

 private:
  bool startsWith(const char* prefix) const {
    return m_text.compare(m_at, std::strlen(prefix), prefix) == 0;
  }

  // Keeps only the first reason; e.g. "<a x=1/>" stops at the '1' with "quoted value expected at
  // offset 5".
  void fail(const std::string& why) {
    if (!m_ok) return;
    m_ok = false;
    if (m_error) *m_error = why + " at offset " + std::to_string(m_at);
  }

  void skipText() {
    while (m_at < m_text.size() && m_text[m_at] != '<') ++m_at;
  }

  // Skips a comment, processing instruction, declaration or CDATA section at m_at.
  bool skipMarkup() {
    const char* closing = nullptr;
    if (startsWith("<!--"))
      closing = "-->";
    else if (startsWith("<![CDATA["))
      closing = "]]>";
    else if (startsWith("<?"))
      closing = "?>";
    else if (startsWith("<!"))
      closing = ">";
    if (!closing) return false;
    // Text inside the markup is never examined, so a '<' in a comment does not start an element.
    const size_t end = m_text.find(closing, m_at + 2);
    // Returns true so that the caller's loop goes on, where the cleared flag then stops it.
    if (end == std::string::npos) return fail("unterminated markup"), true;
    m_at = end + std::strlen(closing);
    return true;
  }

  static bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' ||
           c == '.';
  }

  std::string name() {
    const size_t start = m_at;
    while (m_at < m_text.size() && isNameChar(m_text[m_at])) ++m_at;
    if (m_at == start) fail("name expected");
    return m_text.substr(start, m_at - start);
  }

  void skipSpace() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
  }

  // Replaces the five named entities and numeric &#...; forms; e.g. "a &amp; b" becomes "a & b".
  // Any other entity fails.
  std::string decodeEntities(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      const size_t end = raw.find(';', i);
      if (end == std::string::npos) return fail("unterminated entity"), out;
      const std::string entity = raw.substr(i + 1, end - i - 1);
      if (entity == "amp")
        out += '&';
      else if (entity == "lt")
        out += '<';
      else if (entity == "gt")
        out += '>';
      else if (entity == "quot")
        out += '"';
      else if (entity == "apos")
        out += '\'';
      else if (!entity.empty() && entity[0] == '#')
        out += static_cast<char>(std::strtol(entity.c_str() + (entity[1] == 'x' ? 2 : 1), nullptr,
                                             entity[1] == 'x' ? 16 : 10));
      else
        return fail("unknown entity &" + entity + ";"), out;
      // Moves to the ';' so that the loop's increment continues just past the entity.
      i = end;
    }
    return out;
  }

  // An element starting at m_at ('<'), with everything up to its end tag.
  std::unique_ptr<Element> element() {
    auto result = std::make_unique<Element>();
    // Steps past the '<' the caller stopped at.
    ++m_at;
    result->name = name();
    while (m_ok) {
      skipSpace();
      if (m_at >= m_text.size()) return fail("unterminated tag"), nullptr;
      // A self-closing tag ends the element with attributes but no children.
      if (startsWith("/>")) {
        m_at += 2;
        return result;
      }
      if (m_text[m_at] == '>') {
        ++m_at;
        break;
      }
      const std::string key = name();
      skipSpace();
      if (m_at >= m_text.size() || m_text[m_at] != '=') return fail("'=' expected"), nullptr;
      ++m_at;
      skipSpace();
      const char quote = m_at < m_text.size() ? m_text[m_at] : '\0';
      if (quote != '"' && quote != '\'') return fail("quoted value expected"), nullptr;
      // The value ends at the next quote of the same kind, so the other kind may appear inside it.
      const size_t end = m_text.find(quote, m_at + 1);
      if (end == std::string::npos) return fail("unterminated value"), nullptr;
      // A repeated attribute key overwrites the earlier value.
      result->attributes[key] = decodeEntities(m_text.substr(m_at + 1, end - m_at - 1));
      m_at = end + 1;
    }
    // Content loop: text is skipped, markup is skipped, nested elements recurse, and the matching
    // end tag returns the element.
    while (m_ok) {
      skipText();
      if (m_at >= m_text.size()) return fail("missing </" + result->name + ">"), nullptr;
      if (skipMarkup()) continue;
      if (startsWith("</")) {
        m_at += 2;
        // The end tag must repeat this element's name exactly; e.g. "<a><b></a>" fails while
        // inside b.
        if (name() != result->name) return fail("mismatched </...> for " + result->name), nullptr;
        skipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != '>') return fail("'>' expected"), nullptr;
        ++m_at;
        return result;
      }
      auto child = element();
      // A child is null only after a failure, and that failure also ends this loop.
      if (child) result->children.push_back(std::move(child));
    }
    // Reached only after a failure.
    return nullptr;
  }

  const std::string& m_text;
  std::string* m_error;
  size_t m_at = 0;
  bool m_ok = true;
};

}  // namespace

// Returns a copy; a missing key and an empty value both read as an empty string.
std::string Element::attribute(const std::string& key) const {
  auto found = attributes.find(key);
  return found == attributes.end() ? std::string() : found->second;
}

// Searches direct children only, in document order.
std::vector<const Element*> Element::childrenNamed(const std::string& child) const {
  std::vector<const Element*> found;
  for (const auto& element : children)
    if (element->name == child) found.push_back(element.get());
  return found;
}

std::unique_ptr<Element> parseXml(const std::string& text, std::string* error) {
  // The temporary Reader lives only for this call, and the text is referenced only while it runs.
  return Reader(text, error).document();
}

}  // namespace xmltest
