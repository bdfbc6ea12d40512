// Named character references for ChildText.
#pragma once

#include <cstddef>
#include <string_view>

namespace qm27::xml {

// The code point of an HTML 4.01 entity name or "apos" (ASCII case
// ignored), 0 when unknown.
char16_t LookUpEntity(std::u16string_view name);
size_t EntityCount();

}  // namespace qm27::xml
