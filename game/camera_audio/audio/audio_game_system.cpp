// The audio game system: owns the player, router, configuration and banks, and drives them a frame.
#include "camera_audio/audio/audio_game_system.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_task.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "world/audio/kt_audio_module.h"
#include "world/audio/kt_sound_memory_manager.h"
#include "world/audio/kt_sound_system.h"

#include <cstdio>

KT_DEFINE_TYPE(AudioGameSystem, "HudAudioSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* AudioGameSystem::make(KtIAllocPool* heap) { return ktPoolNew<AudioGameSystem>(heap); }

AudioGameSystem::AudioGameSystem()
    : m_saveLoaded(MessageDelegate::Callback::fromMember(this, &AudioGameSystem::onSaveLoadingFinished)) {
  m_scene.track = m_track, m_scene.raceMode = m_raceMode;
}

AudioGameSystem::~AudioGameSystem() { (void)shutdown(); }

KtErrorCode AudioGameSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  if (maps == nullptr) return initialiseWith(nullptr, nullptr);
  return initialiseWith(maps->findPool("UPDATE", "AUDIO_GAME"), maps->findPool("UPDATE", kBankPoolName),
                        maps->findPool("UPDATE", "VYR_UPDATE_MESSAGE_QUEUE"),
                        maps->findPool("UPDATE", "VYR_UPDATE_MESSAGE_HANDLERMAP"));
}

KtErrorCode AudioGameSystem::initialiseWith(KtIAllocPool* pool, KtIAllocPool* bankPool, KtIAllocPool* queuePool,
                                            KtIAllocPool* handlerPool) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "AudioGameSystem: no heap AUDIO_GAME in UPDATE");
  if (m_player != nullptr) return 0;
  KtAudioModule* module = owner != nullptr ? owner->getKtAudioModule() : nullptr;
  KtSoundSystem* sound = module != nullptr ? module->getSoundSystem() : nullptr;
  m_pool = pool;
  m_player = ktPoolNew<AudioEventPlayer>(pool, sound);
  m_router = m_player != nullptr ? ktPoolNew<AudioViewportRouter>(pool, *m_player) : nullptr;
  m_banks = ktPoolNew<AudioBanks>(pool, sound);
  if (m_player == nullptr || m_router == nullptr || m_banks == nullptr) {
    (void)shutdown();
    return KtErr::kMissingObject;
  }
  if (KtErrorCode code = makeQueue(queuePool, handlerPool)) {
    (void)shutdown();
    return code;
  }
  m_player->setConfiguration(&m_configuration);
  m_player->setBanksBusy(m_banks->busyFlag());
  enabled = 1;
  KtSoundMemoryManager* registry = sound != nullptr ? sound->getMemoryManager() : nullptr;
  if (bankPool != nullptr && registry != nullptr) {
    // Without it the banks load into the sound system's own pools.
    if (KtErrorCode code = registry->registerPool(bankPool, kBankPoolName, 0, 16)) {
      KtError::setLast(code);
      KtLog::warning("GAME", "Audio: the bank pool was refused (%d)\n", code);
    } else {
      m_bankPoolRegistry = registry;
    }
  }
  return 0;
}

KtErrorCode AudioGameSystem::makeQueue(KtIAllocPool* queuePool, KtIAllocPool* handlerPool) {
  if (queuePool == nullptr || handlerPool == nullptr) return 0;  // nothing posts to it then
  m_queue = ktPoolNew<KtMessageTask>(m_pool, queuePool, handlerPool, "AudioQueue");
  if (m_queue == nullptr) return KtErr::kMissingObject;
  return m_queue->setHandler("TriggerHUDAudioEvent", this, &AudioGameSystem::onTriggerHudAudioEvent);
}

int32_t AudioGameSystem::onTriggerHudAudioEvent(KtMessage* message) {
  (void)message;
  return KtDispatch::kContinue;
}

void AudioGameSystem::activate() {
  if (m_player == nullptr) return;
  m_activated = true;
  const GameValueDatabase* values = GameValueDatabase::instance();
  m_configuration.activate(values, KtApplication::performanceTier());
  m_configuration.applyOptions(true, true);  // until a profile says otherwise
  const uint32_t n = AudioConfiguration::readEventTable(values, m_ids, AudioEventPlayer::kTableSize);
  m_player->setEventTable(m_ids, AudioEventPlayer::kTableSize);
  m_player->activate();
  MessageSystem* bus = MessageSystem::get();
  if (bus != nullptr && m_saveLoaded.hash == 0 && bus->subscribe("SaveLoadingFinished", &m_saveLoaded) != 0)
    KtLog::warning("GAME", "Audio: cannot hear SaveLoadingFinished; the sound options stay on\n");
  KtLog::outputArgs("GAME", "Audio: %u sound ids\n", n);
}

KtErrorCode AudioGameSystem::update(float dt) {
  (void)dt;
  if (m_banks == nullptr) return 0;
  if (m_queue != nullptr) m_queue->processMessages();
  m_banks->update();
  if (m_activated && m_banks->reloadNeeded()) m_banks->reload(GameValueDatabase::instance(), m_configuration, m_scene);
  m_router->update();
  m_player->update();
  return 0;
}

KtErrorCode AudioGameSystem::shutdown() {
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
  if (m_saveLoaded.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_saveLoaded.hash, &m_saveLoaded);
    m_saveLoaded.hash = 0;
  }
  if (m_player != nullptr) m_player->deactivate();
  ktPoolDelete(m_pool, m_queue);
  m_queue = nullptr;
  ktPoolDelete(m_pool, m_router);
  m_router = nullptr;
  ktPoolDelete(m_pool, m_player);
  m_player = nullptr;
  m_activated = false;
  return 0;
}

void AudioGameSystem::unregisterBankPool() {
  if (m_bankPoolRegistry == nullptr) return;
  if (KtErrorCode code = m_bankPoolRegistry->unregisterPool(kBankPoolName)) KtError::setLast(code);
  m_bankPoolRegistry = nullptr;
}

void AudioGameSystem::setFrontEnd(bool frontEnd) {
  m_scene.frontEnd = frontEnd;
  if (m_banks != nullptr) m_banks->setReloadNeeded();
}

void AudioGameSystem::setRaceScene(const char* track, const char* raceMode) {
  std::snprintf(m_track, sizeof(m_track), "%s", track != nullptr ? track : "");
  std::snprintf(m_raceMode, sizeof(m_raceMode), "%s", raceMode != nullptr ? raceMode : "");
}

void AudioGameSystem::applyOptions(const Player* lead, bool raceRunning) {
  if (lead == nullptr || m_player == nullptr) return;
  const bool effects = lead->profile == nullptr || lead->profile->gameOptions.audioOn != 0;
  const bool music = lead->profile == nullptr || lead->profile->gameOptions.musicOn != 0;
  m_configuration.applyOptions(effects, music);
  setFrontEnd(!raceRunning);
  if (effects) m_player->resume();
  else m_player->stopAll();
}

void AudioGameSystem::onSaveLoadingFinished(MessageRecord* record) {
  (void)record;
  PlayersSystem* players = PlayersSystem::get();
  const GameSubsystem* raceManager = owner != nullptr ? owner->getRaceManagerSystem() : nullptr;
  applyOptions(players != nullptr ? players->getLeadPlayer() : nullptr, raceManager != nullptr && raceManager->enabled != 0);
}

void AudioGameSystem::startRepairSound(Entrant* entrant) {
  if (m_player != nullptr) (void)m_player->postEvent(23, 24, 409, 409, 5, 2, 3, entrant, nullptr, 1, nullptr, 1);
}

void AudioGameSystem::finishRepairSound(Entrant* entrant, bool interrupted) {
  if (m_player == nullptr) return;
  (void)m_player->postEvent(24, 409, 409, 409, 5, 2, 3, entrant, nullptr, 1, nullptr, 1);
  if (!interrupted) (void)m_player->postEvent(22, 409, 409, 409, 5, 1, 3, entrant, nullptr, 0, nullptr, 1);
}

bool AudioGameSystem::onKartEvent(const Kart* kart, uint32_t eventCode) {
  static constexpr uint32_t kVoiced[] = {6,   7,   101, 102, 103, 156, 202, 203, 205, 206, 207, 208, 209,
                                         210, 211, 213, 216, 217, 220, 221, 222, 223, 224, 225, 227, 228};
  if (kart == nullptr || kart->entrant == nullptr) return false;
  for (uint32_t voiced : kVoiced)
    if (voiced == eventCode) return true;  // the voices come with the vocalisation
  return false;
}
