// The morpheme network payload's envelope: names, the 128-byte bundle start and its faults.
#include "logic/animation/kt_anim_morpheme_network.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A payload with its header at h, the given animations and network name, then a bundle of s
// bytes at the 128-byte boundary the reader expects (or short by cut bytes). The buffer is
// 128-byte aligned so offsets are addresses.
struct NetworkPayload {
  alignas(128) uint8_t bytes[4096] = {};
  uint32_t size = 0;
  uint32_t bundleAt = 0;
  NetworkPayload(uint32_t h, const std::vector<std::pair<uint64_t, std::string>>& animations, const std::string& name,
          uint32_t s, uint32_t cut = 0) {
    auto put = [this](uint32_t at, uint32_t w) { std::memcpy(bytes + at, &w, 4); };
    put(0, h);
    put(h + 4, uint32_t(animations.size()));
    put(h + 8, s);
    uint32_t at = h + 12;
    for (const auto& a : animations) {
      put(at, uint32_t(a.first));
      put(at + 4, uint32_t(a.first >> 32));
      at += 8;
    }
    for (const auto& a : animations) {
      std::memcpy(bytes + at, a.second.c_str(), a.second.size() + 1);
      at += uint32_t(a.second.size()) + 1;
    }
    std::memcpy(bytes + at, name.c_str(), name.size() + 1);
    at += uint32_t(name.size()) + 1;
    bundleAt = (at - 1 + 128) & ~127u;
    for (uint32_t i = 0; i < s; ++i) bytes[bundleAt + i] = uint8_t(i);
    size = bundleAt + s - cut;
  }
};

TEST(MorphemeNetworkPayload, NamesRecordsAndTheBundleAtTheNext128Boundary) {
  NetworkPayload p(8, {{0x1122334455667788ull, "idle"}, {7, "run"}}, "kart_driver", 40);
  KtMorphemeNetworkPayload out;
  ASSERT_EQ(out.read(p.bytes, p.size), 0);
  EXPECT_EQ(out.animationCount, 2u);
  EXPECT_EQ(out.getGuid(0).toU64(), 0x1122334455667788ull);
  EXPECT_EQ(out.getGuid(1).toU64(), 7u);
  EXPECT_STREQ(out.getAnimationName(1), "run");
  EXPECT_EQ(out.getAnimationName(2), nullptr);
  EXPECT_STREQ(out.networkName, "kart_driver");
  EXPECT_EQ(out.bundle, p.bytes + 128);
  EXPECT_EQ(out.bundleSize, 40u);
}

TEST(MorphemeNetworkPayload, ALongNameKeeps127AndATerminatorJustBeforeABoundaryStartsTheBundleThere) {
  NetworkPayload longName(0, {}, std::string(200, 'n'), 8);
  KtMorphemeNetworkPayload out;
  ASSERT_EQ(out.read(longName.bytes, longName.size), 0);
  EXPECT_EQ(std::strlen(out.networkName), 127u);
  // header 12 bytes, then a name whose terminator sits at 127
  NetworkPayload edge(0, {}, std::string(127 - 12, 'e'), 8);
  ASSERT_EQ(out.read(edge.bytes, edge.size), 0);
  EXPECT_EQ(out.bundle, edge.bytes + 128);
  NetworkPayload past(0, {}, std::string(128 - 12, 'e'), 8);
  ASSERT_EQ(out.read(past.bytes, past.size), 0);
  EXPECT_EQ(out.bundle, past.bytes + 256) << "a terminator on the boundary moves the bundle to the next";
}

TEST(MorphemeNetworkPayload, FaultsTable) {
  struct Case {
    const char* what;
    NetworkPayload payload;
    uint32_t size;  // 0: the payload's own
  };
  NetworkPayload records(0, {{1, "a"}}, "n", 8);
  std::memset(records.bytes + 4, 0xff, 4);  // N far past the end
  NetworkPayload names(0, {{1, "abc"}}, "n", 0);
  const Case cases[] = {
      {"too short for the offset word", NetworkPayload(0, {}, "n", 0), 3},
      {"header past the end", NetworkPayload(4000, {}, "", 0), 64},
      {"records past the end", records, 0},
      {"a name without its terminator", names, 12 + 8 + 2},
      {"the bundle's S bytes past the end", NetworkPayload(0, {}, "n", 64, 1), 0},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtMorphemeNetworkPayload out;
    EXPECT_EQ(out.read(c.payload.bytes, c.size != 0 ? c.size : c.payload.size), KtErr::kInvalid) << c.what;
    EXPECT_TRUE(log.contains("morpheme network")) << c.what;
    EXPECT_EQ(out.bundle, nullptr) << c.what;
  }
}

} // namespace
