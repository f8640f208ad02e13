// The engine's touch view: laid over the GL view by the device's view controller, it records
// every touch the platform reports into the staging half of the touch buffer (main thread).
#pragma once

#include <cstdint>

struct TouchTracker;

// One platform touch as the host delivers it: its location in the responder's view (points).
struct KtHostTouch {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t tapCount = 0;
  double timeStamp = 0.0;  // seconds since system start
  intptr_t identity = 0;   // the platform's touch object: one finger, began to ended
};

class KtInputDeviceTouchResponder {
public:
  struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };

  // Enables the touch buffer and becomes the process's current responder.
  explicit KtInputDeviceTouchResponder(Rect frame);
  ~KtInputDeviceTouchResponder();
  KtInputDeviceTouchResponder(const KtInputDeviceTouchResponder&) = delete;
  KtInputDeviceTouchResponder& operator=(const KtInputDeviceTouchResponder&) = delete;

  // The responder made last and still alive, or null.
  static KtInputDeviceTouchResponder* current();

  // One record per touch, in order, with phase 1, 2, 4 and 4; touches past the frame's 32nd
  // are dropped.
  void touchesBegan(const KtHostTouch* touches, uint32_t count);
  void touchesMoved(const KtHostTouch* touches, uint32_t count);
  void touchesEnded(const KtHostTouch* touches, uint32_t count);
  void touchesCancelled(const KtHostTouch* touches, uint32_t count);

  const Rect& frameBounds() const { return m_frameBounds; }
  // The fingers that are down, kept for the view controller (null: none kept): a finger takes
  // a free entry when it begins, follows its moves and frees the entry when it lifts.
  void setTouchTracker(TouchTracker* tracker) { m_tracker = tracker; }
  const TouchTracker* touchTracker() const { return m_tracker; }
  bool multipleTouchEnabled() const { return true; }

private:
  void record(const KtHostTouch* touches, uint32_t count, uint32_t phase);
  void track(const KtHostTouch& touch, uint32_t phase);

  Rect m_frameBounds;
  TouchTracker* m_tracker = nullptr;
};
