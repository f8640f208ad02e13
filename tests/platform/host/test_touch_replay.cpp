// The touch replay: its reader over outside text (one table of faults) and its per-frame feed.
#include "platform/host/kt_touch_replay.h"

#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Parses replay text from memory, then plays the touches frame by frame through a responder into
// the shared KtTouchEventBuffer. A touch line gives frame, x, y, phase, identity and tap count;
// hold and green stand on lines of their own. feed hands out the touches due by the given frame
// once, while hold, restart and greenLight decide which program frame the file's numbers count
// from. The buffer is a singleton, so tests that feed reset it at both ends. This helper passes
// the size along, so a NUL inside the text reaches the parser.
KtErrorCode parse(KtTouchReplay& replay, const std::string& text) { return replay.parse(text.data(), text.size()); }

TEST(TouchReplay, ReadsLinesSkippingBlanksAndComments) {
  KtTouchReplay replay;
  // One text covers a comment, a blank line, CRLF, leading spaces, a number without its leading
  // zero and a last line without a newline. Two touches share frame 3: equal frames are allowed,
  // only going back is refused.
  ASSERT_EQ(parse(replay, "# frame x y phase id taps\n\n3 0.25 1 1 0 2\r\n3 0 0.5 2 7 1\n  9 1.0 .5 4 0 1"), 0);
  ASSERT_EQ(replay.count(), 3u);
  EXPECT_EQ(replay.event(0).frame, 3u);
  EXPECT_FLOAT_EQ(replay.event(0).x, 0.25f);
  EXPECT_EQ(replay.event(0).tapCount, 2u);
  EXPECT_EQ(replay.event(1).identity, 7u);
  EXPECT_EQ(replay.event(2).phase, 4u);
  EXPECT_FLOAT_EQ(replay.event(2).y, 0.5f);
  EXPECT_EQ(replay.lastFrame(), 9u);
}

TEST(TouchReplay, MalformedLinesAnswerACodeAndALogLine) {
  struct Case {
    const char* text;
    KtErrorCode code;
    const char* logged;
  };
  // Declared outside the table because a case keeps its c_str() pointer, which is valid only while
  // this string lives.
  const std::string longLine(300, '1');
  const Case cases[] = {
      {"1 0.5 0.5 1 0", KtErr::kMalformed, "line 1 is not"},
      {"1 0.5 0.5 1 0 1 9", KtErr::kMalformed, "line 1 is not"},
      {"1 1.5 0.5 1 0 1", KtErr::kMalformed, "X, Y from 0 to 1"},
      {"1 -0.5 0.5 1 0 1", KtErr::kMalformed, "is not"},
      {"1 nan 0.5 1 0 1", KtErr::kMalformed, "is not"},
      {"1 0.5 0.5 3 0 1", KtErr::kMalformed, "phase 3"},
      {"x 0.5 0.5 1 0 1", KtErr::kMalformed, "is not"},
      {"99999999999 0.5 0.5 1 0 1", KtErr::kMalformed, "is not"},
      {"5 0.5 0.5 1 0 1\n4 0.5 0.5 4 0 1", KtErr::kMalformed, "line 2 goes back to frame 4"},
      {longLine.c_str(), KtErr::kMalformed, "longer than"},
      {"green 5", KtErr::kMalformed, "more after \"green\""},
      {"greenish 0.5 0.5 1 0 1", KtErr::kMalformed, "is not"},
      {"green\n5 0.5 0.5 1 0 1\n4 0.5 0.5 4 0 1", KtErr::kMalformed, "line 3 goes back to frame 4"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtTouchReplay replay;
    EXPECT_EQ(parse(replay, c.text), c.code) << c.text;
    // The case with frame 5 then 4 has a good first line, so a parser that kept events as it went
    // would show a count of 1.
    EXPECT_EQ(replay.count(), 0u) << "nothing is kept from a bad replay";
    EXPECT_TRUE(log.contains(c.logged)) << c.text << " logged: " << log.text();
  }
  KtTouchReplay replay;
  // The size is explicit because the text is 15 characters and the NUL is the 16th. Built without
  // it, the string would end before the NUL and hold a valid line.
  const std::string withNul("1 0.5 0.5 1 0 1\0", 16);
  EXPECT_EQ(parse(replay, withNul), KtErr::kMalformed);
}

TEST(TouchReplay, AMissingFileIsAnIoErrorAndNullHoldsNothing) {
  KtCaptureLog log;
  KtTouchReplay replay;
  EXPECT_EQ(replay.open("/nonexistent/kova/replay.txt"), KtErr::kIoError);
  EXPECT_TRUE(log.contains("cannot open"));
  // The word null is taken as a variant and not as a path: it succeeds with no events.
  EXPECT_EQ(replay.open("null"), 0);
  EXPECT_EQ(replay.count(), 0u);
}

TEST(TouchReplay, LoadsAFile) {
  char path[] = "/tmp/kova_touch_replay_XXXXXX";
  // mkstemp replaces the X's in place, so path must be a writable array; afterwards it holds the
  // name to open and remove.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "0 0.5 0.5 1 0 1\n2 0.5 0.5 4 0 1\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  KtTouchReplay replay;
  EXPECT_EQ(replay.open(path), 0);
  EXPECT_EQ(replay.count(), 2u);
  std::remove(path);
}

TEST(TouchReplay, FeedsEachFramesTouchesThroughTheResponderOnce) {
  KtTouchEventBuffer::instance().reset();
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  KtTouchReplay replay;
  ASSERT_EQ(parse(replay, "1 0.5 0.25 1 0 1\n1 0.75 0.5 1 1 2\n3 0.5 0.25 4 0 1\n"), 0);
  EXPECT_EQ(replay.feed(0, responder), 0u);
  EXPECT_EQ(replay.feed(1, responder), 2u);
  EXPECT_EQ(replay.feed(1, responder), 0u) << "a frame is fed once";
  KtTouchEventBuffer& buffer = KtTouchEventBuffer::instance();
  // The swap comes between feeding and reading: the test looks at the buffer's events only once
  // the fed frame is closed.
  buffer.swapFrame();
  ASSERT_EQ(buffer.count(), 2);
  // The responder works over a 1024 by 768 area, yet the file's fractions come out of the buffer
  // unchanged.
  EXPECT_FLOAT_EQ(buffer.events()[0].x, 0.5f);
  EXPECT_FLOAT_EQ(buffer.events()[0].y, 0.25f);
  EXPECT_EQ(buffer.events()[1].tapCount, 2u);
  EXPECT_NE(buffer.events()[0].identity, buffer.events()[1].identity);
  EXPECT_NE(buffer.events()[0].identity, -1) << "finger 0 is a finger";
  // Touches are due when their frame is at or before the one fed, so feed(5) delivers the touch of
  // frame 3, which no earlier call reached.
  EXPECT_EQ(replay.feed(5, responder), 1u) << "a frame passed without a feed still delivers its touches later";
  buffer.reset();
}

TEST(TouchReplay, AHeldReplayCountsItsFramesFromTheRestart) {
  KtTouchEventBuffer::instance().reset();
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  KtTouchReplay replay;
  ASSERT_EQ(parse(replay, "1 0.5 0.25 1 0 1\n3 0.5 0.25 4 0 1\n"), 0);
  replay.hold();
  EXPECT_EQ(replay.feed(5, responder), 0u) << "nothing is fed while held";
  replay.restart();  // during program frame 20: the file's frame 0
  // restart() takes no frame and the last one fed was 5, so the next feed fixes the origin: 21
  // becomes file frame 1, which puts frame 0 at 20. Frame 23 is then file frame 3, where the
  // second touch is due.
  EXPECT_EQ(replay.feed(21, responder), 1u) << "program frame 21 is the file's frame 1";
  EXPECT_EQ(replay.feed(22, responder), 0u);
  EXPECT_EQ(replay.feed(23, responder), 1u);
  KtTouchEventBuffer::instance().reset();
}

TEST(TouchReplay, AHoldLineStartsTheReplayHeldUntilTheProgramRestartsIt) {
  KtTouchEventBuffer::instance().reset();
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  KtTouchReplay replay;
  ASSERT_EQ(parse(replay, "# keyed to the front end\nhold\n2 0.5 0.25 1 0 1\n3 0.5 0.25 4 0 1\n"), 0);
  EXPECT_EQ(replay.count(), 2u);
  EXPECT_TRUE(replay.isHeld());
  EXPECT_EQ(replay.feed(40, responder), 0u) << "held from the first frame";
  replay.restart();  // during program frame 50
  EXPECT_FALSE(replay.isHeld());
  // Program frame 51 is file frame 1, where nothing is due yet; the first touch waits for frame 2.
  EXPECT_EQ(replay.feed(51, responder), 0u);
  EXPECT_EQ(replay.feed(52, responder), 1u) << "the file's frame 2";
  ASSERT_EQ(parse(replay, "2 0.5 0.25 1 0 1\n"), 0);
  EXPECT_FALSE(replay.isHeld()) << "a file without the line starts at once";
  KtCaptureLog log;
  EXPECT_EQ(parse(replay, "holding\n"), KtErr::kMalformed) << "only the word alone";
  EXPECT_FALSE(replay.isHeld());
  KtTouchEventBuffer::instance().reset();
}

TEST(TouchReplay, TouchesAfterAGreenLineWaitForTheRaceAndCountFromItsGreenLight) {
  KtTouchEventBuffer::instance().reset();
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  KtTouchReplay replay;
  // a tap in the menus, then two in the race whose frames start again from its green light
  ASSERT_EQ(parse(replay, "2 0.5 0.5 1 0 1\n4 0.5 0.5 4 0 1\ngreen\n1 0.9 0.2 1 0 1\n3 0.9 0.2 4 0 1\n"), 0);
  ASSERT_EQ(replay.count(), 4u);
  // A single feed(4) delivers the touches of frames 2 and 4, and must stop at the green line
  // although the next touch has the lower frame 1.
  EXPECT_EQ(replay.feed(4, responder), 2u) << "the menu's tap, on its frames";
  EXPECT_TRUE(replay.isWaitingForGreen());
  EXPECT_EQ(replay.feed(500, responder), 0u) << "however long the race takes to load";
  replay.greenLight();  // during program frame 600
  EXPECT_FALSE(replay.isWaitingForGreen());
  // As after a restart, the first feed after the light counts as frame 1: 601 - 600 = 1, and 603
  // gives frame 3.
  EXPECT_EQ(replay.feed(601, responder), 1u) << "program frame 601 is frame 1 after the green light";
  EXPECT_EQ(replay.feed(602, responder), 0u);
  EXPECT_EQ(replay.feed(603, responder), 1u);
  replay.greenLight();
  // All four touches are out by now, so a second light that moved the origin again must not bring
  // any of them back.
  EXPECT_EQ(replay.feed(700, responder), 0u) << "a later green light changes nothing";

  KtTouchReplay plain;
  ASSERT_EQ(parse(plain, "1 0.5 0.5 1 0 1\n"), 0);
  plain.greenLight();
  EXPECT_EQ(plain.feed(1, responder), 1u) << "a green light without a \"green\" line keeps the file's frames";
  KtTouchEventBuffer::instance().reset();
}

} // namespace
