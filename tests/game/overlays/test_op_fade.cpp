// op_fade through "UiMessageTriggerFade": a fade takes effect inside the post, runs on the
// overlay's updates with the request's step limit, pushes its colour to the control and covers
// the screen exactly while that colour has alpha; a record too short for a fade is refused.
#include "overlay_test_world.h"

#include "overlays/op_fade.h"
#include "ui/framework/ui_requests.h"

#include <vector>

namespace {

// Starts the overlays without showing them. A test that wants time to run has to call
// showBaseOverlays() itself.
class OverlayFade : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    start();
    control = &bind(OverlayPageManager::kFade, "screen_fade");
  }
  OP_Fade* fade() { return overlay<OP_Fade>(OverlayPageManager::kFade); }
  // Palette 0 is black; alpha -1 leaves the start colour out.
  void post(float duration, int32_t targetAlpha, int32_t startAlpha, float maximumStep = -1.0f) {
    // The colours are given as a palette index plus an alpha. A negative maximumStep sets no
    // limit, so each update then counts in full.
    UiFadeRequest request(duration, 0, targetAlpha, startAlpha < 0 ? -1 : 0, startAlpha, maximumStep);
    bus.post(&request, UiFadeRequest::kMessage, sizeof(request));
  }
  RecordingControl* control = nullptr;
};

TEST_F(OverlayFade, FadesRunAsTheTableSays) {
  // The three vectors hold one entry per update and must be equally long, since the loop takes its
  // count from alphas. Blends are cut to whole numbers: half of 255 is 127. With a maximum step of
  // 0.1, a frame of 0.5 s counts as 0.1 s, a fifth of the duration, so alpha rises by 51 each
  // time.
  struct Case {
    const char* name;
    float duration;
    int32_t start, target;
    float maximumStep, dt;
    // after each update: alpha of the control, progress, screen covered
    std::vector<uint32_t> alphas;
    std::vector<float> progress;
    std::vector<bool> covered;
  } cases[] = {
      {"duration 0 sets the target at once", 0.0f, -1, 255, -1.0f, 0.1f, {255}, {1.0f}, {true}},
      {"a negative duration is over at once as 0 is", -1.0f, -1, 0, -1.0f, 0.1f, {0, 0}, {1.0f, 1.0f}, {false, false}},
      {"transparent to opaque black over 0.5 s", 0.5f, 0, 255, -1.0f, 0.25f, {127, 255}, {0.5f, 1.0f}, {true, true}},
      {"a maximum step of 0.1 with 0.5 s frames", 0.5f, 0, 255, 0.1f, 0.5f, {51, 102, 153}, {0.2f, 0.4f, 0.6f},
       {true, true, true}},
      {"opaque to transparent ends uncovered", 0.2f, 255, 0, -1.0f, 0.1f, {127, 0}, {0.5f, 1.0f}, {true, false}},
  };
  // Shown once for all cases, which run on the same fade one after another. The second case gives
  // no start alpha and so takes over from the opaque black the first one left.
  overlays().showBaseOverlays();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    post(c.duration, c.target, c.start, c.maximumStep);
    for (size_t i = 0; i < c.alphas.size(); ++i) {
      frame(c.dt);
      EXPECT_EQ(control->colour.a, c.alphas[i]) << "update " << i;
      EXPECT_FLOAT_EQ(overlays().getFadeProgress(), c.progress[i]) << "update " << i;
      EXPECT_EQ(overlays().isScreenFadeActive(), c.covered[i]) << "update " << i;
      EXPECT_EQ(control->getShown() != 0, c.covered[i]) << "update " << i;
    }
  }
  EXPECT_EQ(control->overrideName, "FullScreen");
}

// Checks the page's own colour separately from the control's: the post changes the first
// immediately, while the control is written only by an update.
TEST_F(OverlayFade, ARequestTakesEffectInsideThePost) {
  overlays().showBaseOverlays();
  frame(0.1f);
  post(1.0f, 255, 0);
  EXPECT_EQ(overlays().getFadeProgress(), 0.0f) << "the fade runs before post returns";
  EXPECT_EQ(fade()->getColour(), 0x00000000u);
  // Replaces the running fade. Alpha is the top byte of the colour word, so 128 over black reads
  // 0x80000000.
  post(0.0f, 128, -1);
  EXPECT_EQ(fade()->getColour(), 0x80000000u) << "duration 0: the target at once";
  EXPECT_EQ(control->colour.a, 0u) << "the control gets it at the next update";
  frame(0.1f);
  EXPECT_EQ(control->colourWord(), 0x80000000u);
}

// The first post and its frame put alpha 200 on screen; the second names only a target, so it must
// start from there and not from 0 or 255.
TEST_F(OverlayFade, WithoutAStartColourTheFadeStartsFromTheColourShown) {
  overlays().showBaseOverlays();
  post(0.0f, 200, -1);
  frame(0.1f);
  post(1.0f, 0, -1);
  frame(0.5f);
  EXPECT_EQ(control->colour.a, 100u) << "halfway from 200 down to 0";
}

TEST_F(OverlayFade, ColoursBlendByteByByte) {
  overlays().showBaseOverlays();
  fade()->startFade(1.0f, 0xFF00FF80u, nullptr, -1.0f);  // from 0
  frame(0.5f);
  // 0xFF is 255, and its half 127.5 is cut to 0x7F; 0x80 halves evenly to 0x40, and 0x00 stays.
  EXPECT_EQ(control->colourWord(), 0x7F007F40u) << "each byte halfway, truncated";
}

TEST_F(OverlayFade, BeforeTheOverlayIsOnTimeDoesNotRun) {
  post(0.5f, 255, 0);
  // 0.75 s in all, longer than the 0.5 s fade, so it would be over if time ran while the overlay
  // is off.
  frames(3, 0.25f);
  EXPECT_EQ(fade()->getElapsed(), 0.0f);
  EXPECT_EQ(control->colour.a, 0u) << "nothing drawn";
  EXPECT_FALSE(overlays().isScreenFadeActive());
  overlays().showBaseOverlays();
  frame(0.25f);
  // 0.25 s of 0.5 s: counted from the moment the overlay is shown, with none of the earlier frames
  // added.
  EXPECT_EQ(control->colour.a, 127u) << "the stored request runs once the overlay is on";
}

TEST_F(OverlayFade, ARecordTooShortForAFadeIsRefusedWithALogLine) {
  overlays().showBaseOverlays();
  // Puts opaque black on screen first, so that a refused record that still altered the fade would
  // show in the checks at the end.
  post(0.0f, 255, -1);
  frame(0.1f);
  KtCaptureLog log;
  // An 8-byte header and two 4-byte fields make the 16 bytes named in the log line. It is posted
  // under the fade's message name, so the size is what tells it from a real request.
  struct {
    MessageRecord header;
    int32_t kind;
    float time;
  } preset{{}, 1, 0.5f};
  bus.post(&preset.header, UiFadeRequest::kMessage, sizeof(preset));
  EXPECT_TRUE(log.contains("fade request of 16 bytes refused")) << log.text();
  frame(0.1f);
  EXPECT_EQ(control->colour.a, 255u) << "the colour shown stays";
  EXPECT_EQ(overlays().getFadeProgress(), 1.0f);
}
} // namespace
