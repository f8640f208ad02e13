// The control nodes: the control base's flags, the button and its data, the key listener's
// triggers, toggles and sliders stepping their bound values, the entry and the notification.
#include "kt_test_ui_controls.h"

#include "base/debug/kt_input_actions.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_control.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_system.h"

#include <map>

namespace {
using UIControl = KtTestUIControls;
using ScriptedInput = KtTestScriptedInput;
} // namespace

// The flags are compared for equality, not as a mask, so a control class that gains or loses one
// flag fails here. What may differ between the classes is the navigation kind and whether they can
// take focus.
TEST_F(UIControl, ControlsDifferFromTheNodeBaseOnlyInTheirFlags) {
  using Node = KtUINodeBase;
  const uint32_t flags = Node::kDefaultFlags | Node::kAutoHLOnFocus | Node::kAutoHLChildren;
  // The slider is listed twice because its navigation kind follows "hOrientation": 1 when the key
  // is absent, 2 when it is false. In this table the nodes that cannot take focus are also those
  // of kind 0.
  const struct {
    KtUINodeBase* node;
    const char* className;
    uint32_t navKind;
    bool canFocus;
  } cases[] = {{control<KtUIButton>("b", 1), "UIButton", 1, true},
               {control<KtUIEntry>("e", 2), "UIEntry", 0, false},
               {control<KtUIKeyListener>("k", 3, {{"action_name", writer().text("Menu Back")}}), "UIKeyListener", 0, false},
               {control<KtUIToggle>("t", 4, {{"property", property("v", "MarshalBool")}}), "UIToggle", 1, true},
               {control<KtUISlider>("s", 5), "UISlider", 1, true},
               {control<KtUISlider>("v", 6, {{"hOrientation", flag(false)}}), "UISlider", 2, true},
               {control<KtUINotification>("n", 7), "UINotification", 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.node->getFlags(), flags) << c.className;
    EXPECT_STREQ(c.node->getClassName(), c.className);
    EXPECT_EQ(c.node->getNavKind(), c.navKind) << c.className;
    EXPECT_EQ(c.node->canFocus(), c.canFocus) << c.className;
  }
}

// The option selects which of two action names the button listens for: "Menu Select" when the key
// is absent, "Menu Select Not Start" when it is false. The button with the option off ignores
// plain "Menu Select" even while focused.
TEST_F(UIControl, AFocusedButtonReadsTheSelectActionItsStartButtonOptionNames) {
  KtUIButton* withStart = control<KtUIButton>("withStart", 1);
  KtUIButton* noStart = control<KtUIButton>("noStart", 2, {{"useStartButton", flag(false)}});
  EXPECT_EQ(press(withStart, "Menu Select"), "") << "not focused";
  // Focus is given after the unfocused check. Whatever the focus change writes to the log is
  // thrown away, so the comparisons below see the presses alone.
  withStart->setFocused(true);
  noStart->setFocused(true);
  (void)takeLog();
  bool consumed = false;
  EXPECT_EQ(press(withStart, "Menu Select", &consumed), "withStart>pressed");
  EXPECT_TRUE(consumed);
  EXPECT_EQ(press(noStart, "Menu Select"), "");
  EXPECT_EQ(press(noStart, "Menu Select Not Start"), "noStart>pressed");
  // The frames go straight to handleInput here, so the latch can be read between press and
  // release. The signals wait in the router until dispatch, which is why both appear in one log,
  // in the order they were emitted.
  EXPECT_TRUE(noStart->handleInput(frame("Menu Select Not Start", kPress)));
  EXPECT_TRUE(noStart->isPressedLatched());
  EXPECT_TRUE(noStart->handleInput(frame("Menu Select Not Start", kRelease)));
  EXPECT_FALSE(noStart->isPressedLatched());
  router->dispatch();
  EXPECT_EQ(takeLog(), "noStart>pressed noStart>released");
}

// The player's bit is written into a connection's "data" attribute where there is one. A
// connection without it still delivers its signal, just with nothing to fill in.
TEST_F(UIControl, PressedCarriesThePlayersBitInTheDataOfEveryConnectionThatHasIt) {
  root("a", 10);
  root("b", 11);
  const uint32_t zero = 0;
  // Connections 0 and 2 go to root 10 with "data", connection 1 goes to root 11 without it. Having
  // the bare one in the middle shows that it does not stop the writing for those after it.
  KtUIButton* button = control<KtUIButton>(
      "button", 1,
      {{"events", wiring("event", "pressed",
                         {connection("go", 10, {{"data", writer().value("uint32", &zero)}}), connection("go", 11),
                          connection("go", 10, {{"data", writer().value("uint32", &zero)}})})}});
  button->setFocused(true);
  (void)takeLog();
  // Targets hear the signal in the order of the connections: a, b, then a again, since two
  // connections to one target are not merged.
  EXPECT_EQ(press(button, "Menu Select"), "button>pressed a<go b<go a<go");
  KtUISignalEntry* entry = button->events()->find(KtHash::djb2("pressed"));
  ASSERT_NE(entry, nullptr);
  const uint32_t expected[] = {1u << ScriptedInput::kPlayer, 0xFFFFFFFFu, 1u << ScriptedInput::kPlayer};
  for (uint32_t i = 0; i < 3; ++i) {
    uint8_t* at = KtUIAttributeBlock::find(entry->connections()[i]->attributes, KtHash::djb2("data"));
    // All ones marks "no attribute": the variable keeps this value when find returns null, which
    // is what the middle entry of the expected array stands for.
    uint32_t data = 0xFFFFFFFFu;
    if (at != nullptr) KtUIAttributeBlock::read(at, &data);
    EXPECT_EQ(data, expected[i]) << "connection " << i;
  }
  // The pin "press" presses with data 0.
  KtUIConnection pin;
  // The earlier press left the player's bit in the connections. Pressing through the pin must
  // overwrite it with 0, otherwise receivers would read the player of the previous press.
  pin.setTarget(1, KtHash::djb2("press"));
  button->handleSignal(pin, nullptr, nullptr, 0);
  router->dispatch();
  EXPECT_EQ(takeLog(), "button>pressed a<go b<go a<go");
  // Starts at 7, so a read that stores nothing cannot pass for the expected 0.
  uint32_t data = 7;
  KtUIAttributeBlock::read(KtUIAttributeBlock::find(entry->connections()[0]->attributes, KtHash::djb2("data")), &data);
  EXPECT_EQ(data, 0u);
}

// With "hold" and "release" switched on, one key stroke gives pressed, one held for each hold
// frame, and released. The same frames run unfocused and then focused, and both passes must log
// the same text.
TEST_F(UIControl, AKeyListenerEmitsHeldEachFrameAndReleasedWhetherFocusedOrNot) {
  KtUIKeyListener* listener = control<KtUIKeyListener>(
      "keys", 1, {{"action_name", writer().text("Menu Back")}, {"hold", flag(true)}, {"release", flag(true)}});
  for (bool focused : {false, true}) {
    listener->setFocused(focused);
    settle();
    EXPECT_TRUE(listener->handleInput(frame("Menu Back", kPress)));
    EXPECT_TRUE(listener->handleInput(frame("Menu Back", kHold)));
    EXPECT_TRUE(listener->handleInput(frame("Menu Back", kHold)));
    EXPECT_TRUE(listener->handleInput(frame("Menu Back", kRelease)));
    // An idle frame and another action's press are both refused with false, so other nodes can
    // still use them. Neither adds to the log checked after dispatch.
    EXPECT_FALSE(listener->handleInput(frame("Menu Back", kIdle)));
    EXPECT_FALSE(listener->handleInput(frame("Menu Select", kPress))) << "another action";
    router->dispatch();
    EXPECT_EQ(takeLog(), "keys>pressed keys>held keys>held keys>released") << "focused " << focused;
  }
}

// The action name is resolved while the node loads, so a bad one fails there and not at the first
// key press. "Menu Selct" is one letter short of a real action, and no near match is accepted.
TEST_F(UIControl, AKeyListenerWithoutARealActionIsDroppedWith87) {
  control<KtUIKeyListener>("missing", 1, {}, KtErr::kBadNumber);
  control<KtUIKeyListener>("empty", 2, {{"action_name", writer().text("")}}, KtErr::kBadNumber);
  control<KtUIKeyListener>("misspelt", 3, {{"action_name", writer().text("Menu Selct")}}, KtErr::kBadNumber);
}

TEST_F(UIControl, TogglesStepTheirValueByTypeAndReportTheEnd) {
  // publish returns a reference to the stored value, so the test can see what the toggle writes
  // through its binding.
  uint8_t& on = publish<uint8_t>("sound", 0);
  uint32_t modes[] = {0, 1, 2};
  auto& mode = publish("mode", KtUIArrayOf<uint32_t>(modes, 3, false));
  // Type 1 answers "Menu Page Left" and "Menu Page Right" without focus. The list has no
  // "toggleType" and so acts as type 0, which needs focus and answers "Menu Right".
  KtUIToggle* page = control<KtUIToggle>("page", 1, {{"property", property("sound", "MarshalBool")}, {"toggleType", u32(1)}});
  KtUIToggle* list = control<KtUIToggle>("list", 2, {{"property", property("mode", "MarshalUIntArray")}});
  EXPECT_EQ(page->getToggleRef().binding->getUseCount(), 2) << "its own reference and the node's";
  bool consumed = false;
  EXPECT_EQ(press(page, "Menu Page Right", &consumed), "page>value_changed page>toggle_right") << "unfocused";
  EXPECT_TRUE(consumed);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(press(page, "Menu Page Left"), "page>value_changed page>toggle_left");
  EXPECT_EQ(press(list, "Menu Right", &consumed), "") << "type 0 steps only while focused";
  EXPECT_FALSE(consumed);
  list->setFocused(true);
  (void)takeLog();
  // The array has three entries and starts at index 0: two presses move it to 1 and then 2. The
  // third finds no further entry, so it emits no_change and leaves the index at 2.
  EXPECT_EQ(press(list, "Menu Right"), "list>value_changed list>toggle_right");
  EXPECT_EQ(press(list, "Menu Right"), "list>value_changed list>toggle_right");
  EXPECT_EQ(mode.index, 2u);
  EXPECT_EQ(press(list, "Menu Right", &consumed), "list>no_change");
  EXPECT_TRUE(consumed) << "the end still consumes the input";
  // Select is reported as pressed but not consumed, unlike a step or a blocked step, so a caller
  // must not take a logged signal as proof that the input was used.
  EXPECT_EQ(press(list, "Menu Select", &consumed), "list>pressed");
  EXPECT_FALSE(consumed);
}

// The property is required for a toggle, while a slider loads without one and stays at zero.
TEST_F(UIControl, AToggleWithoutAPropertyFailsToLoad) {
  control<KtUIToggle>("bare", 1, {}, KtErr::kNoSuchEntry);
}

// Without "cumulative" a single segment shows at a time, the one whose position equals the value.
// Five segments therefore give the values 0 to 4.
TEST_F(UIControl, AFiveSegmentSliderClimbsToFourAndThenReportsNoChange) {
  auto& stored = publish("volume", KtUISliderValue{});
  KtUISlider* slider = control<KtUISlider>("slider", 1, {{"property", property("volume", "MarshalSlider")}});
  std::vector<KtTestUINode*> segments;
  // The segments are added after the control helper has made the slider, so onLoaded is called
  // once more by hand. It counts the children and writes the step count into the bound value.
  for (uint32_t i = 0; i < 5; ++i) segments.push_back(child(slider, "seg" + std::to_string(i), 10 + i));
  (void)slider->onLoaded();
  EXPECT_EQ(stored.stepCount, 5u);
  auto shown = [&] {
    std::string text;
    for (KtTestUINode* s : segments) text += s->isShown() ? "#" : ".";
    return text;
  };
  EXPECT_EQ(shown(), "#....");
  slider->setFocused(true);
  (void)takeLog();
  // Four presses take the value from 0 to 4, and slide_right comes before value_changed each time.
  // The fifth press below finds the top, changes nothing and is still consumed.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(press(slider, "Menu Right"), "slider>slide_right slider>value_changed");
  EXPECT_EQ(slider->getValue(), 4u);
  EXPECT_EQ(stored.value, 4u);
  EXPECT_EQ(shown(), "....#");
  bool consumed = false;
  EXPECT_EQ(press(slider, "Menu Right", &consumed), "slider>no_change");
  EXPECT_TRUE(consumed);
  EXPECT_EQ(press(slider, "Menu Left"), "slider>slide_left slider>value_changed");
  EXPECT_EQ(stored.value, 3u);
  stored.value = 1;  // game code moves it: the next update shows it
  slider->update(KtUIFrameRecord{});
  EXPECT_EQ(shown(), ".#...");
}

// "zeroNode" adds a value that has no segment of its own, so four segments give five values. With
// "cumulative", value n shows the first n segments, and 0 shows none.
TEST_F(UIControl, ACumulativeSliderWithAZeroNodeShowsNothingAtZero) {
  auto& stored = publish("fuel", KtUISliderValue{});
  KtUISlider* slider = control<KtUISlider>(
      "fuel", 1, {{"property", property("fuel", "MarshalSlider")}, {"cumulative", flag(true)}, {"zeroNode", flag(true)}});
  std::vector<KtTestUINode*> segments;
  for (uint32_t i = 0; i < 4; ++i) segments.push_back(child(slider, "seg" + std::to_string(i), 10 + i));
  (void)slider->onLoaded();
  EXPECT_EQ(stored.stepCount, 5u) << "values 0 to 4";
  auto shown = [&] {
    std::string text;
    for (KtTestUINode* s : segments) text += s->isShown() ? "#" : ".";
    return text;
  };
  EXPECT_EQ(shown(), "....");
  slider->setFocused(true);
  // Five presses on a range that ends at 4: the last row repeats "####" because the fifth press
  // cannot raise the value.
  const char* expected[] = {"#...", "##..", "###.", "####", "####"};
  for (const char* e : expected) {
    (void)press(slider, "Menu Right");
    EXPECT_EQ(shown(), e);
  }
  EXPECT_EQ(stored.value, 4u);
}

// With no bound value there is nothing to step, so the press emits no signal and the value stays
// 0. The segment for value 0 is shown all the same.
TEST_F(UIControl, ASliderWithoutABindingKeepsZeroAndLeavesInputToTheBase) {
  KtUISlider* slider = control<KtUISlider>("plain", 1);
  KtTestUINode* seg = child(slider, "seg", 10);
  (void)slider->onLoaded();
  slider->setFocused(true);
  (void)takeLog();
  EXPECT_EQ(press(slider, "Menu Right"), "");
  EXPECT_EQ(slider->getValue(), 0u);
  EXPECT_TRUE(seg->isShown());
}

TEST_F(UIControl, EntriesAndNotificationsCarryTheirNames) {
  KtUIEntry* entry = control<KtUIEntry>("entry", 1, {{"TriggerName", writer().text("StartRace")}});
  EXPECT_STREQ(entry->getTriggerName(), "StartRace");
  EXPECT_STREQ(control<KtUIEntry>("none", 2)->getTriggerName(), "");

  KtUISystem system(&services, &pool, &pool);
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0);
  // The services now point at a system on this test's stack. The pointer is cleared at the end,
  // before the system is destroyed, so that the fixture's teardown does not follow it.
  services.system = &system;
  struct Heard {
    std::vector<uintptr_t> values;
    // The handler receives the number itself in its pointer argument, not the address of one, so
    // it is converted back to an integer and not dereferenced.
    void hear(void* value) { values.push_back(reinterpret_cast<uintptr_t>(value)); }
  } heard;
  ASSERT_EQ(system.addEventHandler("Unlocked", KtUIEventMap::Handler::fromMember(&heard, &Heard::hear)), 0);
  const uint32_t seven = 7;
  root("source", 20);
  KtUINotification* note = control<KtUINotification>("note", 3, {{"NotifyName", writer().text("Unlocked")}});
  KtUINodeBase* source = roots.back();
  (void)source;
  // A connection with "data" and one without, as the wiring would deliver them.
  const uint32_t keys[] = {KtHash::djb2("data")};
  // Keys and kinds are matched by position: entry 0 of each describes the one uint32 attribute,
  // "data". The block is built first and its value written afterwards.
  const uint8_t kinds[] = {uint8_t(KtUIAttributeBlock::kindOf(ktUITypeCode("ui32")))};
  KtUIConnection withData;
  withData.setTarget(3, KtHash::djb2("notify"));
  ASSERT_EQ(KtUIAttributeBlock::build(withData.attributes, &services, keys, kinds, 1), 0);
  KtUIAttributeBlock::write(KtUIAttributeBlock::find(withData.attributes, keys[0]), &seven);
  note->handleSignal(withData, nullptr, nullptr, 0);
  KtUIConnection without;
  without.setTarget(3, KtHash::djb2("notify"));
  note->handleSignal(without, nullptr, nullptr, 0);
  KtUIConnection other;
  // "show" is a pin that does not notify, so it must add nothing. The list ends as 7 from the
  // first connection and 0 from the one without "data".
  other.setTarget(3, KtHash::djb2("show"));
  note->handleSignal(other, nullptr, nullptr, 0);
  EXPECT_EQ(heard.values, (std::vector<uintptr_t>{7, 0}));
  // The test built this attribute block by hand, so it also releases it, with the same services
  // that allocated it.
  KtUIAttributeBlock::release(withData.attributes, &services);
  services.system = nullptr;
}
