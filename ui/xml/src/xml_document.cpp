/*
 * Implements XmlDocument's loading, indexing and navigation. Load reads a file of at most 64 MiB,
 * and it and LoadBytes hand the bytes to Decode and then Parse. Parse scans the UTF-16 text once
 * and records each element in elements_, linked by parent, firstChild and nextSibling indices,
 * where 0 means none because entry 0 is the document. The navigation methods move a
 * parent/current/child cursor over those links. ChildText decodes the content of a childless child
 * element.
 */
#include "qm27/xml/xml_document.h"

#include <fstream>
#include <system_error>

#include "entities.h"
#include "qm27/bytes/text_codec.h"
#include "qm27/xml/charset.h"

namespace qm27::xml {
namespace {

// Language files are small; anything bigger than this is not one.
constexpr uintmax_t kMaxFileSize = 64u << 20;

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Every unit at or above 0x80, surrogates included, is accepted, so non-ASCII names pass without
// being classified.
bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0x80;
}
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

// substr shortens at the end, so a match that would run past the end fails; pos <= size keeps
// substr from throwing.
bool At(std::u16string_view s, size_t pos, std::u16string_view what) {
  return pos <= s.size() && s.substr(pos, what.size()) == what;
}

// Only the text side is folded to upper case, so what must be passed in upper case, as "<!DOCTYPE"
// is.
bool AtNoCase(std::u16string_view s, size_t pos, std::u16string_view what) {
  if (pos > s.size() || s.size() - pos < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i) {
    char16_t c = s[pos + i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != what[i]) return false;
  }
  return true;
}

std::string Offset(size_t offset) { return std::to_string(offset); }
std::string Quoted(std::u16string_view name) { return "'" + Utf8FromUtf16(name) + "'"; }

// End of a document type declaration starting at pos (after its '>'), npos
// when it never ends. Its internal subset and quoted strings may hold '>'.
size_t DoctypeEnd(std::u16string_view s, size_t pos) {
  // Scanning begins after the 9 characters of "<!DOCTYPE". depth tracks the internal subset's
  // brackets, so in <!DOCTYPE a [<!ENTITY x ">">]> only the final '>' ends it.
  int depth = 0;
  for (size_t i = pos + 9; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"' || c == u'\'') {
      i = s.find(c, i + 1);
      if (i == std::u16string_view::npos) return i;
    } else if (c == u'[') {
      ++depth;
    } else if (c == u']') {
      if (depth > 0) --depth;
    } else if (c == u'>' && depth == 0) {
      return i + 1;
    }
  }
  return std::u16string_view::npos;
}

// End of a start tag whose name ends at pos: the offset of its '>', npos when
// it never ends. Quotes count only around attribute values.
size_t StartTagEnd(std::u16string_view s, size_t pos) {
  // A quote is skipped as a string only after '=', so in <a b="x>y"> the '>' inside the value is
  // passed over; an unclosed value gives npos.
  for (size_t i = pos; i < s.size(); ++i) {
    if (s[i] == u'>') return i;
    if (s[i] != u'=') continue;
    size_t v = i + 1;
    while (v < s.size() && IsWhite(s[v])) ++v;
    if (v < s.size() && (s[v] == u'"' || s[v] == u'\'')) {
      i = s.find(s[v], v + 1);
      if (i == std::u16string_view::npos) return i;
    }
  }
  return std::u16string_view::npos;
}

// A reference's code point: "#123", "#x1F" or a name; 0 when it is none.
char32_t DecodeReference(std::u16string_view ref) {
  // "#65" and "#x41" both give 0x41; names go to the entity table. "#", "#x", a bad digit, a
  // surrogate or a value past U+10FFFF give 0, which callers treat as no reference.
  if (ref.empty()) return 0;
  if (ref[0] != u'#') return LookUpEntity(ref);
  ref.remove_prefix(1);
  int base = 10;
  if (!ref.empty() && (ref[0] == u'x' || ref[0] == u'X')) {
    base = 16;
    ref.remove_prefix(1);
  }
  if (ref.empty()) return 0;
  char32_t cp = 0;
  for (char16_t c : ref) {
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return 0;
    cp = cp * static_cast<char32_t>(base) + static_cast<char32_t>(digit);  // at most 8 digits
  }
  return IsScalarValue(cp) ? cp : 0;
}

}  // namespace

// elements_ shrinks back to the document entry alone, so index 0 always exists.
void XmlDocument::Clear() {
  text_.clear();
  encoding_.clear();
  diagnostics_.clear();
  elements_.assign(1, Element{});
  ResetPosition();
}

bool XmlDocument::Load(const std::filesystem::path& path) {
  Clear();
  std::error_code ec;
  std::string bytes;
  // Directories and missing paths both report "Cannot open file".
  if (!std::filesystem::is_regular_file(path, ec)) {
    diagnostics_ = "Cannot open file";
    return false;
  }
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileSize) {
    diagnostics_ = ec ? "Cannot read file" : "File too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diagnostics_ = "Cannot open file";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));  // the file may have shrunk meanwhile
  // Only bad() fails the load; a short read is accepted with the bytes that arrived.
  if (in.bad()) {
    diagnostics_ = "Cannot read file";
    return false;
  }
  Clear();
  Decode(bytes);
  std::string().swap(bytes);  // the text is all that is needed from here on
  bool ok = Parse();
  // The cursor starts at the top even when Parse reported problems; the elements indexed so far
  // stay navigable.
  ResetPosition();
  return ok;
}

bool XmlDocument::LoadBytes(std::string_view bytes) {
  Clear();
  Decode(bytes);
  bool ok = Parse();
  ResetPosition();
  return ok;
}

// Returns false after any problem but keeps scanning where it can, and stops only at constructs
// that never end. lastChild holds each element's last child so a new sibling links on at once, and
// open is the stack of unclosed elements.
bool XmlDocument::Parse() {
  const std::u16string_view s = text_;
  Element& document = elements_[0];
  // The document entry spans the whole text.
  document.contentEnd = document.end = static_cast<uint32_t>(s.size());
  if (s.empty()) {
    diagnostics_ += "\nEmpty document";
    return false;
  }
  bool ok = true;
  auto problem = [&](const std::string& line) {
    diagnostics_ += "\n" + line;
    ok = false;
  };
  std::vector<uint32_t> lastChild(1, 0);
  std::vector<uint32_t> open;  // elements whose end tag is still to come
  // Counts elements directly under the document, to notice a second root.
  int topLevel = 0;
  auto close = [&](uint32_t e, size_t contentEnd, size_t end) {
    elements_[e].contentEnd = static_cast<uint32_t>(contentEnd);
    elements_[e].end = static_cast<uint32_t>(end);
  };
  // Skips to just after `terminator`; false (and a problem) when it never comes.
  size_t pos = 0;
  auto skipTo = [&](std::u16string_view terminator, size_t from, const char* what) {
    size_t end = s.find(terminator, from);
    if (end == std::u16string_view::npos) {
      problem(std::string(what) + " unterminated at offset " + Offset(pos));
      return false;
    }
    pos = end + terminator.size();
    return true;
  };

  while ((pos = s.find(u'<', pos)) != std::u16string_view::npos) {
    // Order matters: "<!--", "<![CDATA[" and "<!DOCTYPE" must be tried before the broader "<!-"
    // and "<!" forms, or they would end at the first '>'.
    if (At(s, pos, u"<!--")) {
      if (!skipTo(u"-->", pos + 4, "Comment")) break;
    } else if (At(s, pos, u"<![CDATA[")) {
      if (!skipTo(u"]]>", pos + 9, "CDATA Section")) break;
    } else if (AtNoCase(s, pos, u"<!DOCTYPE")) {
      size_t end = DoctypeEnd(s, pos);
      if (end == std::u16string_view::npos) {
        problem("Doctype unterminated at offset " + Offset(pos));
        break;
      }
      pos = end;
    } else if (At(s, pos, u"<!-")) {
      if (!skipTo(u">", pos + 3, "comment tag")) break;
    } else if (At(s, pos, u"<!")) {
      if (!skipTo(u">", pos + 2, "! tag")) break;
    } else if (At(s, pos, u"<?")) {
      if (!skipTo(u"?>", pos + 2, "Processing instruction")) break;
    } else if (At(s, pos, u"</")) {
      const size_t tagStart = pos;
      size_t nameEnd = pos + 2;
      while (nameEnd < s.size() && IsNameChar(s[nameEnd])) ++nameEnd;
      size_t gt = s.find(u'>', nameEnd);
      if (gt == std::u16string_view::npos) {
        problem("Element end tag unterminated at offset " + Offset(tagStart));
        break;
      }
      pos = gt + 1;
      std::u16string_view name = s.substr(tagStart + 2, nameEnd - tagStart - 2);
      size_t after = nameEnd;
      while (after < gt && IsWhite(s[after])) ++after;
      // In "</a b>", after stops at 'b' rather than '>', so the tag is reported and ignored, with
      // pos already past it.
      if (name.empty() || !IsNameStart(name[0]) || after != gt) {
        problem("Incorrect tag name character at offset " + Offset(name.empty() ? nameEnd : after));
        continue;
      }
      // Close the innermost open element of that name; any opened inside it
      // were never ended.
      size_t match = open.size();
      while (match > 0 && elements_[open[match - 1]].name != name) --match;
      // A stray end tag closes nothing.
      if (match == 0) {
        problem("No start tag for end tag " + Quoted(name) + " at offset " + Offset(tagStart));
        continue;
      }
      if (match != open.size()) {
        const Element& inner = elements_[open.back()];
        problem("End tag " + Quoted(name) + " at offset " + Offset(tagStart) + " does not match start tag " +
                Quoted(inner.name) + " at offset " + Offset(inner.start));
        while (open.size() > match) {
          elements_[open.back()].illFormed = true;
          close(open.back(), tagStart, tagStart);
          open.pop_back();
        }
      }
      close(open.back(), tagStart, pos);
      open.pop_back();
    } else {
      const size_t tagStart = pos;
      size_t nameEnd = pos + 1;
      // For "< " or "<1", scanning resumes just after the '<'.
      if (nameEnd >= s.size() || !IsNameStart(s[nameEnd])) {
        problem("Incorrect tag name character at offset " + Offset(nameEnd));
        pos = nameEnd;
        continue;
      }
      while (nameEnd < s.size() && IsNameChar(s[nameEnd])) ++nameEnd;
      // The name must be followed by white space, '>' or '/'; in "<a=b>" the '=' is reported.
      if (nameEnd < s.size() && !IsWhite(s[nameEnd]) && s[nameEnd] != u'>' && s[nameEnd] != u'/') {
        problem("Incorrect tag name character at offset " + Offset(nameEnd));
        pos = nameEnd;
        continue;
      }
      size_t gt = StartTagEnd(s, nameEnd);
      if (gt == std::u16string_view::npos) {
        problem("Element start tag unterminated at offset " + Offset(tagStart));
        break;
      }
      pos = gt + 1;
      const auto index = static_cast<uint32_t>(elements_.size());
      const uint32_t parent = open.empty() ? 0 : open.back();
      Element element;
      element.start = static_cast<uint32_t>(tagStart);
      // contentEnd and end equal contentStart until close() sets them, which is the final state
      // for an empty-element tag.
      element.contentStart = element.contentEnd = element.end = static_cast<uint32_t>(pos);
      element.name.assign(s.substr(tagStart + 1, nameEnd - tagStart - 1));
      element.parent = parent;
      elements_.push_back(std::move(element));
      lastChild.push_back(0);
      if (lastChild[parent] == 0)
        elements_[parent].firstChild = index;
      else
        elements_[lastChild[parent]].nextSibling = index;
      lastChild[parent] = index;
      // Reported once, when the second top-level element appears; it and any later ones are still
      // indexed.
      if (parent == 0 && ++topLevel == 2) problem("Root element has sibling");
      // Any start tag whose '>' follows a '/' counts as empty, including <br/> and <a b=x/>.
      if (s[gt - 1] != u'/') open.push_back(index);  // not an empty-element tag
    }
  }

  // Elements never ended are closed at the end of the text.
  for (uint32_t e : open) {
    problem("Element " + Quoted(elements_[e].name) + " at offset " + Offset(elements_[e].start) +
            " not ended");
    elements_[e].illFormed = true;
    close(e, s.size(), s.size());
  }
  if (elements_.size() == 1) problem("No root element");
  return ok;
}

void XmlDocument::ResetPosition() { parentElement_ = currentElement_ = childElement_ = 0; }

uint32_t XmlDocument::NextMatching(uint32_t from, std::u16string_view name) const {
  // A chain ends at 0, since entry 0 is never anyone's sibling.
  for (uint32_t e = from; e != 0; e = elements_[e].nextSibling)
    if (name.empty() || elements_[e].name == name) return e;
  return 0;
}

bool XmlDocument::FindNextElement(std::u16string_view name) {
  // After ResetPosition, parentElement_ is 0, so the search starts at the root element.
  uint32_t from =
      currentElement_ ? elements_[currentElement_].nextSibling : elements_[parentElement_].firstChild;
  uint32_t found = NextMatching(from, name);
  if (!found) return false;
  currentElement_ = found;
  childElement_ = 0;
  return true;
}

bool XmlDocument::FindNextChild(std::u16string_view name) {
  // If the root is made current and then no child matches, the root stays current even though
  // false is returned.
  if (!currentElement_ && !FindNextElement()) return false;
  uint32_t from =
      childElement_ ? elements_[childElement_].nextSibling : elements_[currentElement_].firstChild;
  uint32_t found = NextMatching(from, name);
  if (!found) return false;
  childElement_ = found;
  return true;
}

bool XmlDocument::EnterChild() {
  if (!currentElement_) return false;
  parentElement_ = currentElement_;
  // Example: after FindNextChild(u"A") makes the root current and A the child, EnterChild makes
  // the root the parent and A current. If no child was chosen, current becomes 0, so
  // FindNextElement starts at the new parent's first child.
  currentElement_ = childElement_;
  childElement_ = 0;
  return true;
}

std::u16string XmlDocument::ChildText() const {
  if (!childElement_) return {};
  const Element& element = elements_[childElement_];
  // An element with child elements gives empty text; stray '<' in a leaf is copied as written.
  if (element.firstChild) return {};
  std::u16string_view content =
      std::u16string_view(text_).substr(element.contentStart, element.contentEnd - element.contentStart);
  std::u16string out;
  out.reserve(content.size());
  size_t i = 0;
  // Skips markup from i to just after terminator (or the end).
  auto skipPast = [&](std::u16string_view terminator, size_t from) {
    size_t end = content.find(terminator, from);
    i = end == std::u16string_view::npos ? content.size() : end + terminator.size();
    return end == std::u16string_view::npos ? content.size() : end;
  };
  while (i < content.size()) {
    char16_t c = content[i];
    if (c == u'<' && At(content, i, u"<![CDATA[")) {
      size_t start = i + 9;
      size_t end = skipPast(u"]]>", start);
      out.append(content.substr(start, end - start));
    } else if (c == u'<' && At(content, i, u"<!--")) {
      skipPast(u"-->", i + 4);
    } else if (c == u'<' && At(content, i, u"<?")) {
      skipPast(u"?>", i + 2);
    } else if (c == u'&') {
      // A reference is at most 9 characters between '&' and ';'.
      size_t semicolon = content.substr(i + 1, 10).find(u';');
      char32_t cp =
          semicolon == std::u16string_view::npos ? 0 : DecodeReference(content.substr(i + 1, semicolon));
      if (cp) {
        AppendUtf16(out, cp);
        i += semicolon + 2;
      } else {
        out.push_back(c);  // kept as written
        ++i;
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace qm27::xml
