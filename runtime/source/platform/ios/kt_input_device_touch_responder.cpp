// The touch view: platform touches become touch records, normalised by the frame at creation.
#include "platform/ios/kt_input_device_touch_responder.h"

#include "platform/ios/kt_touch_event_buffer.h"
#include "platform/ios/vyr_view_controller.h"

#include <atomic>

namespace {
std::atomic<KtInputDeviceTouchResponder*> g_current{nullptr};
} // namespace

// The view built last becomes the current one, replacing any earlier view without destroying it.
KtInputDeviceTouchResponder::KtInputDeviceTouchResponder(Rect frame) : m_frameBounds(frame) {
  KtTouchEventBuffer::instance().setEnabled(true);
  g_current = this;
}

KtInputDeviceTouchResponder::~KtInputDeviceTouchResponder() {
  KtInputDeviceTouchResponder* self = this;
  // Clears the pointer only if it still names this view: when A is built, then B, destroying A
  // leaves B current. The exchange needs a local because it overwrites its expected value on
  // failure.
  g_current.compare_exchange_strong(self, nullptr);
}

KtInputDeviceTouchResponder* KtInputDeviceTouchResponder::current() { return g_current; }

void KtInputDeviceTouchResponder::touchesBegan(const KtHostTouch* touches, uint32_t count) {
  record(touches, count, KtTouchEvent::kBegan);
}
void KtInputDeviceTouchResponder::touchesMoved(const KtHostTouch* touches, uint32_t count) {
  record(touches, count, KtTouchEvent::kMoved);
}
void KtInputDeviceTouchResponder::touchesEnded(const KtHostTouch* touches, uint32_t count) {
  record(touches, count, KtTouchEvent::kEnded);
}
void KtInputDeviceTouchResponder::touchesCancelled(const KtHostTouch* touches, uint32_t count) {
  // A cancelled touch is recorded as a lift, so its finger does not stay down and its tracker
  // entry is freed.
  record(touches, count, KtTouchEvent::kEnded);
}

void KtInputDeviceTouchResponder::record(const KtHostTouch* touches, uint32_t count, uint32_t phase) {
  KtTouchEventBuffer& buffer = KtTouchEventBuffer::instance();
  // A zero-sized frame would make every position infinite; such a view reports at 0.
  const float width = m_frameBounds.width > 0.0f ? m_frameBounds.width : 1.0f;
  const float height = m_frameBounds.height > 0.0f ? m_frameBounds.height : 1.0f;
  for (uint32_t i = 0; i < count; ++i) {
    KtTouchEvent event;
    // Divides by the frame size only: in a frame 320 wide, x 80 becomes 0.25. Nothing is clamped,
    // so a touch beyond the frame gives a value below 0 or above 1.
    event.x = touches[i].x / width;
    event.y = touches[i].y / height;
    event.tapCount = touches[i].tapCount;
    event.timeStamp = static_cast<int32_t>(touches[i].timeStamp);
    event.phase = phase;
    event.identity = touches[i].identity;
    (void)buffer.append(event);  // past the frame's 32nd: dropped, as the buffer is sized
    // Runs even when the buffer refused the event, so the tracker still follows the finger. It
    // gets the raw touch and therefore keeps unscaled positions.
    track(touches[i], phase);
  }
}

void KtInputDeviceTouchResponder::track(const KtHostTouch& touch, uint32_t phase) {
  if (m_tracker == nullptr) return;
  void* const obj = reinterpret_cast<void*>(touch.identity);
  TouchEvent* own = nullptr;
  TouchEvent* free = nullptr;
  for (TouchEvent& entry : m_tracker->touches) {
    // A null obj marks a free entry, so a zero identity must not match one as its own. The loop
    // does not stop at the first free entry, because the finger's own may come later: with entry 0
    // free and entry 1 its own, entry 1 is used.
    if (entry.obj == obj && obj != nullptr) own = &entry;
    if (entry.obj == nullptr && free == nullptr) free = &entry;
  }
  if (phase == KtTouchEvent::kEnded) {
    // Resetting the entry makes it free for the next finger. A lift with no entry changes nothing.
    if (own != nullptr) *own = TouchEvent{};
    return;
  }
  // A finger beyond the eleventh is not kept.
  TouchEvent* entry = own != nullptr ? own : free;
  if (entry == nullptr) return;
  entry->x = touch.x;
  entry->y = touch.y;
  entry->obj = obj;
}
