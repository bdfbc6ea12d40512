// Fuzzes XmlDocument: decoding, parsing, then a walk driven by the input's
// last bytes through every navigation call.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qm27/xml/xml_document.h"

using qm27::xml::XmlDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  XmlDocument doc;
  doc.LoadBytes(bytes);
  const auto& elements = doc.Elements();
  for (const auto& e : elements) {
    if (e.contentStart > e.contentEnd || e.contentEnd > doc.Text().size()) __builtin_trap();
  }
  // Names to look for: a few fixed ones and the first element's name.
  std::u16string first = elements.size() > 1 ? elements[1].name : u"";
  const std::u16string_view names[] = {u"", u"BMPMENU", u"TaskBar", first};
  size_t steps = std::min<size_t>(size, 64);
  for (size_t i = 0; i < steps; ++i) {
    uint8_t op = data[size - 1 - i];
    std::u16string_view name = names[(op >> 3) & 3];
    switch (op & 7) {
      case 0: doc.ResetPosition(); break;
      case 1: doc.FindNextElement(name); break;
      case 2:
      case 3: doc.FindNextChild(name); break;
      case 4: doc.EnterChild(); break;
      default: (void)doc.ChildText(); break;
    }
  }
  return 0;
}
