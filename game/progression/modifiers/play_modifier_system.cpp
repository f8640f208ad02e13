// The play modifier system: the modifiers' life and the race's sets.
#include "progression/modifiers/play_modifier_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "progression/entrants/entrant.h"
#include "progression/event/race_result.h"
#include "progression/event/race_view.h"

#include <cstring>

// Builds the play modifiers from one pool, ties them to their game values, runs them each frame
// and frees them. Making them comes first, then activate, then applyToAllEntrants, since a rule
// reads its number through the handle that activate loads. The modifier objects are shared by the
// whole race, while the sets that use them belong to the entrants and are reached through
// EntrantIterator. When the race stops, the results read through RaceView decide which single set
// is marked.
KT_DEFINE_TYPE(PlayModifierSystem, "PlayModifierSystem", &RaceGameSubsystem::s_typeInfo);

PlayModifierSystem::PlayModifierSystem() { runWhenPaused = 0; }

PlayModifierSystem::~PlayModifierSystem() { (void)shutdown(); }

GameSubsystem* PlayModifierSystem::make(KtIAllocPool* heap) {
  PlayModifierSystem* system = ktPoolNew<PlayModifierSystem>(heap);
  if (system != nullptr) system->m_heap = heap;
  return system;
}

KtErrorCode PlayModifierSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "PLAY_MODIFIER_SYSTEM") : nullptr;
  return initialiseWith(pool != nullptr ? pool : m_heap != nullptr ? m_heap : &KtMemorySystem::getDefault());
}

KtErrorCode PlayModifierSystem::initialiseWith(KtIAllocPool* pool) {
  // m_pool doubles as the sign that the modifiers exist. It is set only after makeAll succeeds, so
  // a repeated call changes nothing and a failed one can be tried again.
  if (m_pool != nullptr) return 0;
  KT_FAIL_IF(!PlayModifiers::makeAll(pool, modifiers), KtErr::kNoMemory, "PlayModifierSystem: no memory for the play modifiers");
  m_pool = pool;
  // ClowningAround draws from this system's random generator through the pointer.
  for (PlayModifier* m : modifiers) m->system = this;
  return 0;
}

void PlayModifierSystem::activate() {
  GameValueDatabase* values = GameValueDatabase::instance();
  for (PlayModifier* m : modifiers) {
    if (m == nullptr) continue;
    // Handles of an earlier activation are dropped first, so a modifier whose instance is not
    // found this time ends with nulls.
    for (const GameValueEntry*& p : m->properties) p = nullptr;
    if (values != nullptr) {
      uint8_t found = 0;
      GameValueCollection instance =
          GameValueCollection(values, "play_modifiers.modifiers.properties", "ModifierProperties").findInstanceByName(m->getName(), &found);
      static const char* const kFields[PlayModifier::kProperties] = {"localisation_name", "localisation_description", "weighting", "enabled",
                                                                     "icon_override"};
      // a modifier without an instance keeps no handles
      for (uint32_t f = 0; found != 0 && f < PlayModifier::kProperties; ++f) m->properties[f] = instance.findField(kFields[f]);
    }
    m->loadValues();
  }
}

KtErrorCode PlayModifierSystem::update(float dt) {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->playModifiers.update(dt);
  // Shared state advances once a frame here, however many entrants use the modifier; ScaredyCat's
  // cooldowns count down in this pass.
  for (PlayModifier* m : modifiers)
    if (m != nullptr) m->update(dt);
  return 0;
}

KtErrorCode PlayModifierSystem::shutdown() {
  // The destructor calls shutdown too; after an explicit one m_pool is null and the freeing is
  // skipped.
  if (m_pool != nullptr) PlayModifiers::destroyAll(m_pool, modifiers);
  m_pool = nullptr;
  return 0;
}

void PlayModifierSystem::applyToAllEntrants() {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    if (entrant->playModifiers.data != nullptr) entrant->playModifiers.applyAll();
}

void PlayModifierSystem::onRaceDeactivate() {
  enabled = 1;  // the sets keep being updated after the race systems stop
  const RaceSettingsStore* settings = RaceSettingsStore::get();
  // a cup is a run of more than one event; only its last marks a winner
  const bool cup = settings != nullptr && settings->eventCount > 1;
  // With eventCount 4, index 3 is the last event (3 + 1 >= 4) and index 2 is not. A single event
  // is no cup, so lastEvent is false there and the !cup test below lets it through.
  const bool lastEvent = cup && settings->currentIndex + 1 >= settings->eventCount;
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->playModifiers.marked = 0;
  const RaceView* race = RaceView::get();
  if (race != nullptr && (!cup || lastEvent)) {
    const uint32_t count = cup ? race->championshipResultCount() : race->finalResultCount();
    for (uint32_t i = 0; i < count; ++i) {
      const RaceResult* result = cup ? race->championshipResultAt(i) : race->finalResultAt(i);
      Entrant* entrant = result != nullptr ? result->entrant : nullptr;
      // The mark goes to the best-placed entrant with both a player and set data, who need not be
      // the winner: if first place has no player and second has no set, third is marked.
      if (entrant == nullptr || entrant->player == nullptr || entrant->playModifiers.data == nullptr) continue;
      entrant->playModifiers.marked = 1;
      break;
    }
  }
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->playModifiers.clearDefault();
}

PlayModifier* PlayModifierSystem::find(const char* name) const {
  for (PlayModifier* m : modifiers)
    if (m != nullptr && name != nullptr && std::strcmp(m->getName(), name) == 0) return m;
  return nullptr;
}
