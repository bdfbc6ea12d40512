#include "qm27/skin/ini_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "qm27/bytes/text_codec.h"

namespace qm27::skin {
namespace {

// Windows-1252 characters of bytes 0x80..0x9F (the rest equals Latin-1);
// undefined bytes map to themselves.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
  if (IsHighSurrogate(s[n - 1])) --n;
  return std::u16string(s.substr(0, n));
}

// UTF-8, or Windows-1252 when the bytes are not UTF-8.
std::u16string DecodeUtf8OrCp1252(std::string_view bytes) {
  return IsValidUtf8(bytes) ? Utf16FromUtf8(bytes) : DecodeCp1252(bytes);
}

// UTF-8 for a file name, '\' read as a folder separator; a lone surrogate
// becomes U+FFFD instead of failing the conversion.
std::string ToUtf8Path(std::u16string_view s) {
  std::string out = Utf8FromUtf16(s);
  std::replace(out.begin(), out.end(), '\\', '/');  // never a byte of a longer sequence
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
  return DecodeUtf8OrCp1252(bytes);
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
  if (!FindIniValue(DecodeIniBytes(bytes), DecodeUtf8OrCp1252(section), DecodeUtf8OrCp1252(key), value))
    return {};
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
