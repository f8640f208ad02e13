// The graphics device over the GL view: each present clears and flushes the back buffer; the
// device kind is chosen by name.
#include "base/app/kt_gfx_system.h"
#include "base/core/memory/kt_memory_system.h"
#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_gl_host.h"
#include "platform/ios/kt_gfx_ios.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GfxIOS, PresentClearsTheRealBackBufferWhichReadsBack) {
  std::unique_ptr<KtGlHost> host(KtGlHost::create("egl"));
  KtGlContext* context = nullptr;
  ASSERT_EQ(KtGlContext::create(*host, context), 0);
  {
    // The inner block destroys the device and then the view while the context still exists. The
    // context is deleted after it, and the host goes last.
    VyrView view(*host, 32, 16);
    ASSERT_EQ(view.layoutSubviews(), 0);
    KtGfxIOS device(view);
    device.setClearColour(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(device.present(), 0);
    uint8_t pixel[4] = {};
    // With a 32x16 view, (31, 15) is the last pixel. The second present is read at the opposite
    // corner, (0, 0), so together they show that the clear reaches both ends of the buffer.
    ASSERT_EQ(host->readPixels(31, 15, 1, 1, pixel), 0);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
    // Yellow differs from blue in all three colour channels, so a buffer left over from the first
    // present can't pass.
    device.setClearColour(1.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(device.present(), 0);
    ASSERT_EQ(host->readPixels(0, 0, 1, 1, pixel), 0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(device.framesPresented(), 2u);
  }
  delete context;
}

TEST(GfxIOS, DeviceKindIsChosenByName) {
  KtCaptureLog log;
  // The choice is made by name first, and the device is created from it when the system is
  // initialised. install() is called only once: the second system below follows the new choice
  // without it.
  ASSERT_EQ(KtGfxIOS::selectDevice("null"), 0);
  KtGfxIOS::install();
  KtGfxSystem* system = KtGfxSystem::create(&KtMemorySystem::getDefault());
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->initialise(KtGfxSettings{}), 0);
  auto* device = dynamic_cast<KtNullGfxDevice*>(system->getDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(system->present(), 0);
  EXPECT_EQ(device->framesPresented(), 1u);
  KtGfxSystem::destroy(system);

  // "gles" without a view on screen: no device, said in the log.
  ASSERT_EQ(KtGfxIOS::selectDevice("gles"), 0);
  system = KtGfxSystem::create(&KtMemorySystem::getDefault());
  ASSERT_EQ(system->initialise(KtGfxSettings{}), 0);
  EXPECT_EQ(system->getDevice(), nullptr);
  EXPECT_TRUE(log.contains("No GL view"));
  // Presenting without a device does nothing and still succeeds, so a caller can't tell from the
  // result that there is no picture.
  EXPECT_EQ(system->present(), 0);
  KtGfxSystem::destroy(system);

  // A refused name leaves the earlier choice in place.
  EXPECT_EQ(KtGfxIOS::selectDevice("vulkan"), KtErr::kInvalid);
  EXPECT_STREQ(KtGfxIOS::selectedDevice(), "gles");
  // The factory is shared by the whole process and would otherwise supply the devices of later
  // tests.
  KtGfxSystem::setDeviceFactory(nullptr);
}
