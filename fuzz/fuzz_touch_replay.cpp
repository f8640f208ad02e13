// Touch replay files over arbitrary text, then a feed of every frame they name.
#include "platform/host/kt_touch_replay.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/kt_touch_device.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtTouchReplay replay;
  if (replay.parse(reinterpret_cast<const char*>(data), size) != 0) return 0;
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  KtTouchDevice device;
  // Bounded: the frames a short input can name are few, whatever their numbers.
  for (uint32_t i = 0; i < replay.count() && i < 4096; ++i) {
    (void)replay.feed(replay.event(i).frame, responder);
    device.update();
  }
  return 0;
}
