// The driver gestures the kart's race events ask of its animation controller.
#include "kart/kart.h"

#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_skinning_test.h"

void Kart::requestGesture(uint32_t kind, int32_t side, float timeout, bool exclusive, int32_t unlessDriverIn) {
  const KartDriverComponent* driver = animation != nullptr ? animation->driver : nullptr;
  if (unlessDriverIn >= 0 && driver != nullptr && driver->isInState(static_cast<uint32_t>(unlessDriverIn))) return;
  cues.gesture = static_cast<int32_t>(kind);
  cues.gestureSide = side;
  // the controller queues it (or refuses it in a cool-down); a kart without one only remembers it
  if (animation != nullptr) animation->requestGesture(kind, side, 0.0f, timeout, exclusive);
}
