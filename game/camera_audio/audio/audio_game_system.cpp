// The audio game system: owns the player, router, configuration and banks, and drives them a frame.
#include "camera_audio/audio/audio_game_system.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_task.h"
#include "camera_audio/audio/audio_game_view.h"
#include "camera_audio/audio/audio_script_nodes.h"
#include "camera_audio/audio/bank_loading_component.h"
#include "camera_audio/audio/race_music.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "framework/player.h"
#include "logic/events/kt_event_module.h"
#include "progression/entrants/entrant.h"
#include "ui/audio/ui_audio_cues.h"
#include "world/audio/kt_audio_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/audio/kt_sound_memory_manager.h"
#include "world/audio/kt_sound_system.h"

#include <cstdio>

// Builds the objects that play sound from one pool, wires them together and then steps them each
// frame. initialise makes the player, router and banks, then the message queue and the race
// sounds; activate fills the configuration and the event table and subscribes to two bus messages.
// Option changes and race entry load nothing themselves: they alter m_scene or the configuration
// and flag the banks, and an update after activation then runs reloadBanks. shutdown deletes users
// before the objects they were built on, and a build that fails part-way is undone through it as
// well. The static entry points work on the instance initialised last.
KT_DEFINE_TYPE(AudioGameSystem, "HudAudioSystem", &GameSubsystem::s_typeInfo);

namespace {
AudioGameSystem* g_audio = nullptr;

// Takes the pointer by reference so the member is null afterwards. shutdown can run twice, once
// explicitly and once from the destructor, and the second run must not hand the old address to the
// pool again.
template <class T>
void deleteFrom(KtIAllocPool* pool, T*& object) {
  ktPoolDelete(pool, object);
  object = nullptr;
}
} // namespace

AudioGameSystem* AudioGameSystem::get() { return g_audio; }

UiCuePlayer* AudioGameSystem::uiCuePlayer() { return g_audio != nullptr ? &g_audio->player() : nullptr; }

GameSubsystem* AudioGameSystem::make(KtIAllocPool* heap) { return ktPoolNew<AudioGameSystem>(heap); }

AudioGameSystem::AudioGameSystem()
    : m_saveLoaded(MessageDelegate::Callback::fromMember(this, &AudioGameSystem::onSaveLoadingFinished)),
      m_raceEnter(MessageDelegate::Callback::fromMember(this, &AudioGameSystem::onRaceEnter)) {
  // Ties the scene to the two member buffers once. setRaceScene later rewrites the buffers in
  // place and does not touch m_scene, so this link must stay as it is.
  m_scene.track = m_track, m_scene.raceMode = m_raceMode;
}

AudioGameSystem::~AudioGameSystem() {
  (void)shutdown();
  // A newer instance may have taken the place since; only the current one may clear it.
  if (g_audio == this) g_audio = nullptr;
  GameAudioEvents::uninstall(this);
}

KtErrorCode AudioGameSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // Without a memory map there is no pool, so this call ends in kMissingObject rather than a
  // half-made system.
  if (maps == nullptr) return initialiseWith(nullptr, nullptr);
  return initialiseWith(maps->findPool("UPDATE", "AUDIO_GAME"), maps->findPool("UPDATE", kBankPoolName),
                        maps->findPool("UPDATE", "VYR_UPDATE_MESSAGE_QUEUE"),
                        maps->findPool("UPDATE", "VYR_UPDATE_MESSAGE_HANDLERMAP"));
}

KtErrorCode AudioGameSystem::initialiseWith(KtIAllocPool* pool, KtIAllocPool* bankPool, KtIAllocPool* queuePool,
                                            KtIAllocPool* handlerPool) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "AudioGameSystem: no heap AUDIO_GAME in UPDATE");
  // The player doubles as the mark of a finished build: a second call succeeds at once and ignores
  // the pools it was given.
  if (m_player != nullptr) return 0;
  KtAudioModule* module = owner != nullptr ? owner->getKtAudioModule() : nullptr;
  KtSoundSystem* sound = module != nullptr ? module->getSoundSystem() : nullptr;
  m_pool = pool;
  m_player = ktPoolNew<AudioEventPlayer>(pool, sound);
  m_router = m_player != nullptr ? ktPoolNew<AudioViewportRouter>(pool, *m_player) : nullptr;
  m_banks = ktPoolNew<AudioBanks>(pool, sound);
  // One check covers all three, since a missing player also leaves the router null. shutdown gives
  // back whatever was made and nulls m_player, so a later call can build again.
  if (m_player == nullptr || m_router == nullptr || m_banks == nullptr) {
    (void)shutdown();
    return KtErr::kMissingObject;
  }
  if (KtErrorCode code = makeQueue(queuePool, handlerPool)) {
    (void)shutdown();
    return code;
  }
  if (KtErrorCode code = makeRaceSounds()) {
    (void)shutdown();
    return code;
  }
  // Published only once every part exists, so a failed build leaves the earlier instance in place.
  g_audio = this;
  GameAudioEvents::install(this);
  m_player->setConfiguration(&m_configuration);
  // The player watches the banks' own busy flag through this pointer; the view made in
  // makeRaceSounds was given the same one.
  m_player->setBanksBusy(m_banks->busyFlag());
  enabled = 1;
  KtSoundMemoryManager* registry = sound != nullptr ? sound->getMemoryManager() : nullptr;
  if (bankPool != nullptr && registry != nullptr) {
    // Without it the banks load into the sound system's own pools.
    if (KtErrorCode code = registry->registerPool(bankPool, kBankPoolName, 0, 16)) {
      KtError::setLast(code);
      KtLog::warning("GAME", "Audio: the bank pool was refused (%d)\n", code);
    } else {
      // Kept only when registration succeeded, so unregisterBankPool takes back nothing that was
      // refused.
      m_bankPoolRegistry = registry;
    }
  }
  return 0;
}

KtErrorCode AudioGameSystem::makeQueue(KtIAllocPool* queuePool, KtIAllocPool* handlerPool) {
  if (queuePool == nullptr || handlerPool == nullptr) return 0;  // nothing posts to it then
  m_queue = ktPoolNew<KtMessageTask>(m_pool, queuePool, handlerPool, "AudioQueue");
  if (m_queue == nullptr) return KtErr::kMissingObject;
  // A handler that cannot be set fails the whole initialisation, unlike missing message pools,
  // which merely leave m_queue null.
  return m_queue->setHandler("TriggerHUDAudioEvent", this, &AudioGameSystem::onTriggerHudAudioEvent);
}

KtErrorCode AudioGameSystem::makeRaceSounds() {
  // The view comes first because the music and the voices are built on it; the race-flow sounds
  // need only the player. A view that could not be made leaves the music null, so the check below
  // catches that too.
  m_view = ktPoolNew<AudioGameView>(m_pool, *m_router, m_banks->busyFlag(), m_raceMode);
  m_music = m_view != nullptr ? ktPoolNew<RaceMusic>(m_pool, *m_player, *m_view) : nullptr;
  m_flow = ktPoolNew<RaceFlowSounds>(m_pool, *m_player);
  m_voices = m_view != nullptr ? ktPoolNew<Vocalisation>(m_pool, *m_player, *m_view) : nullptr;
  if (m_music == nullptr || m_flow == nullptr || m_voices == nullptr) return KtErr::kMissingObject;
  // The cues are looked up when the final lap comes, not captured here, so they may be created
  // later or be gone by then without leaving a stale pointer.
  m_music->setFinalLapCue([](void*) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playFinalLap();
  }, nullptr);
  return 0;
}

int32_t AudioGameSystem::onTriggerHudAudioEvent(KtMessage* message) {
  (void)message;
  return KtDispatch::kContinue;
}

KtErrorCode AudioGameSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  // m_definitions is both the guard against registering twice and the place shutdown unregisters
  // from. It is set only after success, so a refused factory can be tried again.
  if (definitions == nullptr || m_pool == nullptr || m_definitions != nullptr) return 0;
  if (KtErrorCode code = definitions->registerComponentFactory(&m_bankFactory, m_pool))
    return KT_FAIL(code, "AudioGameSystem: the bank-loading component cannot be made");
  m_definitions = definitions;
  return 0;
}

void AudioGameSystem::activate() {
  // Everything used below exists if the player does, because initialiseWith keeps either the full
  // set or none.
  if (m_player == nullptr) return;
  m_activated = true;
  const GameValueDatabase* values = GameValueDatabase::instance();
  m_configuration.activate(values, KtApplication::performanceTier());
  m_configuration.applyOptions(true, true);  // until a profile says otherwise
  const uint32_t n = AudioConfiguration::readEventTable(values, m_ids, AudioEventPlayer::kTableSize);
  // The whole table is handed over, not just the n ids that were read; m_ids starts zeroed, so
  // entries not filled in stay 0.
  m_player->setEventTable(m_ids, AudioEventPlayer::kTableSize);
  m_player->activate();
  m_view->activate();
  m_music->activate();
  m_flow->activate();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->attach(m_player);
  MessageSystem* bus = MessageSystem::get();
  // A hash of 0 means not subscribed, so activating again does not subscribe a second time. A
  // failure costs only the message and is logged; activation goes on.
  if (bus != nullptr && m_saveLoaded.hash == 0 && bus->subscribe("SaveLoadingFinished", &m_saveLoaded) != 0)
    KtLog::warning("GAME", "Audio: cannot hear SaveLoadingFinished; the sound options stay on\n");
  if (bus != nullptr && m_raceEnter.hash == 0 && bus->subscribe("RACE_FLOW_ENTER", &m_raceEnter) != 0)
    KtLog::warning("GAME", "Audio: cannot hear RACE_FLOW_ENTER; the drivers stay silent\n");
  KtLog::outputArgs("GAME", "Audio: %u sound ids\n", n);
}

KtErrorCode AudioGameSystem::update(float dt) {
  if (m_banks == nullptr) return 0;
  // Messages and bank completions are taken before anything plays, so the router, player, music
  // and voices of this frame see their results.
  if (m_queue != nullptr) m_queue->processMessages();
  m_banks->update();
  // Until activate has run the configuration is not filled in, so a reload asked for earlier
  // waits.
  if (m_activated && m_banks->reloadNeeded()) reloadBanks();
  m_router->update();
  m_player->update();
  m_music->update();
  m_voices->update(dt);
  return 0;
}

// The scene's banks with the voices of the race's slots and the world component's banks.
void AudioGameSystem::reloadBanks() {
  uint32_t n = 0;
  // The front end has no drivers: their slot records are reset and the voice loop below is
  // skipped, while the world component's banks are still added.
  if (m_scene.frontEnd) m_voices->reset();
  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  for (int32_t slot = 0; !m_scene.frontEnd && slot < static_cast<int32_t>(Vocalisation::kSlots); ++slot) {
    const Vocalisation::SlotRecord* record = m_voices->getSlotRecord(slot);
    bool leadSlot = false;
    for (EntrantIterator it = EntrantIterator::begin(); lead != nullptr && it.get() != nullptr; it.next())
      leadSlot = leadSlot || (it.get()->player == lead && it.get()->slotIndex == slot);
    // The lead player's slot takes the player voice and the other slots the computer one. With the
    // lead in slot 2, slot 2 uses record->bank and slots 0, 1 and 3 use aiBank.
    const char* bank = leadSlot ? record->bank : record->aiBank;
    // A slot without a voice takes no entry, so the list has no gaps: banks in slots 0 and 2 only
    // end up at entries 0 and 1.
    if (bank[0] == '\0') continue;
    // Copied into a member buffer because the scene keeps pointers to the names; a name longer
    // than 63 characters is cut.
    std::snprintf(m_extraNames[n], sizeof(m_extraNames[n]), "%s", bank);
    m_extraBanks[n] = m_extraNames[n], m_extraLevels[n] = 0, ++n;
  }
  m_scene.voiceBanks = m_extraBanks, m_scene.voiceBankCount = n;
  const BankLoadingComponent* world = m_bankComponent;
  for (uint32_t i = 0; world != nullptr && i < world->bankCount; ++i) {
    std::snprintf(m_extraNames[n], sizeof(m_extraNames[n]), "%s", world->bankNames[i]);
    m_extraBanks[n] = m_extraNames[n], m_extraLevels[n] = world->requiredLevels[i], ++n;
  }
  // World banks follow the voices in the same arrays. With 2 voice banks and 3 world banks n is 5,
  // the world part starts at entry 2 and its count is 5 - 2 = 3.
  m_scene.worldBanks = m_extraBanks + m_scene.voiceBankCount;
  m_scene.worldLevels = m_extraLevels + m_scene.voiceBankCount;
  m_scene.worldBankCount = n - m_scene.voiceBankCount;
  m_banks->reload(GameValueDatabase::instance(), m_configuration, m_scene);
}

void AudioGameSystem::onRaceEnter(MessageRecord* record) {
  (void)record;
  // The slot records must be filled before the reload reads their bank names; setFrontEnd only
  // raises a flag, so the reload itself runs in a later update.
  prepareVoices();
  // the entrants' voices come with a reload of the race's banks
  setFrontEnd(false);
}

void AudioGameSystem::prepareVoices() {
  Entrant* entrants[Vocalisation::kSlots] = {};
  uint32_t count = 0;
  // Entrants beyond kSlots are left out, which keeps the array in bounds. They are stored in the
  // iterator's order, not by slotIndex.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && count < Vocalisation::kSlots; it.next())
    entrants[count++] = it.get();
  // The voices' banks come with the race's next bank reload.
  m_voices->prepareRace(entrants, count, m_voiceFolder);
}

void AudioGameSystem::setBankLoadingComponent(BankLoadingComponent* component) {
  m_bankComponent = component;
  // Reloads immediately instead of waiting for update. Before activation the component is only
  // remembered, and the first reload picks it up.
  if (m_banks != nullptr && m_activated) reloadBanks();
}

void AudioGameSystem::clearBankLoadingComponent(BankLoadingComponent* component) {
  // A component that is cleared late must not drop the one that replaced it. No reload is asked
  // for here, so the bank list changes only at the next one.
  if (m_bankComponent == component) m_bankComponent = nullptr;
}

int32_t AudioGameSystem::registerSequencer(void* node) {
  // The first free place wins, so after the middle of three leaves, the next node gets 1. A node
  // registered twice takes two places, and unregisterSequencer frees both.
  for (int32_t i = 0; i < 3; ++i)
    if (m_sequencers[i] == nullptr) {
      m_sequencers[i] = node;
      return i;
    }
  return -1;
}

void AudioGameSystem::unregisterSequencer(void* node) {
  for (void*& slot : m_sequencers)
    if (slot == node) slot = nullptr;
}

KtErrorCode AudioGameSystem::shutdown() {
  GameAudioEvents::uninstall(this);
  if (m_banks != nullptr) {
    m_banks->unloadAll();
    // The completions must arrive while their receiver still exists.
    if (!m_banks->waitSettled(2000)) {
      KtLog::warning("GAME", "Audio: the banks did not unload in time\n");
    } else {
      ktPoolDelete(m_pool, m_banks);
      m_banks = nullptr;
    }
  }
  unregisterBankPool();
  if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(&m_bankFactory);
  m_definitions = nullptr;
  // Clearing the hash even when the bus is already gone lets a later activate subscribe afresh.
  for (MessageDelegate* d : {&m_saveLoaded, &m_raceEnter}) {
    if (d->hash == 0) continue;
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(d->hash, d);
    d->hash = 0;
  }
  // The voices and the music hold the view, and the view holds the router, so they go in that
  // order, with the player last.
  deleteFrom(m_pool, m_voices);
  deleteFrom(m_pool, m_flow);
  deleteFrom(m_pool, m_music);
  deleteFrom(m_pool, m_view);
  // Detached before the player is deleted, and only if the cues still play on this one.
  if (UiAudioCues* cues = UiAudioCues::get(); cues != nullptr && cues->player() == m_player) cues->attach(nullptr);
  if (m_player != nullptr) m_player->deactivate();
  // Karts outliving the system (their system shuts down after this one) find no player rather than a freed one.
  if (m_player != nullptr && AudioEventPlayer::get() == m_player) AudioEventPlayer::setCurrent(nullptr);
  if (m_router != nullptr && AudioViewportRouter::get() == m_router) AudioViewportRouter::setCurrent(nullptr);
  deleteFrom(m_pool, m_queue);
  deleteFrom(m_pool, m_router);
  deleteFrom(m_pool, m_player);
  m_activated = false;
  return 0;
}

void AudioGameSystem::unregisterBankPool() {
  if (m_bankPoolRegistry == nullptr) return;
  // A refusal is recorded but not retried, as the registry is forgotten either way.
  if (KtErrorCode code = m_bankPoolRegistry->unregisterPool(kBankPoolName)) KtError::setLast(code);
  m_bankPoolRegistry = nullptr;
}

void AudioGameSystem::setFrontEnd(bool frontEnd) {
  m_scene.frontEnd = frontEnd;
  if (m_banks != nullptr) m_banks->setReloadNeeded();
}

void AudioGameSystem::postEvent(GameAudioEvents::Event event) {
  if (m_player == nullptr) return;
  constexpr int32_t kNone = AudioEventPlayer::kNone, kGlobal = 3;
  const int32_t played = m_player->postEvent(event, kNone, kNone, kNone, kGlobal, 1, 1, nullptr, nullptr, 0, nullptr, 1);
  KtLog::outputArgs("GAME", "AudioGameSystem: event %d%s\n", int32_t(event), played != 0 ? "" : " (silent)");
}

void AudioGameSystem::setRaceScene(const char* track, const char* raceMode) {
  // A null becomes "" and a name over 31 characters is cut. No reload is flagged, so the new names
  // count from the next one.
  std::snprintf(m_track, sizeof(m_track), "%s", track != nullptr ? track : "");
  std::snprintf(m_raceMode, sizeof(m_raceMode), "%s", raceMode != nullptr ? raceMode : "");
}

void AudioGameSystem::applyOptions(const Player* lead, bool raceRunning) {
  if (lead == nullptr || m_player == nullptr) return;
  // A lead player without a profile counts as having both options on.
  const bool effects = lead->profile == nullptr || lead->profile->gameOptions.audioOn != 0;
  const bool music = lead->profile == nullptr || lead->profile->gameOptions.musicOn != 0;
  m_configuration.applyOptions(effects, music);
  // Flags a reload even when the mode is unchanged, because the reload also reads the
  // configuration just altered.
  setFrontEnd(!raceRunning);
  if (effects) m_player->resume();
  else m_player->stopAll();
  // The music of the moment starts again once the banks settle.
  if (music && m_music != nullptr) {
    if (raceRunning) m_music->requestRaceMusic();
    else m_music->requestFrontEndMusic();
  }
}

void AudioGameSystem::onSaveLoadingFinished(MessageRecord* record) {
  (void)record;
  PlayersSystem* players = PlayersSystem::get();
  const GameSubsystem* raceManager = owner != nullptr ? owner->getRaceManagerSystem() : nullptr;
  applyOptions(players != nullptr ? players->getLeadPlayer() : nullptr, raceManager != nullptr && raceManager->enabled != 0);
}

// The second argument, 24, is the event finishRepairSound posts first; the two must stay in step.
void AudioGameSystem::startRepairSound(Entrant* entrant) {
  if (m_player != nullptr) (void)m_player->postEvent(23, 24, 409, 409, 5, 2, 3, entrant, nullptr, 1, nullptr, 1);
}

void AudioGameSystem::finishRepairSound(Entrant* entrant, bool interrupted) {
  if (m_player == nullptr) return;
  (void)m_player->postEvent(24, 409, 409, 409, 5, 2, 3, entrant, nullptr, 1, nullptr, 1);
  if (!interrupted) (void)m_player->postEvent(22, 409, 409, 409, 5, 1, 3, entrant, nullptr, 0, nullptr, 1);
}

bool AudioGameSystem::onKartEvent(const Kart* kart, uint32_t eventCode) {
  AudioGameSystem* audio = g_audio;
  Entrant* entrant = kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr;
  if (entrant == nullptr || audio == nullptr || audio->m_voices == nullptr) return false;
  // Entrants that joined after the race was entered get their voices at their first event.
  const Vocalisation::SlotRecord* slot = audio->m_voices->getSlotRecord(entrant->slotIndex);
  // Both ids at 0 mark a slot not yet set up, so setupDriver is not repeated once it has filled in
  // either.
  if (slot != nullptr && slot->eventId == 0 && slot->aiEventId == 0) audio->m_voices->setupDriver(*entrant);
  return audio->m_voices->trigger(*const_cast<Kart*>(kart), eventCode) != 0;
}
