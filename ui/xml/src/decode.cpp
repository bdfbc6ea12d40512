// Load's first half: recognising the file's encoding and decoding it to
// UTF-16.
#include <algorithm>
#include <cstdio>

#include "qm27/bytes/text_codec.h"
#include "qm27/xml/charset.h"
#include "qm27/xml/xml_document.h"

namespace qm27::xml {
namespace {

// Only the first kilobyte is examined for a declaration.
constexpr size_t kExaminedBytes = 1024;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  if (at > s.size() || s.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(s[at + i]) != LowerAscii(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

// The attributes of a tag whose name ends at pos, up to its '>'. Values may
// be quoted or bare. pos ends just after the tag (or at the end).
std::vector<Attribute> ReadAttributes(std::string_view s, size_t& pos) {
  std::vector<Attribute> attributes;
  while (pos < s.size()) {
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    if (pos >= s.size()) break;
    if (s[pos] == '>' || s[pos] == '?' || s[pos] == '/') {
      ++pos;
      if (s[pos - 1] == '>') break;
      continue;
    }
    size_t nameStart = pos;
    while (pos < s.size() && IsNameByte(s[pos])) ++pos;
    if (pos == nameStart) {  // stray character
      ++pos;
      continue;
    }
    Attribute attribute{s.substr(nameStart, pos - nameStart), {}};
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == '=') {
      ++pos;
      while (pos < s.size() && IsSpace(s[pos])) ++pos;
      if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        size_t close = s.find(s[pos], pos + 1);
        if (close == std::string_view::npos) close = s.size();
        attribute.value = s.substr(pos + 1, close - pos - 1);
        pos = std::min(close + 1, s.size());
      } else {
        size_t valueStart = pos;
        while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '>') ++pos;
        attribute.value = s.substr(valueStart, pos - valueStart);
      }
    }
    attributes.push_back(attribute);
  }
  return attributes;
}

std::string_view FindAttribute(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const auto& a : attributes)
    if (EqualsNoCase(a.name, name)) return a.value;
  return {};
}

// The charset parameter of a Content-Type value: "text/html; charset=gb2312".
std::string_view CharsetParameter(std::string_view content) {
  for (size_t i = 0; i < content.size(); ++i) {
    if (!StartsWithNoCase(content, i, "charset")) continue;
    size_t p = i + 7;
    while (p < content.size() && IsSpace(content[p])) ++p;
    if (p >= content.size() || content[p] != '=') continue;
    ++p;
    while (p < content.size() && (IsSpace(content[p]) || content[p] == '"' || content[p] == '\'')) ++p;
    size_t end = p;
    while (end < content.size() && !IsSpace(content[end]) && content[end] != ';' && content[end] != '"' &&
           content[end] != '\'')
      ++end;
    return content.substr(p, end - p);
  }
  return {};
}

// Skips markup that is not an element at pos ('<?', '<!--', '<!'); false
// when pos is not at such markup.
bool SkipNonElement(std::string_view s, size_t& pos) {
  std::string_view close;
  if (s.compare(pos, 4, "<!--") == 0)
    close = "-->";
  else if (s.compare(pos, 2, "<?") == 0)
    close = "?>";
  else if (s.compare(pos, 2, "<!") == 0)
    close = ">";
  else
    return false;
  size_t end = s.find(close, pos + 2);
  pos = end == std::string_view::npos ? s.size() : end + close.size();
  return true;
}

// In an html document: the charset of a meta element declaring
// Content-Type, looked for up to the end of the head.
std::string FindMetaCharset(std::string_view s, size_t pos) {
  while ((pos = s.find('<', pos)) != std::string_view::npos) {
    if (SkipNonElement(s, pos)) continue;
    if (StartsWithNoCase(s, pos, "</head")) break;
    if (StartsWithNoCase(s, pos, "<meta") && pos + 5 < s.size() && !IsNameByte(s[pos + 5])) {
      pos += 5;
      auto attributes = ReadAttributes(s, pos);
      if (EqualsNoCase(FindAttribute(attributes, "http-equiv"), "content-type")) {
        std::string_view charset = CharsetParameter(FindAttribute(attributes, "content"));
        if (!charset.empty()) return std::string(charset);
      }
      continue;
    }
    ++pos;
  }
  return {};
}

// The encoding a file without a byte-order mark declares in its first bytes:
// the xml declaration's encoding, or an html document's meta charset.
std::string FindDeclaredEncoding(std::string_view head) {
  size_t pos = 0;
  if (StartsWithNoCase(head, 0, "<?xml") && head.size() > 5 && (IsSpace(head[5]) || head[5] == '?')) {
    pos = 5;
    auto attributes = ReadAttributes(head, pos);
    std::string_view encoding = FindAttribute(attributes, "encoding");
    if (!encoding.empty()) return std::string(encoding);
  }
  // Look for the first element; only html goes on to its meta elements.
  while ((pos = head.find('<', pos)) != std::string_view::npos) {
    if (SkipNonElement(head, pos)) continue;
    size_t nameStart = pos + 1, nameEnd = nameStart;
    while (nameEnd < head.size() && IsNameByte(head[nameEnd])) ++nameEnd;
    if (nameEnd == nameStart) {
      ++pos;
      continue;
    }
    if (!EqualsNoCase(head.substr(nameStart, nameEnd - nameStart), "html")) return {};
    return FindMetaCharset(head, nameEnd);
  }
  return {};
}

bool StartsWithUtf32(std::string_view name) { return StartsWithNoCase(name, 0, "utf-32"); }

// 32-bit little-endian code points; invalid ones become U+FFFD, zeros are
// dropped, a partial last unit is ignored.
std::u16string DecodeUtf32(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t cp = 0;
    for (int k = 3; k >= 0; --k) cp = (cp << 8) | static_cast<unsigned char>(bytes[i + k]);
    if (cp == 0) continue;
    AppendUtf16(out, IsScalarValue(cp) ? cp : kReplacementCharacter);
  }
  return out;
}

std::string Printf(const char* format, long long value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

void XmlDocument::Decode(std::string_view bytes) {
  std::string& d = diagnostics_;
  bool bom = false;
  std::string_view body = bytes;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding_ = "UTF-8", bom = true, body.remove_prefix(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding_ = "UTF-16LE", bom = true, body.remove_prefix(2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding_ = "UTF-16BE", bom = true, body.remove_prefix(2);
  } else {
    encoding_ = FindDeclaredEncoding(bytes.substr(0, kExaminedBytes));
    if (encoding_.empty() && bytes.starts_with('<')) encoding_ = "UTF-8";
  }
  if (!encoding_.empty()) d += encoding_ + (bom ? " BOM + " : " ");
  d += Printf("length %lld ", static_cast<long long>(bytes.size()));
  if (bytes.empty()) {
    d += "0 length ";
    return;
  }

  if (bom && encoding_ != "UTF-8") {
    // UTF-16 in either byte order; unit 0 is dropped.
    const bool swap = encoding_ == "UTF-16BE";
    size_t nulls = 0;
    text_.reserve(body.size() / 2);
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
      auto first = static_cast<unsigned char>(body[i]);
      auto second = static_cast<unsigned char>(body[i + 1]);
      auto unit = static_cast<char16_t>(swap ? (first << 8 | second) : (second << 8 | first));
      if (unit == 0)
        ++nulls;
      else
        text_.push_back(unit);
    }
    if (nulls) d += Printf("(%lld nulls removed) ", static_cast<long long>(nulls));
    if (swap) d += "endian swap ";
    d += Printf("to %lld wide chars", static_cast<long long>(text_.size()));
    return;
  }

  // Byte files: byte 0 is dropped (copying only when there is one).
  std::string withoutNulls;
  std::string_view clean = body;
  if (body.find('\0') != std::string_view::npos) {
    withoutNulls.reserve(body.size());
    std::copy_if(body.begin(), body.end(), std::back_inserter(withoutNulls), [](char c) { return c != 0; });
    d += Printf("(%lld nulls removed) ", static_cast<long long>(body.size() - withoutNulls.size()));
    clean = withoutNulls;
  }
  if (encoding_.empty() && IsValidUtf8(clean)) {
    encoding_ = "UTF-8";
    d += "(used UTF-8 detection) ";
  }

  if (StartsWithUtf32(encoding_)) {
    text_ = DecodeUtf32(clean);
  } else {
    const int codePage = CodePageForCharset(encoding_);
    // A readable declaration means a byte file: a name of UTF-16 there
    // cannot be right, and its bytes are read as UTF-8.
    if (codePage == 65001 || codePage == 1200 || codePage == 1201) {
      text_ = Utf16FromUtf8(clean);
    } else {
      const char* converter = codePage ? IconvNameForCodePage(codePage) : nullptr;
      if (codePage && !converter) d += Printf("(no converter for code page %lld) ", codePage);
      if (!converter || !ConvertWithIconv(converter, clean, text_)) {
        std::string fallback = DefaultEightBitCharset();
        d += "ANSI ";
        if (!ConvertWithIconv(fallback.c_str(), clean, text_)) ConvertWithIconv("CP1252", clean, text_);
        if (encoding_.empty()) encoding_ = fallback;
      }
    }
  }
  d += Printf("to %lld wide chars", static_cast<long long>(text_.size()));
}

}  // namespace qm27::xml
