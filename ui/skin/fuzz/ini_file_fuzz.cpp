// Fuzzes the skin reader: decoding, section and key lookup, number lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qm27/skin/ini_file.h"

using namespace qm27::skin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = DecodeIniBytes(bytes);
  // Besides fixed names, look up the first section of the text and the name
  // of the line after it, so that lookups also succeed.
  std::u16string_view view(text);
  size_t open = view.find(u'['), close = view.find(u']');
  std::u16string_view section =
      open < close && close != view.npos ? view.substr(open + 1, close - open - 1) : u"";
  size_t lineStart = std::min(view.find(u'\n', close == view.npos ? view.size() : close), view.size());
  size_t eq = view.find(u'=', lineStart);
  std::u16string_view key = eq == view.npos ? u"" : view.substr(lineStart + 1, eq - lineStart - 1);
  const std::u16string_view sections[] = {u"S", u"MainWindow", section};
  const std::u16string_view keys[] = {u"k", u"KeyApplyRect", key};
  for (size_t i = 0; i < 3; ++i) {
    std::u16string value;
    if (!FindIniValue(text, sections[i], keys[i], value)) continue;
    if (value.size() > kMaxStringLength) __builtin_trap();
    int32_t rect[4] = {};
    int n = SplitNumberList(value, rect);
    if (n < 0 || n > 4) __builtin_trap();
    (void)ParseHexNumber(value);
  }
  return 0;
}
