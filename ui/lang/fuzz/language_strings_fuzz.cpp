// Fuzzes the language lookup on arbitrary documents: a few of the 52 keys
// per input (chosen by its first byte, so a run covers them all) and names
// taken from the document itself, which reach nested sections.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qm27/lang/language_strings.h"

using namespace qm27;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  xml::XmlDocument doc;
  doc.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto& keys = lang::LanguageKeys();
  for (size_t i = 0; i < 4; ++i) {
    const auto& key = keys[(data[0] + i * 13) % keys.size()];
    (void)lang::LookUpLanguageString(doc, key.section, key.key);
  }
  const auto& elements = doc.Elements();
  for (size_t i = 1; i < elements.size() && i < 4; ++i)
    for (size_t j = i; j < elements.size() && j < 6; ++j)
      (void)lang::LookUpLanguageString(doc, elements[i].name, elements[j].name);
  return 0;
}
