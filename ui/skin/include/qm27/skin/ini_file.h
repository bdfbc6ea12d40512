// CINIFile: reads the skin description ("Setup.ini"), an INI file of
// [section] headers and key=value lines, the way the desktop's profile
// string reader does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qm27::skin {

// A rectangle of the skin: x, y, width, height.
struct SkinRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

// Longest string value handed out; longer values are cut.
inline constexpr size_t kMaxStringLength = 259;

class CINIFile {
 public:
  CINIFile() = default;
  explicit CINIFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }
  // The folder that holds the file; image values are relative to it.
  std::filesystem::path Folder() const { return path_.parent_path(); }

  // True when the path names an existing file that is not a folder.
  bool Exists() const;

  // The value of key in section (both compared exactly), at most
  // kMaxStringLength UTF-16 units; "" when the file, section or key is
  // missing.
  std::u16string ReadString(std::string_view section, std::string_view key) const;

  // Splits the value into comma-separated numbers and stores them into
  // consecutive elements of destination, never more than it holds. Returns
  // how many were stored; a missing key or empty value stores nothing.
  int ReadNumbers(std::string_view section, std::string_view key, std::span<int32_t> destination) const;

  // A rectangle value; numbers the value lacks keep their old values.
  int ReadRect(std::string_view section, std::string_view key, SkinRect& rect) const;

  // An image value joined to the skin folder ('\' in the value is read as a
  // folder separator). Empty path when the key is missing or empty.
  std::filesystem::path ReadImagePath(std::string_view section, std::string_view key) const;

 private:
  std::filesystem::path path_;
};

// Number-list rules, usable without a file.
// One piece: leading white space skipped, decimal digits up to the first
// non-digit, no digits gives 0; saturates at 0xFFFFFFFF, stored as signed.
int32_t ParseSkinNumber(std::u16string_view piece);
// The split: 1,2,3,4 gives four numbers, 1,2,3, gives three, ,5 gives 0 and 5.
int SplitNumberList(std::u16string_view value, std::span<int32_t> destination);
// Unsigned base-16 text ("0x" prefix allowed, stops at the first non-hex
// digit), as the "ProductID" key holds it; 0 when there are no digits.
uint32_t ParseHexNumber(std::u16string_view text);

// Parses INI text (already decoded) and returns the value, or false when
// the section or key is not there. Exposed for the fuzzer and the tests.
bool FindIniValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                  std::u16string& value);
// Decodes the bytes of an INI file: UTF-16LE/BE or UTF-8 with a byte-order
// mark; without one UTF-8 when valid, otherwise Windows-1252.
std::u16string DecodeIniBytes(std::string_view bytes);

}  // namespace qm27::skin
