// Event lines from the command line and the console, and their queue.
#include "platform/host/kt_host_event.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Turns a line of text into an event and holds it in a queue until its frame comes. A line is an
// optional "N:" frame prefix, a word, and an argument that some words need, some allow and others
// refuse. post() returns the same kInvalid as parse() for a bad line and stores nothing. pop() is
// given the current frame and hands out the first event that is due; an event without a prefix is
// due at once.
TEST(HostEvent, ParsesEveryWordAndItsArgument) {
  struct Case {
    const char* line;
    KtHostEvent::Kind kind;
    // Stays -1 without a prefix, which keeps "no frame" apart from a real frame 0.
    int32_t frame;
    const char* text;  // null: no text
  };
  // Blanks around a line are trimmed but those inside an argument stay, so the url row keeps its "
  // now".
  const Case cases[] = {
      {"resign", KtHostEvent::kWillResignActive, -1, nullptr},
      {"active", KtHostEvent::kDidBecomeActive, -1, nullptr},
      {"  background \n", KtHostEvent::kDidEnterBackground, -1, nullptr},
      {"12:foreground", KtHostEvent::kWillEnterForeground, 12, nullptr},
      {"terminate", KtHostEvent::kWillTerminate, -1, nullptr},
      {"memorywarning", KtHostEvent::kMemoryWarning, -1, nullptr},
      {"url kova://race?track=3 now", KtHostEvent::kOpenUrl, -1, "kova://race?track=3 now"},
      {"localnotification", KtHostEvent::kLocalNotification, -1, nullptr},
      {"localnotification gift", KtHostEvent::kLocalNotification, -1, "gift"},
      {"0:remotenotification news", KtHostEvent::kRemoteNotification, 0, "news"},
      {"pushtoken 0a1b2c", KtHostEvent::kPushToken, -1, "0a1b2c"},
      {"pushfail no network", KtHostEvent::kPushFailed, -1, "no network"},
      {"defaults", KtHostEvent::kDefaultsChanged, -1, nullptr},
  };
  for (const Case& c : cases) {
    KtHostEvent event;
    ASSERT_EQ(KtHostEvent::parse(c.line, strlen(c.line), event), 0) << c.line;
    EXPECT_EQ(event.kind, c.kind) << c.line;
    EXPECT_EQ(event.frame, c.frame) << c.line;
    EXPECT_EQ(event.hasText, c.text != nullptr) << c.line;
    if (c.text) {
      EXPECT_STREQ(event.text, c.text);
    }
  }
}

TEST(HostEvent, ParsesScreenModes) {
  KtHostEvent event;
  const char* line = "screen 1920x1080,1280x720,640x480";
  ASSERT_EQ(KtHostEvent::parse(line, strlen(line), event), 0);
  EXPECT_EQ(event.kind, KtHostEvent::kScreenChange);
  ASSERT_EQ(event.modeCount, 3);
  EXPECT_EQ(event.modes[1].width, 1280);
  EXPECT_EQ(event.modes[1].height, 720);
  // The same event object is used again, so "none" also has to clear the three modes of the parse
  // before.
  ASSERT_EQ(KtHostEvent::parse("screen none", 11, event), 0);
  EXPECT_EQ(event.kind, KtHostEvent::kScreenChange);
  EXPECT_EQ(event.modeCount, 0);
}

TEST(HostEvent, RefusesMalformedLinesWithACodeAndALogLine) {
  const std::string longUrl = "url " + std::string(256, 'a');
  // Some rows test limits: nine screen modes, a url argument of 256 characters, and a ten-digit
  // frame, which is refused although 1234567890 would fit in an int32_t.
  const char* cases[] = {
      "",
      "sleep",
      "resign now",
      "url",
      "pushtoken   ",
      "12foreground",
      "1234567890:active",
      ":active",
      "screen",
      "screen 1920",
      "screen 1920x",
      "screen x1080",
      "screen 0x0",
      "screen 1920x1080;1280x720",
      "screen 1x1,1x1,1x1,1x1,1x1,1x1,1x1,1x1,1x1",
      "screen 1920x1080,",
      longUrl.c_str(),
  };
  for (const char* line : cases) {
    // A fresh capture for each line, so that an earlier refusal cannot satisfy the check for this
    // one.
    KtCaptureLog log;
    KtHostEvent event;
    EXPECT_EQ(KtHostEvent::parse(line, strlen(line), event), KtErr::kInvalid) << line;
    EXPECT_TRUE(log.contains("Event line refused")) << line;
  }
  KtHostEvent event;
  EXPECT_EQ(KtHostEvent::parse(nullptr, 0, event), KtErr::kInvalid);
}

// The reason names what is wrong: a frame that is not a number is not an unknown event.
TEST(HostEvent, TheRefusalSaysWhichPartOfTheLineIsWrong) {
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {{"x:resign", "the frame before ':' is not a whole number"},
               {":active", "the frame before ':' is not a whole number"},
               {"now:resign", "the frame before ':' is not a whole number"},
               {"12foreground", "frame prefix is N:"},
               {"sleep", "unknown event"},
               {"url", "argument missing"}};
  for (const auto& c : cases) {
    KtCaptureLog log;
    KtHostEvent event;
    EXPECT_EQ(KtHostEvent::parse(c.line, strlen(c.line), event), KtErr::kInvalid) << c.line;
    // Prefix and reason are searched for as one string, so the reason has to follow directly.
    // "12foreground" gets the hint about the prefix, not "unknown event".
    EXPECT_TRUE(log.contains(std::string("Event line refused: ") + c.reason)) << c.line << ": " << log.text();
  }
}

TEST(HostEvent, LengthBoundsTheLine) {
  KtHostEvent event;
  // Only the first six characters count, so the text needs no terminator after "resign".
  ASSERT_EQ(KtHostEvent::parse("resignXYZ", 6, event), 0);
  EXPECT_EQ(event.kind, KtHostEvent::kWillResignActive);
}

TEST(HostEventQueue, DeliversDueEventsInOrderAndHoldsLaterOnes) {
  KtHostEventQueue queue;
  // Posted first but due at frame 3. It must not block the two events behind it: they come out at
  // frame 0, frame 2 gives nothing, and frame 3 releases this one.
  ASSERT_EQ(queue.post("3:background"), 0);
  ASSERT_EQ(queue.post("resign"), 0);
  ASSERT_EQ(queue.post("url a"), 0);
  KtHostEvent event;
  ASSERT_TRUE(queue.pop(0, event));
  EXPECT_EQ(event.kind, KtHostEvent::kWillResignActive);
  ASSERT_TRUE(queue.pop(0, event));
  EXPECT_EQ(event.kind, KtHostEvent::kOpenUrl);
  EXPECT_FALSE(queue.pop(2, event));
  ASSERT_TRUE(queue.pop(3, event));
  EXPECT_EQ(event.kind, KtHostEvent::kDidEnterBackground);
  EXPECT_EQ(queue.size(), 0);
}

TEST(HostEventQueue, FullQueueRefusesWithoutLosingQueuedEvents) {
  KtCaptureLog log;
  KtHostEventQueue queue;
  for (int i = 0; i < KtHostEventQueue::kCapacity; ++i) ASSERT_EQ(queue.post("memorywarning"), 0);
  EXPECT_EQ(queue.post("resign"), KtErr::kNoMemory);
  // A malformed line gives kInvalid even when the queue is full, so the line is judged before the
  // room is.
  EXPECT_EQ(queue.post("nonsense"), KtErr::kInvalid);
  EXPECT_EQ(queue.size(), KtHostEventQueue::kCapacity);
  EXPECT_TRUE(log.contains("Event queue full"));
}
