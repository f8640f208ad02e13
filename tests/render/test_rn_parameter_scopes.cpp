// Parameter scopes: sets, the build's ranges, writes through one scope reaching only the sets
// that hold it, the update-side proxy resolving by name, constant blocks in the scene stream,
// shader symbols, and the handles every write ignores.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_parameter_scope.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_scene_command_buffer.h"
#include "render/kt_rn_services.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The default for parameters whose starting value only has to be known, and the value that sets
// left alone are compared with.
const float kZero[4] = {};

class ParameterScopes : public ::testing::Test {
protected:
  // Sets [default], [default, A], [default, A, B], [default, B] and one vector parameter "p".
  void declareFourSets() {
    // Scopes have to be declared before a set names them, since getScopeSet() leaves an unknown
    // name out of the set.
    ASSERT_EQ(scopes.addScope("A"), 0);
    ASSERT_EQ(scopes.addScope("B"), 0);
    const char* a[] = {"A"};
    const char* ab[] = {"A", "B"};
    const char* b[] = {"B"};
    // The order of the requests matters: getScopeSet() returns an existing set that holds all the
    // names asked for before it makes a new one. Asking for the smaller sets first gives three
    // separate sets with indices 0, 1 and 2.
    sets[0] = scopes.getScopeSet(nullptr, 0);
    sets[1] = scopes.getScopeSet(a, 1);
    // [default, A] holds A but not B, so this makes a third set
    sets[2] = scopes.getScopeSet(ab, 2);
    // Sets 0 and 1 lack B, set 2 has it, so this request makes nothing and sets[3] is the same
    // pointer as sets[2].
    sets[3] = scopes.getScopeSet(b, 1);
    ASSERT_EQ(scopes.scopeSetCount(), 3u) << "[default, B] is found as [default, A, B]";
    const float defaultValue[4] = {9, 9, 9, 9};
    ASSERT_EQ(scopes.declareVectorParameter("p", defaultValue), 0);
  }
  // Copies the four floats of vector parameter 0 in the given set. Call it only after a build that
  // succeeded: without storage getVectorValue() gives null, and this reads through the pointer
  // unchecked.
  std::vector<float> valueIn(uint32_t set) {
    const float* v = scopes.getVectorValue(0, set);
    return std::vector<float>(v, v + 4);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Allocates from the pool above, which is declared first and so is destroyed after it.
  KtRnParameterScopeManager scopes{&pool};
  KtRnScopeSet* sets[4] = {};
};

// Answers every name as sampler unit 1 and texture 2.
struct EverySymbolShader : KtGfxShaderQueries {
  int32_t findConstant(const char*) const override { return -1; }
  int32_t findTexture(const char*) const override { return 2; }
  int32_t findSampler(const char*) const override { return 1; }
};

} // namespace

TEST_F(ParameterScopes, SetsAreFoundByMembershipAndHeadedByTheDefaultScope) {
  declareFourSets();
  EXPECT_EQ(sets[0]->scopes.count(), 1u);
  EXPECT_EQ(sets[0]->scopes[0], scopes.findScope("VyrDefaultGlobal"));
  // The default scope exists without an addScope() call and has index 0, which is why the tests
  // pass 0 to findParameter() to write through it.
  EXPECT_EQ(scopes.findScope("VyrDefaultGlobal")->getIndex(), 0u);
  EXPECT_EQ(sets[2]->scopes.count(), 3u);
  EXPECT_EQ(sets[2]->scopes[1], scopes.findScope("A"));
  EXPECT_EQ(sets[2]->scopes[2], scopes.findScope("B"));
  EXPECT_EQ(sets[3], sets[2]);
  const char* a[] = {"A"};
  EXPECT_EQ(scopes.getScopeSet(a, 1), sets[1]);
  EXPECT_EQ(scopes.getScopeSet(nullptr, 0), sets[0]) << "an empty request gives the first set";
  EXPECT_EQ(scopes.addScope("A"), KtErr::kAlreadyExists);
}

TEST_F(ParameterScopes, ASetAskedForAfterALargerOneIsThatSet) {
  ASSERT_EQ(scopes.addScope("A"), 0);
  ASSERT_EQ(scopes.addScope("B"), 0);
  const char* ab[] = {"A", "B"};
  const char* a[] = {"A"};
  KtRnScopeSet* both = scopes.getScopeSet(ab, 2);
  // The reverse order of declareFourSets(): the set with A and B already holds A, so no smaller
  // set is made. Code that needs a set of A alone must ask for it before any larger set that
  // contains A.
  EXPECT_EQ(scopes.getScopeSet(a, 1), both);
  EXPECT_EQ(both->getIndex(), 0u);
}

TEST_F(ParameterScopes, AWriteReachesEverySetThroughTheDefaultScopeAndOnlyItsSetsOtherwise) {
  declareFourSets();
  ASSERT_EQ(scopes.build(nullptr), 0);
  for (uint32_t set = 0; set < 3; ++set) EXPECT_EQ(valueIn(set), (std::vector<float>{9, 9, 9, 9})) << "default";
  // A handle stands for a parameter seen through one scope. Scope 0 is in each set, so a write
  // through this handle to all sets changes sets 0, 1 and 2.
  const uint32_t global = scopes.findParameter("p", 0);
  const float one[4] = {1, 1, 1, 1};
  scopes.setVectorAll(global, one);
  for (uint32_t set = 0; set < 3; ++set) EXPECT_EQ(valueIn(set), (std::vector<float>{1, 1, 1, 1}));
  // The same parameter seen through B, which only set 2 holds, so the write below leaves sets 0
  // and 1 at 1.
  const uint32_t throughB = scopes.findParameter("p", scopes.findScope("B")->getIndex());
  const float two[4] = {2, 2, 2, 2};
  scopes.writeVectors(throughB, two, 1);
  EXPECT_EQ(valueIn(0), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(valueIn(1), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(valueIn(2), (std::vector<float>{2, 2, 2, 2}));
  const float three[4] = {3, 3, 3, 3};
  // The set index narrows the write: although the handle goes through the default scope, only set
  // 1 becomes 3 and set 0 keeps its 1.
  scopes.setVectorForSet(global, three, 1);
  EXPECT_EQ(valueIn(0), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(valueIn(1), (std::vector<float>{3, 3, 3, 3}));
}

TEST_F(ParameterScopes, AParameterDeclaredTwiceKeepsItsIndexAndFirstDefault) {
  const float first[4] = {1, 2, 3, 4};
  const float second[4] = {5, 6, 7, 8};
  EXPECT_EQ(scopes.declareVectorParameter("fog", first), 0);
  EXPECT_EQ(scopes.declareVectorParameter("tint", second), 1);
  EXPECT_EQ(scopes.declareVectorParameter("fog", second), 0);
  // Textures are numbered apart from vectors, so the first one gets 0 although two vectors exist.
  // Declaring it again with another second argument gives the same index.
  EXPECT_EQ(scopes.declareTextureParameter("s_one", 7), 0);
  EXPECT_EQ(scopes.declareTextureParameter("s_one", 9), 0);
  ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);
  ASSERT_EQ(scopes.build(nullptr), 0);
  EXPECT_EQ(valueIn(0), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ParameterScopes, HandlesOfAbsentNamesAreIgnoredByEveryWrite) {
  declareFourSets();
  ASSERT_EQ(scopes.build(nullptr), 0);
  // Looking up an absent name yields a handle that may be passed on unchecked; each write below
  // has to drop it without touching the stored values.
  const uint32_t missing = scopes.findParameter("absent", 0);
  EXPECT_EQ(missing, KtRnParameterScopeManager::kNoParameter);
  EXPECT_EQ(scopes.findParameter("p", 99), KtRnParameterScopeManager::kNoParameter) << "no such scope";
  const float one[4] = {1, 1, 1, 1};
  KtMatrix4 matrix;
  scopes.setVectorAll(missing, one);
  scopes.setVectorForSet(missing, one, 0);
  scopes.setMatrixForSet(missing, matrix, 0);
  scopes.writeTexture(missing, nullptr);
  scopes.writeSampler(missing, 3);
  for (uint32_t set = 0; set < 3; ++set) EXPECT_EQ(valueIn(set), (std::vector<float>{9, 9, 9, 9}));
}

TEST_F(ParameterScopes, AnUndeclaredScopeIsLeftOutOfItsSetWithALogLine) {
  ASSERT_EQ(scopes.addScope("A"), 0);
  KtCaptureLog log;
  // The unknown name comes first to show that the names after it are still taken: the set ends up
  // with the default scope and A.
  const char* names[] = {"Typo", "A"};
  KtRnScopeSet* set = scopes.getScopeSet(names, 2);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->scopes.count(), 2u);
  EXPECT_EQ(set->scopes[1], scopes.findScope("A"));
  EXPECT_TRUE(log.contains("scope 'Typo' is not declared")) << log.text();
  ASSERT_EQ(scopes.build(nullptr), 0);
}

TEST_F(ParameterScopes, MoreThan32SymbolsOnOneStageAreRefused) {
  // 33 is one more than a stage may bind. Declaring that many succeeds, because the limit applies
  // to a shader's symbols when they are bound and not to the declared list.
  for (int i = 0; i < 33; ++i) ASSERT_EQ(scopes.declareShaderSymbol(("s_symbol" + std::to_string(i)).c_str()), 0);
  ASSERT_EQ(scopes.declareShaderSymbol("s_symbol0"), 0) << "a declared name is left alone";
  EXPECT_EQ(scopes.getSymbolCount(), 33u);
  EverySymbolShader shader;
  KtRnSymbolRecord records[KtRnParameterScopeManager::kMaxStageSymbols];
  // Starts at a value the call would not leave by chance, so the 0 below shows that a refusal
  // writes the count too.
  uint32_t count = 99;
  KtCaptureLog log;
  EXPECT_EQ(scopes.bindShaderSymbols(shader, records, &count), KtErr::kNoRoom);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(log.contains("33 symbols on one shader stage")) << log.text();
}

TEST_F(ParameterScopes, ShaderSymbolsGiveTheirIndexAndBothLookups) {
  ASSERT_EQ(scopes.declareShaderSymbol("s_a"), 0);
  ASSERT_EQ(scopes.declareShaderSymbol("s_b"), 0);
  EverySymbolShader shader;
  KtRnSymbolRecord records[KtRnParameterScopeManager::kMaxStageSymbols];
  uint32_t count = 0;
  ASSERT_EQ(scopes.bindShaderSymbols(shader, records, &count), 0);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(records[1].symbol, 1);
  // The texture unit is in the upper byte and the sampler unit in the lower: 2 * 256 + 1 = 513.
  EXPECT_EQ(records[1].samplers, (2 << 8) | 1);
}

TEST_F(ParameterScopes, NothingIsDeclaredAfterTheBuild) {
  ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);
  ASSERT_EQ(scopes.build(nullptr), 0);
  EXPECT_EQ(scopes.build(nullptr), KtErr::kAlreadyStarted);
  EXPECT_EQ(scopes.addScope("late"), KtErr::kNotAllowed);
  // Even the empty request, which found the first set before the build, gets null afterwards.
  EXPECT_EQ(scopes.getScopeSet(nullptr, 0), nullptr);
  // This call returns an index rather than an error code, so its refusal is -1.
  EXPECT_EQ(scopes.declareVectorParameter("late", kZero), -1);
}

TEST_F(ParameterScopes, EveryAllocationOfTheBuildThatFailsGives12AndNoStorage) {
  // Each round refuses allocation n of the build. The loop ends at the first n that the build
  // never reaches, so each allocation is covered without the test knowing how many there are.
  for (int64_t n = 0;; ++n) {
    // A new manager for each round, so nothing left by a failed build carries over into the next.
    KtRnParameterScopeManager own(&pool);
    ASSERT_EQ(own.addScope("A"), 0);
    const char* a[] = {"A"};
    ASSERT_NE(own.getScopeSet(a, 1), nullptr);
    ASSERT_EQ(own.declareShaderSymbol("s_x"), 0);
    ASSERT_EQ(own.declareVectorParameter("v", kZero), 0);
    // Armed after the declarations, so that the refusal falls inside build() and not in the setup.
    pool.failAt(n);
    const KtErrorCode code = own.build(nullptr);
    // Read before failAt() is called again, so that the answer belongs to this build.
    const bool injected = pool.injected();
    pool.failAt(KtFailingPool::kNever);
    if (!injected) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
    EXPECT_FALSE(own.isBuilt());
    EXPECT_EQ(own.getVectorValue(0, 0), nullptr);
  }
}

// The update side through the channel: resolution by name, writes, and early destruction.
class ScopeProxies : public ::testing::Test {
public:
  // Records each callback. It has to be public: the tests are derived classes that form
  // &ScopeProxies::onResolved, and C++ does not let them name a protected base member that way.
  void onResolved(const char* name, KtRenderParameterScope* object) { resolved.push_back({name, object}); }

protected:
  void SetUp() override {
    // The command processor is given the services and not this manager, so the registration is
    // what connects the two.
    ASSERT_EQ(scopes.registerWithRenderer(services), 0);
    ASSERT_EQ(scopes.addScope("Player1"), 0);
    ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);  // set 0: the default scope alone
    const char* names[] = {"Player1"};
    // Set 0 lacks Player1, so this makes set 1. Had it been requested first, the empty request
    // would have returned it and no set without Player1 would exist.
    set = scopes.getScopeSet(names, 1);
    ASSERT_EQ(scopes.declareVectorParameter("tint", kZero), 0);
  }
  // The proxies' destroys, posted as the test's locals went, reach the render side.
  void TearDown() override { frame(); }
  // One frame of the render side. The swap comes first so that the commands posted so far can be
  // read, and resolvePending() comes last so that proxies created by those commands can resolve in
  // the same frame.
  void frame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
    scopes.resolvePending();
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnCommandChannel channel{&pool, 16, 8192};
  KtRnCommandProcessor processor{&channel, &services};
  KtRnParameterScopeManager scopes{&pool};
  KtRnScopeSet* set = nullptr;
  std::vector<std::pair<std::string, KtRenderParameterScope*>> resolved;
};

TEST_F(ScopeProxies, AScopeResolvesAfterTheBuildAndItsWritesReachItsSets) {
  auto delegate = KtRnScopeResolved::fromMember<ScopeProxies>(this, &ScopeProxies::onResolved);
  KtRenderParameterScope player(&channel, "Player1", delegate);
  // Names no declared scope. It shares the delegate with the other proxy, so a callback for it
  // would show up in the same list.
  KtRenderParameterScope nobody(&channel, "Nobody", delegate);
  frame();
  EXPECT_TRUE(resolved.empty()) << "nothing resolves before the build";
  EXPECT_EQ(scopes.pendingCount(), 2u);
  EXPECT_EQ(player.findParameter("tint"), KtRnParameterScopeManager::kNoParameter) << "unresolved";
  ASSERT_EQ(scopes.build(nullptr), 0);
  // This frame tries both waiting proxies once the build is done. Both leave the pending list, but
  // only the one whose scope exists calls back.
  frame();
  ASSERT_EQ(resolved.size(), 1u) << "a name of no scope never resolves";
  EXPECT_EQ(resolved[0].first, "Player1");
  EXPECT_EQ(resolved[0].second, &player);
  EXPECT_EQ(player.scope(), scopes.findScope("Player1"));
  EXPECT_EQ(nobody.scope(), nullptr);
  EXPECT_EQ(scopes.pendingCount(), 0u);
  const float red[4] = {1, 0, 0, 1};
  // The write goes through the channel, so the stored value is compared only after the next
  // frame().
  player.setVector(player.findParameter("tint"), red);
  player.setVector(player.findParameter("absent"), red);  // ignored
  frame();
  EXPECT_EQ(std::memcmp(scopes.getVectorValue(0, set->getIndex()), red, 16), 0);
  EXPECT_EQ(std::memcmp(scopes.getVectorValue(0, 0), kZero, 16), 0) << "set 0 lacks Player1";
}

TEST_F(ScopeProxies, AScopeDestroyedBeforeTheBuildLeavesNothingPending) {
  {
    KtRenderParameterScope early(&channel, "Player1", KtRnScopeResolved::fromMember<ScopeProxies>(this, &ScopeProxies::onResolved));
    frame();
    EXPECT_EQ(scopes.pendingCount(), 1u);
  }
  // The proxy has left its block, but its destroy is a posted command, so the pending entry goes
  // away only in this frame.
  frame();
  EXPECT_EQ(scopes.pendingCount(), 0u);
  ASSERT_EQ(scopes.build(nullptr), 0);
  frame();
  EXPECT_TRUE(resolved.empty());
}

// On the device: constant blocks into the scene stream, and pipeline targets bound by symbol.
class ScopeDevice : public GfxDevice {};

TEST_P(ScopeDevice, ConstantBlocksAreWrittenWithTheirCommandsAndTheSetsValues) {
  // g_a has four vectors and g_b one, 5 * 16 = 80 bytes in all, with g_b starting at byte 64. The
  // pixel block holds g_b alone, 16 bytes.
  const KtGfxConstantEntry vertex[] = {{"g_a", 4}, {"g_b", 1}};
  const KtGfxConstantEntry pixel[] = {{"g_b", 1}};
  KtGfxVSConstantBlock* vs = device->createVSConstantBlock(vertex, 2);
  KtGfxPSConstantBlock* ps = device->createPSConstantBlock(pixel, 1);
  ASSERT_TRUE(vs != nullptr && ps != nullptr);
  {
    KtFailingPool general(KtMemorySystem::getDefault());
    KtRnParameterScopeManager scopes(&general);
    ASSERT_EQ(scopes.addConstantBlock(vs), 0);
    ASSERT_EQ(scopes.addConstantBlock(ps), 0);
    ASSERT_EQ(scopes.addScope("A"), 0);
    const char* a[] = {"A"};
    ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);
    KtRnScopeSet* second = scopes.getScopeSet(a, 1);
    ASSERT_EQ(scopes.build(nullptr), 0);
    const float b[4] = {5, 6, 7, 8};
    // Scope 1 is A, the first scope added after the default. The parameter was never declared by
    // hand: adding the constant blocks made their entries known by name.
    scopes.writeVectors(scopes.findParameter("g_b", 1), b, 1);  // both blocks, set 1 only
    alignas(16) uint8_t bytes[512] = {};
    // Writing starts at byte 4, so the first record is not on a 16-byte boundary and the padding
    // before its values is put to the test.
    KtRnSceneCommandBuffer buffer{bytes, 4, sizeof(bytes)};
    ASSERT_EQ(scopes.writeConstantBlocks(buffer, second->getIndex()), 0);
    KtRnConstantBlockCommand record;
    // Copied out rather than read in place, because byte 4 may not be aligned for the record's
    // type.
    std::memcpy(&record, bytes + 4, sizeof(record));
    EXPECT_EQ(record.command, 51);
    EXPECT_EQ(record.pointer(), vs);
    EXPECT_EQ(record.size, 80u);
    // The values start at the next multiple of 16 after the record: adding 15 and clearing the low
    // four bits turns 28 into 32 and leaves 32 as it is.
    const uint32_t values = (4 + sizeof(record) + 15) & ~15u;
    EXPECT_EQ(std::memcmp(bytes + values + 64, b, 16), 0);
    // 80 is a multiple of 16, so the second record follows the first block's values without a gap.
    const uint32_t next = values + 80;
    std::memcpy(&record, bytes + next, sizeof(record));
    EXPECT_EQ(record.command, 50);
    EXPECT_EQ(record.pointer(), ps);
    EXPECT_EQ(record.size, 16u);
    EXPECT_EQ(std::memcmp(bytes + ((next + sizeof(record) + 15) & ~15u), b, 16), 0);
    // 40 bytes cannot hold even the 80 bytes of vertex values, so the call must refuse instead of
    // writing past the end.
    KtRnSceneCommandBuffer small{bytes, 0, 40};
    EXPECT_EQ(scopes.writeConstantBlocks(small, 0), KtErr::kNoRoom);
  }
  (void)device->destroyVSConstantBlock(vs);
  (void)device->destroyPSConstantBlock(ps);
}

TEST_P(ScopeDevice, APipelineTargetIsBoundUnderItsSymbolWithTheSamplerSetBeforeTheBuild) {
  KtFailingPool general(KtMemorySystem::getDefault());
  KtRenderPipeline pipeline(&general, &general, device, 0u, 256u, nullptr, nullptr);
  KtRnParameterScopeManager scopes(&general);
  KtRenderTarget* target = pipeline.createRenderTarget("shadow");
  ASSERT_NE(target, nullptr);
  KtRenderPipeline::setRenderTargetDescription(target, KtRenderTarget::k2D, 16, 16, 1, 0, 1, 1, "s_shadow", 0);
  // The pipeline is finalised before the scopes are built, since the build binds the graphics
  // object that the target has by then.
  ASSERT_EQ(pipeline.finalise(), 0);
  ASSERT_EQ(scopes.declareShaderSymbol("s_shadow"), 0);
  ASSERT_EQ(scopes.declareShaderSymbol("s_unbound"), 0);
  // There are no slot records yet, so the manager has to keep this value and apply it during the
  // build.
  scopes.setSymbolSampler("s_shadow", 0x33);
  ASSERT_NE(scopes.getScopeSet(nullptr, 0), nullptr);
  ASSERT_EQ(scopes.build(&pipeline), 0);
  KtRnTextureSlot** row = scopes.getSymbolRow(0);
  ASSERT_NE(row[0], nullptr);
  EXPECT_EQ(row[0]->binding.kind, 5u);
  EXPECT_EQ(row[0]->binding.object, target->object);
  EXPECT_EQ(row[0]->sampler, 0x33u);
  // The row has an entry for each declared symbol in order of declaration; one that no target
  // claims stays null.
  EXPECT_EQ(row[1], nullptr);
  scopes.setSymbolSampler("s_shadow", 0x44);
  EXPECT_EQ(row[0]->sampler, 0x44u) << "after the build the slot records take it";
  pipeline.releaseGraphics();
}

INSTANTIATE_TEST_SUITE_P(Es3, ScopeDevice, ::testing::Values(3), ktGfxEsName);
