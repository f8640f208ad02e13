// The touch device's per-frame hand-over.
#include "platform/ios/kt_touch_device.h"

#include "platform/ios/kt_touch_event_buffer.h"

KT_DEFINE_TYPE(KtTouchDevice, "InputDevTchWin", &KtOtiNullClass);

void KtTouchDevice::update() { KtTouchEventBuffer::instance().swapFrame(); }
