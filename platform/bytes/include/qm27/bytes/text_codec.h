// The program's one text codec: UTF-8 and UTF-16 (the records' and the
// windows' text) and the code points between them. Readers of files add
// their own rule for bytes that are not UTF-8 on top of these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm27 {

// Stands for every unit or byte that has no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// A Unicode scalar value: at most U+10FFFF and no surrogate.
inline bool IsScalarValue(char32_t codePoint) { return codePoint <= 0x10FFFF && !IsSurrogate(codePoint); }

// Appends a scalar value as one UTF-16 unit, or as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t codePoint);
// Appends a scalar value as one to four UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t codePoint);

// The code point of the UTF-16 text at `i`, which moves past it: a surrogate
// pair gives its code point, an unpaired surrogate U+FFFD.
char32_t NextCodePoint(std::u16string_view text, size_t& i);

// Length of the well-formed UTF-8 sequence at the start of `bytes`, with its
// code point; 0 when there is none there: a byte that cannot start a
// sequence, a sequence cut short or broken by a byte that does not continue
// it, an overlong form, an encoded surrogate or a value above U+10FFFF.
size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& codePoint);
// Whether all of `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to UTF-16; each byte that does not start a well-formed sequence
// becomes one U+FFFD and decoding goes on with the next byte.
std::u16string Utf16FromUtf8(std::string_view bytes);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace qm27
