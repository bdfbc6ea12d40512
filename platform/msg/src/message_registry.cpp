/*
 * Hands out message numbers by name, one per case-folded name, counting up from 0xC000 in order of
 * first registration. A single mutex-guarded map, static inside RegisterMessage, keeps every
 * number for the life of the process.
 */
#include "qm27/msg/message.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qm27 {
namespace {

constexpr uint32_t kFirstRegistered = 0xC000;
constexpr uint32_t kLastRegistered = 0xFFFF;

// std::tolower works on each byte separately, so only single-byte letters fold.
std::string Folded(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

}  // namespace

uint32_t RegisterMessage(std::string_view name) {
  if (name.empty()) return 0;
  static std::mutex lock;
  static std::unordered_map<std::string, uint32_t> numbers;
  std::lock_guard guard(lock);
  auto key = Folded(name);
  if (auto it = numbers.find(key); it != numbers.end()) return it->second;
  // The map only grows, so its size is the count already issued: the first name gets 0xC000, the
  // second 0xC001, and once 0x4000 names exist next would be 0x10000, so any further new name gets
  // 0.
  uint32_t next = kFirstRegistered + static_cast<uint32_t>(numbers.size());
  if (next > kLastRegistered) return 0;
  numbers.emplace(std::move(key), next);
  return next;
}

}  // namespace qm27
