/*
 * Writes optional protocol trace lines to stderr. Each function checks Enabled first, so nothing
 * is formatted when tracing is off.
 */
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qm27/comm/hid_comm.h"

namespace qm27::trace {

bool Enabled() {
  // The environment is read once, on first use. Only the exact value 1 enables tracing, and later
  // changes to QM27T_TRACE have no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("QM27T_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

void Report(const char* label, const uint8_t* bytes, size_t length) {
  if (!Enabled()) return;
  std::string line = label;
  line += ":";
  // Holds a space, two hex digits and the terminating NUL.
  char hex[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    line += hex;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void ResultLine(int code) {
  if (!Enabled()) return;
  std::fprintf(stderr, "%s\n", ResultText(code).c_str());
}

void Line(const char* text) {
  if (!Enabled()) return;
  std::fprintf(stderr, "%s\n", text);
}

}  // namespace qm27::trace
