// Display resolution classes: the class of each shape, the record for one and two displays,
// and the defaults before the displays can be seen.
#include "ui/kt_ui_resolution.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"

#include <gtest/gtest.h>

namespace {
// Displays as a graphics system reports them: 0 the device's screen, 1 an external one.
class Displays final : public KtIGfxSystem {
public:
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  [[nodiscard]] KtErrorCode update() override { return 0; }
  [[nodiscard]] KtErrorCode present() override { return 0; }
  void destroy() override {}
  // Both outputs are written on every call, even one that returns false, and an index above 1
  // gives 0 x 0. Display 0 is always present; display 1 is present only while external is set.
  bool getDisplaySize(uint32_t display, int32_t& width, int32_t& height) override {
    width = display < 2 ? sizes[display][0] : 0;
    height = display < 2 ? sizes[display][1] : 0;
    return display == 0 || (display == 1 && external);
  }
  int32_t sizes[2][2] = {};
  bool external = false;
};

// KtUIResolution keeps its record, aspect and id in static state, so the fixture resets it on both
// sides of a test and no result leaks into the next one. The constructor only connects the
// displays to the application; KtUIResolution learns of the application in screens().
class UIResolution : public ::testing::Test {
protected:
  UIResolution() {
    KtUIResolution::reset();
    application.setGfxDevice(&displays);
  }
  ~UIResolution() override { KtUIResolution::reset(); }
  // A negative w1 means no external display, while 0 means one that is connected but reports no
  // width. Detection is left to the caller, so a test can change the displays and still see the
  // older results.
  void screens(int32_t w0, int32_t h0, int32_t w1 = -1, int32_t h1 = 0) {
    displays.sizes[0][0] = w0;
    displays.sizes[0][1] = h0;
    displays.external = w1 >= 0;
    displays.sizes[1][0] = w1 >= 0 ? w1 : 0;
    displays.sizes[1][1] = h1;
    KtUIResolution::setApplication(&application);
  }
  // Declared before application, which is given its address, so that it is destroyed after it.
  Displays displays;
  KtApplicationModule application;
};
} // namespace

TEST_F(UIResolution, EachScreenShapeHasItsClass) {
  // The ratios are 1.333 for class 0, 1.5 for class 1, and 1.775 and 1.778 for class 2. The
  // portrait 640x960, at 0.667, falls into class 0 as well.
  const struct {
    int32_t width, height, resolutionClass;
  } cases[] = {{1024, 768, 0}, {2048, 1536, 0}, {960, 640, 1}, {1136, 640, 2}, {1920, 1080, 2}, {640, 960, 0}};
  for (const auto& c : cases) {
    screens(c.width, c.height);
    KtUIResolution::detect();
    const KtUIResolutionRecord& r = KtUIResolution::record();
    EXPECT_EQ(r.classOfSlot0, c.resolutionClass) << c.width << "x" << c.height;
    EXPECT_EQ(r.flags, 1u << c.resolutionClass) << c.width << "x" << c.height;
    EXPECT_EQ(r.classOfSlot1, 2);
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.secondDisplay, 0);
    EXPECT_EQ(KtUIResolution::getResolutionClass(0), c.resolutionClass);
    EXPECT_EQ(KtUIResolution::getResolutionClass(1), 2) << "no second slot";
    EXPECT_EQ(KtUIResolution::elementIndexForClass(c.resolutionClass), c.resolutionClass + 1);
  }
}

TEST_F(UIResolution, AnExternalDisplayTakesSlot0AndTheDeviceSlot1) {
  screens(1024, 768, 1920, 1080);
  KtUIResolution::detect();
  const KtUIResolutionRecord& r = KtUIResolution::record();
  // 4 + 8: slot 0 has class 2 and sets 1 << 2, and the device's class 0 in slot 1 adds 8.
  EXPECT_EQ(r.flags, 0x0C);
  EXPECT_EQ(r.classOfSlot0, 2);
  EXPECT_EQ(r.classOfSlot1, 0);
  EXPECT_EQ(r.secondDisplay, 1);
  EXPECT_EQ(KtUIResolution::getResolutionClass(1), 0);
  EXPECT_FLOAT_EQ(KtUIResolution::getDisplayAspect(0), 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(KtUIResolution::getDisplayAspect(1), 1024.0f / 768.0f);
  // This first call fixes the overall aspect, which the last check of the test relies on after the
  // external display is gone.
  EXPECT_FLOAT_EQ(KtUIResolution::getAspectRatio(), 1920.0f / 1080.0f);
  // Width 0 counts as absent: the device's screen is slot 0 again.
  screens(1024, 768, 0, 1080);
  KtUIResolution::detect();
  // r is a reference to the shared record, so it shows the result of the second detect().
  EXPECT_EQ(r.flags, 0x01);
  EXPECT_EQ(r.secondDisplay, 0);
  EXPECT_EQ(KtUIResolution::getResolutionClass(1), 2);
  EXPECT_FLOAT_EQ(KtUIResolution::getDisplayAspect(1), KtUIResolution::kDefaultAspect);
  EXPECT_FLOAT_EQ(KtUIResolution::getAspectRatio(), 1920.0f / 1080.0f) << "computed once, kept";
}

TEST_F(UIResolution, BeforeTheDisplaysCanBeSeenTheWideDefaultsHoldAndTheIdStays) {
  // screens() has not run, so there is no application to ask and the record stays not valid.
  KtUIResolution::detect();
  const KtUIResolutionRecord& r = KtUIResolution::record();
  EXPECT_EQ(r.flags, 4);
  EXPECT_EQ(r.classOfSlot0, 2);
  EXPECT_EQ(r.valid, 0);
  EXPECT_EQ(KtUIResolution::getResolutionClass(0), 2);
  EXPECT_FLOAT_EQ(KtUIResolution::getAspectRatio(), 1.7777778f);
  EXPECT_FLOAT_EQ(KtUIResolution::getDisplayAspect(0), 1.7777778f);
  // Asking for the id fixes it at 3 even without a display, whereas the aspect asked for above is
  // not kept.
  EXPECT_EQ(KtUIResolution::getResolutionId(), 3);
  screens(1024, 768);
  EXPECT_EQ(KtUIResolution::getResolutionId(), 3) << "the first answer is kept";
  EXPECT_FLOAT_EQ(KtUIResolution::getAspectRatio(), 1024.0f / 768.0f) << "the aspect was not computed yet";
  // Ids 1 to 3 have fixed aspects whatever the display; id 0 gives that of the current one, here
  // 1024x768.
  const struct {
    int32_t id;
    float aspect;
  } nominal[] = {{1, 1.3333334f}, {2, 1.5f}, {3, 1.775f}, {0, 1024.0f / 768.0f}};
  for (const auto& n : nominal) EXPECT_FLOAT_EQ(KtUIResolution::getAspectForResolutionId(n.id), n.aspect) << n.id;
}
