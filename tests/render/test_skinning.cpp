// Skeletons, poses and render skeletons: the pose rules with the documented two-bone example,
// bone look-up and resizing, the bone map, and palettes in the handler's double buffers.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_services.h"
#include "render/skinning/kt_render_skeleton.h"
#include "render/skinning/kt_rn_skeleton_handler.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "render/skinning/kt_skinning_palette.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Runs poses, skeletons, a bone map, palettes and the render skeleton handler against small inputs
// whose results can be worked out by hand. Pose tests build a PoseFixture, write local or model
// transforms, set the flags to say which side is current, and run one conversion. Handler tests
// first fix the palette mode through a fake shader, then create a render skeleton, pass it palette
// commands directly and look into its two buffers. That order matters, because a skeleton created
// while the mode is undecided gets no buffers.
KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// A shader answering only the names it was given.
struct NamedShader : KtGfxVertexShader {
  // Each parameter hides the member of the same name, so the moves take from the parameters and
  // fill the members. The pointers are kept as they are, so the names must outlive the shader;
  // string literals do.
  explicit NamedShader(std::vector<const char*> constants, std::vector<const char*> samplers = {})
      : constants(std::move(constants)), samplers(std::move(samplers)) {}
  // The position in the list serves as the location: the first name answers 0, and a name not in
  // the list answers -1.
  int32_t findConstant(const char* name) const override { return indexOf(constants, name); }
  int32_t findTexture(const char*) const override { return -1; }
  int32_t findSampler(const char* name) const override { return indexOf(samplers, name); }
  static int32_t indexOf(const std::vector<const char*>& names, const char* name) {
    // Compares the characters, since the caller's literal may have another address than the one
    // stored here.
    for (size_t i = 0; i < names.size(); ++i)
      if (std::strcmp(names[i], name) == 0) return int32_t(i);
    return -1;
  }
  std::vector<const char*> constants, samplers;
};

// Fourth lanes are taken as given, so {1, 2, 3, 7} puts 7 in translation.pad. The defaults are the
// identity rotation and a scale of one with a pad of 0.
KtBoneTransform bone(KtVector3 t, KtQuaternion r = {0, 0, 0, 1}, KtVector3 s = {1, 1, 1, 0}) {
  KtBoneTransform b{};
  b.translation = t;
  b.rotation = r;
  b.scale = s;
  return b;
}

// Leaves the pad lane out; tests that care about it check it themselves.
void expectNear(const KtVector3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// A skeleton of count bones with the given parents, bound to a pose.
struct PoseFixture {
  // Parents must be in place before the bind at the end. The checks are EXPECT because gtest's
  // ASSERT macros return from the function and can't be used in a constructor.
  explicit PoseFixture(std::vector<int16_t> parents) : skeleton(heap()), pose(heap()) {
    EXPECT_EQ(skeleton.setBoneCount(uint32_t(parents.size())), 0);
    // Names repeat after four bones: bone 4 would be called "root" again.
    for (uint32_t i = 0; i < parents.size(); ++i) skeleton.setBone(i, names[i % 4], parents[i]);
    EXPECT_EQ(pose.bind(&skeleton), 0);
  }
  // Takes at most as many transforms as the pose has bones. Assigning the flags, rather than
  // adding to them, also drops kModelValid, so old model transforms no longer count as current.
  void setLocals(const std::vector<KtBoneTransform>& locals) {
    for (size_t i = 0; i < locals.size(); ++i) pose.getLocalTransforms()[i] = locals[i];
    pose.flags = KtSkeletonPose::kLocalValid;
  }
  const char* names[4] = {"root", "Arm", "hand", "tip"};
  // Declared before the pose that is bound to it, so the pose is destroyed first.
  KtSkeletonInstance skeleton;
  KtSkeletonPose pose;
};

} // namespace

TEST(SkeletonPose, TheTwoBoneExampleGivesTheChildAtOneThreeThree) {
  PoseFixture f({-1, 0});
  // With z and w both sqrt(0.5) the quaternion is a quarter turn about z.
  const float h = std::sqrt(0.5f);
  f.setLocals({bone({1, 2, 3, 7}, {0, 0, h, h}, {2, 2, 2, 9}), bone({1, 0, 0, 5})});
  f.pose.updateWorldMatrices();
  EXPECT_EQ(f.pose.flags, KtSkeletonPose::kLocalValid | KtSkeletonPose::kModelValid);
  const KtBoneTransform& root = f.pose.getModelTransforms()[0];
  const KtBoneTransform& child = f.pose.getModelTransforms()[1];
  // The quarter turn takes the child's (1, 0, 0) to (0, 1, 0), and adding the parent's (1, 2, 3)
  // gives (1, 3, 3). Had the parent's scale of 2 been applied to the offset, y would be 4.
  expectNear(child.translation, 1, 3, 3, "translation: the parent's scale does not scale it");
  EXPECT_NEAR(child.rotation.z, h, 1e-6f);
  EXPECT_NEAR(child.rotation.w, h, 1e-6f);
  // Scales still multiply down the chain, 2 * 1 on each axis, though they leave the translation
  // alone.
  expectNear(child.scale, 2, 2, 2, "scale");
  // a root's fourth lanes are copied; a child's are 0
  EXPECT_EQ(root.translation.pad, 7.0f);
  EXPECT_EQ(root.scale.pad, 9.0f);
  EXPECT_EQ(child.translation.pad, 0.0f);
  EXPECT_EQ(child.scale.pad, 0.0f);
}

// The pass runs in index order, so bone 0 is computed before its parent, bone 1. It reads the 10
// left in the model array and becomes 1 + 10 = 11; bone 1 then becomes 5. Parents placed after
// their children therefore lag one pass behind.
TEST(SkeletonPose, AParentOfAHigherIndexIsReadAsItStoodBeforeThePass) {
  PoseFixture f({1, -1});
  f.setLocals({bone({1, 0, 0, 0}), bone({5, 0, 0, 0})});
  f.pose.getModelTransforms()[1] = bone({10, 0, 0, 0});  // what the last pass left
  f.pose.updateWorldMatrices();
  expectNear(f.pose.getModelTransforms()[0].translation, 11, 0, 0, "the old parent");
  expectNear(f.pose.getModelTransforms()[1].translation, 5, 0, 0, "the parent itself, updated after");
}

TEST(SkeletonPose, AParentPastThePosesBonesIsReadAsNoneUntilTheNextBind) {
  PoseFixture f({-1, 0});
  f.setLocals({bone({1, 0, 0, 0}), bone({5, 0, 0, 0})});
  ASSERT_EQ(f.skeleton.setBoneCount(4), 0);  // grown after the bind: the pose still has two bones
  // Growing the skeleton cleared its names and parents, so bone 1 is set again. Index 3 is valid
  // in the skeleton but lies past the pose's two bones, and following it would read outside the
  // pose's arrays.
  f.skeleton.setBone(1, "Arm", 3);
  f.pose.updateWorldMatrices();
  expectNear(f.pose.getModelTransforms()[1].translation, 5, 0, 0, "bone 1 as a root");
  // From here the model side is the source, and the reverse pass has to apply the same rule for a
  // parent out of range.
  f.pose.flags = KtSkeletonPose::kModelValid;
  f.pose.computeLocalTransforms();
  expectNear(f.pose.getLocalTransforms()[1].translation, 5, 0, 0, "and back");
}

TEST(SkeletonPose, LocalToModelAndBackRoundTripsForUnitRotations) {
  // Bones 2 and 3 share parent 1, so the hierarchy has both a chain and a branch.
  PoseFixture f({-1, 0, 1, 1});
  // Sine and cosine of one angle give quaternions of length one, which the inverse relies on.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const std::vector<KtBoneTransform> locals = {bone({1, 2, 3, 0}, {0, s, 0, c}, {1, 2, 1, 0}),
                                               bone({0, 1, 0, 0}, {s, 0, 0, c}, {0.5f, 1, 2, 0}),
                                               bone({2, 0, -1, 0}, {0, 0, s, c}), bone({-1, 1, 1, 0})};
  f.setLocals(locals);
  f.pose.updateWorldMatrices();
  // Wipes the locals so that the values checked below can only come from the model transforms. The
  // cast tells the compiler that writing raw bytes over a class type is intended.
  std::memset(static_cast<void*>(f.pose.getLocalTransforms()), 0, 4 * sizeof(KtBoneTransform));
  f.pose.flags = KtSkeletonPose::kModelValid;
  f.pose.computeLocalTransforms();
  for (uint32_t i = 1; i < 4; ++i) {
    const KtBoneTransform& got = f.pose.getLocalTransforms()[i];
    expectNear(got.translation, locals[i].translation.x, locals[i].translation.y, locals[i].translation.z, "t");
    expectNear(got.scale, locals[i].scale.x, locals[i].scale.y, locals[i].scale.z, "s");
    EXPECT_NEAR(got.rotation.x, locals[i].rotation.x, 1e-5f) << i;
    EXPECT_NEAR(got.rotation.w, locals[i].rotation.w, 1e-5f) << i;
  }
}

TEST(SkeletonPose, EachResetReadsTheSkeletonsLocalsAsTheyStandNow) {
  PoseFixture f({-1, 0});
  // Compares bytes, not rounded values: the reset must give exactly what decompose gives for the
  // skeleton's present matrix. Zeroing fresh first keeps stray bytes out of the comparison.
  auto expectDecomposed = [&](const char* when) {
    for (uint32_t i = 0; i < 2; ++i) {
      KtBoneTransform fresh{};
      KtMatrix4::decompose(fresh, f.skeleton.getLocalMatrices()[i]);
      EXPECT_EQ(std::memcmp(&fresh, &f.pose.getLocalTransforms()[i], sizeof(fresh)), 0) << when << " bone " << i;
    }
  };
  const float c = std::cos(0.4f), s = std::sin(0.4f);
  f.skeleton.setLocalMatrix(0, KtBoneMath::toMatrix(bone({1, 2, 3, 0}, {0, s, 0, c}, {2, 1, 1, 0})));
  f.skeleton.setLocalMatrix(1, KtBoneMath::toMatrix(bone({0, 1, 0, 0})));
  f.pose.resetToBindPose();
  expectDecomposed("first reset");
  // Dirties bone 1, whose matrix stays the same, while bone 0 gets a new matrix. The second reset
  // must undo the one and pick up the other, so neither a cached result nor a skipped bone would
  // pass.
  f.pose.getLocalTransforms()[1] = bone({9, 9, 9, 0});  // an animation wrote over the pose
  f.skeleton.setLocalMatrix(0, KtBoneMath::toMatrix(bone({4, 0, 0, 0}, {s, 0, 0, c})));
  f.pose.resetToBindPose();
  expectDecomposed("after the skeleton and the pose changed");
  EXPECT_EQ(f.pose.flags, KtSkeletonPose::kLocalValid);
}

// Only the capital in "Arm" differs from the query, so the flag alone decides between 1 and -1. A
// skeleton with no bones answers -1 as well.
TEST(SkeletonInstance, BonesAreFoundWithAndWithoutCase) {
  PoseFixture f({-1, 0, 1});
  EXPECT_EQ(f.skeleton.findBone("Arm", true), 1);
  EXPECT_EQ(f.skeleton.findBone("arm", false), 1);
  EXPECT_EQ(f.skeleton.findBone("arm", true), -1);
  EXPECT_EQ(f.skeleton.findBone("foot", false), -1);
  KtSkeletonInstance empty(heap());
  EXPECT_EQ(empty.findBone("root", false), -1);
}

TEST(SkeletonInstance, SettingTheSameBoneCountKeepsEverythingAnotherClearsIt) {
  PoseFixture f({-1, 0, 1});
  KtMatrix4 local;
  local.col[3] = {4, 5, 6, 1};
  f.skeleton.setLocalMatrix(2, local);
  // Asking for the count already held, 3, succeeds and leaves names, parents and matrices alone.
  ASSERT_EQ(f.skeleton.setBoneCount(3), 0);
  EXPECT_STREQ(f.skeleton.getBoneName(2), "hand");
  EXPECT_EQ(f.skeleton.getParent(2), 1);
  EXPECT_EQ(f.skeleton.getLocalMatrices()[2].col[3].y, 5.0f);
  ASSERT_EQ(f.skeleton.setBoneCount(4), 0);
  // Covers the three old bones as well as the new one: a change of count carries nothing over, so
  // callers must set up each bone again.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.skeleton.getBoneName(i), nullptr) << i;
    EXPECT_EQ(f.skeleton.getParent(i), -1) << i;
    EXPECT_EQ(f.skeleton.getLocalMatrices()[i].col[3].y, 0.0f) << i;
    EXPECT_EQ(f.skeleton.getBoneMatrices()[i].col[0].x, 0.0f) << i;
  }
  EXPECT_EQ(f.skeleton.findBone("hand", false), -1) << "unnamed bones match nothing";
  f.skeleton.release();
  EXPECT_EQ(f.skeleton.getBoneCount(), 0u);
}

TEST(SkeletonBoneMap, ANullSkeletonEmptiesTheMap) {
  // Both fixtures name their bones from the same list, so "Arm" is bone 1 in each and maps 1 to 1.
  PoseFixture a({-1, 0, 1}), b({-1, 0});
  KtSkeletonBoneMap map(heap());
  ASSERT_EQ(map.build(&a.skeleton, &b.skeleton), 0);
  EXPECT_EQ(map.getFirstIndex(1), 1);
  // A null second skeleton is a valid request that returns 0, and the earlier entries must be gone
  // afterwards.
  ASSERT_EQ(map.build(&a.skeleton, nullptr), 0);
  EXPECT_EQ(map.getFirstIndex(1), -1);
  EXPECT_EQ(map.getSecond(), nullptr);
}

TEST(SkinningPalette, BindingGivesIdentityRowsPerBone) {
  PoseFixture f({-1, 0});
  KtSkinningPalette palette(heap());
  // Binding nothing succeeds and leaves an empty palette.
  ASSERT_EQ(palette.bind(nullptr), 0);
  EXPECT_EQ(palette.getCount(), 0u);
  ASSERT_EQ(palette.bind(&f.skeleton), 0);
  ASSERT_EQ(palette.getCount(), 2u);
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // Looks at the second entry, so filling just the first would fail. An entry is three rows of
  // four floats.
  EXPECT_EQ(std::memcmp(palette.getEntries()[1].rows, identity, sizeof(identity)), 0);
  palette.release();
  EXPECT_EQ(palette.getSkeleton(), nullptr);
}

namespace {

class SkeletonHandler : public ::testing::Test {
protected:
  // A palette command of rows rows, row r filled with r + 1 (or value when given).
  std::vector<uint8_t> palette(uint32_t rows, float value = 0.0f) {
    // A 16-byte head is followed by 16 bytes a row, so six rows take 112 bytes.
    std::vector<uint8_t> out(16 + 16 * rows, 0);
    const KtRenderSkeletonPaletteHead head = {rows, {}};
    std::memcpy(out.data(), &head, sizeof(head));
    for (uint32_t r = 0; r < rows; ++r)
      for (int c = 0; c < 4; ++c) {
        // A value of 0 means "number the rows", so a palette filled with zeros can't be asked for.
        const float v = value != 0.0f ? value : float(r + 1);
        std::memcpy(out.data() + 16 + 16 * r + 4 * c, &v, 4);
      }
    return out;
  }
  // Calls the object directly with no queue between, so the palette has been handled when this
  // returns. The header carries the size the queue would give such an entry.
  void send(KtRnRenderObject* object, const std::vector<uint8_t>& payload) {
    KtRnCommandHeader header{KtRenderSkeletonCommand::kPalette, KtRnCommandQueue::entrySizeFor(uint32_t(payload.size())),
                             nullptr};
    object->execute(&header, payload.data());
  }
  void decideConstants() {
    NamedShader skinned({"g_skinningMatrices"});
    // The first pass has no shaders at all, so detection must step over null pointers before it
    // reaches the skinned one.
    const KtRnShaderPass passes[] = {{nullptr, nullptr}, {&skinned, nullptr}};
    handler.detectPaletteMode(passes, 2);
  }

  // The order of these three matters: the handler is built from the services and the pool, and is
  // destroyed before them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnSkeletonHandler handler{services, &pool, nullptr};
};

} // namespace

TEST_F(SkeletonHandler, RegistersAsPluginAndAsTheSkeletonsFactory) {
  EXPECT_EQ(handler.registered(), 0);
  EXPECT_EQ(services.findFactory(&KtRenderSkeleton::s_typeInfo), &handler);
  ASSERT_EQ(services.plugins().count(), 1u);
}

TEST_F(SkeletonHandler, TheModeIsTakenFromTheFirstSkinningShadersAndKeptUntilShutdown) {
  NamedShader plain({"g_other"}), bufferSkinned({}, {"s_skinPalette"});
  // Neither shader settles the mode: one has no skinning name, the other offers a palette buffer,
  // which is not available in this setup.
  const KtRnShaderPass none[] = {{&plain, nullptr}, {&bufferSkinned, nullptr}};
  handler.detectPaletteMode(none, 2);
  EXPECT_EQ(handler.getPaletteMode(), KtRnPaletteMode::kUndecided) << "palette buffers are not offered here";
  decideConstants();
  EXPECT_EQ(handler.getPaletteMode(), KtRnPaletteMode::kConstants);
  ASSERT_EQ(handler.stop(), 0);
  EXPECT_EQ(handler.getPaletteMode(), KtRnPaletteMode::kUndecided);
}

TEST_F(SkeletonHandler, SixtyBonesGetBuffersOfFortyFiveAndAPaletteOf180RowsWrites135) {
  decideConstants();
  const uint32_t bones = 60;
  KtRnRenderObject* object = handler.create(&bones);
  ASSERT_NE(object, nullptr);
  auto* skeleton = static_cast<KtRnSkeleton*>(object);
  // Sixty bones would need 60 * 3 = 180 rows, but a buffer stops at 45 entries, or 135 rows.
  EXPECT_EQ(skeleton->buffer(0).capacity, 45u);
  EXPECT_EQ(skeleton->buffer(1).capacity, 45u);
  send(object, palette(180));
  // each buffer is exactly 135 rows: a write past them would stop the sanitiser here
  for (uint32_t b = 0; b < 2; ++b) EXPECT_EQ(skeleton->buffer(b).rows[134][0], 135.0f) << "the last row, buffer " << b;
  handler.destroy(object);
  EXPECT_EQ(handler.liveCount(), 0u);
}

TEST_F(SkeletonHandler, TheFirstPaletteLandsInBothBuffersLaterOnesInTheCurrentOne) {
  decideConstants();
  const uint32_t bones = 2;
  auto* skeleton = static_cast<KtRnSkeleton*>(handler.create(&bones));
  ASSERT_NE(skeleton, nullptr);
  // Two bones at three rows each make the six rows sent.
  send(skeleton, palette(6, 1.0f));
  // Flipping makes buffer 1 current before it has had a palette of its own; without the first one
  // being written to both, it would show unset rows.
  handler.flipBuffers();
  EXPECT_EQ(skeleton->currentIndex(), 1u);
  EXPECT_EQ(skeleton->getPaletteBinding()->current->rows[5][3], 1.0f) << "a flip before the second palette still shows it";
  send(skeleton, palette(6, 2.0f));
  EXPECT_EQ(skeleton->buffer(1).rows[0][0], 2.0f);
  EXPECT_EQ(skeleton->buffer(0).rows[0][0], 1.0f) << "the other buffer keeps the previous palette";
  handler.flipBuffers();
  EXPECT_EQ(skeleton->getPaletteBinding()->current, &skeleton->buffer(0));
}

TEST_F(SkeletonHandler, UndecidedSkeletonsHoldNoPaletteAndUnknownObjectsAreRefused) {
  const uint32_t bones = 4;
  auto* skeleton = static_cast<KtRnSkeleton*>(handler.create(&bones));
  ASSERT_NE(skeleton, nullptr);
  send(skeleton, palette(12));  // nowhere to go: dropped
  EXPECT_EQ(skeleton->buffer(0).capacity, 0u);
  struct Other : KtRnRenderObject {
    void execute(const KtRnCommandHeader*, const void*) override {}
  } other;
  // Opened before the call so that it catches the error code that destroy reports.
  KtErrorScope scope;
  // The object lives on the stack, so destroy must recognise that it is not one of its own before
  // touching it.
  handler.destroy(&other);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(handler.liveCount(), 1u);
  ASSERT_EQ(handler.stop(), 0);  // shutdown destroys what is left
  EXPECT_EQ(handler.liveCount(), 0u);
}

TEST_F(SkeletonHandler, AFailedPaletteAllocationLeavesNothingBehind) {
  decideConstants();
  const uint32_t bones = 10;
  // Refuses a later allocation each round until create finishes without meeting the refusal, which
  // ends the loop. Each failing round must return null, report no memory and leave no live
  // skeleton.
  for (int64_t n = 0; n < 4; ++n) {
    pool.failAt(n);
    KtErrorScope scope;
    KtRnRenderObject* object = handler.create(&bones);
    if (!pool.injected()) {
      ASSERT_NE(object, nullptr);
      handler.destroy(object);
      break;
    }
    EXPECT_EQ(object, nullptr) << n;
    EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
    EXPECT_EQ(handler.liveCount(), 0u) << n;
  }
}
