// The overlay harness with composite controls: a control of any class loaded under an overlay's
// screen, and recording children loaded under it by name, as a package's composite would be.
// The children also keep the image, frame source and matrices they are given.
//
//   auto& slot = bindAs<UiControlGridDriver>(OverlayPageManager::kGrid, "grid_short_pos1");
//   ChildControl& text = bindChild(slot, "text_cc");
#pragma once

#include "overlay_test_world.h"

#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "ui/kt_shared_string.h"
#include "ui/system/ui_input.h"

#include <deque>
#include <memory>
#include <string>

class ChildControl : public RecordingControl {
public:
  using RecordingControl::RecordingControl;
  void setTextureParams(const char* silhouette, const char* folder, const char* file) override {
    image = std::string(silhouette != nullptr ? silhouette : "") + "|" + (folder != nullptr ? folder : "") + "|" +
            (file != nullptr ? file : "");
  }
  void setAnimationFrameSource(const float* source) override { frameSource = source; }
  void setMatrix(const KtMatrix4& value) override { matrix = value, hasMatrix = true; }
  const KtMatrix4* getMatrix() const override { return hasMatrix ? &matrix : nullptr; }
  void setOverrideMatrix(const KtMatrix4& value) override { overrideMatrix = value, hasOverride = true; }
  void clearOverrideMatrix() override { hasOverride = false; }
  const KtMatrix4* getOverrideMatrix() const override { return hasOverride ? &overrideMatrix : nullptr; }
  const KtMatrix4* getNodeLayoutMatrix(int32_t) override { return hasLayout ? &layout : nullptr; }
  bool hitTest(float, float) const override { return hit; }

  std::string image;
  const float* frameSource = nullptr;
  KtMatrix4 matrix, overrideMatrix, layout;
  bool hasMatrix = false, hasOverride = false, hasLayout = false;
  bool hit = false;  // every touch lands on it
};

class OverlayCompositeWorld : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    // the overlays' texts come from the UI's string heap, as in the game
    previousStrings = KtSharedString::getAllocator();
    KtSharedString::setAllocator(&stringPool);
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
  }
  void TearDown() override {
    KtTouchEventBuffer::instance().reset();
    OverlayTestWorld::TearDown();
    KtSharedString::setAllocator(previousStrings);
    EXPECT_EQ(stringPool.liveBlocks(), 0u) << "every text given back";
  }
  // After start: the UI's input reads touches from a test input system.
  void attachTouches() {
    ui.getInput().attach(nullptr, &inputSystem);
    ui.getInput().loadTweakables();
  }
  // A finger down in one frame and up in the next: a tap seen in the second.
  void tap(float dt) {
    touch(KtTouchEvent::kBegan);
    frame(dt);
    touch(KtTouchEvent::kEnded);
    frame(dt);
  }
  // One UI frame with the touches since the last one.
  void frame(float dt) {
    KtTouchEventBuffer::instance().swapFrame();
    OverlayTestWorld::frame(dt);
  }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // A control of class T named name under the overlay's screen.
  template <class T>
  T& bindAs(int32_t index, const char* name) {
    auto control = std::make_unique<T>(&services);
    T& made = *control;
    load(made, T::kTypeCode, name, &screenOf(index));
    owned.push_back(std::move(control));
    return made;
  }
  // A recording control named name under parent (a composite control, or an overlay's screen).
  ChildControl& bindChild(KtUINodeBase& parent, const char* name) {
    children.emplace_back(&services);
    load(children.back(), UiControl::kTypeCode, name, &parent);
    return children.back();
  }
  // Forgets the composites and their children too.
  void forgetComposites() {
    children.clear();
    owned.clear();
  }

  std::deque<std::unique_ptr<UiControl>> owned;
  std::deque<ChildControl> children;
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtFailingPool stringPool{KtMemorySystem::getDefault()};
  KtIAllocPool* previousStrings = nullptr;
  KtInputSystem inputSystem{&inputPool};

private:
  void touch(uint32_t phase) {
    KtTouchEvent event;
    event.x = 0.5f, event.y = 0.5f, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  void load(UiControl& control, uint32_t typeCode, const char* name, KtUINodeBase* parent) {
    char type[5] = {char(typeCode), char(typeCode >> 8), char(typeCode >> 16), char(typeCode >> 24), 0};
    EXPECT_EQ(control.loadProperties(records.make(type, {{"id", 5000u + uint32_t(owned.size() + children.size())},
                                                         {"controlId", KtHash::djb2(name)}})), 0);
    control.setParentLink(parent);
    (void)control.onLoaded();
  }
};
