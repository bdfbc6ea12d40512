// Output helpers shared by the commands: the one JSON string escaper, hex bytes,
// and the warnings about files that are not the size of their record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "qm27/fs/fs.h"

namespace qm27::cli {

inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

inline std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  char buffer[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
    out += buffer;
  }
  return out;
}

inline std::string JsonBytes(std::span<const uint8_t> bytes) {
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) out += (i ? ", " : "") + std::to_string(bytes[i]);
  return out + "]";
}

// Reports a file that cannot be read (and returns false) or that is shorter
// or longer than the record it holds (a warning; the read went ahead).
inline bool CheckRead(const std::string& path, const ReadResult& result, size_t recordSize,
                      const char* shortNote) {
  if (!result.ok()) {
    std::fprintf(stderr, "qm27tctl: %s\n", result.error.c_str());
    return false;
  }
  if (result.fileSize < recordSize)
    std::fprintf(stderr, "qm27tctl: warning: %s holds %llu bytes, less than the %zu of a record; %s\n",
                 path.c_str(), static_cast<unsigned long long>(result.fileSize), recordSize, shortNote);
  else if (result.fileSize > recordSize)
    std::fprintf(stderr, "qm27tctl: warning: %s holds %llu bytes; only the first %zu are read\n",
                 path.c_str(), static_cast<unsigned long long>(result.fileSize), recordSize);
  return true;
}

}  // namespace qm27::cli
