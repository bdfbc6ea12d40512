#include "qm27/skin/ini_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace qm27::skin {
namespace {

// Windows-1252 characters of bytes 0x80..0x9F (the rest equals Latin-1);
// undefined bytes map to themselves.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Strict UTF-8 decoding; false on any invalid, overlong or surrogate form.
bool DecodeUtf8(std::string_view in, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
      min = 0x10000;
    } else
      return false;
    if (in.size() - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendCodePoint(out, cp);
    i += extra + 1;
  }
  return true;
}

std::u16string DecodeCp1252(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t{b});
  }
  return out;
}

std::u16string DecodeUtf16(std::string_view in, bool bigEndian) {
  std::u16string out;
  out.reserve(in.size() / 2);
  for (size_t i = 0; i + 1 < in.size(); i += 2) {
    auto lo = static_cast<unsigned char>(in[i]);
    auto hi = static_cast<unsigned char>(in[i + 1]);
    if (bigEndian) std::swap(lo, hi);
    out.push_back(static_cast<char16_t>(lo | (hi << 8)));
  }
  return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One pair of matching quotes around a value is not part of it.
std::u16string_view Unquote(std::u16string_view s) {
  if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// Cuts to the longest value handed out without splitting a surrogate pair.
std::u16string Limit(std::u16string_view s) {
  if (s.size() <= kMaxStringLength) return std::u16string(s);
  size_t n = kMaxStringLength;
  if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return std::u16string(s.substr(0, n));
}

std::u16string Widen(std::string_view ascii) {
  std::u16string out;
  if (!DecodeUtf8(ascii, out)) out = DecodeCp1252(ascii);
  return out;
}

// UTF-8 for a file name, '\' read as a folder separator; a lone surrogate
// becomes U+FFFD instead of failing the conversion.
std::string ToUtf8Path(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp == u'\\') cp = u'/';
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Reads the whole file; false when it cannot be read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::u16string DecodeIniBytes(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::u16string text;
  if (DecodeUtf8(bytes, text)) return text;
  return DecodeCp1252(bytes);
}

bool FindIniValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                  std::u16string& value) {
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == u';') continue;  // blank or comment line
    if (line.front() == u'[') {
      size_t close = line.find(u']');
      if (close == std::u16string_view::npos) continue;  // not a header
      // Only the first section of a name is read; a later one with the same
      // name is as good as absent.
      if (inSection) return false;
      inSection = Trim(line.substr(1, close - 1)) == section;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find(u'=');
    std::u16string_view name = Trim(line.substr(0, eq));
    if (name != key) continue;
    value = eq == std::u16string_view::npos ? std::u16string() : Limit(Unquote(Trim(line.substr(eq + 1))));
    return true;  // the first of two equal keys wins
  }
  return false;
}

int32_t ParseSkinNumber(std::u16string_view piece) {
  size_t i = 0;
  while (i < piece.size() && IsSpace(piece[i])) ++i;
  uint64_t n = 0;
  for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
    n = n * 10 + (piece[i] - u'0');
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;  // saturate like an unsigned long conversion
  }
  return static_cast<int32_t>(static_cast<uint32_t>(n));
}

int SplitNumberList(std::u16string_view value, std::span<int32_t> destination) {
  size_t count = 0;
  while (count < destination.size()) {
    size_t comma = value.find(u',');
    if (comma == std::u16string_view::npos) {
      if (!value.empty()) destination[count++] = ParseSkinNumber(value);
      break;
    }
    destination[count++] = ParseSkinNumber(value.substr(0, comma));
    value.remove_prefix(comma + 1);
  }
  return static_cast<int>(count);
}

uint32_t ParseHexNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  uint64_t n = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    n = n * 16 + static_cast<uint64_t>(digit);
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(n);
}

CINIFile::CINIFile(std::filesystem::path path) : path_(std::move(path)) {}

bool CINIFile::Exists() const {
  std::error_code ec;
  return !path_.empty() && std::filesystem::is_regular_file(path_, ec);
}

std::u16string CINIFile::ReadString(std::string_view section, std::string_view key) const {
  // The file is read on every call, so edits show without a restart; skin
  // files are small.
  std::string bytes;
  if (!ReadFileBytes(path_, bytes)) return {};
  std::u16string value;
  if (!FindIniValue(DecodeIniBytes(bytes), Widen(section), Widen(key), value)) return {};
  return value;
}

int CINIFile::ReadNumbers(std::string_view section, std::string_view key,
                          std::span<int32_t> destination) const {
  return SplitNumberList(ReadString(section, key), destination);
}

int CINIFile::ReadRect(std::string_view section, std::string_view key, SkinRect& rect) const {
  int32_t values[4] = {rect.x, rect.y, rect.width, rect.height};
  int n = ReadNumbers(section, key, values);
  rect = {values[0], values[1], values[2], values[3]};
  return n;
}

std::filesystem::path CINIFile::ReadImagePath(std::string_view section, std::string_view key) const {
  std::u16string value = ReadString(section, key);
  if (value.empty()) return {};
  return Folder() / std::filesystem::path(ToUtf8Path(value));
}

}  // namespace qm27::skin
