/*
 * Checks RegisterMessage's numbering and that concurrent first registrations of one name agree.
 * Numbers are process-wide and depend on earlier registrations, so they are only compared or
 * range-checked, never expected as exact values.
 */
#include "qm27/msg/message.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace qm27 {
namespace {

TEST(RegisterMessage, SameNameSameNumberInRegisteredRange) {
  uint32_t a = RegisterMessage("KEYSTATUS_MSG");
  uint32_t b = RegisterMessage("MODEDPICHANGE_MSG");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, RegisterMessage("KEYSTATUS_MSG"));
  EXPECT_EQ(a, RegisterMessage("keystatus_msg"));
  EXPECT_EQ(0u, RegisterMessage(""));
}

TEST(RegisterMessage, ConcurrentRegistrationAgrees) {
  std::vector<uint32_t> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = RegisterMessage("race_msg"); });
  for (auto& t : threads) t.join();
  // Eight threads race to register one new name; a single distinct result shows only one insertion
  // happened under the lock.
  EXPECT_EQ(1u, std::set<uint32_t>(seen.begin(), seen.end()).size());
}

}  // namespace
}  // namespace qm27
