// The animation kit stand-in's networks: definitions checked whole, names to ids, instances whose
// messages switch state on the next update.
#include "platform/host/kt_anim_kit_network.h"

#include "kt_anim_kit_builder.h"
#include "platform/host/kt_anim_kit.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Idle (animation 100) and Hop (101); "jump" goes idle to hop, "land" back; control "Speed" on idle.
std::vector<uint32_t> sampleDefinition() {
  const std::vector<uint8_t> bytes = KtAnimKitBuilder::definition({{"Root|Idle", 100}, {"Root|Hop", 101}},
                                                                  {{"jump", 5}, {"land", 6}}, {{"Speed", 0}},
                                                                  {{0, 1, 5}, {1, 0, 6}});
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

void* hookAlloc(uint64_t size) { return std::malloc(size); }
void* hookAllocAligned(uint64_t size, uint32_t a) { return std::aligned_alloc(a, (size + a - 1) / a * a); }
void hookFree(void* block) { std::free(block); }
void* hookCopy(void* to, const void* from, uint64_t size) { return std::memcpy(to, from, size); }
uint64_t hookUsable(void*) { return 0; }

struct AnimKitNetwork : testing::Test {
  void SetUp() override {
    ASSERT_EQ(KtAnimKit::start({hookAlloc, hookAllocAligned, hookAlloc, hookFree, hookCopy, hookCopy, hookUsable}), 0);
    ASSERT_EQ(KtAnimKit::findPrepareFunction(KtAnimKit::kTypeNetworkDefinition)(def.data(), uint32_t(def.size() * 4)),
              0);
  }
  void TearDown() override { KtAnimKit::stop(); }
  void update(KtAnimKit::Network* n, float dt) {
    n->startUpdate(dt, false, true, false, false);
    int steps = 0;
    while (n->step()) ASSERT_LT(++steps, 10);
  }
  std::vector<uint32_t> def = sampleDefinition();
};

TEST_F(AnimKitNetwork, NamesGiveNodeMessageAndControlIds) {
  EXPECT_EQ(KtAnimKit::findNodeId(def.data(), "Root|Hop"), 1u);
  EXPECT_EQ(KtAnimKit::findMessageId(def.data(), "land"), 6u);
  EXPECT_EQ(KtAnimKit::findControlParameter(def.data(), "Speed"), 0u);
  EXPECT_EQ(KtAnimKit::getNodeAnimation(def.data(), 1), 101u);
  EXPECT_EQ(KtAnimKit::findNodeId(def.data(), "Root"), KtAnimKit::kInvalidId);
  EXPECT_EQ(KtAnimKit::findMessageId(def.data(), "fly"), KtAnimKit::kInvalidId);
  EXPECT_EQ(KtAnimKit::getNodeAnimation(def.data(), 2), KtAnimKit::kInvalidId);
}

TEST_F(AnimKitNetwork, AMessageSwitchesStateOnTheNextUpdateAndTimeRestarts) {
  KtAnimKit::Network* n = nullptr;
  ASSERT_EQ(KtAnimKit::Network::create(def.data(), &n), 0);
  update(n, 0.5f);
  EXPECT_FLOAT_EQ(n->getNodeTime(), 0.5f);
  EXPECT_EQ(n->broadcastMessage(6), 0u) << "idle takes no \"land\"";
  EXPECT_EQ(n->broadcastMessage(5), 1u);
  EXPECT_EQ(n->getActiveNode(), 0u) << "until the update";
  update(n, 0.25f);
  EXPECT_EQ(n->getActiveNode(), 1u);
  EXPECT_FLOAT_EQ(n->getNodeTime(), 0.25f);
  n->broadcastMessage(6);
  n->startUpdate(0.1f, false, false, true, false);
  while (n->step()) {
  }
  EXPECT_EQ(n->getActiveNode(), 1u) << "resetting conditions drops the queued message";
  const float v[3] = {2, 3, 4};
  n->setControlVector(0, v);
  EXPECT_EQ(n->getControlFloat(0), 2.0f);
  n->setControlFloat(7, 1.0f);  // no such control: ignored
  KtAnimKit::Network::destroy(n);
}

TEST_F(AnimKitNetwork, NoInstanceWithoutTheKitOrADefinition) {
  KtAnimKit::Network* n = nullptr;
  EXPECT_EQ(KtAnimKit::Network::create(nullptr, &n), KtErr::kNotFound);
  KtAnimKit::stop();
  EXPECT_EQ(KtAnimKit::Network::create(def.data(), &n), KtErr::kNotFound);
  EXPECT_EQ(n, nullptr);
}

TEST_F(AnimKitNetwork, DefinitionsThatPointOutsideThemselvesAreRefusedWith22) {
  struct Case {
    const char* what;
    size_t word;
    uint32_t value;
  };
  const Case cases[] = {{"another magic", 0, 1},          {"no node", 1, 0},
                        {"tables past the end", 4, 1000}, {"a name past the end", 5, 4096},
                        {"a name inside the tables", 5, 8}, {"a control on a missing node", 14, 2},
                        {"a transition to a missing node", 16, 9}};
  for (const Case& c : cases) {
    std::vector<uint32_t> bad = def;
    bad[c.word] = c.value;
    KtCaptureLog log;
    EXPECT_EQ(KtAnimKit::prepareNetworkDefinition(bad.data(), uint32_t(bad.size() * 4)), KtErr::kInvalid) << c.what;
    EXPECT_TRUE(log.contains("animation kit")) << c.what;
  }
  EXPECT_EQ(KtAnimKit::prepareNetworkDefinition(def.data(), 20), KtErr::kInvalid) << "cut short";
}

} // namespace
