// The game system of the utilities: it holds their memory pool and has no per-frame work.
#pragma once

#include "game_subsystem.h"

class KtIAllocPool;

class UtilsSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  UtilsSystem();
  ~UtilsSystem() override;
  // GameModule's maker for "UtilsSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's utils system, null when none exists.
  static UtilsSystem* get();

  // Takes the pool "UTILS" of the memory map "UPDATE"; 12 when there is none.
  [[nodiscard]] KtErrorCode initialise() override;
  // The same with the pool given (tests); 12 for null.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool);
  KtIAllocPool* getAllocator() const { return allocator; }

private:
  KtIAllocPool* allocator = nullptr;
};
