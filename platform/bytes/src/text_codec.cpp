/*
 * Converts between UTF-8 and UTF-16 one code point at a time: DecodeUtf8Sequence and NextCodePoint
 * read one, AppendUtf8 and AppendUtf16 write one, and the whole-string converters loop over them.
 * Malformed input never stops a conversion; it becomes U+FFFD, one for each bad UTF-8 byte or
 * unpaired surrogate. The Append functions expect scalar values, and the decoders hand them only
 * those.
 */
#include "qm27/bytes/text_codec.h"

namespace qm27 {

void AppendUtf16(std::u16string& out, char32_t codePoint) {
  // Above U+FFFF the 20-bit offset splits into two ten-bit halves; U+1F600 gives offset 0xF600,
  // and so 0xD83D then 0xDE00.
  if (codePoint >= 0x10000) {
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(codePoint));
  }
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  // Each branch handles one UTF-8 length; U+00E9 is below 0x800 and becomes 0xC3 0xA9.
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

char32_t NextCodePoint(std::u16string_view text, size_t& i) {
  const char32_t unit = text[i++];
  // A high surrogate combines only when a low one follows within the text; otherwise i moves past
  // just the one unit.
  if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i]))
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
  return IsSurrogate(unit) ? kReplacementCharacter : unit;
}

size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& codePoint) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  char32_t smallest;  // below it the form is overlong
  // The lead byte's top bits give the length and its low bits the first bits of the value; a
  // continuation byte or a byte of 0xF8 or above as lead returns 0.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input gives 0 rather than reading past it.
  if (bytes.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Overlong forms, encoded surrogates and values above U+10FFFF are rejected only after all bits
  // are gathered; C0 AF gives 0x2F, below the 0x80 minimum.
  return codePoint >= smallest && IsScalarValue(codePoint) ? length : 0;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t codePoint;
    const size_t length = DecodeUtf8Sequence(bytes, codePoint);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t codePoint = kReplacementCharacter;
    size_t length = DecodeUtf8Sequence(bytes, codePoint);
    // On failure exactly one byte is skipped, so each following byte is tried as a start of its
    // own; ED A0 80 therefore gives three U+FFFD.
    if (length == 0) codePoint = kReplacementCharacter, length = 1;
    AppendUtf16(out, codePoint);
    bytes.remove_prefix(length);
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf8(out, NextCodePoint(text, i));
  return out;
}

}  // namespace qm27
