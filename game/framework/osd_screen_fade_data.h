// The "SCREENFADE" record: a request to tint the HUD of the racer an entrant is shown as, from
// one opacity to another over a time, optionally holding and fading back.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Entrant;

struct OsdScreenFadeData {
  static constexpr float kFromCurrent = -1.0f;  // start where the layer is now
  MessageRecord header;
  const Entrant* entrant = nullptr;  // the HUD showing this entrant takes the request
  float startOpacity = 0.0f;
  float targetOpacity = 0.0f;
  float duration = 0.0f;            // seconds
  uint32_t colour = 0xFF000000u;    // RGBA, alpha in the top byte: opaque black
  uint8_t fadeBack = 0;             // after reaching the target, fade back to the start
  float holdTime = 0.0f;            // seconds at the target before fading back
};

// Posts the request on the process's bus (nothing without one).
inline void postScreenFadeRequest(OsdScreenFadeData& request) {
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&request.header, "SCREENFADE", sizeof(request));
}
