// Helpers for fixed-size packed records: the raw bytes of a record and
// UTF-16 text fields. Text lives in records as little-endian UTF-16 code
// units; code outside the records uses std::u16string, and UTF-8 only at the
// edges (terminal, JSON, file names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "qm27/bytes/le.h"
#include "qm27/bytes/text_codec.h"

namespace qm27 {

// The bytes of a packed record, as stored in files and sent to the mouse.
template <typename Record>
std::span<uint8_t, sizeof(Record)> RecordBytes(Record& record) {
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
  return std::span<uint8_t, sizeof(Record)>(reinterpret_cast<uint8_t*>(&record), sizeof(Record));
}

template <typename Record>
std::span<const uint8_t, sizeof(Record)> RecordBytes(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
  return std::span<const uint8_t, sizeof(Record)>(reinterpret_cast<const uint8_t*>(&record), sizeof(Record));
}

// Stores text and a terminator into a field of `units` code units; see
// Utf16Text::set. Kept out of line: inlined into callers that pass short
// literals, GCC 12 warns about the never-taken truncation branch.
[[gnu::noinline]] inline void StoreUtf16Units(uint8_t* bytes, size_t units, std::u16string_view text) {
  size_t length = text.size();
  if (length > units - 1) {
    length = units - 1;
    if (length > 0 && IsHighSurrogate(text[length - 1])) --length;
  }
  for (size_t i = 0; i < length; ++i) WriteLe16(bytes + 2 * i, text[i]);
  WriteLe16(bytes + 2 * length, 0);
}

// A NUL-terminated UTF-16 text field of N code units (terminator included).
template <size_t N>
struct Utf16Text {
  static_assert(N >= 1);
  uint8_t bytes[2 * N];

  static constexpr size_t kUnits = N;
  // Longest text that fits with its terminator.
  static constexpr size_t kMaxLength = N - 1;

  char16_t unit(size_t i) const { return static_cast<char16_t>(ReadLe16(bytes + 2 * i)); }

  // The text up to the first NUL; a field without NUL gives all N units.
  std::u16string get() const {
    std::u16string text;
    for (size_t i = 0; i < N; ++i) {
      char16_t c = unit(i);
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }

  // Stores the text and its terminator. Text longer than kMaxLength is cut,
  // never in the middle of a surrogate pair. The units after the terminator
  // keep their values, like a plain string copy into the buffer would.
  void set(std::u16string_view text) { StoreUtf16Units(bytes, N, text); }

  // All units zero.
  void clear() { std::memset(bytes, 0, sizeof bytes); }
};

}  // namespace qm27
