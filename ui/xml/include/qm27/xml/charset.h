// Charset names, code pages and conversion of 8-bit charsets to the
// program's UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm27::xml {

// The Windows code-page number of a MIME charset name or alias ("gb2312"
// 936, "utf-8" 65001), ignoring the case of ASCII letters; 0 when the name
// is empty or not in the table.
int CodePageForCharset(std::string_view name);
// Number of names and aliases in that table.
size_t CharsetNameCount();

// The iconv name that converts a code page, or nullptr when there is none.
const char* IconvNameForCodePage(int codePage);

// The system's default 8-bit charset as an iconv name: the locale's charset,
// or Windows-1252 when the locale's charset is UTF-8 or plain ASCII.
std::string DefaultEightBitCharset();

// Converts bytes in an iconv charset to UTF-16. Undecodable bytes become
// U+FFFD. False (and nothing converted) when iconv has no such converter.
bool ConvertWithIconv(const char* charset, std::string_view bytes, std::u16string& out);
// UTF-8 and UTF-16 go through the program's text codec (qm27/bytes/text_codec.h).

}  // namespace qm27::xml
