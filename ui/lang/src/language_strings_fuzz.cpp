// Fuzzes the language lookup: every one of the 52 keys on an arbitrary
// document, plus names taken from the document itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qm27/language_strings.h"

using namespace qm27;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xml::XmlDocument doc;
  doc.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& key : lang::LanguageKeys()) (void)lang::LookUpLanguageString(doc, key.section, key.key);
  const auto& elements = doc.Elements();
  for (size_t i = 1; i < elements.size() && i < 16; ++i)
    for (size_t j = i; j < elements.size() && j < 16; ++j)
      (void)lang::LookUpLanguageString(doc, elements[i].name, elements[j].name);
  return 0;
}
