// The page base, its screen and the control base: the transition states of the three kinds,
// showing the screen in its scene, binding
// controls to the child table or the list, and the control's registration, layer keys, alpha,
// animation hold and text.
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_page.h"
#include "ui/framework/ui_requests.h"
#include "ui/framework/ui_scene_nodes.h"
#include "ui_page_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_test_node_records.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_system.h"
#include "ui/system/ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

// Walks one page through kOn, kActive, kOff and kIdle with zero durations, so each update(0.0f)
// finishes the transition in progress. Every step starts from the state the one before left, so
// the order of the calls matters.
TEST_F(UiPageTest, OpeningAndClosingFollowTheStatesOfTimedPages) {
  page.init();
  page.transitionOn(0, 0);
  EXPECT_EQ(page.getState(), UiPage::kOn);
  page.update(0.0f);
  EXPECT_EQ(page.getState(), UiPage::kActive) << "zero durations: active one update after opening";
  page.transitionOn(0, 0);
  EXPECT_EQ(page.getState(), UiPage::kActive) << "opening an active page does nothing";
  page.transitionOff(7, 2);
  EXPECT_EQ(page.getState(), UiPage::kOff);
  // The second close asks for 9 and 4, so an overwrite would show up in place of the 7 and 2 that
  // came first.
  page.transitionOff(9, 4);
  EXPECT_EQ(page.getNextPage(), 7) << "closing a closing page keeps the earlier next page";
  EXPECT_EQ(page.getNextPageParam(), 2);
  // The update that ends the closing also puts the next page back to -1, so whoever wants it must
  // read it before the page is idle.
  page.update(0.0f);
  EXPECT_EQ(page.getState(), UiPage::kIdle);
  EXPECT_EQ(page.getNextPage(), -1);
  page.transitionOff(3, 1);
  EXPECT_EQ(page.getState(), UiPage::kIdle) << "closing an idle page does nothing";
  EXPECT_EQ(page.getNextPage(), -1);

  // One way of opening a page: step is the time given to each of two updates, and the two states
  // are what the page must report after the first and after the second.
  struct Case {
    int32_t kind;
    float onDuration, step;
    int32_t afterOneStep, afterTwoSteps;
  };
  // With 0.5 s to open and steps of 0.3 s, the page is still opening at 0.3 and active at 0.6.
  // Kind 7 becomes active when the time equals its duration of 0.1 exactly. Kind 0 stays in kOn
  // however long it is updated, even with no duration.
  const Case cases[] = {
      {1, 0.5f, 0.3f, UiPage::kOn, UiPage::kActive},
      {0, 0.0f, 1.0f, UiPage::kOn, UiPage::kOn},  // the derived page moves a kind-0 page
      {7, 0.1f, 0.1f, UiPage::kActive, UiPage::kActive},  // kinds above 4 are timed
  };
  for (const Case& c : cases) {
    // A new page for each case, so neither elapsed time nor state carries over from the last one.
    TestPage timed;
    timed.setTransition(c.kind, 0);
    timed.onDuration = c.onDuration;
    timed.transitionOn(0, 0);
    timed.update(c.step);
    EXPECT_EQ(timed.getState(), c.afterOneStep) << "kind " << c.kind;
    timed.update(c.step);
    EXPECT_EQ(timed.getState(), c.afterTwoSteps) << "kind " << c.kind;
  }
}

// Page and screen hold separate links to each other. The page's link is the screen it shows and
// hides as it opens and closes; the screen's link is what its own update goes by when it decides
// whether to stay visible.
TEST_F(UiPageTest, ActivationShowsTheScreenInItsSceneOfTheTable) {
  KtUIScene main(&services);
  KtUIScene hud(&services);
  ui.setMainScene(KtHash::djb2("main"), &main);
  ui.setHudScene(KtHash::djb2("hud"), 0, &hud);
  UiScreen screen(&services);
  page.setScreen(&screen);
  screen.setPage(&page);
  // Hidden beforehand, so the visible flag checked below can only come from opening the page.
  screen.setVisible(false);

  page.setSceneSlot(0, 0);  // entry 0 + 1 + 0: the HUD scene
  page.transitionOn(0, 0);
  EXPECT_EQ(hud.getScreenCount(), 1u);
  EXPECT_EQ(main.getScreenCount(), 0u);
  EXPECT_TRUE(screen.hasFlag(KtUINodeBase::kVisible));
  screen.update(KtUIFrameRecord());
  EXPECT_TRUE(screen.hasFlag(KtUINodeBase::kVisible)) << "shown while the page is not idle";
  page.transitionOff(-1, 0);
  // The scene is looked at after the update that ends the closing: the page is idle then, and its
  // screen is out of the scene and hidden.
  page.update(0.0f);
  EXPECT_EQ(hud.getScreenCount(), 0u);
  EXPECT_FALSE(screen.hasFlag(KtUINodeBase::kVisible));

  // Entry 0 + 1 - 1 = 0, the main scene. The same page and screen move between scenes just by
  // changing the slot before the next opening.
  page.setSceneSlot(0, -1);
  page.transitionOn(0, 0);
  EXPECT_EQ(main.getScreenCount(), 1u);
  page.transitionOff(-1, 0);
  page.update(0.0f);
  screen.setPage(nullptr);
  screen.update(KtUIFrameRecord());
  EXPECT_FALSE(screen.hasFlag(KtUINodeBase::kVisible)) << "a screen without a page stays hidden";
}

// Three controls take three routes. A name in the page's table wins and fills its slot, here slot
// 1 for "back"; otherwise a control that says it is the list's own control becomes that; what
// remains joins the list as an item.
TEST_F(UiPageTest, ControlsBindToTheirSlotOrJoinTheList) {
  RecordingList list;
  page.list = &list;
  TestControl named(&services), listControl(&services), item(&services), stranger(&services);
  listControl.listControl = true;
  named.listControl = true;  // eligible for the list, but named in the table
  page.registerControl(KtHash::djb2("back"), &named);
  page.registerControl(KtHash::djb2("list"), &listControl);
  page.registerControl(KtHash::djb2("item"), &item);
  EXPECT_EQ(page.controls[1], &named);
  EXPECT_EQ(named.getOwnerPage(), &page);
  EXPECT_EQ(list.listControl, &listControl);
  EXPECT_EQ(listControl.getOwnerPage(), &page);
  EXPECT_EQ(list.items, (std::vector<UiControl*>{&item}));
  page.transitionOn(0, 0);
  // This update completes the opening; the next one runs with the page active, and its 0.25 s must
  // reach the list.
  page.update(0.0f);
  page.update(0.25f);
  EXPECT_EQ(list.animated, 0.25f) << "the active step animates the list";

  // Without the list there is no fallback for a name the table lacks, so the control gets no owner
  // and no slot changes.
  page.list = nullptr;
  page.registerControl(KtHash::djb2("other"), &stranger);
  EXPECT_EQ(stranger.getOwnerPage(), nullptr) << "an unknown name on a page without list is ignored";
  EXPECT_EQ(page.controls[0], nullptr);
}

// onLoaded is where a control tries to register, going by its parent link and its id, so the link
// has to be set before the call.
TEST_F(UiPageTest, ControlsRegisterOnlyUnderAScreenWithAPageOrAControl) {
  UiScreen screen(&services);
  screen.setPage(&page);
  TestControl parent(&services);
  KtUIScene unrelated(&services);
  // No record: a control made by hand has controlId 0 and never registers.
  TestControl zero(&services);
  zero.setParentLink(&screen);
  (void)zero.onLoaded();
  EXPECT_EQ(page.controls[0], nullptr);
  EXPECT_EQ(zero.getControlId(), 0u);
  TestControl loose(&services);
  // A plain scene is neither a screen nor a control, so it offers nothing to register with.
  loose.setParentLink(&unrelated);
  (void)loose.onLoaded();
  EXPECT_EQ(loose.getOwnerPage(), nullptr);
  EXPECT_TRUE(parent.children.empty());
}

// The order for each control is loadProperties, which gives it its id, then setParentLink, then
// onLoaded. A screen passes the control on to its page; a parent control takes it among its own
// children.
TEST_F(UiPageTest, AControlWithAnIdRegistersWithTheScreensPageOrItsParentControl) {
  KtTestNodeRecords records;
  // Builds a record that differs only in its controlId. The records object is declared before the
  // controls, so it is destroyed after them.
  auto record = [&](uint32_t controlId) { return records.make("CTBS", {{"id", 1}, {"controlId", controlId}}); };
  UiScreen screen(&services);
  screen.setPage(&page);
  TestControl title(&services), child(&services);
  // Asserted, because without its record the control would keep id 0 and the checks below would
  // say nothing about registration.
  ASSERT_EQ(title.loadProperties(record(KtHash::djb2("title"))), 0);
  title.setParentLink(&screen);
  (void)title.onLoaded();
  EXPECT_EQ(page.controls[0], &title);
  EXPECT_EQ(title.getOwnerPage(), &page);
  ASSERT_EQ(child.loadProperties(record(KtHash::djb2("icon"))), 0);
  child.setParentLink(&title);
  (void)child.onLoaded();
  // The child is stored with the hash it was registered under, so its parent can tell children
  // apart by name.
  ASSERT_EQ(title.children.size(), 1u);
  EXPECT_EQ(title.children[0].first, KtHash::djb2("icon"));
  UiScreen pageless(&services);
  TestControl orphan(&services);
  // "back" is a name the page's table knows, so the slot stays empty because the screen has no
  // page and not because the name is unknown.
  ASSERT_EQ(orphan.loadProperties(record(KtHash::djb2("back"))), 0);
  orphan.setParentLink(&pageless);
  (void)orphan.onLoaded();
  EXPECT_EQ(page.controls[1], nullptr) << "a screen without a page takes no control";
}

// A screen is unloaded with its package while its page stays: the page must not keep the screen
// or the controls that came with it (the results list touched its freed pills at shutdown).
TEST_F(UiPageTest, AnUnloadedScreenLeavesItsPageWithoutItOrTheControlsItBound) {
  UiScreen unloaded(&services);
  TestControl title(&services), back(&services);
  // Both links are needed: the screen's tells it which page to leave, and the page's shows that
  // this screen is the one whose controls it holds.
  unloaded.setPage(&page);
  page.setScreen(&unloaded);
  page.registerControl(KtHash::djb2("title"), &title);
  page.registerControl(KtHash::djb2("back"), &back);
  unloaded.shutdown();
  EXPECT_EQ(page.getScreen(), nullptr);
  EXPECT_EQ(page.controls[0], nullptr);
  EXPECT_EQ(page.controls[1], nullptr);
  EXPECT_EQ(unloaded.getPage(), nullptr);

  // a screen the page no longer shows leaves what the page holds now
  UiScreen stale(&services), current(&services);
  // Both screens name the page, but the page names only the current one. Shutting down the stale
  // screen must therefore clear neither the page's screen nor slot 0, which has been filled again
  // since.
  stale.setPage(&page);
  current.setPage(&page);
  page.setScreen(&current);
  page.registerControl(KtHash::djb2("title"), &title);
  stale.shutdown();
  EXPECT_EQ(page.getScreen(), &current);
  EXPECT_EQ(page.controls[0], &title);
}

TEST_F(UiPageTest, LayerKeysAlphaAnimationHoldAndText) {
  // Within 0 to 127 the key is twice the distance from 127: layer 1 gives 2 * 126 = 252 and layer
  // 126 gives 2. Higher layers get lower keys. A layer outside the range, such as 200 or -1, gets
  // the key of layer 0.
  const struct {
    int32_t layer;
    uint8_t key;
  } layers[] = {{200, 254}, {-1, 254}, {0, 254}, {127, 0}, {1, 252}, {126, 2}};
  for (const auto& l : layers) EXPECT_EQ(UiControl::layerKey(l.layer), l.key) << l.layer;

  TestControl control(&services);
  control.setDrawLayer(127);
  EXPECT_EQ(control.getDrawLayerKey(), 0);
  control.setShown(1);
  // A control that names a frame is held there: the animation is played from 2 to 2, a range of no
  // length, on update.
  control.frame = 2.0f;
  control.update(KtUIFrameRecord());
  EXPECT_EQ(control.lastPlayFrom, 2.0f);
  EXPECT_EQ(control.lastPlayTo, 2.0f);
  // -5 is a marker that neither frame would produce, so finding it unchanged shows that no play
  // call was made.
  control.lastPlayFrom = control.lastPlayTo = -5.0f;
  control.frame = -1.0f;
  control.update(KtUIFrameRecord());
  EXPECT_EQ(control.lastPlayFrom, -5.0f) << "no frame: the animation is left alone";

  KtSharedString text;
  // The same key is read twice. As a localised key with no translation it comes back in angle
  // brackets, which makes the gap visible on screen; as plain text it comes back unchanged.
  control.key = "lng_missing";
  control.localised = true;
  ASSERT_TRUE(control.getText(text));
  EXPECT_STREQ(text.c_str(), "<lng_missing>");
  control.localised = false;
  ASSERT_TRUE(control.getText(text));
  EXPECT_STREQ(text.c_str(), "lng_missing");
  control.setShown(0);
  // The text is asked for after an update, which is where the shown value set above takes effect.
  control.update(KtUIFrameRecord());
  EXPECT_FALSE(control.getText(text)) << "a hidden control has no text";
  text.clear();

  KtUIElementSet set(1);
  // Alpha is stored in 16 bits and cut off, not rounded: 0.5 * 65535 = 32767.5 is kept as 32767.
  const struct {
    float alpha;
    uint16_t stored;
  } alphas[] = {{1.0f, 65535}, {0.5f, 32767}, {0.0f, 0}};
  for (const auto& a : alphas) {
    set.setAlpha(a.alpha);
    EXPECT_EQ(set.getAlpha(), a.stored) << a.alpha;
  }
  control.setAlpha(0.5f);  // no element set: nothing happens
  EXPECT_FALSE(control.hitTest(0.5f, 0.5f)) << "no element set: no hit";
}

namespace {
// A control that answers what its class would: colour, matrices, texture and handle.
class DrawnControl : public UiControl {
public:
  using UiControl::UiControl;
  const char* getOverrideName() const override { return name; }
  // Null means the control has no colour of its own. The matrices and the handle below answer in
  // the same way, each with its own switch.
  const KtColourRgba* getColour() const override { return coloured ? &colour : nullptr; }
  const KtMatrix4* getMatrix() const override { return placed ? &matrix : nullptr; }
  const KtMatrix4* getOverrideMatrix() const override { return second ? &secondMatrix : nullptr; }
  // Kept apart from requestTexture so that a control can have a picture that is not there yet:
  // true here with a null texture is the loading state, in which the placeholder is used.
  bool hasTexture() const override { return textured; }
  const void* requestTexture() const override { return texture; }
  const char* getPlaceholderName() const override { return "icons"; }
  const uint32_t* getHandle() const override { return handled ? &handle : nullptr; }
  // When this is not null it takes precedence over the word from getHandle.
  const void* getHandleObject() const override { return handleObject; }
  const char* name = "Badge";
  // Four different values, so a swapped channel would show in the tint.
  KtColourRgba colour{0xFF, 0x20, 0x10, 0x80};
  uint32_t handle = 7;
  const void* handleObject = nullptr;
  KtMatrix4 matrix, secondMatrix;
  bool second = true;
  // Everything is switched on at first, so a new control answers all but the texture and starts
  // out in the loading state.
  bool coloured = true, placed = true, textured = true, handled = true;
  const void* texture = nullptr;
};
}  // namespace

// Follows one control from hidden, through waiting for its picture, to drawn with it.
// getOverrideId does two jobs: it returns the id to draw with, and it fills the shared record of
// the control's name.
TEST_F(UiPageTest, AShownControlFillsTheOverrideOfItsNameFromItsAnswers) {
  KtUISystem system(&services, &pool, &pool);
  // The services outlive this local system, so the pointer is taken back at the end of the test.
  services.system = &system;
  DrawnControl control(&services);
  control.matrix.col[3].x = 12.0f;
  uint32_t id = 0;
  control.update(KtUIFrameRecord());  // shown 0 hides it
  EXPECT_FALSE(control.getOverrideId(id)) << "hidden: the node base decides";
  control.setShown(1);
  control.update(KtUIFrameRecord());
  ASSERT_TRUE(control.getOverrideId(id)) << "no record: still an id";
  EXPECT_EQ(id, KtHash::djb2("Badge"));

  // The record starts with the second transform's bit alone; the other bits expected below must be
  // put there by the control.
  KtUIElementOverride blank;
  blank.flags = KtUIElementOverride::kSecondTransform;
  ASSERT_EQ(system.getOverrides().setOverride("Badge", blank), KtHash::djb2("Badge"));
  ASSERT_TRUE(control.getOverrideId(id));
  EXPECT_EQ(id, KtHash::djb2("icons")) << "no texture yet: the category's placeholder";
  // The id returned is the placeholder's, yet the record filled is the one under the control's own
  // name.
  const KtUIElementOverride* record = system.getOverrides().findOverride(KtHash::djb2("Badge"));
  const uint16_t filled = KtUIElementOverride::kTint | KtUIElementOverride::kControlTint | KtUIElementOverride::kTransform |
                          KtUIElementOverride::kSecondTransform | KtUIElementOverride::kHandle;
  // Compared whole, so the game texture's bit must be missing as long as the picture is.
  EXPECT_EQ(record->flags, filled);
  EXPECT_EQ(record->tint[0], 0xFF);
  EXPECT_EQ(record->tint[1], 0x20);
  EXPECT_EQ(record->tint[2], 0x10);
  EXPECT_EQ(record->tint[3], 0x80);
  EXPECT_EQ(record->transform.col[3].x, 12.0f);
  // The record points at the control's own handle and holds no copy, so it is good only while the
  // control lives.
  EXPECT_EQ(record->handle, &control.handle);

  // Only the address of this variable matters; it stands for a loaded picture and, further down,
  // for a handle object.
  int texture = 0;
  control.texture = &texture;
  control.second = false;
  ASSERT_TRUE(control.getOverrideId(id));
  EXPECT_EQ(id, KtHash::djb2("Badge"));
  record = system.getOverrides().findOverride(id);
  EXPECT_EQ(record->flags & KtUIElementOverride::kSecondTransform, 0) << "no override matrix: bit 2 cleared";
  EXPECT_NE(record->flags & KtUIElementOverride::kGameTexture, 0);
  EXPECT_EQ(record->gameTexture, &texture);
  // A handle naming an object goes over whole, in place of the handle word.
  control.handleObject = &texture;
  ASSERT_TRUE(control.getOverrideId(id));
  record = system.getOverrides().findOverride(id);
  EXPECT_NE(record->flags & KtUIElementOverride::kHandle, 0);
  EXPECT_EQ(record->handle, &texture);
  control.handleObject = nullptr;

  control.name = "";
  ASSERT_TRUE(control.getOverrideId(id));
  EXPECT_EQ(id, 5381u) << "an empty name hashes to 5381";
  services.system = nullptr;
}

// Controls of one override name share its record: one without a colour, placement, picture or
// handle of its own draws with none, not with what the last control of the name left there (a picture the
// texture loader has since released).
TEST_F(UiPageTest, AControlDrawsWithNothingThatAnotherControlOfItsNameLeftInTheSharedRecord) {
  KtUISystem system(&services, &pool, &pool);
  services.system = &system;
  ASSERT_EQ(system.getOverrides().setOverride("Badge", KtUIElementOverride()), KtHash::djb2("Badge"));
  int texture = 0;
  DrawnControl pictured(&services), plain(&services);
  pictured.texture = &texture;
  // With textured off there is no picture to wait for either, so the plain control's id is its own
  // name's and not a placeholder's.
  plain.coloured = false, plain.placed = false, plain.textured = false, plain.handled = false;
  for (DrawnControl* control : {&pictured, &plain}) {
    control->setShown(1);
    control->update(KtUIFrameRecord());
  }
  uint32_t id = 0;
  // Asked first on purpose: this call leaves a picture, handle, placement and colour in the
  // record, which the plain control's call must then clear bit by bit.
  ASSERT_TRUE(pictured.getOverrideId(id));
  EXPECT_NE(system.getOverrides().findOverride(id)->flags & KtUIElementOverride::kGameTexture, 0);
  ASSERT_TRUE(plain.getOverrideId(id));
  const KtUIElementOverride* record = system.getOverrides().findOverride(id);
  EXPECT_EQ(record->flags & KtUIElementOverride::kGameTexture, 0);
  EXPECT_EQ(record->flags & KtUIElementOverride::kHandle, 0);
  EXPECT_EQ(record->flags & KtUIElementOverride::kTransform, 0) << "nor the other's placement";
  EXPECT_EQ(record->flags & KtUIElementOverride::kTint, 0) << "nor the other's colour";
  services.system = nullptr;
}

TEST_F(UiPageTest, PlacementMovesAControlOntoTheTargetsPosition) {
  KtMatrix4 world, target;
  world.col[0].x = 2.0f;  // the element is drawn twice as wide
  world.col[3] = {100.0f, 50.0f, 0.0f, 1.0f};
  target.col[3] = {300.0f, 80.0f, 4.0f, 1.0f};
  // The offset is the difference of the positions, in the element's own scale: x is (300 - 100) /
  // 2 = 100, y is 80 - 50 = 30 and z is 4 - 0 = 4.
  const KtMatrix4 offset = UiControl::offsetMatrix(target, world);
  EXPECT_EQ(offset.col[3].x, 100.0f) << "divided by the length of the world's x axis";
  EXPECT_EQ(offset.col[3].y, 30.0f);
  EXPECT_EQ(offset.col[3].z, 4.0f);
  EXPECT_EQ(offset.col[0].x, 1.0f) << "translation only";

  TestControl control(&services);
  KtMatrix4 out;
  // A value other than the identity's, so the check shows that the matrix is written even when
  // there is no element.
  out.col[3].x = 9.0f;
  control.getOffsetMatrix(out, &target);
  EXPECT_EQ(out.col[3].x, 0.0f) << "no element: the identity";
  control.getScaledOffsetMatrixForDisplay(out, nullptr, 1);
  EXPECT_EQ(out.col[3].x, 0.0f);
  EXPECT_FALSE(control.isAnimationPlaying()) << "no element plays";
  EXPECT_FALSE(control.hasBoundPropertyAt(0)) << "no data binding";
  EXPECT_FALSE(control.hasBoundProperty());
}

namespace {
// Counts activations in place of the base's own, so the test can tell a missing call from a
// repeated one.
class CountingCamera : public UiControlCamera {
public:
  using UiControlCamera::UiControlCamera;
  void activate() override { ++activations; }
  int activations = 0;
};

// The same count for the target, so that the two can be compared after one opening.
class CountingTarget : public UiControlTarget {
public:
  using UiControlTarget::UiControlTarget;
  void activate() override { ++activations; }
  int activations = 0;
};
}  // namespace

// Camera and target register by name and work only as a pair: opening with one of them activates
// neither.
TEST_F(UiPageTest, OpeningActivatesTheCameraAndTargetOnlyWhenBothRegistered) {
  CountingCamera camera(&services), stray(&services);
  CountingTarget target(&services);
  page.registerCamera(KtHash::djb2("cam"), &stray);
  EXPECT_EQ(page.getCamera(), nullptr) << "only the name \"camera\" is kept";
  EXPECT_EQ(stray.getOwnerPage(), nullptr);
  page.registerCamera(KtHash::djb2("camera"), &camera);
  EXPECT_EQ(camera.getOwnerPage(), &page);
  page.transitionOn(0, 0);
  EXPECT_EQ(camera.activations, 0) << "no target yet";
  // The page has to be closed down to idle first, since opening a page that is already open does
  // nothing and would activate nothing.
  page.transitionOff(-1, 0);
  page.update(0.0f);
  page.registerTarget(KtHash::djb2("target"), &target);
  EXPECT_EQ(target.getOwnerPage(), &page);
  page.transitionOn(0, 0);
  // Exactly one: the earlier opening without a target is not made up for when the target arrives.
  EXPECT_EQ(camera.activations, 1);
  EXPECT_EQ(target.activations, 1);
}
