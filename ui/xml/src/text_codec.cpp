/*
 * Converts text between UTF-8 and UTF-16, checks UTF-8 for validity and turns 8-bit charsets into
 * UTF-16 through iconv. Utf8SequenceLength is the one UTF-8 decoder, shared by Utf8ToUtf16, which
 * swaps each bad byte for U+FFFD, and IsValidUtf8, which stops at the first one. ConvertWithIconv
 * takes a reset converter from a per-thread ConverterCache. It drains iconv through a fixed buffer
 * that is read back as little-endian UTF-16 pairs.
 */
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <map>
#include <string>

#include "qm27/xml/charset.h"

namespace qm27::xml {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points at or above 0x10000 become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving
// 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Length of the valid UTF-8 sequence at the start of s, 0 when invalid.
size_t Utf8SequenceLength(std::string_view s, char32_t& cp) {
  // The caller must pass a non-empty s, since the first byte is read unchecked.
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t length;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    length = 2;
    cp = b & 0x1F;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    cp = b & 0x0F;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    cp = b & 0x07;
    min = 0x10000;
  } else
    return 0;
  // A sequence cut off by the end of s counts as invalid, so a truncated tail yields U+FFFD per
  // byte.
  if (s.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    auto c = static_cast<unsigned char>(s[k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Six payload bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and encoded
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Opening a converter costs far more than a short conversion, so each thread
// keeps the ones it opened; they are reset before every use.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& [name, cd] : converters_)
      if (cd != kInvalid) iconv_close(cd);
  }
  iconv_t Get(const char* charset) {
    // Each name is opened once per thread; a failed open is stored as kInvalid, so an unknown
    // charset is not retried.
    auto [it, added] = converters_.try_emplace(charset, kInvalid);
    if (added) it->second = iconv_open("UTF-16LE", charset);
    // Calling iconv with null input and output returns the converter to its initial shift state,
    // so a reused converter does not carry state from an earlier conversion.
    if (it->second != kInvalid) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

 private:
  std::map<std::string, iconv_t, std::less<>> converters_;
};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t cp = 0;
    size_t n = Utf8SequenceLength(bytes, cp);
    if (n == 0) {
      out.push_back(kReplacement);
      n = 1;
    } else {
      AppendCodePoint(out, cp);
    }
    bytes.remove_prefix(n);
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t cp = 0;
    size_t n = Utf8SequenceLength(bytes, cp);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate followed by a low one combines into one code point: D83D DE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A lone surrogate is written as U+FFFD (EF BF BD).
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string DefaultEightBitCharset() {
  // The result depends on the locale set by the process; ANSI_X3.4-1968 is how glibc names ASCII
  // in the C locale.
  std::string codeset = nl_langinfo(CODESET);
  if (codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset == "ASCII")
    return "CP1252";
  return codeset;
}

bool ConvertWithIconv(const char* charset, std::string_view bytes, std::u16string& out) {
  thread_local ConverterCache cache;
  iconv_t cd = cache.Get(charset);
  // out is left untouched when no converter exists, so callers can fall back to another charset.
  if (cd == ConverterCache::kInvalid) return false;
  out.clear();
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write
  size_t inLeft = bytes.size();
  char buffer[4096];
  // The converter writes UTF-16LE, so each pair of buffer bytes is low byte then high byte; an odd
  // trailing byte is not read.
  auto flush = [&](char* end) {
    for (char* p = buffer; p + 1 < end; p += 2)
      out.push_back(
          static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
  };
  bool finishing = false;
  while (true) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = finishing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                         : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // errno is saved before flush, whose appends make library calls that may change it.
    int error = errno;
    flush(outPtr);
    if (r != static_cast<size_t>(-1)) {
      if (finishing) break;
      finishing = true;  // write the shift sequence of stateful charsets
      continue;
    }
    // E2BIG only means the buffer filled; it has been flushed, so the loop continues with the
    // remaining input.
    if (error == E2BIG) continue;
    // Skips exactly one byte and marks it with U+FFFD, then resumes with the next byte.
    if (error == EILSEQ && inLeft > 0) {  // one undecodable byte
      out.push_back(kReplacement);
      ++in;
      --inLeft;
      continue;
    }
    // EINVAL: the input ends inside a sequence.
    if (inLeft > 0) out.push_back(kReplacement);
    break;
  }
  return true;
}

}  // namespace qm27::xml
