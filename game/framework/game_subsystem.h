// The base of every game system that GameModule creates, initialises, updates and shuts down.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class GameModule;

// A type record only: the parent of GameSubsystem in the type registry.
struct GameSubsystemBase {
  static KtObjectTypeInfo s_typeInfo;
};

class GameSubsystem {
public:
  GameSubsystem() = default;
  virtual const KtObjectTypeInfo* getType() const { return &s_typeInfo; }
  // GameModule destroys systems in place and returns the memory to its own heap.
  virtual ~GameSubsystem() = default;
  GameSubsystem(const GameSubsystem&) = delete;
  GameSubsystem& operator=(const GameSubsystem&) = delete;

  // At start-up, each system's postInitialise right after its own initialise.
  [[nodiscard]] virtual KtErrorCode initialise() { return 0; }
  [[nodiscard]] virtual KtErrorCode postInitialise() { return 0; }
  // Once, on the first frame after the game values are loaded, enabled or not.
  virtual void activate() {}
  // Every frame while enabled (and, while the clock is paused, only with runWhenPaused).
  [[nodiscard]] virtual KtErrorCode update(float dt) {
    (void)dt;
    return 0;
  }
  // At the end, in reverse creation order, just before the system is destroyed.
  [[nodiscard]] virtual KtErrorCode shutdown() { return 0; }
  // On the frame after a memory warning, enabled or not.
  virtual void onMemoryWarning() {}
  [[nodiscard]] virtual KtErrorCode synchronise() { return 0; }

  static KtObjectTypeInfo s_typeInfo;

  uint8_t runWhenPaused = 0;
  uint8_t enabled = 0;
  GameModule* owner = nullptr;
};

// Declares a system's own type record and getType override inside its class body.
#define GAME_DECLARE_SYSTEM_TYPE()                                                                          \
public:                                                                                                     \
  static KtObjectTypeInfo s_typeInfo;                                                                       \
  const KtObjectTypeInfo* getType() const override { return &s_typeInfo; }                                  \
                                                                                                            \
private:
