// The standard pop-up layout and the pop-up's controls: where the plain buttons go, the spinner,
// the middle panel's height, the perk limit, the icon's name, the shop card and the large button.
#include "popup_test_world.h"

#include "overlays/popup_controls.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how a posted pop-up request becomes shown, labelled and layered controls, and how two of
// the pop-up's control classes fill their own children. The first eight tests start the world,
// bind recording controls under the names the layout uses, build a request with withButtons, post
// and settle it, and read the controls. Those that loop over cases close the pop-up before the
// next one. The last two tests post no request and hand a record or a button straight to a control
// that has marker children.
class PopupLayoutTest : public PopupTestWorld {
protected:
  // A request with count plain buttons labelled "A", "B", "C".
  UiPopupRequest withButtons(int32_t count, int32_t layout, uint32_t flags = 0, int32_t panelSize = 0) {
    UiPopupRequest made(1, "lng_title", nullptr, panelSize, 0, layout, 0);
    made.flags = flags;
    const UiPopupButtonCallback callback = UiPopupButtonCallback::fromFunction(&noAnswer);
    const char* labels[3] = {"A", "B", "C"};
    // The count may be 0 to 3, since labels has three entries. buttons[i] relies on addButton
    // filling the slots in order from 0.
    for (int32_t i = 0; i < count; ++i) {
      made.addButton(uint32_t(i), 0, labels[i], &callback, 0, 0);
      (void)made.buttons[i].label.assign(labels[i]);
    }
    return made;
  }
  void show(UiPopupRequest& made) {
    post(made);
    settle();
  }
  // Without the cancel and settle, the next case's request would be posted while this pop-up was
  // still up.
  void close() {
    popup().cancelAll();
    settle();
  }
};

TEST_F(PopupLayoutTest, PlainButtonsTakeTheirPlacesByCountAndLayout) {
  const char* places[6] = {"button_long_top", "button_long_middle", "button_long_bottom",
                           "button_short_middle", "button_short_left", "button_short_right"};
  std::map<std::string, RecordingButton*> controls;
  startWithInput();
  // The controls are bound once and shared by all cases, so a button left behind by an earlier
  // layout shows up as a non-null getButton() at a place that should be empty.
  for (const char* place : places) controls[place] = &bindButton(place);
  struct Case {
    const char* what;
    int32_t count, layout;
    std::map<std::string, std::string> labels;  // place: label; the others stay unbound
  };
  // Both count and layout decide the places. Layout 2 puts one long button over two short ones
  // when there are three, but with two it stacks them and leaves the top place empty. A single
  // button is short in layout 0 and long at the bottom in layout 1.
  const Case cases[] = {
      {"three short ones stack", 3, 0, {{"button_long_top", "A"}, {"button_long_middle", "B"}, {"button_long_bottom", "C"}}},
      {"two with the three-button layout stack", 2, 2, {{"button_long_middle", "A"}, {"button_long_bottom", "B"}}},
      {"one short", 1, 0, {{"button_short_middle", "A"}}},
      {"two short", 2, 0, {{"button_short_left", "A"}, {"button_short_right", "B"}}},
      {"one long over two short", 3, 2, {{"button_long_middle", "A"}, {"button_short_left", "B"}, {"button_short_right", "C"}}},
      {"stacked", 1, 1, {{"button_long_bottom", "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiPopupRequest made = withButtons(c.count, c.layout);
    show(made);
    for (const auto& [place, control] : controls) {
      const auto expected = c.labels.find(place);
      if (expected == c.labels.end()) {
        EXPECT_EQ(control->getButton(), nullptr) << place;
        continue;
      }
      ASSERT_NE(control->getButton(), nullptr) << place;
      EXPECT_EQ(control->text, expected->second) << place;
      // The buttons sit one layer higher than the wide panel, which a later test expects at 48 +
      // 1.
      EXPECT_EQ(control->layer, 48 + 2) << place;
    }
    close();
  }
}

TEST_F(PopupLayoutTest, ThePopupSpinsOnlyWhileNothingCanAnswerIt) {
  startWithInput();
  RecordingControl& spinner = bindChild("spinner");
  RecordingControl& alternative = bindChild("spinner_alt");
  struct Case {
    const char* what;
    int32_t buttons;
    uint32_t flags;
    bool spinner, alternative;
  };
  // Flag 0x80 suppresses the spinner and 0x800 swaps it for the alternative. A button suppresses
  // it with no flag set.
  const Case cases[] = {
      {"no buttons", 0, 0, true, false},
      {"no buttons, no spinner asked", 0, 0x80, false, false},
      {"a button", 1, 0, false, false},
      {"the alternative", 0, 0x800, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiPopupRequest made = withButtons(c.buttons, 0, c.flags);
    show(made);
    EXPECT_EQ(spinner.getShown() != 0, c.spinner);
    EXPECT_EQ(alternative.getShown() != 0, c.alternative);
    // The first case sets this name and the second expects it empty, so the name must not carry
    // over from one pop-up to the next.
    EXPECT_EQ(spinner.overrideName, c.spinner ? "Spinner.Position" : "");
    close();
  }
}

TEST_F(PopupLayoutTest, TheMiddlePanelOpensByItsSizeOrTheButtonCount) {
  // The settings are frame numbers at 60 a second, while the control records seconds: 6, 15, 30
  // and 60 become 0.1, 0.25, 0.5 and 1.0. They are set before the start so that they are in place
  // when the layout uses them.
  setInt("ui.op_popups.panelFrame7", "6");
  setInt("ui.op_popups.panelFrame25", "15");
  setInt("ui.op_popups.panelFrame50", "30");
  setInt("ui.op_popups.panelFrameOpen", "60");
  startWithInput();
  RecordingControl& middle = bindChild("middle_anim");
  struct Case {
    int32_t panelSize, buttons;
    float frame;
  };
  // Panel size 0 leaves the choice to the button count: three buttons give 0.5, two or none give
  // 0.25. Any other size here wins over the count, so size 2 gives 0.1 even with three buttons,
  // and size 9 opens the panel fully.
  for (const Case& c : {Case{0, 3, 0.5f}, Case{0, 2, 0.25f}, Case{0, 0, 0.25f}, Case{2, 3, 0.1f}, Case{9, 1, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.panelSize) + " " + std::to_string(c.buttons));
    UiPopupRequest made = withButtons(c.buttons, 1, 0, c.panelSize);
    show(made);
    EXPECT_EQ(middle.getShown(), 1);
    EXPECT_FLOAT_EQ(middle.frame, c.frame);
    close();
  }
}

TEST_F(PopupLayoutTest, ThePerkLimitLinesShowTheLimitOf200) {
  startWithInput();
  RecordingControl& currentKey = bindChild("string_perk_current_left");
  RecordingControl& maxKey = bindChild("string_perk_max_left");
  RecordingControl& maxValue = bindChild("string_perk_max_right");
  // The case with the flag runs first, so the second one also proves that lines once shown are
  // hidden again.
  for (uint32_t flags : {0x8000u, 0u}) {
    SCOPED_TRACE(flags);
    UiPopupRequest made = withButtons(1, 0, flags);
    show(made);
    EXPECT_EQ(maxValue.getShown() != 0, flags != 0);
    if (flags != 0) {
      EXPECT_EQ(maxValue.text, "200");
      EXPECT_EQ(maxKey.text, "lng_fe_perk_limit_max");
      EXPECT_TRUE(maxKey.localised);
      EXPECT_EQ(currentKey.text, "lng_fe_perk_limit_current");
    }
    close();
  }
}

TEST_F(PopupLayoutTest, TheIconKeepsItsNameAfterThePosterFreedIt) {
  startWithInput();
  RecordingControl& icon = bindChild("top_icon");
  RecordingControl& middleIcon = bindChild("mid_icon");
  auto name = std::make_unique<char[]>(32);
  std::strcpy(name.get(), "Icons.Trophy");
  {
    UiPopupRequest made = withButtons(1, 0, OP_Popup::kFlagTopIcon);
    made.iconName = name.get();
    // This is post and not show, because show would settle the pop-up while the name is still
    // alive. The request goes out of scope here too, so the pop-up must have its own copy of the
    // name by the end of the post.
    post(made);
  }
  // The buffer starts zeroed and its last byte is left alone, so the overwritten text stays
  // terminated. A layout that had kept the pointer would no longer find "Icons.Trophy" there.
  std::memset(name.get(), 'x', 31);
  name.reset();
  settle();
  EXPECT_EQ(icon.getShown(), 1);
  EXPECT_EQ(icon.overrideName, "Icons.Trophy");
  EXPECT_EQ(middleIcon.getShown(), 0) << "only the icon the flags ask for";
}

TEST_F(PopupLayoutTest, WideTextsAndPanelsGoTogether) {
  startWithInput();
  RecordingControl& normal = bindChild("panel_top");
  RecordingControl& wide = bindChild("panel_wide_top");
  RecordingControl& tint = bindChild("panel_tint_wide");
  RecordingControl& title = bindChild("top_text_wide");
  UiPopupRequest made = withButtons(1, 0, OP_Popup::kFlagTint);
  // With param1 at 1 the wide controls are used in place of panel_top, and the tint flag then
  // shows the wide tint panel.
  made.param1 = 1;
  show(made);
  EXPECT_EQ(normal.getShown(), 0);
  EXPECT_EQ(wide.getShown(), 1);
  EXPECT_EQ(tint.getShown(), 1);
  EXPECT_EQ(title.getShown(), 1);
  EXPECT_EQ(wide.layer, 48 + 1);
}

TEST_F(PopupLayoutTest, AnItemWithoutAButtonFillsTheItemRow) {
  startWithInput();
  RecordingControl& text = bindChild("item_text");
  RecordingControl& pill = bindChild("item_pill");
  RecordingControl& price = bindChild("item_price");
  RecordingControl& resource = bindChild("item_resource_icon");
  MarkerControl& icon = bindAs<MarkerControl>("mid_icon");
  UiPopupRequest made = withButtons(1, 0);
  UiPopupOfferButton item;
  // offerFlags[0] says that the record has an item, and offerValues[4] is the price.
  // offerValues[3] is left alone, which gives the stars icon; the shop card test sets it to 1 and
  // gets gems.
  item.used = 1, item.offerFlags[0] = 1, item.offerFlags[1] = 1, item.offerValues[4] = 250;
  (void)item.secondLabel.assign("Trophy");
  // The image name travels as an address held in an integer. A string literal lasts for the whole
  // program, so the address is still good when the layout reads it.
  item.word = reinterpret_cast<uintptr_t>("Items.Trophy");
  item.textures[2] = "trophy";
  made.setOfferButton(1, item);
  show(made);
  EXPECT_EQ(text.text, "Trophy");
  EXPECT_EQ(price.text, "250");
  EXPECT_EQ(resource.overrideName, "StarsAndGems.Stars");
  EXPECT_EQ(icon.overrideName, "Items.Trophy");
  // The marker joins its three texture names with bars, so only textures[2] has arrived and the
  // first two are empty.
  EXPECT_EQ(icon.textures, "||trophy");
  // The cast gives all five entries the same pointer type, without which the type of the braced
  // list could not be deduced.
  for (const RecordingControl* shown : {&text, &pill, &price, &resource, static_cast<RecordingControl*>(&icon)})
    EXPECT_EQ(shown->getShown(), 1);
}

TEST_F(PopupLayoutTest, EventFlagsShowOnlyForTheirValues) {
  startWithInput();
  MarkerControl& first = bindAs<MarkerControl>("event_flag_1");
  MarkerControl& second = bindAs<MarkerControl>("event_flag_2");
  UiPopupRequest made = withButtons(1, 0);
  // The first flag's value is not set, so its control stays hidden, while 7 reaches the second
  // flag's control as its handle.
  made.tail[2] = 7;
  show(made);
  EXPECT_EQ(first.getShown(), 0);
  EXPECT_EQ(second.getShown(), 1);
  EXPECT_EQ(second.handle, 7u);
}

// A control class's named children, bound as the package binds them.
template <class Control>
class BoundChildren {
public:
  // The map owns the markers and the control receives plain pointers to them, so the markers have
  // to stay in the map for as long as the control is used.
  BoundChildren(KtIUIServices* services, Control& control, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      children.emplace(name, std::make_unique<MarkerControl>(services));
      control.registerChild(KtHash::djb2(name), children[name].get());
    }
  }
  // at() throws for a name that was not bound, so a misspelt name fails the test instead of
  // quietly adding an empty entry.
  MarkerControl& operator[](const std::string& name) { return *children.at(name); }
  // The names of the children shown, in name order.
  std::string shown() const {
    // The map iterates in sorted order, so the expected lists in the tests must be written
    // alphabetically, with single spaces between the names.
    std::string out;
    for (const auto& [name, child] : children)
      if (child->getShown() != 0) out += (out.empty() ? "" : " ") + name;
    return out;
  }
  std::map<std::string, std::unique_ptr<MarkerControl>> children;
};

TEST_F(PopupLayoutTest, AShopCardShowsWhatItsRecordHas) {
  UiControlPopupShopItem card(&services);
  BoundChildren<UiControlPopupShopItem> children(
      &services, card,
      {"hitbox", "text", "cost_container", "sell_pill", "current_cost", "previous_cost", "cost_strikethrough",
       "star_gem_icon", "panel_background", "kart_texture", "driver_texture", "generic_texture", "driver_torso_texture",
       "vip_tab"});
  UiPopupOfferButton item;
  item.used = 1, item.offerFlags[0] = 1, item.offerFlags[1] = 1;
  (void)item.secondLabel.assign("Trophy");
  item.word = reinterpret_cast<uintptr_t>("Items.Trophy");
  // Of the card's four pictures, this byte selects generic_texture, and the other three are
  // expected to stay hidden.
  item.extraBytes[2] = 1;  // the generic picture
  // The copy differs in offerFlags[0] alone, which is enough for the card to be hidden just as it
  // is without a record.
  UiPopupOfferButton noItem = item;
  noItem.offerFlags[0] = 0;
  UiPopupOfferButton priced = item;
  priced.offerValues[4] = 15000, priced.offerValues[3] = 1;
  struct Case {
    const char* what;
    const UiPopupOfferButton* record;
    bool shown;
    const char* children;
  };
  const Case cases[] = {
      {"no record", nullptr, false, ""},
      {"no item", &noItem, false, ""},
      {"free: name and image", &item, true, "generic_texture panel_background text"},
      {"priced in gems", &priced, true,
       "cost_container current_cost generic_texture panel_background sell_pill star_gem_icon text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Showing all children first means the card has to hide what a record lacks; a child it merely
    // left alone would appear in the list.
    for (auto& [name, child] : children.children) child->setShown(1);
    card.setShopItem(c.record);
    EXPECT_EQ(card.getShown() != 0, c.shown);
    EXPECT_EQ(children.shown(), c.children);
  }
  // These checks after the loop read what the last case left, so the priced record has to stay
  // last. Its 15000 is written with a space between the thousands, and offerValues[3] = 1 picks
  // the gems icon.
  EXPECT_EQ(children["current_cost"].text, "15 000");
  EXPECT_EQ(children["star_gem_icon"].overrideName, "StarsAndGems.Gems");
  EXPECT_EQ(children["generic_texture"].overrideName, "Items.Trophy");
  EXPECT_EQ(children["text"].text, "Trophy");
}

TEST_F(PopupLayoutTest, LargeButtonLinesShowWhetherSetBeforeOrAfterBinding) {
  // Set before binding, the lines must be kept by the button and handed over in setControl. Set
  // after it, each setter must reach the control at once.
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "before" : "after");
    UiControlButtonPopupLarge control(&services);
    BoundChildren<UiControlButtonPopupLarge> children(&services, control,
                                                      {"main_anim", "sub_anim", "icon", "text_line1", "text_line2", "text_line3"});
    UiButtonPopupLarge button(nullptr, 3);
    const auto lines = [&button] {
      button.setText("lng_one", true);
      button.setSecondLine("lng_two", true);
      button.setThirdLine("lng_three", false);
      button.setIcon("Icons.Wifi", "dummy", "folder", "wifi");
    };
    if (before) lines();
    button.setControl(&control);
    if (!before) lines();
    EXPECT_EQ(children["text_line1"].text, "lng_one");
    EXPECT_EQ(children["text_line2"].text, "lng_two");
    EXPECT_TRUE(children["text_line2"].localised);
    EXPECT_EQ(children["text_line3"].text, "lng_three");
    EXPECT_EQ(children["icon"].overrideName, "Icons.Wifi");
    EXPECT_EQ(children["icon"].textures, "dummy|folder|wifi");
    // The layer given goes to the sub anim and the text is put one above it, so 20 becomes 20 and
    // 21. The main anim still has the marker's untouched value of -1.
    control.setDrawLayer(20);
    EXPECT_EQ(children["sub_anim"].layer, 20);
    EXPECT_EQ(children["text_line3"].layer, 21);
    EXPECT_EQ(children["main_anim"].layer, -1) << "the main anim keeps its own layer";
    // The button lets go of the control while both still exist. At the end of the loop body the
    // button is destroyed first, then the children, then the control.
    button.setControl(nullptr);
  }
}

} // namespace
