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
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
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

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
inline std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
inline std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<uint8_t>(text[i]);
    int extra = byte < 0x80           ? 0
                : (byte >> 5) == 0x6  ? 1
                : (byte >> 4) == 0xE  ? 2
                : (byte >> 3) == 0x1E ? 3
                                      : -1;
    char32_t c = extra == 0 ? byte : extra == 1 ? (byte & 0x1F) : extra == 2 ? (byte & 0x0F) : (byte & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace qm27
