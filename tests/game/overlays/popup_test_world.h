// op_popup with a finger: the overlay world plus the UI input over an input system of its own,
// button controls that answer touches inside a rectangle of the screen, marker nodes with a
// world position, and requests posted as the game's posters post them.
//
//   PopupTestWorld world;                       // as a fixture base
//   RecordingButton& ok = bindButton("button_long_bottom", {0.4f, 0.8f, 0.6f, 0.9f});
//   UiPopupRequest request = makeRequest("lng_title");
//   request.addButton(0, 5, "lng_ok", &callback, 0, 1);
//   post(request);
//   settle();                                   // on screen and active
//   tap(0.5f, 0.85f);                           // down, up: the press reaches preUpdate
#pragma once

#include "overlay_test_world.h"
#include "logic/input/kt_input_system.h"
#include "overlays/op_popup.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "ui/controls/ui_button.h"

#include <deque>
#include <memory>
#include <string>

// A screen rectangle in 0..1 (y down).
struct ScreenRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A button control that a touch inside its rectangle hits; it keeps what it was asked.
class RecordingButton : public UiControlButton {
public:
  using UiControlButton::UiControlButton;
  bool hitTest(float x, float y) const override { return area.contains(x, y); }
  void setText(const char* value, bool localise) override { text = value != nullptr ? value : "", localised = localise; }
  void setDrawLayer(int32_t value) override { layer = value; }
  void setOverrideName(const char* value) override { overrideName = value != nullptr ? value : ""; }
  void setMatrix(const KtMatrix4& value) override { matrix = value, placed = true; }
  ScreenRect area;
  std::string text;
  bool localised = false;
  int32_t layer = -1;
  std::string overrideName;
  KtMatrix4 matrix;
  bool placed = false;
};

// A recording control that is also a marker node at a world position, and may be hit.
class MarkerControl : public RecordingControl {
public:
  using RecordingControl::RecordingControl;
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &world; }
  bool hitTest(float x, float y) const override { return area.contains(x, y); }
  void setMatrix(const KtMatrix4& value) override { matrix = value, placed = true; }
  void setTextureParams(const char* a, const char* b, const char* c) override {
    textures = std::string(a != nullptr ? a : "") + "|" + (b != nullptr ? b : "") + "|" + (c != nullptr ? c : "");
  }
  void setPerkById(uint32_t id, bool) override { perk = id; }
  void setHandle(uint32_t value) override { handle = value; }
  KtMatrix4 world;
  ScreenRect area;
  KtMatrix4 matrix;
  bool placed = false;
  std::string textures;
  uint32_t perk = 0;
  uint32_t handle = 0;
};

class PopupTestWorld : public OverlayTestWorld {
protected:
  // A button answer that does nothing, for pop-ups whose answers a case does not follow.
  static void noAnswer(UiPopupButtonAnswer*) {}
  void SetUp() override {
    OverlayTestWorld::SetUp();
    previousTexts = KtSharedString::getAllocator();
    KtSharedString::setAllocator(&KtMemorySystem::getDefault());
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    setInt("ui.op_popups.introStartFrame", "0");
    setInt("ui.op_popups.introEndFrame", "30");
    setNumber("ui.op_popups.introAnimSpeed", "1");
    // no hold or pan thresholds to cross: a down and an up make a tap
    setNumber("ui.input.trans_to_held", "0.45");
    setNumber("ui.input.trans_to_pan", "0.1");
    setNumber("ui.input.wait_to_double_tap", "0");
  }
  void TearDown() override {
    OverlayTestWorld::TearDown();
    KtTouchEventBuffer::instance().reset();
    KtSharedString::setAllocator(previousTexts);
  }
  void startWithInput() {
    start();
    ui.getInput().attach(nullptr, &inputSystem);
    ui.getInput().loadTweakables();
  }
  OP_Popup& popup() { return *overlay<OP_Popup>(OverlayPageManager::kPopup); }
  // A control of type T named name under the overlay's screen (op_popup's by default); the
  // overlays must exist (startWithInput).
  template <class T>
  T& bindAs(const char* name, int32_t index = OverlayPageManager::kPopup) {
    owned.push_back(std::make_unique<T>(&services));
    T& control = static_cast<T&>(*owned.back());
    // the record names the control's own type, as a package's does
    const uint32_t code = control.getTypeCode();
    const char type[5] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24), 0};
    EXPECT_EQ(control.loadProperties(records.make(type, {{"id", 5000u + uint32_t(owned.size())},
                                                           {"controlId", KtHash::djb2(name)}})), 0);
    EXPECT_NE(overlay(index), nullptr) << "bound before the UI started";
    control.setParentLink(&screenOf(index));
    (void)control.onLoaded();
    EXPECT_EQ(control.getOwnerPage(), overlay(index)) << name;
    return control;
  }
  RecordingButton& bindButton(const char* name, ScreenRect area = {}, int32_t index = OverlayPageManager::kPopup) {
    RecordingButton& button = bindAs<RecordingButton>(name, index);
    button.area = area;
    return button;
  }
  RecordingControl& bindChild(const char* name) { return bind(OverlayPageManager::kPopup, name); }
  MarkerControl& bindMarker(const char* name, float x, float y) {
    MarkerControl& marker = bindAs<MarkerControl>(name);
    marker.world.col[3].x = x, marker.world.col[3].y = y;
    return marker;
  }
  void post(UiPopupRequest& request) { uiPostRequest(bus, request); }
  // One frame with the touches made since the last one.
  void step() {
    KtTouchEventBuffer::instance().swapFrame();
    frame(1.0f / 30.0f);
  }
  // Frames until the pop-up is on screen and active (or idle again).
  void settle() {
    for (int i = 0; i < 40; ++i) step();
  }
  // A finger down at (x, y), then up at (toX, toY) the next frame; the press completes then.
  void tap(float x, float y, float toX = -1.0f, float toY = -1.0f) {
    touch(KtTouchEvent::kBegan, x, y);
    step();
    if (toX >= 0.0f) touch(KtTouchEvent::kMoved, toX, toY), step();
    touch(KtTouchEvent::kEnded, toX >= 0.0f ? toX : x, toX >= 0.0f ? toY : y);
    step();
  }
  void touch(uint32_t phase, float x, float y) {
    KtTouchEvent event;
    event.x = x, event.y = y, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }

  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  std::deque<std::unique_ptr<UiControl>> owned;
  KtIAllocPool* previousTexts = nullptr;
};
