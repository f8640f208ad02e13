// Lists: filing the page's controls, binding items to rows, activation and pad selection, and
// the motions as scripts at a fixed step over scripted touches: drags with their rubber band,
// wrap-around with its ticks, flicks that settle or coast, carousel taps and scripted commands.
#include "ui/framework/ui_list.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "framework/game_services.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_test_step.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_test_ui_services.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

#include "ui_test_cue_player.h"
#include "ui_test_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {
using kt_test::kDt;
// Rows lie at y = 0.3, 0.5, 0.7 and 0.9. The tests give their drags in these units, so 0.2 of
// finger travel is one item.
constexpr float kSpacing = 0.2f;  // between the markers, in screen units
// There is one more row than there are such markers, so a built list has four rows, 0 to 3.
constexpr int32_t kOnMarkers = 3;

// A row that answers hits in its band of the screen (its marker's y, half a spacing each way).
class TestRow : public UiControlButton {
public:
  TestRow(KtIUIServices* services, float y) : UiControlButton(services), y(y) {}
  // The bands meet without overlapping: row 1 at 0.5 answers between 0.4 and 0.6, so a touch hits
  // at most one row.
  bool hitTest(float, float py) const override { return std::fabs(py - y) < kSpacing / 2; }
  float y;
};

// The list's touch area: the whole screen.
class TestListControl : public UiControlList {
public:
  using UiControlList::UiControlList;
  bool hitTest(float, float) const override { return true; }
};

// build() makes the list and its controls, activate() starts it, and frame() then drives it. The
// list holds plain pointers to rows, markers and buttons owned here, so a test that builds more
// than once drops the list first and clears the containers afterwards.
class UiListTest : public ::testing::Test, public UiTestValues {
protected:
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    input.attach(nullptr, &inputSystem);
    input.loadTweakables();  // no thresholds: any movement pans
    cues.attach(&sound);
  }
  void TearDown() override {
    // The list goes while its rows, markers and the pool it was made with still exist.
    list.reset();
    KtTouchEventBuffer::instance().reset();
    values.reset();  // its pool goes before the base
  }
  // A list over a vertical stack: top marker, kOnMarkers rows and the bottom marker, kSpacing
  // apart from y = 0.1 down; rows 0..kOnMarkers (the last rests on the bottom marker).
  void build(const UiListOptions& options, int32_t items) {
    list = std::make_unique<UiList>(&pool, options);
    list->input = &input;
    list->cues = &cues;
    list->setListControl(&listControl);
    auto marker = [this](int32_t kind, int32_t id, float y) {
      // A deque does not move its elements when it grows at the end, so the pointers given to the
      // list stay valid as more markers and rows are added.
      markers.emplace_back(&services);
      UiControlButtonNode& node = markers.back();
      node.setNodeKind(kind), node.setNodeId(id);
      KtMatrix4 world;
      // The matrix is in pixels on a 1280 by 720 screen with y pointing up, whereas touches have y
      // pointing down from 0 to 1. The top marker at y = 0.1 therefore gets (1 - 0.1) * 720 = 648.
      world.col[3].x = 640.0f, world.col[3].y = (1.0f - y) * 720.0f;
      node.setCachedMatrix(world);
      list->addControl(&node, nullptr);
    };
    marker(UiControlButtonNode::kTop, 0, 0.1f);
    for (int32_t i = 0; i < kOnMarkers; ++i) marker(UiControlButtonNode::kOn, i, 0.3f + kSpacing * float(i));
    marker(UiControlButtonNode::kBottom, 0, 0.3f + kSpacing * kOnMarkers);
    for (int32_t i = 0; i <= kOnMarkers; ++i) {
      rows.emplace_back(&services, 0.3f + kSpacing * float(i));
      // The button id is the index under which the list files the row, so rows[i] here is also the
      // list's row i.
      rows.back().setButtonId(i);
      list->addControl(&rows.back(), nullptr);
    }
    // Item ids start at 100, which keeps them apart from row numbers and from the negative answers
    // of update(); rowItem() takes the 100 off again.
    for (int32_t j = 0; j < items; ++j) buttons.push_back(std::make_unique<UiButton>(100 + j));
    // The table is completed before its data() is passed on, since a later push_back could move it
    // and leave the list a stale pointer.
    for (auto& b : buttons) itemTable.push_back(b.get());
    if (items > 0) list->setExtraControls(items, itemTable.data());
  }
  // The settings instance "test" with the fields given, under the list's collection.
  void settings(const std::vector<std::pair<std::string, std::string>>& fields) {
    collection("ui.list.list_settings", "UiListSettings", {"test"});
    for (const auto& [key, value] : fields)
      set(instance("ui.list.list_settings", "UiListSettings", 0) + "." + key, value, GameValueCode::kFloat);
  }
  // Lengths such as bounce_limit count in spacings: 0.5 is half a row, or 0.1 of the screen. Tests
  // that use these values activate the list with the name "test", and tests passing null run
  // without settings.
  void standardSettings() {
    settings({{"bounce_limit", "0.5"}, {"bounce_back_speed", "2"}, {"threshold_speed", "1"},
              {"coast_limit_velocity", "3"}, {"coast_end_velocity", "0.5"}, {"friction", "2"},
              {"coast_bounce_limit", "0.3"}, {"tap_to_snap_duration", "0.25"},
              {"transitionBounceBackLimit", "0.25"}, {"transitionDuration", "0.5"}});
  }
  void touch(uint32_t phase, float y) {
    KtTouchEvent event;
    event.x = 0.5f, event.y = y, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // One frame: the touches, the input, the list's update and animate.
  int32_t frame() {
    KtTouchEventBuffer::instance().swapFrame();
    input.update(kDt);
    // The list reads the touches of this step's input update, then moves. The answer is the id of
    // the pressed item, -1 for none, or -2 when a tap started a snap.
    const int32_t pressed = list->update();
    list->animate(kDt);
    return pressed;
  }
  // A finger down at y, moved by dy a frame for frames frames, then lifted.
  void drag(float y, float dy, int frames, bool lift = true) {
    touch(KtTouchEvent::kBegan, y);
    // The begin gets a frame of its own, so the moves that follow are measured from y.
    frame();
    for (int i = 0; i < frames; ++i) {
      y += dy;
      touch(KtTouchEvent::kMoved, y);
      frame();
    }
    // With lift false the finger stays down, which lets a test look at the drag itself before any
    // release motion begins.
    if (!lift) return;
    touch(KtTouchEvent::kEnded, y);
    frame();
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // Counts the ticks since the previous call, because m_mark stays behind the last call examined.
  // A test can therefore call it once and ignore the answer to discard earlier ticks.
  int ticks() {
    int count = 0;
    for (; m_mark < sound.getCallCount(); ++m_mark)
      if (sound.getCall(m_mark)->call == UiTestCuePlayer::Call::Post && sound.getCall(m_mark)->events[0] == 284) ++count;
    return count;
  }
  int32_t rowItem(int32_t row) const {
    // The row is asked for its button rather than the list for its items, so this checks the
    // binding that a player would see.
    const UiButton* button = rows[size_t(row)].getButton();
    return button != nullptr ? button->getButtonId() - 100 : -1;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  UiInput input;
  UiTestCuePlayer sound;
  UiAudioCues cues;
  TestListControl listControl{&services};
  std::deque<UiControlButtonNode> markers;
  std::deque<TestRow> rows;
  std::vector<std::unique_ptr<UiButton>> buttons;
  std::vector<UiButton*> itemTable;
  std::unique_ptr<UiList> list;
  uint32_t m_mark = 0;
};

UiListOptions momentumList(bool wrap) {
  UiListOptions options;
  options.wrap = wrap;
  options.momentum = true;
  options.sounds = true;
  return options;
}
} // namespace

TEST_F(UiListTest, ControlsAreFiledByKindAndTheAxisRunsFromTheLastRowToTheFirst) {
  build(momentumList(false), 10);
  EXPECT_EQ(list->getRowCount(), uint32_t(kOnMarkers + 1));
  // Three and not five: the top and bottom markers bound the axis but are not counted.
  EXPECT_EQ(list->getMarkerCount(), uint32_t(kOnMarkers));
  EXPECT_EQ(markers[1].getList(), list.get()) << "a marker keeps its list";
  EXPECT_EQ(listControl.getList(), list.get());
  ASSERT_TRUE(list->measureAxis(false));
  EXPECT_NEAR(list->getSpacing(), kSpacing, 1e-6f);
  UiControl stranger(&services);
  list->addControl(&stranger, nullptr);
  EXPECT_EQ(list->getRowCount(), uint32_t(kOnMarkers + 1)) << "other controls are ignored";
  UiControlScroll scroll(&services);
  list->addControl(&scroll, nullptr);
  EXPECT_EQ(list->getScrollBar(), &scroll);
  list->setListControl(nullptr);
  EXPECT_EQ(listControl.getList(), nullptr) << "the old list control is unbound";
  list->clearControls();
  EXPECT_EQ(list->getRowCount(), 0u);
  EXPECT_FALSE(list->measureAxis(false)) << "no markers: nothing to measure";
}

// A package freed before the page that owns its list: the list forgets its list control, rows and
// markers as they go, and neither its reset (the page's end) nor its own end touches them.
TEST_F(UiListTest, ControlsFreedBeforeTheirListAreForgotten) {
  auto owned = std::make_unique<UiList>(&pool, momentumList(false));
  auto area = std::make_unique<TestListControl>(&services);
  auto marker = std::make_unique<UiControlButtonNode>(&services);
  auto row = std::make_unique<UiControlButton>(&services);
  // The kind has to be set before addControl, which files a marker by it.
  marker->setNodeKind(UiControlButtonNode::kOn);
  owned->setListControl(area.get());
  owned->addControl(marker.get(), nullptr);
  owned->addControl(row.get(), nullptr);
  ASSERT_EQ(marker->getList(), owned.get());
  ASSERT_EQ(row->getList(), owned.get());
  ASSERT_EQ(owned->getMarkerCount(), 1u);
  area.reset();
  marker.reset();
  row.reset();
  EXPECT_EQ(owned->getListControl(), nullptr);
  EXPECT_EQ(owned->getMarkerCount(), 0u);
  EXPECT_EQ(owned->getRow(0), nullptr);
  EXPECT_FALSE(owned->measureAxis(false)) << "no marker left to measure";
  // Called twice to show that a reset also copes with a list that has been reset already.
  owned->reset();  // a momentum list's reset clears its rows' looks
  owned.reset();   // under the sanitiser, a pointer kept to any of them would fail here
}

// A list that goes first leaves its rows no pointer back: they outlive it while their package does.
TEST_F(UiListTest, RowsOutlivingTheirListKeepNoPointerToIt) {
  UiControlButton row(&services);
  {
    // The list lives in an inner scope, so it is destroyed while the row still exists and can be
    // asked for its list.
    UiList gone(&pool, momentumList(false));
    gone.addControl(&row, nullptr);
    ASSERT_EQ(row.getList(), &gone);
  }
  EXPECT_EQ(row.getList(), nullptr);
}

TEST_F(UiListTest, AControlThatCannotBeFiledIsDroppedWith12) {
  build(momentumList(false), 0);
  KtCaptureLog log;
  KtErrorScope scope;
  TestRow far(&services, 0.5f);
  // Ids are row indexes, so the first one that does not fit is kMaxControls itself.
  far.setButtonId(int32_t(UiList::kMaxControls));
  list->addControl(&far, nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("past the list"));
  EXPECT_EQ(list->getRowCount(), uint32_t(kOnMarkers + 1)) << "dropped, the others kept";
  TestRow more(&services, 0.5f);
  // Index 10 lies beyond the four rows built, so filing it has to allocate, and the pool refuses
  // the very next request.
  more.setButtonId(10);
  pool.failAt(0);  // no room to grow the rows
  // Cleared so that the second check cannot pass on the code left by the first failure.
  scope.code = 0;
  list->addControl(&more, nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(list->getRow(10), nullptr);
  pool.failAt(KtFailingPool::kNever);
}

TEST_F(UiListTest, ItemsAreBoundAroundTheCurrentItemAndHiddenItemsTakeNoRow) {
  struct Case {
    const char* name;
    bool wrap;
    int32_t selectedItem;
    std::vector<int32_t> hidden;
    std::vector<int32_t> rowItems;  // -1: empty row
  };
  const Case cases[] = {
      {"from the start", false, 0, {}, {0, 1, 2, 3}},
      {"the hidden item is skipped", false, 0, {1}, {0, 2, 3, 4}},
      {"wrapping past the end", true, 8, {}, {8, 9, 0, 1}},
      {"not wrapping past the end", false, 8, {}, {8, 9, -1, -1}},
  };
  for (const Case& c : cases) {
    rows.clear(), markers.clear(), buttons.clear(), itemTable.clear();
    UiListOptions options = momentumList(c.wrap);
    build(options, 10);
    // Items are hidden before activation so that the first binding already leaves them out: with
    // item 1 hidden, rows 0 to 3 take items 0, 2, 3 and 4.
    for (int32_t h : c.hidden) buttons[size_t(h)]->setShown(false);
    list->activate(1, nullptr);
    list->command(12, c.selectedItem);
    // The limit of 120 steps turns a motion that never ends into a failed comparison instead of a
    // hanging test.
    for (int i = 0; i < 120 && list->getMotionState() != UiList::kIdle; ++i) list->animate(kDt);
    // without settings the scroll lands at once: the item is current on row 0
    std::vector<int32_t> got;
    for (int32_t r = 0; r <= kOnMarkers; ++r) got.push_back(rowItem(r));
    EXPECT_EQ(got, c.rowItems) << c.name;
    for (int32_t r = 0; r <= kOnMarkers; ++r)
      EXPECT_EQ(rows[size_t(r)].getShown(), c.rowItems[size_t(r)] == -1 ? 0 : 1) << c.name << " row " << r;
    list.reset();
  }
}

TEST_F(UiListTest, ActivationSelectsTheFirstSelectableRowOrNone) {
  build(UiListOptions{}, 0);
  std::vector<std::unique_ptr<UiButton>> own;
  // There are no items here, so each row gets a button of its own, with the row number as id.
  for (int32_t r = 0; r <= kOnMarkers; ++r) own.push_back(std::make_unique<UiButton>(r)), own.back()->setControl(&rows[size_t(r)]);
  own[0]->setEnabled(false);
  list->activate(1, nullptr);
  EXPECT_EQ(list->getSelectedRow(), 1) << "row 0 is disabled";
  EXPECT_TRUE(rows[1].isSelected());
  for (auto& b : own) b->setEnabled(false);
  // Activating again repeats the search for a selectable row, which now has to clear the selection
  // left on row 1.
  list->activate(1, nullptr);
  EXPECT_EQ(list->getSelectedRow(), -1) << "nothing selectable: no selection";
  for (const TestRow& row : rows) EXPECT_FALSE(row.isSelected());
  EXPECT_TRUE(list->isActive());
  list->reset();
  EXPECT_FALSE(list->isActive());
  EXPECT_EQ(list->update(), -1) << "an inactive list takes no input";
}

TEST_F(UiListTest, PadNavigationWithoutItemsKeepsOrWrapsTheSelectionAtTheLastRow) {
  for (bool wrap : {false, true}) {
    rows.clear(), markers.clear();
    UiListOptions options;
    options.wrap = wrap;
    options.padNavigation = true;
    build(options, 0);
    std::vector<std::unique_ptr<UiButton>> own;
    for (int32_t r = 0; r <= kOnMarkers; ++r) own.push_back(std::make_unique<UiButton>(r)), own.back()->setControl(&rows[size_t(r)]);
    // Rows 0 to 2 are disabled, leaving row 3 as the sole candidate. The first selectNext() must
    // then come back to it, with or without wrap, and not search forever.
    for (int32_t r = 0; r < kOnMarkers; ++r) own[size_t(r)]->setEnabled(false);
    list->activate(1, nullptr);
    ASSERT_EQ(list->getSelectedRow(), kOnMarkers) << "the only enabled row, the last";
    EXPECT_EQ(list->selectNext(), kOnMarkers) << "nothing else selectable, wrap " << wrap;
    own[0]->setEnabled(true);
    EXPECT_EQ(list->selectNext(), wrap ? 0 : kOnMarkers) << "down from the last row, wrap " << wrap;
    // Without wrap the selection starts on row 3 and passes over the disabled rows 2 and 1 on its
    // way to row 0.
    EXPECT_EQ(list->selectPrevious(), 0) << "up: row 0 is the nearest selectable one";
    // Dropped inside the loop, while this round's buttons and rows still exist.
    list.reset();
  }
}

TEST_F(UiListTest, DraggingBackAtTheFirstItemShowsAnEmptyRowAndStopsAtTheBounceLimit) {
  standardSettings();
  build(momentumList(false), 10);
  list->activate(1, "test");
  drag(0.4f, 0.02f, 30, false);  // 0.6 down: three spacings
  EXPECT_EQ(list->getMotionState(), UiList::kDragging);
  EXPECT_EQ(list->getCurrentItem(), -1) << "before the first item";
  EXPECT_EQ(rows[0].getButton(), nullptr) << "an empty first row";
  EXPECT_EQ(rows[0].getShown(), 0);
  EXPECT_EQ(rowItem(1), 0);
  // Item -1 is current, so item 0 is one spacing away less the offset's share. An offset of -0.1
  // gives 0.2 - 0.1 = 0.1, half a spacing, although the finger travelled three.
  EXPECT_NEAR(kSpacing + list->getOffset(), 0.5f * kSpacing, 1e-5f) << "pulled bounce_limit spacings past item 0";
  idle(1);  // the finger rests: no speed left
  // The finger went from 0.4 to 1.0, so lifting it there adds no movement and the release has no
  // speed to coast with.
  touch(KtTouchEvent::kEnded, 1.0f);
  frame();
  EXPECT_EQ(list->getMotionState(), UiList::kSettle);
  idle(120);
  EXPECT_EQ(list->getMotionState(), UiList::kIdle);
  EXPECT_EQ(list->getCurrentItem(), 0) << "springs back onto item 0";
  EXPECT_EQ(list->getOffset(), 0.0f);
  EXPECT_EQ(rowItem(0), 0);
}

TEST_F(UiListTest, AWrappingListShowsItemZeroAfterItemNineWithOneTickPerCrossing) {
  standardSettings();
  build(momentumList(true), 10);
  list->activate(1, "test");
  list->command(12, 8);
  // Lets the scroll to item 8 finish before the drag, so that its motion does not mix with the
  // finger's.
  idle(60);
  ASSERT_EQ(list->getCurrentItem(), 8);
  EXPECT_EQ(rowItem(1), 9);
  EXPECT_EQ(rowItem(2), 0) << "item 0 follows item 9";
  // Throws away the ticks of the scroll to item 8.
  ticks();
  drag(0.7f, -0.02f, 25, false);  // 0.5 up: two and a half spacings forward
  // Two and a half spacings from item 8 cross to 9 and then to 0; the remaining half is not a
  // crossing. The finger is still down, so no settling motion can add a third tick.
  EXPECT_EQ(ticks(), 2) << "one per item crossed";
  EXPECT_EQ(list->getCurrentItem(), 0);
  EXPECT_EQ(rowItem(0), 0);
  EXPECT_EQ(rowItem(1), 1);
}

TEST_F(UiListTest, ASlowReleaseSettlesAndAFlickCoastsNoFasterThanTheLimit) {
  standardSettings();
  struct Case {
    float perFrame;  // screen units a frame
    int32_t state;   // right after the release
  } cases[] = {{0.01f, UiList::kSettle}, {0.1f, UiList::kCoast}};
  // The two drags differ in speed alone, one on each side of threshold_speed. Each lifts where its
  // last move ended, so the release itself changes nothing.
  for (const Case& c : cases) {
    rows.clear(), markers.clear(), buttons.clear(), itemTable.clear();
    build(momentumList(true), 10);
    list->activate(1, "test");
    drag(0.8f, -c.perFrame, 3, false);
    touch(KtTouchEvent::kEnded, 0.8f - 3 * c.perFrame);
    // The steps of frame() are written out without animate(), because a step of motion could
    // already change the state or the velocity that the release set.
    KtTouchEventBuffer::instance().swapFrame();
    input.update(kDt);
    (void)list->update();
    EXPECT_EQ(list->getMotionState(), c.state) << c.perFrame;
    EXPECT_LE(std::fabs(list->getVelocity()), 3.0f) << "coast_limit_velocity";
    idle(600);
    EXPECT_EQ(list->getMotionState(), UiList::kIdle) << c.perFrame;
    // Both motions must end exactly on an item: a coast that merely ran out of speed would leave
    // part of a spacing over.
    EXPECT_NEAR(list->getOffset(), 0.0f, 1e-6f) << "comes to rest on an item";
    list.reset();
  }
}

TEST_F(UiListTest, ScrollToItemTakesTheShortWayRound) {
  standardSettings();
  struct Case {
    int32_t from, to;
    bool moves, forward;
    int32_t items;
  } cases[] = {{1, 9, true, false, 2}, {9, 1, true, true, 2}, {3, 3, false, false, 0}, {2, 5, true, true, 3}};
  // Of ten items in a ring, 1 to 9 is eight steps forward or two back, so it goes back two. From 9
  // to 1 it is two forward, across the end.
  for (const Case& c : cases) {
    rows.clear(), markers.clear(), buttons.clear(), itemTable.clear();
    build(momentumList(true), 10);
    list->activate(1, "test");
    list->command(12, c.from);
    idle(60);
    ASSERT_EQ(list->getCurrentItem(), c.from);
    list->command(12, c.to);
    EXPECT_EQ(list->getMotionState(), c.moves ? UiList::kScrollToItem : UiList::kIdle) << c.from << ">" << c.to;
    if (c.moves) {
      EXPECT_EQ(list->isForward(), c.forward) << c.from << ">" << c.to;
      // The scroll first aims a quarter of a spacing past its item and then returns: two items
      // make 0.2 * 2.25 = 0.45, three make 0.65. Read before any frame runs, while the whole
      // distance is left.
      EXPECT_NEAR(list->getRemaining(), kSpacing * (float(c.items) + 0.25f), 1e-5f) << c.from << ">" << c.to;
    } else {
      EXPECT_EQ(list->getTargetItem(), -1) << "at the main row nothing changes";
    }
    idle(120);
    EXPECT_EQ(list->getCurrentItem(), c.to) << c.from << ">" << c.to;
    EXPECT_EQ(rowItem(0), c.to);
    list.reset();
  }
}

TEST_F(UiListTest, ACarouselTapOnTheNextRowSnapsItsItemToTheMainRow) {
  standardSettings();
  UiListOptions options = momentumList(true);
  options.mainRowMode = true;
  build(options, 10);
  list->activate(1, "test");
  // Begin and end share one frame because the thresholds are 0 in this fixture: a press lasting
  // longer than one update would count as held and not as a tap. y = 0.5 is the middle of row 1.
  touch(KtTouchEvent::kBegan, 0.5f);
  touch(KtTouchEvent::kEnded, 0.5f);
  EXPECT_EQ(frame(), -2) << "a tap on row 1 starts a tap-to-snap";
  idle(120);
  EXPECT_EQ(list->getMotionState(), UiList::kIdle);
  EXPECT_EQ(list->getCurrentItem(), 1);
  EXPECT_EQ(rowItem(0), 1);
}

TEST_F(UiListTest, SpinningNeedsMoreItemsThanRows) {
  standardSettings();
  // Three items against four rows, so there is nothing out of sight to spin to.
  build(momentumList(true), 3);
  list->activate(1, "test");
  list->command(10, 0);
  EXPECT_EQ(list->getMotionState(), UiList::kIdle) << "every item fits";
}

TEST_F(UiListTest, MissingDurationsAndAZeroSpacingAreLoggedNotDividedBy) {
  build(momentumList(true), 10);
  // A null name leaves the list without settings, so its speeds and durations are all 0.
  list->activate(1, nullptr);
  KtCaptureLog log;
  list->command(12, 4);
  // Dividing the distance by a duration of 0 would give infinity or NaN, which would then spread
  // into each later offset.
  EXPECT_TRUE(std::isfinite(list->getRemaining()));
  idle(10);
  EXPECT_TRUE(log.contains("\"tap_to_snap_duration\" is 0")) << "logged";
  EXPECT_TRUE(log.contains("\"bounce_back_speed\" is 0"));
  EXPECT_EQ(list->getMotionState(), UiList::kIdle) << "the motion completes";
  // The scroll still has to arrive: a missing duration shortens the motion but must not lose its
  // target.
  EXPECT_EQ(list->getCurrentItem(), 4);
  list->command(6, 2);
  idle(10);
  EXPECT_TRUE(log.contains("\"transitionDuration\" is 0"));
  // the top marker on row 0's: no spacing to divide by
  KtMatrix4 first;
  // markers[0] is the top marker and markers[1] the one under row 0. Giving both the same matrix
  // makes the distance between them 0.
  ASSERT_TRUE(markers[1].getCachedMatrix(first));
  markers[0].setCachedMatrix(first);
  // The list keeps the spacing it measured earlier, so the moved marker shows up once this command
  // has made it measure again.
  list->command(11, 0);
  EXPECT_EQ(list->getSpacing(), 0.0f);
  list->command(3, 0);
  idle(3);
  EXPECT_TRUE(log.contains("spacing is 0"));
  EXPECT_TRUE(std::isfinite(list->getOffset()));
}

namespace {
// Keeps the fade colour the list hands it.
class FadingButton : public UiButton {
public:
  using UiButton::UiButton;
  // The list reaches its buttons through UiButton, so overriding this setter records the colour of
  // the last animate().
  void setFadeColour(uint32_t colour) override { fade = colour; }
  uint32_t fade = 0;
};
} // namespace

TEST_F(UiListTest, AtRestTheLastRowIsHiddenAndTheRowsFadeTowardsTheFarEnd) {
  settings({{"blueFade.desaturationAtFarRight", "1"}, {"blueFade.luminosityIncreaseAtFarRight", "0.5"},
            {"blueFade.blueOverlayAtFarRight", "0"}});
  set("ui.list.non_main_alpha", "0.5", GameValueCode::kFloat);
  // The alpha is a tweakable shared by all lists and is read here, so it has to be set beforehand.
  UiList::loadTweakables();
  UiListOptions options = momentumList(false);
  options.blueFade = true;
  options.nonMainAlpha = true;
  build(options, 0);
  std::vector<std::unique_ptr<FadingButton>> own;
  for (int32_t r = 0; r <= kOnMarkers; ++r)
    own.push_back(std::make_unique<FadingButton>(r)), own.back()->setControl(&rows[size_t(r)]);
  list->activate(1, "test");
  list->animate(kDt);
  // Row 3, resting on the bottom marker, is the spare one that shows while the list moves, hence
  // alpha 0 at rest.
  const float alphas[] = {1.0f, 0.5f, 0.5f, 0.0f};  // main row, the others, the off-screen row
  for (int32_t r = 0; r <= kOnMarkers; ++r) EXPECT_EQ(rows[size_t(r)].getAlpha(), alphas[r]) << r;
  EXPECT_EQ(own[0]->fade, 0xFF000000u) << "row 0 untinted";
  for (int32_t r = 1; r <= kOnMarkers; ++r) {
    // The row's share of the way to the far end, raised to 0.4 so that the fade rises quickly at
    // first: row 1 gives 0.25 to the power 0.4, about 0.574.
    const float e = std::pow(float(r) / float(kOnMarkers + 1), 0.4f);
    // The lowest byte holds the desaturation, the next the luminosity and the third the blue
    // overlay, 0 here. Row 1 gives 146 and 73, so 0xFF004992; the casts cut off the fraction.
    const uint32_t expected = uint32_t(e * 255.0f) | uint32_t(e * 0.5f * 255.0f) << 8 | 0xFF000000u;
    EXPECT_EQ(own[size_t(r)]->fade, expected) << r;
  }
  values.reset();
  UiList::loadTweakables();  // the shared tweakables forget this test's database
}

TEST_F(UiListTest, TheScrollBarShowsOnlyWhenTheItemsOutnumberTheRows) {
  struct Case {
    bool wrap;
    int32_t items;
    uint8_t shown;
  } cases[] = {{true, 10, 0}, {false, 3, 0}, {false, 10, 1}};
  for (const Case& c : cases) {
    rows.clear(), markers.clear(), buttons.clear(), itemTable.clear();
    build(momentumList(c.wrap), c.items);
    UiControlScroll bar(&services);
    // The bar starts in the opposite state to the one expected, so the check passes only if the
    // list sets it.
    bar.setShown(c.shown == 0 ? 1 : 0);
    list->addControl(&bar, nullptr);
    list->activate(1, nullptr);
    list->animate(kDt);
    EXPECT_EQ(bar.getShown(), c.shown) << c.wrap << " " << c.items;
    // The nub is checked where the items fit and the list does not wrap, which is the second case.
    if (!c.wrap && c.items <= kOnMarkers) {
      EXPECT_EQ(bar.getNubStretch(), 0.0f) << "no nub when every item shows";
    }
    list.reset();
  }
}

namespace {
const UiPageName kDriverSelectName = {"mp_fe_driver_select", KtHash::djb2("mp_fe_driver_select")};
} // namespace

TEST_F(UiListTest, TheAutomationPicksAnItemButNeverTheLastDriver) {
  build(UiListOptions{}, 5);
  // The page carries the driver selection's name and its hash, which is what brings in the rule
  // about the last item.
  UiPage page(nullptr, nullptr, &kDriverSelectName);
  listControl.setOwnerPage(&page);
  list->activate(1, nullptr);
  UiAutomation automation(false);
  automation.running = true;  // on without a log file
  automation.state = 1;
  // The history is a singleton, so it is emptied first and again at the end to keep pages from
  // passing between tests.
  MenuPageHistory::instance().reset();
  (void)MenuPageHistory::instance().pushPage(14);
  EXPECT_EQ(frame(), -1) << "the poll only offers the list's step";
  // Enough time passes for the automation to act on the step the list offered, which leaves a pick
  // pending for the next poll.
  automation.update(2.5f);
  ASSERT_TRUE(automation.pending);
  const int32_t picked = frame();
  // The pick is random, so the test checks its range: five items have ids 100 to 104, and 104 must
  // not come up.
  EXPECT_GE(picked, 100);
  EXPECT_LE(picked, 103) << "item 4, the last driver, is never picked";
  EXPECT_EQ(automation.state, 9);
  EXPECT_EQ(frame(), -1) << "taken once";
  MenuPageHistory::instance().reset();
  // The page is local to this test while the list control belongs to the fixture, so the pointer
  // is taken back before the page goes.
  listControl.setOwnerPage(nullptr);
}
