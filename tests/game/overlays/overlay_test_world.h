// The overlays in the real UI system: the system initialised over a pool the test can watch (every
// block back at the end), the bus, game values a test sets by name before the tweakables are read
// (a missing one reads 0), the sound cues counted from the player's call log, and controls that
// keep what the overlays ask of them (shown, frame, alpha, colour, text, layer). A control is
// loaded as a package's would be: its node record names it by "controlId" under a screen whose
// record names the overlay's page by "pageId", and the UI system binds the screen to the overlay.
//
//   OverlayTestWorld world;           // as a fixture base
//   setNumber("ui.tutorial.boxTransitionTime", "0.5");
//   start();                          // initialise, read the tweakables
//   RecordingControl& background = bind(OverlayPageManager::kBackingFade, "background");
//   overlays().showBackingFade(9);
//   frame(0.25f);
//   EXPECT_FLOAT_EQ(background.alpha, 0.5f);
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_colour_rgba.h"
#include "base/math/kt_matrix4.h"
#include "base/text/kt_hash.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_services.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "game/ui/ui_page_slots.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "overlays/overlay_page_slot.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "base/value/kt_value_package.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/kt_ui_node_record.h"
#include "ui/framework/ui_control.h"
#include "ui/kt_test_node_records.h"
#include "ui/kt_test_ui_services.h"
#include "ui/system/ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A control that keeps what it was asked.
class RecordingControl : public UiControl {
public:
  using UiControl::UiControl;
  void setAnimationFrame(float value) override { frame = value; }
  float getAnimationFrame() const override { return frame; }
  void setAlpha(float value) override { alpha = value; }
  void setColour(const KtColourRgba& value) override { colour = value; }
  const KtColourRgba* getColour() const override { return &colour; }
  void setText(const char* value, bool localise) override { text = value != nullptr ? value : "", localised = localise; }
  void setDrawLayer(int32_t value) override { layer = value; }
  void setOverrideName(const char* value) override { overrideName = value != nullptr ? value : ""; }
  void setTextureParams(const char*, const char* from, const char* file) override {
    folder = from != nullptr ? from : "", image = file != nullptr ? file : "";
  }
  // Only a control that loads its picture (loads set) holds anyone waiting for it.
  bool hasTexture() const override { return loads && !image.empty(); }
  const void* requestTexture() const override { return pictureState == kPictureLoaded ? this : nullptr; }
  bool hasTextureFailed() const override { return pictureState == kPictureFailed; }
  void setMatrix(const KtMatrix4& value) override { matrix = value; }
  // A node's screen position (0..1, y down) once the test has placed it.
  const KtVector4* getNodeScreenPosition(int32_t, bool) override { return placed ? &screenPosition : nullptr; }
  // The colour as one word, alpha in the top byte.
  uint32_t colourWord() const {
    return uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 | uint32_t(colour.a) << 24;
  }

  float frame = -1.0f;
  float alpha = -1.0f;
  KtColourRgba colour;
  std::string text;
  bool localised = false;
  int32_t layer = -1;
  std::string overrideName;
  std::string image;   // the picture file of the last texture parameters
  std::string folder;  // and its folder
  enum PictureState { kPictureLoading, kPictureLoaded, kPictureFailed };
  bool loads = false;
  PictureState pictureState = kPictureLoading;
  KtMatrix4 matrix;   // the last placement
  bool placed = false;
  KtVector4 screenPosition;
};

class OverlayTestWorld : public ::testing::Test {
protected:
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&valuePool, nullptr);
    ui.allocator = &pool;
    MenuPageHistory::instance().reset();
  }
  void TearDown() override {
    if (started) {
      EXPECT_EQ(ui.shutdown(), 0);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "the UI and its overlays gave every block back";
    MenuPageHistory::instance().reset();
    values.reset();
  }
  // Initialises the UI system (which builds the overlays) and reads the tweakables set so far.
  void start() {
    ASSERT_EQ(ui.initialise(), 0);
    started = true;
    ui.activate();
    if (UiAudioCues* uiCues = UiAudioCues::get()) uiCues->attach(&sound);
  }
  void setNumber(const char* name, const char* text) { set(name, GameValueCode::kFloat, text); }
  void setInt(const char* name, const char* text) { set(name, GameValueCode::kInt, text); }
  void set(const char* name, uint8_t code, const char* text) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), code, text, GameValueDatabase::kDynamic), 0) << name;
  }
  // Reads the tweakables again after a test changed them.
  void reloadTweakables() { ui.activate(); }
  OverlayPageManager& overlays() { return OverlayPageManager::get(); }
  template <class T = OverlayPage>
  T* overlay(int32_t index) {
    return static_cast<T*>(overlays().getOverlay(index));
  }
  // The overlay's screen, loaded once: the UI system binds it by the page name's hash.
  UiScreen& screenOf(int32_t index) {
    auto found = screens.find(index);
    if (found != screens.end()) return *found->second;
    auto screen = std::make_unique<UiScreen>(&services);
    EXPECT_EQ(screen->loadProperties(records.make("SNBS", {{"id", 1000u + uint32_t(index)},
                                                           {"pageId", OverlayPageManager::kPageNames[index].hash}})), 0);
    (void)screen->onLoaded();
    EXPECT_EQ(screen->getPage(), overlay(index)) << OverlayPageManager::kPageNames[index].text;
    return *screens.emplace(index, std::move(screen)).first->second;
  }
  // A control of that child name loaded under the overlay's screen.
  RecordingControl& bind(int32_t index, const char* name) {
    controls.emplace_back(&services);
    RecordingControl& control = controls.back();
    EXPECT_EQ(control.loadProperties(records.make("CTBS", {{"id", 2000u + uint32_t(controls.size())},
                                                           {"controlId", KtHash::djb2(name)}})), 0);
    control.setParentLink(&screenOf(index));
    (void)control.onLoaded();
    EXPECT_EQ(control.getOwnerPage(), overlay(index)) << name;
    return control;
  }
  // Forgets the screens and controls loaded, before a test starts the UI again.
  void forgetLoaded() {
    controls.clear();
    screens.clear();
  }
  // One UI frame.
  void frame(float dt) { ASSERT_EQ(ui.update(dt), 0); }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Frames until the menu's last page move has landed, its page is on and no screen wipe is up
  // (a wipe holds the menu's input). Frames of no time first, as many as limit; then frames of
  // 1/30 s, at most 10 s of them, only while the move needs time to land (the page before
  // animating off or waiting for a wipe to cover it; the boot page or the main menu, the base the
  // worlds push, waiting for the backdrop as they come on) or a timed wipe plays: a page's own
  // timed coming on is left to the test.
  void settlePages(int limit = 30) {
    const MenuPageHistory& pages = MenuPageHistory::instance();
    auto moving = [&] {
      return pages.isPageChangePending() || pages.getCurrentPageState() == MenuPageHistory::kComingOn ||
             pages.getCurrentPageState() == MenuPageHistory::kGoingOff;
    };
    auto landing = [&] {
      const int32_t current = pages.getCurrentPageIndex();
      const bool base = current == MenuPageHistory::kBoot || current == MenuPageHistory::kFrontEndMainMenu;
      return pages.isPageChangePending() || pages.getCurrentPageState() == MenuPageHistory::kGoingOff ||
             (base && pages.getCurrentPageState() == MenuPageHistory::kComingOn);
    };
    auto wiping = [&] {
      const OverlayPage* wipe = overlays().getOverlay(OverlayPageManager::kScreenWipe);
      return wipe != nullptr && wipe->getState() != UiPage::kIdle;
    };
    for (int i = 0; i < limit && (moving() || wiping()); ++i) frame(0.0f);
    for (int i = 0; i < 300 && (landing() || wiping()); ++i) frame(1.0f / 30.0f);
    for (int i = 0; i < limit && moving(); ++i) frame(0.0f);
  }
  // The pad's A button (the screens' continue) held down or let go; the UI reads it once the pad
  // is its game pad.
  void pressPadA(bool down) {
    GamePadState state;
    state.connected = 1;
    state.buttons = down ? GamePadState::kButtonA : 0;
    pad.live().store(state);
    (void)pad.update(0.0f);
  }
  // A press and release of the pad's A button, a frame of no time each.
  void padTap() {
    ui.getInput().setGamePad(&pad);
    for (bool down : {true, false}) {
      pressPadA(down);
      frame(0.0f);
    }
    ui.getInput().setGamePad(nullptr);
  }
  // Posts of the cue since the last call with the same cue.
  uint32_t cuesPlayed(int32_t cue) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < sound.getCallCount(); ++i)
      if (sound.getCall(i)->call == AudioEventPlayer::Call::Post && sound.getCall(i)->events[0] == cue) ++count;
    return count;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFailingPool valuePool{KtMemorySystem::getDefault()};
  MessageSystem bus{&valuePool};
  std::unique_ptr<GameValueDatabase> values;
  KtTestUIServices services{&valuePool, &valuePool};
  AudioEventPlayer sound;
  // The overlays are the UI system's only pages here.
  UiPageSlotsFilled pageSlots{{UiPageSlot::kOverlays, &OverlayPageSlot::make}};
  UiSystem ui;
  GamePadInputHandler pad{nullptr};
  KtTestNodeRecords records;
  std::deque<RecordingControl> controls;
  std::map<int32_t, std::unique_ptr<UiScreen>> screens;
  bool started = false;
};
