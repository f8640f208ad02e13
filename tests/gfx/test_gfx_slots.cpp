// The device's operation table on the null GL backend (no context needed): the answers for what
// it does not support, the bad arguments it refuses, null accepted by every destroy, the back
// buffers and the queries with constant answers.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "gfx/kt_gfx_system.h"
#include "platform/host/kt_gl_host.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <functional>

// Runs the device against the null GL backend, so the tests look at return codes, reported errors,
// call counts and pool blocks instead of pixels. SetUp creates a fresh device from a counting pool
// for each test, and TearDown destroys it and expects no live block. The larger tests are tables
// of named lambdas: the call counter is reset, one operation runs, and its answer is compared,
// often along with a total of zero GL calls. Two tests create further devices of their own, one to
// attach views and one to make allocations fail.
class GfxSlots : public ::testing::Test {
protected:
  void SetUp() override {
    device = KtGfxIOS::create(&pool, shell, KtGlCalls::null());
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    (void)KtGfxIOS::destroy(device);
    // The count is taken after the device is gone, so a block that the device or a test has left
    // behind fails the test here.
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }

  // Wraps the default memory system and counts the blocks taken from it. The same pool also serves
  // the second device and the graphics system in the back buffer test, so those must be destroyed
  // inside that test.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
};

TEST_F(GfxSlots, UnsupportedKindsAreNotCreatedAndTheirBindingsAnswerAsListed) {
  EXPECT_EQ(device->createTexture1D(nullptr, nullptr), nullptr);
  EXPECT_EQ(device->createTexture3D(nullptr, nullptr), nullptr);
  // The description has a real size, so the null answer is not owed to an empty texture.
  KtGfxCPUTexture2DDesc cpu;
  cpu.width = cpu.height = 4;
  EXPECT_EQ(device->createCPUTexture2D(&cpu, nullptr), nullptr);
  EXPECT_EQ(device->mapTexture2D(nullptr), nullptr);
  // Two codes are in use and callers may tell them apart: the pixel-stage setters listed here
  // answer kUnsupported, the vertex-stage ones kInvalid. The name is printed when a case fails,
  // since the lambdas cannot be told apart in the output.
  const struct {
    const char* name;
    std::function<KtErrorCode()> call;
    KtErrorCode expected;
  } cases[] = {
      {"setPSSampler", [&] { return device->setPSSampler(0, nullptr); }, KtGfxCode::kUnsupported},
      {"setPSTexture1D", [&] { return device->setPSTexture1D(0, nullptr); }, KtGfxCode::kUnsupported},
      {"setPSTexture3D", [&] { return device->setPSTexture3D(0, nullptr); }, KtGfxCode::kUnsupported},
      {"setPSRenderTarget3D", [&] { return device->setPSRenderTarget3D(0, nullptr); }, KtGfxCode::kUnsupported},
      {"setVSSampler", [&] { return device->setVSSampler(0, nullptr); }, KtErr::kInvalid},
      {"setVSTexture1D", [&] { return device->setVSTexture1D(0, nullptr); }, KtErr::kInvalid},
      {"setVSTexture3D", [&] { return device->setVSTexture3D(0, nullptr); }, KtErr::kInvalid},
      {"reservedStateOperation", [&] { return device->reservedStateOperation(); }, KtErr::kInvalid},
      {"reservedResolveA", [&] { return device->reservedResolveA(); }, KtGfxCode::kUnsupported},
      {"reservedDeviceOperationD", [&] { return device->reservedDeviceOperationD(); }, KtGfxCode::kUnsupported},
      {"unmapTexture2D", [&] { return device->unmapTexture2D(nullptr); }, KtGfxCode::kUnsupported},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a GL call is blamed on the operation that made it.
    device->gl().resetCounts();
    EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(device->gl().total(), 0u) << c.name << " touched GL";
  }
}

// Unlike a 3D texture, whose creation answers null, a 3D target does give an object. It takes
// memory from the pool but makes no GL call, so the caller still has to destroy it.
TEST_F(GfxSlots, ThreeDAndDepthTargetsExistWithoutStorageAndAreReleased) {
  KtGfxRenderTarget3DDesc desc3d;
  KtGfxRenderTargetDepthDesc descDepth;
  device->gl().resetCounts();
  KtGfxRenderTarget3D* target3d = device->createRenderTarget3D(&desc3d);
  KtGfxRenderTargetDepth* depth = device->createRenderTargetDepth(&descDepth);
  ASSERT_NE(target3d, nullptr);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(device->gl().total(), 0u);
  EXPECT_EQ(device->destroyRenderTarget3D(target3d), 0);
  EXPECT_EQ(device->destroyRenderTargetDepth(depth), 0);
  // TearDown checks that both blocks went back.
}

// The values stand at both ends of what is accepted: topology 0 and 6, front face 1 and 4, unit -1
// and 8. The texture cases pass null, which would otherwise be a valid way to empty a unit, so the
// unit has to be checked first.
TEST_F(GfxSlots, BadArgumentsAnswer22AndChangeNothing) {
  const struct {
    const char* name;
    std::function<KtErrorCode()> call;
  } cases[] = {
      {"topology 0", [&] { return device->setPrimitiveTopology(0); }},
      {"topology 6", [&] { return device->setPrimitiveTopology(6); }},
      {"front face 1", [&] { return device->setFrontFace(1); }},
      {"front face 4", [&] { return device->setFrontFace(4); }},
      {"unit -1", [&] { return device->setPSTexture2D(-1, nullptr); }},
      {"unit 8", [&] { return device->setVSTexture2D(8, nullptr); }},
      {"target unit 8", [&] { return device->setPSRenderTarget2D(8, nullptr); }},
      {"cube unit -1", [&] { return device->setPSTextureCube(-1, nullptr); }},
  };
  for (const auto& c : cases) {
    device->gl().resetCounts();
    // A new scope for each case, so an error left by the previous one cannot satisfy the check.
    // The returned code and the reported code must agree.
    KtErrorScope scope;
    EXPECT_EQ(c.call(), KtErr::kInvalid) << c.name;
    EXPECT_EQ(scope.code, KtErr::kInvalid) << c.name;
    EXPECT_EQ(device->gl().total(), 0u) << c.name;
  }
  // A non-zero base vertex, with an index buffer bound.
  KtGfxIndexBufferDesc desc;
  // Twelve bytes hold six 16-bit indices, enough for the two triangles asked for below. The draw
  // can then be refused for its base vertex alone.
  desc.byteSize = 12;
  desc.indexFormat = kGfxIndex16;
  KtGfxIndexBuffer* ib = device->createIndexBuffer(&desc, nullptr);
  ASSERT_NE(ib, nullptr);
  // Needed for the refusal: without an index buffer the draw would answer 0 and be skipped, as the
  // next test shows.
  ASSERT_EQ(device->setIndexBuffer(ib), 0);
  device->gl().resetCounts();
  EXPECT_EQ(device->drawIndexed(0, 2, 1), KtErr::kInvalid);
  EXPECT_EQ(device->gl().count(KtGlCalls::kDrawElements), 0u);
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 0u);
  EXPECT_EQ(device->destroyIndexBuffer(ib), 0);
  // Index formats other than 16 and 32 bits make no buffer.
  desc.indexFormat = 3;
  EXPECT_EQ(device->createIndexBuffer(&desc, nullptr), nullptr);
  // A null shader has a code of its own here, not kInvalid.
  EXPECT_EQ(device->setPixelShader(nullptr), KtErr::kMissingObject);
}

// A missing index buffer is no error for the caller: the draw answers 0, reaches no GL call and is
// left out of the statistics.
TEST_F(GfxSlots, IndexedDrawWithoutAnIndexBufferDrawsNothing) {
  EXPECT_EQ(device->drawIndexed(0, 4, 0), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kDrawElements), 0u);
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 0u);
  // A reset unbinds GL's element buffer, so the device forgets its index buffer too.
  KtGfxIndexBufferDesc desc;
  desc.byteSize = 12;
  desc.indexFormat = kGfxIndex16;
  KtGfxIndexBuffer* ib = device->createIndexBuffer(&desc, nullptr);
  ASSERT_EQ(device->setIndexBuffer(ib), 0);
  ASSERT_EQ(device->resetState(), 0);
  // Reset after resetState, so that the calls made by the reset itself are not counted.
  device->gl().resetCounts();
  EXPECT_EQ(device->drawIndexed(0, 1, 0), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kDrawElements), 0u);
  EXPECT_EQ(device->destroyIndexBuffer(ib), 0);
}

// The kinds that are never created (1D, 3D and CPU textures, and the reserved slot) answer
// kUnsupported even for null. The others answer 0, so teardown code may pass pointers that were
// never filled.
TEST_F(GfxSlots, EveryDestroyAcceptsNull) {
  const struct {
    const char* name;
    std::function<KtErrorCode()> call;
    KtErrorCode expected;
  } cases[] = {
      {"reserved", [&] { return device->reservedDestroyOperation(); }, KtGfxCode::kUnsupported},
      {"texture 1D", [&] { return device->destroyTexture1D(nullptr); }, KtGfxCode::kUnsupported},
      {"texture 2D", [&] { return device->destroyTexture2D(nullptr); }, 0},
      {"texture 3D", [&] { return device->destroyTexture3D(nullptr); }, KtGfxCode::kUnsupported},
      {"texture cube", [&] { return device->destroyTextureCube(nullptr); }, 0},
      {"CPU texture", [&] { return device->destroyCPUTexture2D(nullptr); }, KtGfxCode::kUnsupported},
      {"target 2D", [&] { return device->destroyRenderTarget2D(nullptr); }, 0},
      {"target 3D", [&] { return device->destroyRenderTarget3D(nullptr); }, 0},
      {"target cube", [&] { return device->destroyRenderTargetCube(nullptr); }, 0},
      {"target depth", [&] { return device->destroyRenderTargetDepth(nullptr); }, 0},
      {"depth-stencil target", [&] { return device->destroyDepthStencilTarget(nullptr); }, 0},
      {"MSAA target", [&] { return device->destroyMSAARenderTarget(nullptr); }, 0},
      {"MSAA depth-stencil", [&] { return device->destroyMSAADepthStencilTarget(nullptr); }, 0},
      {"setup", [&] { return device->destroyRenderTargetSetup(nullptr); }, 0},
      {"VS block", [&] { return device->destroyVSConstantBlock(nullptr); }, 0},
      {"PS block", [&] { return device->destroyPSConstantBlock(nullptr); }, 0},
      {"vertex buffer", [&] { return device->destroyVertexBuffer(nullptr); }, 0},
      {"index buffer", [&] { return device->destroyIndexBuffer(nullptr); }, 0},
      {"vertex shader", [&] { return device->destroyVertexShader(nullptr); }, 0},
      {"pixel shader", [&] { return device->destroyPixelShader(nullptr); }, 0},
      {"layout", [&] { return device->destroyVertexLayout(nullptr); }, 0},
      {"bound shader", [&] { return device->destroyBoundVertexShader(nullptr); }, 0},
      {"sampler", [&] { return device->destroySamplerState(nullptr); }, 0},
      {"rasteriser", [&] { return device->destroyRasteriserState(nullptr); }, 0},
      {"blend", [&] { return device->destroyBlendState(nullptr); }, 0},
      {"depth-stencil", [&] { return device->destroyDepthStencilState(nullptr); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
  // GL ignores the texture name 0 without an error, so it takes the count to show that no delete
  // call was made.
  EXPECT_EQ(device->gl().count(KtGlCalls::kDeleteTextures), 0u);
}

TEST_F(GfxSlots, BackBuffersFollowTheViewsAndIndexTwoIsNull) {
  KtNullGlHost host;
  KtGlHostContext context = host.createContext(3, nullptr);
  // The context has to be current before the views create their framebuffers.
  ASSERT_EQ(host.makeCurrent(context), 0);
  VyrView deviceView(host, 320, 240);
  VyrView externalView(host, 1280, 720);
  ASSERT_EQ(deviceView.createFramebuffer(), 0);
  ASSERT_EQ(externalView.createFramebuffer(), 0);
  KtGfxViewShell views(&deviceView, 3);
  // A second device beside the fixture's, because that one was created without a view.
  KtGfxIOS* gfx = KtGfxIOS::create(&pool, views, KtGlCalls::null());
  ASSERT_NE(gfx, nullptr);
  // The count is 2 even with one view attached. A caller has to look at the size of a record to
  // learn whether a screen is behind it.
  EXPECT_EQ(gfx->getBackBufferCount(), 2u);
  EXPECT_EQ(gfx->getBackBuffer(2), nullptr);
  EXPECT_EQ(gfx->getBackBuffer(0)->getWidth(), 320);
  EXPECT_EQ(gfx->getBackBuffer(0)->getHeight(), 240);
  // Without a second display, record 1 has no view behind it.
  EXPECT_EQ(gfx->getBackBuffer(1)->getWidth(), 0);
  // The graphics system reports the displays the UI classifies: the device's, then the external one.
  KtGfxSystem* system = KtGfxSystem::create(&pool);
  ASSERT_NE(system, nullptr);
  system->setShell(&views);
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(system->getDisplaySize(0, width, height));
  // Folds both sizes into one number, here 320240, so that a single comparison checks width and
  // height together.
  EXPECT_EQ(width * 1000 + height, 320 * 1000 + 240);
  EXPECT_FALSE(system->getDisplaySize(1, width, height));
  // The system was given the shell before this call and sees the new view without another
  // setShell, so it asks the shell each time.
  views.setExternalView(&externalView);
  EXPECT_TRUE(system->getDisplaySize(1, width, height));
  EXPECT_EQ(width * 1000 + height, 1280 * 1000 + 720);
  EXPECT_FALSE(system->getDisplaySize(2, width, height));
  system->destroy();
  // The two numberings differ once an external view is attached. Back buffer 0 is then the
  // external screen and back buffer 1 the device's, while getDisplaySize keeps the device's
  // display at 0 and the external one at 1.
  EXPECT_EQ(gfx->getBackBuffer(0)->getWidth(), 1280);
  EXPECT_EQ(gfx->getBackBuffer(1)->getHeight(), 240);
  // present shows both screens, the external one first.
  ASSERT_EQ(gfx->present(), 0);
  EXPECT_EQ(host.presents, 2);
  gfx->setBrightness(0.25f);
  EXPECT_FLOAT_EQ(views.brightness(), 0.25f);
  // The device goes before the framebuffers of its views, and the context goes last.
  EXPECT_EQ(KtGfxIOS::destroy(gfx), 0);
  EXPECT_EQ(KtGfxIOS::destroy(nullptr), 0);
  deviceView.deleteFramebuffer();
  externalView.deleteFramebuffer();
  host.destroyContext(context);
}

TEST_F(GfxSlots, QueriesAnswerTheirConstants) {
  KtGfxCPUTexture2DDesc cpu;
  cpu.width = 8;
  cpu.height = 4;
  // 8 * 4 texels at four bytes each make 128.
  EXPECT_EQ(device->getCPUTexture2DRequirements(cpu).size, 128u);
  EXPECT_EQ(device->getCPUTexture2DRequirements(cpu).alignment, 128u);
  KtGfxVertexBufferDesc vb;
  vb.byteSize = 100;
  EXPECT_EQ(device->getVertexBufferRequirements(vb).size, 100u);
  EXPECT_EQ(device->getVertexBufferRequirements(vb).alignment, 4u);
  // 3D textures are not supported, so they need no memory.
  EXPECT_EQ(device->getTexture3DRequirements(KtGfxTexture3DDesc{}).size, 0u);
  KtGfxTexture2DDesc tex;
  tex.width = 256;
  tex.height = 128;
  tex.format = kGfxFormatBGRA8;
  // The top level takes 256 * 128 * 4 = 131072 bytes. The next ones add 32768, 8192, 2048, 512,
  // 128, 32, 8 and 4, since a side that has reached 1 stays at 1. Together that is 174764.
  EXPECT_EQ(device->getTexture2DRequirements(tex).size, 174764u);  // 9 levels down to 1 x 1
  // Levels past 1 x 1 add 4 bytes each; a file's count of four billion levels answers at once.
  tex.levelCount = 11;
  EXPECT_EQ(device->getTexture2DRequirements(tex).size, 174764u + 2u * 4u);
  tex.levelCount = 0xFFFFFFFFu;
  // Four bytes for each of some four billion extra levels come to about 17 billion, far past 32
  // bits. The result stops at the largest value, where a wrapped sum would look like a small and
  // believable size.
  EXPECT_EQ(device->getTexture2DRequirements(tex).size, 0xFFFFFFFFu);  // clamped
  // Put back because tex is used again by the last check.
  tex.levelCount = 0;
  cpu.format = 0x1000000;
  // The answer follows the format: 0 for this value, 1 for BGRA8 in an otherwise equal
  // description.
  EXPECT_EQ(device->checkCPUTexture2DDesc(cpu), 0u);
  cpu.format = kGfxFormatBGRA8;
  EXPECT_EQ(device->checkCPUTexture2DDesc(cpu), 1u);
  KtGfxDepthStencilTargetDesc ds;
  ds.format = kGfxFormatDepth24Stencil8;
  EXPECT_EQ(device->checkDepthStencilTargetDesc(ds), 1u);
  EXPECT_EQ(device->checkTexture2DDesc(tex), 0u);
}

TEST_F(GfxSlots, EqualStateDescriptionsShareOneCountedObject) {
  KtGfxBlendDesc a;
  KtGfxBlendDesc b;
  b.source = kGfxBlendSrcAlpha;  // blending is off: factors do not matter
  KtGfxBlendState* first = device->createBlendState(&a);
  KtGfxBlendState* second = device->createBlendState(&b);
  EXPECT_EQ(first, second);
  // Changing a after the first create leaves the existing state as it was. The next create
  // compares the new contents, finds no match and makes a second object.
  a.writeMask = 7;
  KtGfxBlendState* third = device->createBlendState(&a);
  EXPECT_NE(third, first);
  // first and second are one pointer, and each of the two destroys gives back one of its two
  // references.
  EXPECT_EQ(device->destroyBlendState(first), 0);
  EXPECT_EQ(device->destroyBlendState(second), 0);
  EXPECT_EQ(device->destroyBlendState(third), 0);
}

TEST_F(GfxSlots, DeviceCreationFailsCleanlyAtEveryAllocation) {
  // Version 2 here, while the fixture's device uses 3.
  KtGfxViewShell views(nullptr, 2);
  const int64_t allocations = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& failing) -> KtErrorCode {
        KtGfxIOS* gfx = KtGfxIOS::create(&failing, views, KtGlCalls::null());
        // A null device is reported as kNoMemory, so a failed creation can be told from a run that
        // got through. After a success the device is destroyed at once, which returns its blocks.
        if (gfx == nullptr) return KtErr::kNoMemory;
        return KtGfxIOS::destroy(gfx);
      },
      [] { return ::testing::AssertionSuccess(); });
  // More than one allocation means that some failures strike when part of the device already
  // exists, and that is the part of the cleanup worth testing.
  EXPECT_GT(allocations, 1);
}
