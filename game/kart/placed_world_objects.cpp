// The placed world objects' teleport exits.
#include "kart/placed_world_objects.h"

PlacedWorldObjects::PlacedObject* PlacedWorldObjects::getObjectByIndex(int32_t index) {
  return index >= 0 && index < s_count ? &s_objects[index] : nullptr;
}
