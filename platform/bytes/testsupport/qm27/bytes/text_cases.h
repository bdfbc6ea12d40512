// One table of UTF-8 inputs for the text codec and for every reader built on
// it: what the codec makes of them, and what each reader's rule for bytes
// that are not UTF-8 gives.
#pragma once

#include <ostream>
#include <string_view>

namespace qm27::testing {

struct Utf8Case {
  const char* name;
  std::string_view bytes;
  bool valid;
  // The codec's reading: each byte that starts no well-formed sequence is one U+FFFD.
  std::u16string_view decoded;
  // The bytes as Windows-1252, the rule of readers that take a file that is
  // not UTF-8 as a whole for the desktop's 8-bit text.
  std::u16string_view asCp1252;
};

// Parameterised tests print the case by its name.
inline void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

inline constexpr Utf8Case kUtf8Cases[] = {
    {"empty", "", true, u"", u""},
    {"ascii", "Apply", true, u"Apply", u"Apply"},
    {"two bytes", "\xC3\xA9", true, u"\u00E9", u"\u00C3\u00A9"},
    {"three bytes", "\xE6\xA8\xA1\xE5\xBC\x8F", true, u"\u6A21\u5F0F",
     u"\u00E6\u00A8\u00A1\u00E5\u00BC\u008F"},
    {"four bytes, a surrogate pair in UTF-16", "\xF0\x9F\x98\x80", true, u"\U0001F600",
     u"\u00F0\u0178\u02DC\u20AC"},
    {"largest scalar value", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF", u"\u00F4\u008F\u00BF\u00BF"},
    {"byte that starts nothing",
     "a\xFF"
     "b",
     false, u"a\uFFFDb", u"a\u00FFb"},
    {"lone continuation byte", "\x80", false, u"\uFFFD", u"\u20AC"},
    {"two-byte sequence cut short", "\xC3", false, u"\uFFFD", u"\u00C3"},
    {"three-byte sequence cut short", "x\xE9\xBC", false, u"x\uFFFD\uFFFD", u"x\u00E9\u00BC"},
    {"sequence broken by ascii",
     "\xE9"
     "A\xBC",
     false, u"\uFFFDA\uFFFD", u"\u00E9A\u00BC"},
    {"overlong slash", "\xC0\xAF", false, u"\uFFFD\uFFFD", u"\u00C0\u00AF"},
    {"overlong three-byte form", "\xE0\x80\xAF", false, u"\uFFFD\uFFFD\uFFFD", u"\u00E0\u20AC\u00AF"},
    {"encoded high surrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD", u"\u00ED\u00A0\u20AC"},
    {"encoded low surrogate", "\xED\xB0\x80", false, u"\uFFFD\uFFFD\uFFFD", u"\u00ED\u00B0\u20AC"},
    {"above U+10FFFF", "\xF7\xBF\xBF\xBF", false, u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\u00F7\u00BF\u00BF\u00BF"},
};

struct Utf16Case {
  const char* name;
  std::u16string_view text;
  std::string_view utf8;
};

inline void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

// UTF-16 to UTF-8: an unpaired surrogate becomes U+FFFD (EF BF BD).
inline constexpr Utf16Case kUtf16Cases[] = {
    {"ascii", u"Apply", "Apply"},
    {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"pair then text", u"\U0001F600z", "\xF0\x9F\x98\x80z"},
    {"lone high surrogate",
     std::u16string_view(u"\xD800"
                         u"a",
                         2),
     "\xEF\xBF\xBD"
     "a"},
    {"high surrogate at the end", std::u16string_view(u"a\xD83D", 2), "a\xEF\xBF\xBD"},
    {"lone low surrogate", std::u16string_view(u"\xDC00", 1), "\xEF\xBF\xBD"},
    {"low before high", std::u16string_view(u"\xDE00\xD83D", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

}  // namespace qm27::testing
