// Fuzzes the skin reader: decoding, section and key lookup, number lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qm27/ini_file.h"

using namespace qm27::skin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = DecodeIniBytes(bytes);
  // Look up names taken from the text itself as well as fixed ones.
  std::u16string_view view(text);
  std::u16string_view probe = view.substr(0, std::min<size_t>(view.size(), 8));
  const std::u16string_view sections[] = {u"S", u"MainWindow", probe, u""};
  const std::u16string_view keys[] = {u"k", u"KeyApplyRect", probe};
  for (auto section : sections) {
    for (auto key : keys) {
      std::u16string value;
      if (!FindIniValue(text, section, key, value)) continue;
      if (value.size() > kMaxStringLength) __builtin_trap();
      int32_t rect[4] = {};
      int n = SplitNumberList(value, rect);
      if (n < 0 || n > 4) __builtin_trap();
      (void)ParseHexNumber(value);
    }
  }
  return 0;
}
