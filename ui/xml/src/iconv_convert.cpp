#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <map>
#include <string>

#include "qm27/bytes/text_codec.h"
#include "qm27/xml/charset.h"

namespace qm27::xml {
namespace {

// Opening a converter costs far more than a short conversion, so each thread
// keeps the ones it opened; they are reset before every use.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& [name, cd] : converters_)
      if (cd != kInvalid) iconv_close(cd);
  }
  iconv_t Get(const char* charset) {
    auto [it, added] = converters_.try_emplace(charset, kInvalid);
    if (added) it->second = iconv_open("UTF-16LE", charset);
    if (it->second != kInvalid) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

 private:
  std::map<std::string, iconv_t, std::less<>> converters_;
};

}  // namespace

std::string DefaultEightBitCharset() {
  std::string codeset = nl_langinfo(CODESET);
  if (codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset == "ASCII")
    return "CP1252";
  return codeset;
}

bool ConvertWithIconv(const char* charset, std::string_view bytes, std::u16string& out) {
  thread_local ConverterCache cache;
  iconv_t cd = cache.Get(charset);
  if (cd == ConverterCache::kInvalid) return false;
  out.clear();
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write
  size_t inLeft = bytes.size();
  char buffer[4096];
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
    int error = errno;
    flush(outPtr);
    if (r != static_cast<size_t>(-1)) {
      if (finishing) break;
      finishing = true;  // write the shift sequence of stateful charsets
      continue;
    }
    if (error == E2BIG) continue;
    if (error == EILSEQ && inLeft > 0) {  // one undecodable byte
      out.push_back(kReplacementCharacter);
      ++in;
      --inLeft;
      continue;
    }
    // EINVAL: the input ends inside a sequence.
    if (inLeft > 0) out.push_back(kReplacementCharacter);
    break;
  }
  return true;
}

}  // namespace qm27::xml
