// Debug trace of the protocol traffic: command and reply labels with the
// report bytes, written to stderr when QM27T_TRACE=1. Off by default.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm27::trace {

bool Enabled();
// "label: B3 20 00 ..." (one line).
void Report(const char* label, const uint8_t* bytes, size_t length);
// The text of a result code, formatted "%s\n".
void ResultLine(int code);
void Line(const char* text);

}  // namespace qm27::trace
