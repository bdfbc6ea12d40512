// Wire format of virtual HID devices.
//
// A virtual device is a UNIX SOCK_SEQPACKET socket whose file name ends in
// ".vhid". On every accepted connection the device first sends one hello
// packet: "VHID", then little-endian 16-bit protocol version, vendor id,
// product id and version number, then the HID report descriptor (the rest of
// the packet). After that every packet from host to device is one output
// report and every packet from device to host one input report, byte for
// byte as hidraw carries them: report id first when the descriptor uses
// report ids; without report ids an output report starts with a 0 byte (as
// written to hidraw) and an input report has no id byte. The device sends
// each input report to every open connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "qm27/bytes/le.h"

namespace qm27::vhid {

inline constexpr char kMagic[4] = {'V', 'H', 'I', 'D'};
inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr size_t kHelloHeaderSize = 12;
inline constexpr size_t kMaxDescriptorSize = 4096;  // as hidraw allows
inline constexpr size_t kMaxReportSize = 4096;      // longest report either way
inline constexpr std::string_view kSocketSuffix = ".vhid";
inline constexpr const char* kDirectoryVariable = "QM27T_VIRTUAL_HID_DIR";

struct Hello {
  uint16_t protocolVersion = kProtocolVersion;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
  std::vector<uint8_t> reportDescriptor;
};

inline std::vector<uint8_t> EncodeHello(const Hello& hello) {
  std::vector<uint8_t> packet(kHelloHeaderSize + hello.reportDescriptor.size());
  std::memcpy(packet.data(), kMagic, sizeof kMagic);
  WriteLe16(&packet[4], hello.protocolVersion);
  WriteLe16(&packet[6], hello.vendorId);
  WriteLe16(&packet[8], hello.productId);
  WriteLe16(&packet[10], hello.versionNumber);
  if (!hello.reportDescriptor.empty())
    std::memcpy(&packet[kHelloHeaderSize], hello.reportDescriptor.data(), hello.reportDescriptor.size());
  return packet;
}

// False when the packet is no hello of a protocol version this side speaks.
inline bool DecodeHello(const uint8_t* packet, size_t length, Hello& out) {
  if (length < kHelloHeaderSize || std::memcmp(packet, kMagic, sizeof kMagic) != 0) return false;
  out.protocolVersion = ReadLe16(packet + 4);
  if (out.protocolVersion != kProtocolVersion) return false;
  out.vendorId = ReadLe16(packet + 6);
  out.productId = ReadLe16(packet + 8);
  out.versionNumber = ReadLe16(packet + 10);
  out.reportDescriptor.assign(packet + kHelloHeaderSize, packet + length);
  return true;
}

}  // namespace qm27::vhid
