// The developer alert's headless answers and the on-screen debug text.
#include "base/debug/kt_debug_alert.h"
#include "base/debug/kt_debug_text.h"
#include "base/sync/kt_signal.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the developer alert and the debug text without a screen and checks what they answer, log
// and draw. The alert answers at once instead of waiting for a person, so a test can compare the
// button index directly. AlertTextRecorder stands in for the drawing side and stores every draw
// call, shadows included. The last test joins both halves: an alert with an owner adds its box as
// messages to the shared KtDebugText, whose update then draws them.
TEST(DebugAlert, ButtonsFollowTheFlags) {
  KtCaptureLog log;
  KtDebugAlert alert;
  struct Case {
    uint32_t flags;
    std::vector<std::string> labels;
    int32_t answer;  // the last button shown
  } cases[] = {{0, {"OK"}, 0}, {1, {"OK"}, 0}, {2, {"Retry"}, 0}, {6, {"Retry", "Cancel"}, 1}, {7, {"OK", "Retry", "Cancel"}, 2}};
  // The flags add up bit by bit: 1 is OK, 2 is Retry, 4 is Cancel, and 0 falls back to OK. Flags 6
  // give Retry and Cancel, so the last button has index 1.
  for (const Case& c : cases) {
    EXPECT_EQ(alert.showButtons("Assert", "x == 0", c.flags), c.answer) << c.flags;
    std::vector<std::string> labels;
    for (const char* l : alert.lastLayout().label)
      if (l != nullptr) labels.emplace_back(l);
    EXPECT_EQ(labels, c.labels) << c.flags;
  }
  EXPECT_TRUE(log.contains("Assert: x == 0\n"));
  EXPECT_FLOAT_EQ(alert.lastLayout().metrics[0], 0.2f);
  EXPECT_EQ(alert.lastLayout().sizes[0], 76);
}

TEST(DebugAlert, ButtonCountOutsideOneToFourIsRefused) {
  KtDebugAlert alert;
  KtDebugAlertLayout layout;
  for (int32_t count : {0, 5}) {
    KtErrorScope scope;
    // A refused call returns 0, which is also the index of the first button, so the error scope is
    // needed to tell the two apart.
    EXPECT_EQ(alert.show(layout, "t", "m", count), 0);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
  }
  EXPECT_EQ(alert.show(layout, "t", "m", 4), 2);
}

TEST(DebugAlert, OwnerAndWaitingForAnotherObject) {
  KtDebugAlert alert;
  {
    KtErrorScope scope;
    EXPECT_EQ(alert.setOwner(nullptr), KtErr::kFailed);
  }
  int owner = 0;
  EXPECT_EQ(alert.setOwner(&owner), 0);
  EXPECT_EQ(alert.getOwner(), &owner);
  EXPECT_EQ(alert.detach(), 0);
  EXPECT_EQ(alert.poll(), KtErr::kTimedOut);  // the answer signal is clear after an answer
  KtSignal other(false, true);
  EXPECT_EQ(alert.waitWith(&other, 1000), 0);
  KtSignal never(false, false);
  // The zero timeout makes the wait on a signal that is not set return at once instead of
  // blocking.
  EXPECT_EQ(alert.waitWith(&never, 0), KtErr::kTimedOut);
}

namespace {
struct Drawn {
  std::string text;
  float x, y;
  uint32_t colour;
};
class AlertTextRecorder final : public KtDebugTextTarget {
public:
  std::vector<Drawn> drawn;
  // The text is copied into a std::string, so the record stays valid after the caller's buffer is
  // gone.
  void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) override {
    EXPECT_FLOAT_EQ(style.scale, 1.0f);
    drawn.push_back({text, x, y, style.colour});
  }
};
} // namespace

TEST(DebugText, DrawsShadowedTextAndLinesDownTheLeft) {
  KtDebugText text;
  AlertTextRecorder target;
  text.setTarget(&target);
  text.drawText(0.5f, 0.5f, "fps %d", 60);
  // One text makes two draws, the black shadow first and the white text over it, so the odd
  // indices below are the visible texts.
  ASSERT_EQ(target.drawn.size(), 2u);
  EXPECT_EQ(target.drawn[0].colour, 0xff000000u);
  EXPECT_FLOAT_EQ(target.drawn[0].x, 0.5f + 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(target.drawn[0].y, 0.5f - 1.0f / 576.0f);
  EXPECT_EQ(target.drawn[1].colour, 0xffffffffu);
  EXPECT_EQ(target.drawn[1].text, "fps 60");
  target.drawn.clear();
  text.update(0.016);
  for (int i = 0; i < 3; ++i) text.printLine("line %d", i);
  ASSERT_EQ(target.drawn.size(), 6u);
  // Three lines make six draws. The white ones step by 0.025 in y: 0, 0.025, 0.05.
  EXPECT_FLOAT_EQ(target.drawn[1].y, 0.0f);
  EXPECT_FLOAT_EQ(target.drawn[3].y, 0.025f);
  EXPECT_FLOAT_EQ(target.drawn[5].y, 0.05f);
  EXPECT_FLOAT_EQ(target.drawn[5].x, -0.05f);
  std::string longText(3000, 'y');
  text.drawText(0, 0, "%s", longText.c_str());
  // The 3000 characters are cut to 1023, not refused.
  EXPECT_EQ(target.drawn.back().text.size(), 1023u);
}

TEST(DebugText, TimedMessagesSlideInAndExpire) {
  KtDebugText text;
  AlertTextRecorder target;
  text.setTarget(&target);
  ASSERT_EQ(text.addMessage(0.5, 0, "gone"), 0);
  ASSERT_EQ(text.addMessage(10.0, 2, "stays"), 0);
  text.update(1.0);
  EXPECT_EQ(text.messageCount(), 1u);
  ASSERT_EQ(target.drawn.size(), 2u);
  EXPECT_EQ(target.drawn[1].text, "stays");
  // After one second x has gone from 1.1 to 0.9. The sum is done in double and then narrowed to
  // float.
  EXPECT_FLOAT_EQ(target.drawn[1].x, float(1.1 - 0.2 * 1.0));
  EXPECT_FLOAT_EQ(target.drawn[1].y, float(1.0 - 0.05));
}

TEST(DebugText, HeadlessTextGoesToTheLog) {
  KtCaptureLog log;
  KtDebugText text;
  text.printLine("frame %d", 3);
  ASSERT_EQ(text.addMessage(2.0, 0, "saved"), 0);
  text.update(0.1);
  EXPECT_TRUE(log.contains("frame 3\n"));
  EXPECT_TRUE(log.contains("saved\n"));
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(text.lineCounter(), 0u);
}

TEST(DebugAlert, AnAttachedAlertAlsoShowsItsBoxAsDeveloperText) {
  KtDebugAlert alert;
  KtDebugText& text = KtDebugText::instance();
  AlertTextRecorder target;
  text.setTarget(&target);
  text.update(1000.0);  // nothing left over from other tests
  KtCaptureLog log;
  EXPECT_EQ(alert.showButtons("Assert", "headless", 0), 0);
  EXPECT_EQ(text.messageCount(), 0u) << "without a render task only the log hears it";
  ASSERT_EQ(alert.setOwner(&target), 0);
  EXPECT_EQ(alert.showButtons("Assert", "x == 0", 7), 2) << "still answers at once";
  EXPECT_EQ(text.messageCount(), 4u);
  // A step of zero seconds draws the messages without ageing them.
  text.update(0.0);
  std::vector<std::string> shown;
  for (const Drawn& d : target.drawn)
    if (d.colour == 0xffffffffu) shown.push_back(d.text);
  // The mark behind Cancel stands on the button whose index, 2, was the answer.
  EXPECT_EQ(shown, (std::vector<std::string>{"Assert: x == 0", "[0] OK", "[1] Retry", "[2] Cancel <"}));
  ASSERT_EQ(alert.detach(), 0);
  EXPECT_EQ(alert.getOwner(), nullptr);
  EXPECT_EQ(alert.showButtons("Assert", "detached", 1), 0);
  EXPECT_EQ(text.messageCount(), 4u);
  text.update(1000.0);
  // The shared text outlives this test, so it must let go of the local target before that is
  // destroyed.
  text.setTarget(nullptr);
}
