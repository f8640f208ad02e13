// The game system that owns the game's sound: the event player, the viewport router, the audio
// configuration and the banks; it reloads the banks when the front end or the race wants others
// and applies the player's sound options. It also owns the race's music, the race-flow cues and
// the drivers' voices, and loads the banks a world's bank-loading component names.
#pragma once

#include "camera_audio/audio/audio_banks.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/audio/bank_loading_component.h"
#include "camera_audio/audio/vocalisation.h"
#include "framework/game_audio_events.h"
#include "framework/game_subsystem.h"
#include "framework/message_system.h"

#include <cstdint>

class Entrant;
class Kart;
class KtEventNodeRegistry;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtMessage;
class KtMessageTask;
class KtSoundMemoryManager;
class Player;

class AudioGameView;
class RaceFlowSounds;
class RaceMusic;
class Vocalisation;

class AudioGameSystem : public GameSubsystem, public GameAudioEvents::Sink {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The maker the program installs for GameModule's "AudioGameSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  AudioGameSystem();
  ~AudioGameSystem() override;

  // Takes the pools "AUDIO_GAME" and "VYR_AUDIO_BANKS_HEAP" of the update memory map.
  KtErrorCode initialise() override;
  // The children from pool (14 without it); bankPool, when given, is lent to the sound system
  // for bank data under its name (a refusal is reported and the system goes on). With both
  // message pools the "AudioQueue" task is made, its messages drained each update.
  KtErrorCode initialiseWith(KtIAllocPool* pool, KtIAllocPool* bankPool, KtIAllocPool* queuePool = nullptr,
                             KtIAllocPool* handlerPool = nullptr);
  // The bank-loading component's factory on the world's definitions.
  KtErrorCode postInitialise() override;
  // The configuration from the device family, the player enabled.
  void activate() override;
  // The banks reloaded when wanted and their completions counted, then the router and the player.
  KtErrorCode update(float dt) override;
  // Every bank unloaded, the player deactivated.
  KtErrorCode shutdown() override;

  // Marks the next update's reload for the front end's banks or the race's.
  void setFrontEnd(bool frontEnd);
  // The application states' asks, while this is the process's audio system: the pause and
  // suspend events on no object, and the front end's or the race's banks.
  void postEvent(GameAudioEvents::Event event) override;
  void setFrontendMode(bool frontEnd) override { setFrontEnd(frontEnd); }
  // The race's bank instance names (track and race mode); "" for none.
  void setRaceScene(const char* track, const char* raceMode);
  // The options of the lead local player (nothing without one): levels, banks, effects stopped
  // or resumed. raceRunning: whether the race manager runs.
  void applyOptions(const Player* lead, bool raceRunning);
  // The options again once a save has loaded: the lead player's profile, a race running while
  // the race manager is enabled.
  void onSaveLoadingFinished(MessageRecord* record);
  // The drivers' voices for the entrants listed now (done on entering a race); their banks come
  // with the next bank reload.
  void prepareVoices();
  // The pit lane's repair loop (a shared HUD loop) and its end (with the done sound unless interrupted).
  void startRepairSound(Entrant* entrant);
  void finishRepairSound(Entrant* entrant, bool interrupted);
  // A kart event for the drivers' voices of the process's audio system; true when a line played.
  static bool onKartEvent(const Kart* kart, uint32_t eventCode);
  // The process's audio system (the last initialised), null without one.
  static AudioGameSystem* get();
  // The player of the process's audio system, null without one: what the UI's cues play on.
  static UiCuePlayer* uiCuePlayer();
  // A world's extra banks: the component's banks load with the system's at once; clearing
  // forgets them (only the component set).
  void setBankLoadingComponent(BankLoadingComponent* component);
  void clearBankLoadingComponent(BankLoadingComponent* component);
  BankLoadingComponent* bankLoadingComponent() const { return m_bankComponent; }
  // The three script sequencers' places: the slot taken, -1 when all three are.
  int32_t registerSequencer(void* node);
  void unregisterSequencer(void* node);

  static constexpr const char* kBankPoolName = "VYR_AUDIO_BANKS_HEAP";

  AudioEventPlayer& player() { return *m_player; }
  AudioViewportRouter& router() { return *m_router; }
  AudioConfiguration& configuration() { return m_configuration; }
  AudioBanks* banks() { return m_banks; }
  KtMessageTask* queue() { return m_queue; }
  RaceMusic* music() { return m_music; }
  RaceFlowSounds* flowSounds() { return m_flow; }
  Vocalisation* voices() { return m_voices; }
  const AudioGameView* view() const { return m_view; }
  // The voice log's folder (tests; the documents folder when null).
  void setVoiceLogFolder(const char* folder) { m_voiceFolder = folder; }

private:
  void unregisterBankPool();
  KtErrorCode makeQueue(KtIAllocPool* queuePool, KtIAllocPool* handlerPool);
  // HUD sounds asked for through the queue have no handler of their own: the message is taken.
  int32_t onTriggerHudAudioEvent(KtMessage* message);
  KtErrorCode makeRaceSounds();
  void reloadBanks();
  void onRaceEnter(MessageRecord* record);

  AudioConfiguration m_configuration;
  KtIAllocPool* m_pool = nullptr;
  KtSoundMemoryManager* m_bankPoolRegistry = nullptr;  // where the bank pool was registered
  AudioEventPlayer* m_player = nullptr;
  AudioViewportRouter* m_router = nullptr;
  AudioBanks* m_banks = nullptr;
  KtMessageTask* m_queue = nullptr;
  uint32_t m_ids[AudioEventPlayer::kTableSize] = {};
  AudioBankScene m_scene;
  char m_track[32] = {};
  char m_raceMode[32] = {};
  bool m_activated = false;
  MessageDelegate m_saveLoaded;
  MessageDelegate m_raceEnter;
  AudioGameView* m_view = nullptr;
  RaceMusic* m_music = nullptr;
  RaceFlowSounds* m_flow = nullptr;
  Vocalisation* m_voices = nullptr;
  const char* m_voiceFolder = nullptr;
  BankLoadingComponent* m_bankComponent = nullptr;
  BankLoadingComponentFactory m_bankFactory{this};
  KtGameObjectDefinitions* m_definitions = nullptr;  // where the factory is registered
  void* m_sequencers[3] = {};
  // Voice banks: the lead player's voice and the others' computer voices, then the world's.
  char m_extraNames[Vocalisation::kSlots + 5][64] = {};
  const char* m_extraBanks[Vocalisation::kSlots + 5] = {};
  int32_t m_extraLevels[Vocalisation::kSlots + 5] = {};
};
