// The net component's record of its siblings, its local-control answer, and the 32-bit
// rotation packing with the documented words.
#include "world/kt_world_fixture.h"

#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/math/kt_quaternion.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/kt_component_init_context.h"
#include "world/kt_net_synchronisable.h"
#include "world/net/kt_net_component.h"
#include "world/net/kt_net_orientation.h"

#include <cmath>

namespace {

// A sibling whose state follows the network and which a peer predicts.
class SyncedPart : public KtGameComponent, public KtINetSynchronisable, public KtINetPredictable {
  KT_DECLARE_TYPE()

public:
  // The class has several bases at different addresses, so the pointer must be cast to the
  // requested base before it becomes a void pointer; returning "this" directly would give the
  // caller the wrong object. Null says that the interface is not offered.
  void* getInterface(const KtObjectTypeInfo* type) override {
    if (type == &KtINetSynchronisable::s_typeInfo) return static_cast<KtINetSynchronisable*>(this);
    if (type == &KtINetPredictable::s_typeInfo) return static_cast<KtINetPredictable*>(this);
    return nullptr;
  }
  KtErrorCode serialise(KtBitStream&) override { return 0; }
  KtErrorCode deserialise(KtBitStream&) override { return 0; }
  bool hasChanged() override { return false; }
};
KT_DEFINE_TYPE(SyncedPart, "SyncedPart", &KtGameComponent::s_typeInfo);

// The template holds one sibling that offers both interfaces and one plain sibling, so a count of
// 1 shows that the net component picks by interface. The size counts all four components, the root
// included.
const char* const kNetObject = R"(<templates count="1">
  <template name="Peer">
    <components size="4">
      <component name="root" type="WorldObject">
        <component name="a" type="SyncedPart"/>
        <component name="plain" type="TestComp"/>
        <component name="net" type="NetComponent"/>
      </component>
    </components>
    <defaults>
      <values name="net"><value name="syncWorldObject" type="bool" value="true"/></values>
    </defaults>
  </template>
</templates>)";

class NetComponentTest : public KtWorldTest {
protected:
  void SetUp() override {
    // The sync record gets a pool of its own, so a test can refuse or count its blocks without
    // touching the memory of the other components.
    netFactory.syncAllocator = &syncPool;
    // The factory holds a pointer to the fixture's state, so a test can set the flag after SetUp,
    // as long as it does so before it builds.
    netFactory.networkState = &network;
    ASSERT_EQ(defs.registerComponentFactory(&netFactory, &pool()), 0);
    ASSERT_EQ(defs.registerComponentFactory(&partFactory, &pool()), 0);
    ASSERT_EQ(readTemplates(kNetObject), 0);
  }
  // Answers null when the instance was not created, so callers assert on the result before using
  // it. The root comes back by reference because the caller has to destroy the instance through
  // it.
  KtNetComponent* build(KtGameComponentHierarchy*& root, const std::string& overrides = "") {
    root = nullptr;
    EXPECT_EQ(defs.createInstance(*makeDefinition("Peer_1", "Peer", 1, overrides), root), 0);
    if (root == nullptr) return nullptr;
    return static_cast<KtNetComponent*>(KtGameObjectInstance::findComponent(root, &KtNetComponent::s_typeInfo));
  }

  KtNetworkState network;
  KtFailingPool syncPool{KtMemorySystem::getDefault()};
  KtNetComponentFactory netFactory;
  KtGameComponentFactoryOf<SyncedPart> partFactory;
};

TEST_F(NetComponentTest, ANetworkedObjectGathersItsSiblingsAndIsControlledHere) {
  network.networked = true;
  KtGameComponentHierarchy* root = nullptr;
  KtNetComponent* net = build(root);
  ASSERT_NE(net, nullptr);
  ASSERT_NE(net->getSyncRecord(), nullptr);
  EXPECT_EQ(net->getSyncRecord()->synchronisables.count(), 1u) << "only the part that offers it";
  EXPECT_EQ(net->getSyncRecord()->predictables.count(), 1u);
  // The function is static and takes the component, and it answers true both with a record and, in
  // the next test, without one.
  EXPECT_TRUE(KtNetComponent::isLocallyControlled(net));
  EXPECT_EQ(net->getSyncWorldObject(), 1);
  // Activation goes in at the root and has to reach the net component below it.
  EXPECT_EQ(root->activate(), 0);
  EXPECT_TRUE(net->isActive());
  EXPECT_EQ(root->deactivate(), 0);
  EXPECT_FALSE(net->isActive());
  EXPECT_EQ(defs.destroyInstance(root), 0);
  EXPECT_EQ(syncPool.liveBlocks(), 0u) << "the record and its arrays are freed";
}

TEST_F(NetComponentTest, WithTheNetworkFlagClearItKeepsNoRecordAndIsLocal) {
  KtGameComponentHierarchy* root = nullptr;
  KtNetComponent* net = build(root);
  ASSERT_NE(net, nullptr);
  EXPECT_FALSE(net->isSyncEnabled());
  EXPECT_EQ(net->getSyncRecord(), nullptr);
  EXPECT_TRUE(KtNetComponent::isLocallyControlled(net));
  EXPECT_EQ(syncPool.liveBlocks(), 0u);
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(NetComponentTest, ARefusedRecordTurnsSynchronisationOffAndTheObjectStillBuilds) {
  network.networked = true;
  // Refuses the first request to the sync pool, which belongs to the sync record. The component's
  // own memory comes from elsewhere, so the object can still be built.
  syncPool.failAt(0);
  KtCaptureLog log;
  KtErrorScope scope;
  KtGameComponentHierarchy* root = nullptr;
  KtNetComponent* net = build(root);
  ASSERT_NE(net, nullptr);
  EXPECT_FALSE(net->isSyncEnabled());
  EXPECT_EQ(net->getSyncRecord(), nullptr);
  // The creation itself succeeded inside build, so the failure shows up in the error scope and the
  // log rather than in a returned code.
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("not synchronised")) << log.text();
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(NetComponentTest, WithoutSyncWorldObjectInitialiseAnswers87) {
  // This template has no defaults, so syncWorldObject is not set. The network flag is clear here,
  // which shows that the value is required even when no record is kept.
  const char* const kBare = R"(<templates count="1"><template name="Bare"><components size="2">
      <component name="root" type="WorldObject"><component name="net" type="NetComponent"/></component>
    </components></template></templates>)";
  ASSERT_EQ(readTemplates(kBare), 0);
  KtCaptureLog log;
  KtGameComponentHierarchy* root = nullptr;
  EXPECT_EQ(defs.createInstance(*makeDefinition("Bare_1", "Bare", 2), root), KtErr::kBadNumber);
  EXPECT_TRUE(log.contains("syncWorldObject")) << log.text();
}

KtQuaternion quat(float x, float y, float z, float w) {
  KtQuaternion q;
  q.x = x;
  q.y = y;
  q.z = z;
  q.w = w;
  return q;
}

TEST(QuaternionPacking, TheDocumentedWords) {
  struct Case {
    const char* what;
    KtQuaternion in;
    uint32_t word;
    KtQuaternion out;
  };
  // The low two bits name the component left out, 0 for x up to 3 for w. The other three follow in
  // order as ten-bit fields at bits 2, 12 and 22. Here 0.5 * 511 = 255.5 is cut to 255.
  const uint32_t halves = 255u << 2 | 255u << 12 | 255u << 22;
  const Case cases[] = {
      {"identity leaves out w", quat(0, 0, 0, 1), 3u, quat(0, 0, 0, 1)},
      {"a negative w is negated first", quat(0, 0, 0, -1), 3u, quat(0, 0, 0, 1)},
      {"ties keep the earlier: x left out, 255 three times", quat(0.5f, 0.5f, 0.5f, 0.5f), halves,
       quat(0.50294f, 255.0f / 511, 255.0f / 511, 255.0f / 511)},
      {"0.3 packs to 153", quat(0.3f, 0, 0, 0.9539392f), 3u | 153u << 2, quat(153.0f / 511, 0, 0, 0.954f)},
      {"a negative field is ten-bit two's complement", quat(-0.3f, 0, 0, 0.9539392f), 3u | (0x400u - 153u) << 2,
       quat(-153.0f / 511, 0, 0, 0.954f)},
  };
  // The component left out is rebuilt as the positive root of what the others leave of 1, so a
  // quaternion whose largest part is negative is negated first; both signs are the same rotation.
  // For the halves this gives sqrt(1 - 3 * (255 / 511)^2), about 0.5029. Fields are cut toward
  // zero: -0.3 * 511 = -153.3 becomes -153, stored as 1024 - 153 = 871.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KtNetComponent::packQuaternion(c.in), c.word);
    const KtQuaternion back = KtNetComponent::unpackQuaternion(c.word);
    EXPECT_NEAR(back.x, c.out.x, 1e-3);
    EXPECT_NEAR(back.y, c.out.y, 1e-3);
    EXPECT_NEAR(back.z, c.out.z, 1e-3);
    EXPECT_NEAR(back.w, c.out.w, 1e-3);
  }
  // The tighter tolerance settles the divisor: 153 / 511 is 0.2994, while 153 / 512 is 0.2988 and
  // would still pass the 1e-3 above.
  EXPECT_NEAR(KtNetComponent::unpackQuaternion(3u | 153u << 2).x, 0.2994, 1e-4);
}

TEST(QuaternionPacking, ThroughABitStreamWithItsTagAndAFailedReadGivesTheXAxis) {
  uint8_t buffer[16] = {};
  KtBitStream writer;
  KtBitWriter::init(writer, buffer, sizeof(buffer), true);
  ASSERT_TRUE(KtNetComponent::writeQuaternion(writer, quat(0, 0, 0, 1)));
  KtBitStream reader;
  // The reader's limit is in bits and ends where the writer stopped, so a read that asks for more
  // than was written fails.
  KtBitReader::init(reader, buffer, writer.writePosition);
  // The nines cannot come from a unit quaternion, so any that remained would show a component the
  // read did not set.
  KtQuaternion out = quat(9, 9, 9, 9);
  ASSERT_TRUE(KtNetComponent::readQuaternion(reader, out));
  EXPECT_EQ(out.w, 1.0f);
  // Cut short: the word does not read.
  KtBitStream cut;
  // Nine bits are fewer than the 32 of the word, so the read has to fail part-way.
  KtBitReader::init(cut, buffer, 9);
  EXPECT_FALSE(KtNetComponent::readQuaternion(cut, out));
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.w, 0.0f);
  // Two bytes hold 16 bits, half of what the word needs.
  uint8_t tiny[2] = {};
  KtBitStream full;
  KtBitWriter::init(full, tiny, sizeof(tiny), true);
  EXPECT_FALSE(KtNetComponent::writeQuaternion(full, quat(0, 0, 0, 1))) << "no room for the word";
}

// Every network record shares the one rotation word; a record reader that cannot read it
// gets the all-zero quaternion, while the net component's own reader keeps (1, 0, 0, 0).
TEST(QuaternionPacking, RecordsShareTheWordAndAFailedOrientationReadLeavesZero) {
  const KtQuaternion q = quat(0.3f, 0, 0, 0.9539392f);
  EXPECT_EQ(KtNetOrientation::pack(q), KtNetComponent::packQuaternion(q));
  uint8_t buffer[16] = {};
  KtBitStream writer;
  KtBitWriter::init(writer, buffer, sizeof(buffer), true);
  // One class writes and the other reads, so the tag in front of the word has to be the same in
  // both as well.
  ASSERT_TRUE(KtNetOrientation::write(writer, q));
  KtBitStream reader;
  KtBitReader::init(reader, buffer, writer.writePosition);
  KtQuaternion out;
  ASSERT_TRUE(KtNetComponent::readQuaternion(reader, out));
  EXPECT_NEAR(out.x, 153.0f / 511, 1e-6);
  KtBitStream cut;
  KtBitReader::init(cut, buffer, 9);
  // The variable still holds the rotation read above. Refilling it shows that the zeros below are
  // written by the failed read.
  out = quat(9, 9, 9, 9);
  EXPECT_FALSE(KtNetOrientation::read(cut, out));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  EXPECT_EQ(out.w, 0.0f);
}

} // namespace
