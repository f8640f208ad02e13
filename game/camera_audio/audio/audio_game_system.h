// The game system that owns the game's sound: the event player, the viewport router, the audio
// configuration and the banks; it reloads the banks when the front end or the race wants others
// and applies the player's sound options. Music, race-flow sounds and vocalisation come later:
// their members stay empty until then.
#pragma once

#include "camera_audio/audio/audio_banks.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/game_subsystem.h"
#include "framework/message_system.h"

#include <cstdint>
#include <memory>

class Entrant;
class Kart;
class KtIAllocPool;
class Player;

class AudioGameSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The maker the program installs for GameModule's "AudioGameSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  AudioGameSystem();
  ~AudioGameSystem() override;

  KtErrorCode initialise() override;
  // The configuration from the device family, the player enabled.
  void activate() override;
  // The banks reloaded when wanted and their completions counted, then the router and the player.
  KtErrorCode update(float dt) override;
  // Every bank unloaded, the player deactivated.
  KtErrorCode shutdown() override;

  // Marks the next update's reload for the front end's banks or the race's.
  void setFrontEnd(bool frontEnd);
  // The race's bank instance names (track and race mode); "" for none.
  void setRaceScene(const char* track, const char* raceMode);
  // The options of the lead local player (nothing without one): levels, banks, effects stopped
  // or resumed. raceRunning: whether the race manager runs.
  void applyOptions(const Player* lead, bool raceRunning);
  // The options again once a save has loaded: the lead player's profile, a race running while
  // the race manager is enabled.
  void onSaveLoadingFinished(MessageRecord* record);
  // The pit lane's repair loop (a shared HUD loop) and its end (with the done sound unless interrupted).
  void startRepairSound(Entrant* entrant);
  void finishRepairSound(Entrant* entrant, bool interrupted);
  // The kart event codes that the drivers' voices answer; true when the kart has an entrant.
  static bool onKartEvent(const Kart* kart, uint32_t eventCode);

  AudioEventPlayer& player() { return *m_player; }
  AudioViewportRouter& router() { return *m_router; }
  AudioConfiguration& configuration() { return m_configuration; }
  AudioBanks* banks() { return m_banks.get(); }

private:
  AudioConfiguration m_configuration;
  std::unique_ptr<AudioEventPlayer> m_player;
  std::unique_ptr<AudioViewportRouter> m_router;
  std::unique_ptr<AudioBanks> m_banks;
  uint32_t m_ids[AudioEventPlayer::kTableSize] = {};
  AudioBankScene m_scene;
  char m_track[32] = {};
  char m_raceMode[32] = {};
  bool m_activated = false;
  MessageDelegate m_saveLoaded;
};
