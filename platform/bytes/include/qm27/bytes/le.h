// Little-endian access to byte buffers. Records and reports are byte-packed;
// fields are read and written through these helpers, never through casts of
// unaligned memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm27 {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A little-endian field stored as raw bytes so that packed records keep
// alignment 1 and their exact layout.
template <typename T>
struct LeField;

template <>
struct LeField<uint16_t> {
  uint8_t bytes[2];
  uint16_t get() const { return ReadLe16(bytes); }
  void set(uint16_t v) { WriteLe16(bytes, v); }
};

template <>
struct LeField<uint32_t> {
  uint8_t bytes[4];
  uint32_t get() const { return ReadLe32(bytes); }
  void set(uint32_t v) { WriteLe32(bytes, v); }
};

template <>
struct LeField<int32_t> {
  uint8_t bytes[4];
  int32_t get() const { return static_cast<int32_t>(ReadLe32(bytes)); }
  void set(int32_t v) { WriteLe32(bytes, static_cast<uint32_t>(v)); }
};

using Le16 = LeField<uint16_t>;
using Le32 = LeField<uint32_t>;
using LeI32 = LeField<int32_t>;

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

}  // namespace qm27
