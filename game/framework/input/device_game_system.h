// The game's device input: the touch controls, tilt and game pads, brought up to date every
// frame right after the profiler and before every other game system, paused or not. The
// kart input, the UI input and the HUD read the handlers' state directly.
#pragma once

#include "device_input_context.h"
#include "framework/game_subsystem.h"

#include <cstdint>

class GameValueDatabase;
class GamePadInputHandler;
class KtIAllocPool;
class PlayersSystem;
class TiltInputHandler;
class TouchControlsHandler;

class DeviceGameSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kPhone = 2;
  static constexpr int32_t kTablet = 1;

  DeviceGameSystem() { runWhenPaused = 1; }
  ~DeviceGameSystem() override;

  // The handlers from "UPDATE_TASK" of "UPDATE", made and initialised touch, tilt, pad; 12
  // when that pool is missing or refuses one (the system needs all three).
  [[nodiscard]] KtErrorCode initialise() override;
  // The handlers read their game values (the process's database unless one was given).
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  TouchControlsHandler* getTouchControls() const { return m_touch; }
  TiltInputHandler* getTiltInput() const { return m_tilt; }
  GamePadInputHandler* getGamePad() const { return m_pad; }
  // 2 phone, 1 tablet; 0 until initialised.
  int32_t getDeviceKind() const { return m_deviceKind; }
  // "iPhone" and "iPod" machine names are phones; every other name counts as a tablet.
  static int32_t deviceKindOf(const char* machineName);

  // Gives every local player this device's input again (its kart reads the control scheme's
  // devices from then on) and the lead player's options to the
  // context, after the race set-up has bound players to karts (a player made since, or a lead
  // that changed, reads the devices as the others do).
  void refreshPlayerDevices(const PlayersSystem& players);
  // The stand-in answers of players, UI, HUD and menu pages that the handlers consult.
  DeviceInputContext& getContext() { return m_context; }
  // Tests and tools: the game values activation reads, instead of the process's.
  void setGameValues(const GameValueDatabase* database) { m_gameValues = database; }
  // Makes the handlers on pool instead of "UPDATE_TASK" (tests without memory maps).
  void setPool(KtIAllocPool* pool) { m_pool = pool; }

private:
  void logStates(float dt);

  KtIAllocPool* m_pool = nullptr;
  TouchControlsHandler* m_touch = nullptr;
  TiltInputHandler* m_tilt = nullptr;
  GamePadInputHandler* m_pad = nullptr;
  int32_t m_deviceKind = 0;
  DeviceInputContext m_context;
  const GameValueDatabase* m_gameValues = nullptr;
  uint64_t m_frame = 0;
  bool m_ready = false;  // all three handlers made and initialised
};
