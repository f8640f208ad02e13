// What the kart asked of the systems that play it (game sounds, its audio, visual and screen
// effects, force feedback), kept until those systems land: the last requests and the effects
// running, so the kart's own logic can be followed and tested.
#pragma once

#include <cstdint>

struct KartCues {
  static constexpr uint32_t kKept = 16;
  static constexpr int32_t kNoSound = 409;

  // A game sound event for the kart's entrant; 409 is none.
  void sound(int32_t id) {
    if (id != kNoSound) sounds[soundCount++ % kKept] = id;
  }
  // The i-th sound posted (0 the first) while it is kept, else 409.
  int32_t soundAt(uint32_t i) const { return i < soundCount && soundCount - i <= kKept ? sounds[i % kKept] : kNoSound; }

  int32_t sounds[kKept] = {};
  uint32_t soundCount = 0;
  bool badFuelEffect = false;       // the visual effects' cough
  bool invulnerableEffect = false;
  int32_t boostLevel = 0;           // the kart audio's boost level
  uint32_t boostEnds = 0;           // the kart audio's boost-end calls
  const char* screenEffect = nullptr;   // the last post-process started
  const char* forceFeedback = nullptr;  // the last effect played
  const char* slipstreamColour = nullptr;  // the game value the slipstream model was coloured from
  int32_t sparks = 0;               // the visual effects' sparks: 2 heavy, 0 none
  int32_t gesture = -1;             // the animation controller's last gesture request
  int32_t gestureSide = 0;          // its side (a bump's look: 1 the other kart is on the right)
  float forceFeedbackStrength = 0.0f;
  int32_t collisionEffects = 0;     // the visual effects' collision sparks played
  int32_t tailwindImpacts = 0;      // the other kart's Tailwind impact effects played
};
