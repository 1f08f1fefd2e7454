// The lenient XML reader of the annotation files and its entity decoding.

#include "api/annotations/Annotations.h"

#include "core/Text.h"

#include <string>
#include <unordered_map>

namespace kelvarin {
namespace {

// Builds the tree with an explicit stack of open elements.
class XmlReader {
 public:
  explicit XmlReader(std::string_view doc) : m_doc(doc) { m_stack.emplace_back(); }

  XmlElement read() {
    size_t i = 0;
    while (i < m_doc.size()) {
      if (m_doc[i] != '<') {
        size_t lt = m_doc.find('<', i);
        if (lt == std::string_view::npos) lt = m_doc.size();
        m_stack.back().text += annotation_xml_unescape(m_doc.substr(i, lt - i));
        i = lt;
        continue;
      }
      std::string_view rest = m_doc.substr(i);
      if (rest.starts_with("<!--")) {
        size_t end = m_doc.find("-->", i);
        i = end == std::string_view::npos ? m_doc.size() : end + 3;
      } else if (rest.starts_with("<![CDATA[")) {
        size_t start = i + 9;
        size_t end = m_doc.find("]]>", start);
        if (end == std::string_view::npos) {
          m_stack.back().text.append(m_doc.substr(start));
          i = m_doc.size();
        } else {
          m_stack.back().text.append(m_doc.substr(start, end - start));
          i = end + 3;
        }
      } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
        size_t end = m_doc.find('>', i);
        i = end == std::string_view::npos ? m_doc.size() : end + 1;
      } else {
        size_t end = tag_end(i + 1);
        std::string_view content = m_doc.substr(i + 1, end - i - 1);
        i = end == m_doc.size() ? end : end + 1;
        if (!content.empty() && content.front() == '/') {
          close(trim_ascii(content.substr(1)));
        } else {
          open(content);
        }
      }
    }
    while (m_stack.size() > 1) pop();
    return std::move(m_stack.front());
  }

 private:
  // The position of the ">" that ends a tag whose content starts at `from`, skipping quoted values;
  // the end of the text when there is none.
  size_t tag_end(size_t from) const {
    char quote = 0;
    for (size_t j = from; j < m_doc.size(); ++j) {
      char c = m_doc[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return j;
      }
    }
    return m_doc.size();
  }

  void pop() {
    XmlElement done = std::move(m_stack.back());
    m_stack.pop_back();
    if (auto it = m_open_names.find(done.name); it != m_open_names.end() && --it->second == 0) m_open_names.erase(it);
    m_stack.back().children.push_back(std::move(done));
  }

  void close(std::string_view name) {
    if (m_dropped > 0) {
      --m_dropped;
      return;
    }
    // A closing tag that matches no open element is known as such at once; one that does pops
    // what it walks past, so no element is walked over twice.
    if (!m_open_names.contains(std::string(name))) return;
    for (size_t k = m_stack.size(); k-- > 1;) {
      if (m_stack[k].name == name) {
        while (m_stack.size() > k) pop();
        return;
      }
    }
  }

  void open(std::string_view content) {
    bool empty = false;
    while (!content.empty() && content.back() == '/') {
      content.remove_suffix(1);
      empty = true;
    }
    if (m_stack.size() >= kMaxXmlDepth || m_dropped > 0) {
      // Too deep: the element is dropped; its closing tag must not close an open ancestor.
      if (!empty) ++m_dropped;
      return;
    }
    XmlElement e;
    size_t name_end = 0;
    while (name_end < content.size() && !is_ascii_space(content[name_end])) ++name_end;
    e.name = std::string(content.substr(0, name_end));
    read_attributes(content.substr(name_end), e);
    if (empty) {
      m_stack.back().children.push_back(std::move(e));
    } else {
      ++m_open_names[e.name];
      m_stack.push_back(std::move(e));
    }
  }

  static void read_attributes(std::string_view s, XmlElement& e) {
    size_t p = 0;
    while (true) {
      while (p < s.size() && is_ascii_space(s[p])) ++p;
      if (p >= s.size()) return;
      size_t eq = s.find('=', p);
      if (eq == std::string_view::npos) return;
      std::string_view name = trim_ascii(s.substr(p, eq - p));
      size_t q = eq + 1;
      while (q < s.size() && is_ascii_space(s[q])) ++q;
      if (q >= s.size() || (s[q] != '"' && s[q] != '\'')) return;
      size_t close = s.find(s[q], q + 1);
      if (close == std::string_view::npos) return;
      e.attributes.emplace_back(std::string(name), annotation_xml_unescape(s.substr(q + 1, close - q - 1)));
      p = close + 1;
    }
  }

  std::string_view m_doc;
  std::vector<XmlElement> m_stack;
  size_t m_dropped = 0;  // open start tags below the depth cap that were not kept
  std::unordered_map<std::string, size_t> m_open_names;  // how many open elements (below the document) have each name
};

}  // namespace

std::optional<std::string_view> XmlElement::attribute(std::string_view attribute_name) const {
  for (const auto& [k, v] : attributes) {
    if (k == attribute_name) return std::string_view(v);
  }
  return std::nullopt;
}

const XmlElement* XmlElement::find_child(std::string_view element_name) const {
  for (const auto& c : children) {
    if (c.name == element_name) return &c;
  }
  return nullptr;
}

const XmlElement* XmlElement::find_descendant(std::string_view element_name) const {
  // Depth is bounded by kMaxXmlDepth, so the recursion is too.
  for (const auto& c : children) {
    if (c.name == element_name) return &c;
    if (const XmlElement* found = c.find_descendant(element_name)) return found;
  }
  return nullptr;
}

std::string annotation_xml_unescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  return decode_xml_references(text, {.nul = true, .window = 10});
}

XmlElement parse_annotation_xml(std::string_view document) { return XmlReader(document).read(); }

}  // namespace kelvarin
