// Type records of the stand-in game systems.
#include "game_stand_in_systems.h"

#include "achievements_system.h"
#include "game_module.h"
#include "game_services.h"
#include "player.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

// Registers the type records of the race, network and unlock systems, and implements the race
// manager and the achievement resync. Each record names its parent's record, so a system can be
// tested against a base class before it is cast. The race manager takes its collaborators from the
// owner in initialise, lists and switches on the race systems at activation, and empties that list
// in reverse at deactivation. The length of that list doubles as the mark that a race is active.
KT_DEFINE_TYPE(RaceGameSubsystem, "RaceGameSubsystem", &GameSubsystem::s_typeInfo);
KtObjectTypeInfo network::NetworkSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_NetworkSystem = KtObjectTypeInfo::registerType(
    &network::NetworkSystem::s_typeInfo, "NetworkSystem", "network::NetworkSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(UnlockSystemBase, "UnlockSystemBase", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceStartSequenceGameSubsystem, "RaceStartSequenceGameSubsystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceManagerSystem, "RaceManagerSystem", &RaceGameSubsystem::s_typeInfo);

KtErrorCode RaceManagerSystem::initialise() {
  // Both pointers are filled only while null, so one set beforehand is kept. If the owner's system
  // does not implement RaceFlowQueries the cast gives null, and getRaceFlowState answers from
  // raceFlowState.
  if (owner != nullptr && raceFlow == nullptr) raceFlow = dynamic_cast<RaceFlowQueries*>(owner->getRaceFlowSystem());
  GameSubsystem* damage = owner != nullptr && damageSystem == nullptr ? owner->getRaceSystemDamage() : nullptr;
  // A plain system holds the place when the race area installed none.
  if (damage != nullptr && KtObjectTypeInfo::isA(damage->getType(), &RaceGameSubsystem::s_typeInfo))
    damageSystem = static_cast<RaceGameSubsystem*>(damage);
  return 0;
}

KtErrorCode RaceManagerSystem::shutdown() {
  m_raceSystemCount = 0;
  return 0;
}

void RaceManagerSystem::activateRaceSystems() {
  // A count other than zero means the race is already active, so the hooks do not run twice.
  // Without a damage system the count stays 0 and the loop below does nothing.
  if (m_raceSystemCount != 0) return;
  if (damageSystem != nullptr) m_raceSystems[m_raceSystemCount++] = damageSystem;
  for (uint32_t i = 0; i < m_raceSystemCount; ++i) {
    m_raceSystems[i]->enabled = 1;
    m_raceSystems[i]->onRaceActivate();
  }
}

void RaceManagerSystem::deactivateRaceSystems() {
  while (m_raceSystemCount != 0) {
    // The count drops before the hook runs, so the system has already left the list by then, and a
    // repeated call finds nothing to do.
    RaceGameSubsystem* system = m_raceSystems[--m_raceSystemCount];
    system->enabled = 0;
    system->onRaceDeactivate();
  }
}

void UnlockSystemBase::resyncAchievements(Player* player) {
  AchievementsSystem* system = AchievementsSystem::get();
  if (player == nullptr || player->profile == nullptr || system == nullptr) return;
  AchievementsSystem& achievements = *system;
  const PlayerProfile& profile = *player->profile;
  // Cut to kMaxAchievements so that a larger count in the profile cannot carry the loop past that
  // limit.
  const uint32_t count =
      profile.achievementCount < PlayerProfile::kMaxAchievements ? profile.achievementCount : PlayerProfile::kMaxAchievements;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // each queuing is logged by the service object; one refused report does not stop the rest
    if (profile.achievements[i].unlocked)
      (void)achievements.unlock(index, 0);
    else
      (void)achievements.setProgress(index, profile.achievements[i].percent);
  }
  (void)achievements.flush();  // without the service object there is nothing to flush
}

