// A download's byte count against the announced length, over counts no real test could
// transfer: a body of 4 GiB and more must never look complete.

#include <gtest/gtest.h>

#include "webupdate/zuSizeRules.h"

namespace {

TEST(SizeRules, CountsPastFourGiBNeverMatchTheAnnouncedLength) {
  constexpr std::uint64_t GiB4 = 1ull << 32;
  const struct {
    std::int32_t Announced;
    std::uint64_t Received;
    bool Complete;
    bool Beyond;
  } Cases[] = {
      {1000, 1000, true, false},
      {1000, 999, false, false},
      {1000, 1001, false, true},
      {0, 0, true, false},
      {2147483647, 2147483647, true, false},
      // A 32-bit count would have wrapped round to the announced length here.
      {1000, GiB4 + 1000, false, true},
      {0, GiB4, false, true},
      {2147483647, GiB4 + 2147483647, false, true},
      // A negative length is never met: its 32-bit pattern is no byte count.
      {-1, GiB4 - 1, false, true},
      {-5, 0, false, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Announced) + " / " + std::to_string(Case.Received));
    EXPECT_EQ(ReceivedAsAnnounced(Case.Announced, Case.Received), Case.Complete);
    EXPECT_EQ(ReceivedBeyondAnnounced(Case.Announced, Case.Received), Case.Beyond);
  }
}

}  // namespace
