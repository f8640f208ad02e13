// op_popup: the priority queue, pre-emption, cancelling, the counted body and menu input.
#include "overlays/op_popup.h"

#include "overlay_test_world.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One request's callbacks, writing "show A", "close A 1" into a shared story.
struct PopupProbe {
  PopupProbe(std::string name, std::vector<std::string>* story) : name(std::move(name)), story(story) {}
  void onShow(int32_t) { story->push_back("show " + name); }
  void onClose(UiPopupButtonAnswer* answer) { story->push_back("close " + name + " " + std::to_string(answer->result)); }
  // A one-shot answer: closeNow is copied into the answer and then cleared, so setting it to 1
  // closes the request on its next update and a later update answers 0 again.
  void onUpdate(float, UiPopupUpdateAnswer* answer) { answer->close = closeNow, closeNow = 0; }
  std::string name;
  std::vector<std::string>* story;
  uint8_t closeNow = 0;
};

class OpPopupTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    // The shared-string allocator is global state, so the previous one is kept for TearDown() to
    // restore.
    previousTexts = KtSharedString::getAllocator();
    KtSharedString::setAllocator(&KtMemorySystem::getDefault());
    setInt("ui.op_popups.introStartFrame", "0");
    setInt("ui.op_popups.introEndFrame", "30");  // half a second each way
    setNumber("ui.op_popups.introAnimSpeed", "1");
    // The settings above are written first so that the overlays start with them already in place.
    start();
  }
  void TearDown() override {
    // The base world is torn down before the allocator is switched back, so shared strings
    // released on the way still meet the allocator set in SetUp().
    OverlayTestWorld::TearDown();
    KtSharedString::setAllocator(previousTexts);
  }
  OP_Popup& popup() { return *overlay<OP_Popup>(OverlayPageManager::kPopup); }
  // Posts a request as a poster would; the probe answers for it.
  PopupProbe& post(const char* name, int32_t priority, int32_t kind = 0, uint32_t flags = 0) {
    // Probes are held by pointer because the callbacks below bind the probe's address. The vector
    // may reallocate on a later post, but the probe itself stays put, and so does the reference
    // returned to the test.
    probes.push_back(std::make_unique<PopupProbe>(name, &story));
    PopupProbe& probe = *probes.back();
    const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(&probe, &PopupProbe::onUpdate);
    // The probe's name doubles as the title key, which lets frontKey() tell the tests whose
    // request is at the front.
    UiPopupRequest request(priority, name, &update, 0, 0, 0, 0);
    request.contentKind = kind;
    request.flags = flags;
    request.showCallback = UiPopupShowCallback::fromMember(&probe, &PopupProbe::onShow);
    request.secondCallback = UiPopupButtonCallback::fromMember(&probe, &PopupProbe::onClose);
    uiPostRequest(bus, request);
    return probe;
  }
  // Frames until the pop-up settles (on screen and active, or idle).
  void settle() { frames(40, 1.0f / 30.0f); }
  // An unused front slot gives "-", so a comparison with an expected name fails readably instead
  // of reading a stale request.
  const char* frontKey() { return popup().getFrontSlot().inUse != 0 ? popup().getFrontRequest().textKey : "-"; }

  std::vector<std::string> story;
  // Kept in posting order, so probes[i] answers for the i-th post of the test, whether or not that
  // request was accepted.
  std::vector<std::unique_ptr<PopupProbe>> probes;
  KtIAllocPool* previousTexts = nullptr;
};

TEST_F(OpPopupTest, LowerPriorityValuesShowFirstAndEachFollowsTheLast) {
  // The less urgent request is posted first, so the order seen below can only come from the
  // priorities.
  PopupProbe& five = post("five", 5);
  PopupProbe& two = post("two", 2);
  settle();
  EXPECT_EQ(popup().getState(), UiPage::kActive);
  EXPECT_STREQ(frontKey(), "two");
  two.closeNow = 1;
  settle();
  five.closeNow = 1;
  settle();
  EXPECT_EQ(story, (std::vector<std::string>{"show two", "close two 0", "show five", "close five 0"}));
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
  EXPECT_FALSE(overlays().isPopupShown());
}

TEST_F(OpPopupTest, AnUrgentRequestSendsAnUnansweredOneOffAndItComesBack) {
  post("three", 3);
  settle();
  PopupProbe& one = post("one", 1);
  settle();
  EXPECT_STREQ(frontKey(), "one");
  // Closing "one" frees the front, and "three" must return without being posted again.
  one.closeNow = 1;
  settle();
  EXPECT_STREQ(frontKey(), "three");
  EXPECT_EQ(story, (std::vector<std::string>{"show three", "show one", "close one 0", "show three"}))
      << "the pre-empted request is not closed, only shown again";
}

TEST_F(OpPopupTest, AnAnsweredFrontIsNotPreEmpted) {
  PopupProbe& three = post("three", 3);
  settle();
  three.closeNow = 1;
  frame(1.0f / 30.0f);  // its outro starts
  // This has to hold before "one" is posted: were the front still active and unanswered, the case
  // would be testing pre-emption instead.
  ASSERT_EQ(popup().getState(), UiPage::kOff);
  post("one", 1);
  settle();
  EXPECT_EQ(story, (std::vector<std::string>{"show three", "close three 0", "show one"}));
}

TEST_F(OpPopupTest, ASecondUniqueKindRequestIsIgnored) {
  post("first", 9, OP_Popup::kUniqueKind);
  // The second request has the lower value, 8 against 9, so it would come to the front if it were
  // queued. That "first" shows, and that the pop-up goes idle once it closes, proves the second
  // was discarded and not merely delayed.
  post("second", 8, OP_Popup::kUniqueKind);
  EXPECT_TRUE(overlays().isPopupQueued(OP_Popup::kUniqueKind));
  settle();
  EXPECT_STREQ(frontKey(), "first");
  probes[0]->closeNow = 1;
  settle();
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
  EXPECT_FALSE(overlays().isPopupQueued(OP_Popup::kUniqueKind));
}

TEST_F(OpPopupTest, CancellingAWaitingKindLeavesTheShownOne) {
  post("shown", 1, 3);
  settle();
  post("waiting", 5, 4);
  post("waiting too", 6, 4);
  // One call removes both waiting requests of kind 4, while the shown one, of kind 3, keeps the
  // screen.
  overlays().cancelPopup(4);
  EXPECT_FALSE(overlays().isPopupQueued(4));
  settle();
  EXPECT_STREQ(frontKey(), "shown");
  EXPECT_EQ(popup().getState(), UiPage::kActive);
}

TEST_F(OpPopupTest, CancellingBeforeTheFrontIsActiveLeavesIt) {
  struct Case {
    const char* what;
    int framesFirst;  // 0: still waiting in the front slot; 1: in its intro
    bool all;
  };
  for (const Case& c : {Case{"kind while waiting", 0, false}, Case{"kind in the intro", 1, false},
                        Case{"all while waiting", 0, true}, Case{"all in the intro", 1, true}}) {
    SCOPED_TRACE(c.what);
    story.clear();
    post("front", 1, 5);
    // With framesFirst at 0 no frame runs, so the request is cancelled before the pop-up has seen
    // an update; with 1 it has just begun its intro.
    frames(c.framesFirst, 1.0f / 30.0f);
    if (c.all) overlays().cancelAllPopups();
    else overlays().cancelPopup(5);
    settle();
    EXPECT_EQ(popup().getState(), UiPage::kActive);
    EXPECT_EQ(story, std::vector<std::string>{"show front"});
    // The probes pile up over the four cases, so the current one is at the back. Closing it leaves
    // the pop-up idle for the next case, and the story is cleared there.
    probes.back()->closeNow = 1;
    settle();
  }
}

TEST_F(OpPopupTest, CancellingTheShownKindClosesItWithoutItsCloseCallback) {
  post("shown", 1, 3);
  settle();
  overlays().cancelPopup(3);
  settle();
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
  // No "close" entry follows the show. This differs from cancelAllPopups(), which does run the
  // close callback of the shown request, with -1.
  EXPECT_EQ(story, std::vector<std::string>{"show shown"});
}

TEST_F(OpPopupTest, CancelAllClosesTheShownOneWithNoButtonAndNothingFollows) {
  post("shown", 1);
  settle();
  post("waiting", 4);
  overlays().cancelAllPopups();
  settle();
  // -1: no button was pressed (0 would read as the first one)
  EXPECT_EQ(story, (std::vector<std::string>{"show shown", "close shown -1"}));
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
}

TEST_F(OpPopupTest, ACountedBodyCountsForOneSecondUnderItsCap) {
  RecordingControl& body = bind(OverlayPageManager::kPopup, "top_sub_text");
  struct Case {
    uint32_t cap;
    const char* start;
    const char* end;
  };
  // The count runs from 99990 to 100010. Cap 0x100 stops it at "+99 999", while 0x200 and no cap
  // both reach "100 010", since that value is still below whatever limit the larger cap sets.
  for (const Case& c : {Case{0x100, "99 990", "+99 999"}, Case{0x200, "99 990", "100 010"},
                        Case{0, "99 990", "100 010"}}) {
    SCOPED_TRACE(c.end);
    UiPopupRequest request(1, "count", nullptr, 0, 0, 0, 0);
    request.flags = OP_Popup::kFlagBody | OP_Popup::kFlagCounted | c.cap;
    request.countStart = 99990, request.countEnd = 100010;
    uiPostRequest(bus, request);
    // A frame of zero length puts the request on screen without advancing time, so the body still
    // reads the start value.
    frame(0.0f);
    EXPECT_EQ(body.text, c.start);
    // 16 frames of 1/30 s make about 0.53 s, just over the half-second intro. The 31 frames
    // further down make about 1.03 s, just over the one-second count.
    frames(16, 1.0f / 30.0f);  // the intro
    ASSERT_EQ(popup().getState(), UiPage::kActive);
    EXPECT_NE(body.text, c.end) << "still counting";
    frames(31, 1.0f / 30.0f);
    EXPECT_EQ(body.text, c.end);
    popup().cancelAll();
    settle();
  }
}

TEST_F(OpPopupTest, MenuInputIsBlockedOnlyWhileARequestThatAsksIsShown) {
  for (uint8_t block : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(block));
    UiPopupRequest request(1, "input", nullptr, 0, 0, 0, 0);
    request.blockMenuInput = block;
    uiPostRequest(bus, request);
    settle();
    // Going through both values shows that the block follows the request's own field. The check
    // after cancelAll() shows that a block is lifted again when its request leaves.
    EXPECT_EQ(MenuPageHistory::instance().isInputBlocked(), block != 0);
    popup().cancelAll();
    settle();
    EXPECT_FALSE(MenuPageHistory::instance().isInputBlocked());
  }
}

TEST_F(OpPopupTest, EachKindHasItsLayout) {
  struct Case {
    int32_t kind;
    PopupLayoutKind layout;
  };
  for (const Case& c : {Case{8, PopupLayoutKind::kVip}, Case{9, PopupLayoutKind::kWelcomePack},
                        Case{11, PopupLayoutKind::kBoss}, Case{13, PopupLayoutKind::kBoss},
                        Case{15, PopupLayoutKind::kRetry}, Case{16, PopupLayoutKind::kRetry},
                        Case{17, PopupLayoutKind::kEnergy}, Case{18, PopupLayoutKind::kEnergy},
                        Case{22, PopupLayoutKind::kSkipLevel}, Case{24, PopupLayoutKind::kChampionships},
                        Case{0, PopupLayoutKind::kStandard}, Case{10, PopupLayoutKind::kStandard},
                        Case{14, PopupLayoutKind::kStandard}, Case{23, PopupLayoutKind::kStandard},
                        Case{-1, PopupLayoutKind::kStandard}})
    EXPECT_EQ(OP_Popup::layoutForKind(c.kind), c.layout) << c.kind;
}

TEST_F(OpPopupTest, TheTitleKeyOutlivesThePostersText) {
  auto key = std::make_unique<char[]>(32);
  std::strcpy(key.get(), "lng_freed_by_poster");
  {
    UiPopupRequest request(1, key.get(), nullptr, 0, 0, 0, 0);
    uiPostRequest(bus, request);
  }
  // make_unique zero-fills the 32 bytes and only the first 31 are overwritten, so the buffer stays
  // terminated. A pop-up that kept the poster's pointer would show a run of x or read freed
  // memory; the local request is gone by now as well.
  std::memset(key.get(), 'x', 31);
  key.reset();
  settle();
  EXPECT_STREQ(frontKey(), "lng_freed_by_poster");
}

TEST_F(OpPopupTest, RequestsBeyondFiveWaitInOrderAndNoneIsLost) {
  KtCaptureLog log;
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (const char* name : names) post(name, 2);
  // Seven requests of equal priority: five fill the slots and two wait behind them. Equal
  // priorities keep their posting order, so the loop below expects a to g.
  EXPECT_EQ(popup().getOverflowCount(), 2u);
  EXPECT_TRUE(log.contains("op_popup: 2 requests wait behind the queue")) << log.text();
  for (size_t i = 0; i < std::size(names); ++i) {
    settle();
    ASSERT_STREQ(frontKey(), names[i]);
    probes[i]->closeNow = 1;
  }
  settle();
  EXPECT_EQ(popup().getState(), UiPage::kIdle);
}

TEST_F(OpPopupTest, TheWaitBehindTheQueueIsBoundedAndARefusedRequestIsLogged) {
  KtCaptureLog log;
  const uint32_t accepted = OP_Popup::kSlots + OP_Popup::kOverflowCapacity;
  std::vector<std::string> names;
  // The loop includes i == accepted, which makes one name more than the slots and the overflow can
  // hold together. That last post is the one refused.
  for (uint32_t i = 0; i <= accepted; ++i) names.push_back("p" + std::to_string(i));
  // The names are complete before the first post, so the vector no longer grows while their
  // c_str() pointers are in use. Kind 3 is there to be found in the log line.
  for (const std::string& name : names) post(name.c_str(), 2, 3);
  EXPECT_EQ(popup().getOverflowCount(), OP_Popup::kOverflowCapacity);
  EXPECT_TRUE(log.contains("requests already wait behind the queue; a request of kind 3 is dropped")) << log.text();
  for (uint32_t i = 0; i < accepted; ++i) {
    settle();
    ASSERT_STREQ(frontKey(), names[i].c_str()) << "the accepted ones keep their order";
    probes[i]->closeNow = 1;
  }
  settle();
  EXPECT_EQ(popup().getState(), UiPage::kIdle) << "the refused one never comes";
}

TEST_F(OpPopupTest, AFullQueueDoesNotPreEmptTheFront) {
  post("front", 5);
  settle();
  // The front and these four fill the five slots, so "urgent" has to wait behind the queue
  // although its value is the lowest.
  for (const char* name : {"w1", "w2", "w3", "w4"}) post(name, 6);
  post("urgent", 1);  // no slot for the front to return to: it stays
  settle();
  EXPECT_STREQ(frontKey(), "front");
  EXPECT_EQ(popup().getState(), UiPage::kActive);
  probes[0]->closeNow = 1;
  settle();
  // Once the front closes, "urgent" goes ahead of w1 to w4: from then on its priority 1 counts
  // against their 6.
  EXPECT_STREQ(frontKey(), "urgent");
}

// The currency overlay's counters as the pop-up finds them through the manager.
class FakeCounters : public OverlayPageManager::CurrencyCounters {
public:
  bool isElementEnabled(int32_t element) const override { return enabled[element]; }
  void setElementEnabled(int32_t element, bool on) override { enabled[element] = on; }
  uint8_t getElementLayer(int32_t element) const override { return layers[element]; }
  void setElementLayer(int32_t element, uint8_t layer) override { layers[element] = layer; }
  // Indexed by element, with three different layers below so that restoring the wrong element's
  // layer would show.
  bool enabled[3] = {true, true, true};
  uint8_t layers[3] = {5, 6, 7};
};

TEST_F(OpPopupTest, TheCountersAskedForAreLiftedAboveThePopupAndPutBack) {
  FakeCounters counters;
  // The manager is handed the address of a local, so the last statement of the test clears it
  // before the object goes out of scope. The checks in between are EXPECTs, which do not return
  // early.
  overlays().setCurrencyCounters(&counters);
  post("energy and stars", 1, 0, 0x10000 | 0x20000);
  settle();
  // stars (0) and energy (2) just above the backdrop at 48, and not pressable; gems (1) untouched
  EXPECT_EQ(counters.layers[0], 49);
  EXPECT_EQ(counters.layers[1], 6);
  EXPECT_EQ(counters.layers[2], 49);
  EXPECT_FALSE(counters.enabled[0]);
  EXPECT_TRUE(counters.enabled[1]);
  EXPECT_FALSE(counters.enabled[2]);
  popup().cancelAll();
  settle();
  EXPECT_EQ(counters.layers[0], 5);
  EXPECT_EQ(counters.layers[2], 7);
  EXPECT_TRUE(counters.enabled[0]);
  EXPECT_TRUE(counters.enabled[2]);
  overlays().setCurrencyCounters(nullptr);
}

} // namespace
