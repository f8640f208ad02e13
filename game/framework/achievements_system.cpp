// The achievements system, the service object and their bridges.
#include "achievements_system.h"

#include "game_module.h"
#include "game_stand_in_systems.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_achievement_service.h"

namespace {
// Carries achievement progress from a game index to the platform service in stages: the index
// becomes an identifier, a gain is recorded in the dictionary and queued, and a flush request lets
// a later update send the queue as one batch. AchievementsSystem drives GameCenterAchievement
// through the bridge functions, which check that the object exists. One busy flag covers loading
// and reporting, so update starts neither while the other is pending, and it reports nothing until
// a load has been answered. A finished sign-in clears the object's state, which makes it load
// again.
AchievementsSystem* g_achievements = nullptr;
GameCenterAchievement* g_gameCenter = nullptr;
constexpr const char* kSignInEnded = "SignInGameCentreProcessEnded";
} // namespace

AchievementsSystem::AchievementsSystem() : m_collection(GameValueCollection::initInvalid(nullptr)) {
  // The first instance stays the registered one; a second neither replaces it here nor clears it
  // in the destructor.
  if (g_achievements == nullptr) g_achievements = this;
  m_signIn.callback = MessageDelegate::Callback::fromMember(this, &AchievementsSystem::onSignInEnded);
}

AchievementsSystem::~AchievementsSystem() {
  if (g_achievements == this) g_achievements = nullptr;
}

AchievementsSystem* AchievementsSystem::get() { return g_achievements; }

KtErrorCode AchievementsSystem::initialise() {
  MessageSystem* bus = MessageSystem::get();
  KT_FAIL_IF(bus == nullptr, KtErr::kMissingObject, "Achievements: no message bus to hear %s on", kSignInEnded);
  return bus->subscribe(kSignInEnded, &m_signIn);
}

void AchievementsSystem::activate() {
  m_collection = GameValueCollection(GameValueDatabase::instance(), "unlocks.achievements", "Achievement");
  enabled = 1;
}

KtErrorCode AchievementsSystem::update(float) {
  // The object is made on one call and first updated on the next, as creating it sets
  // m_hasGameCenter through the registered system.
  if (m_hasGameCenter) return GameCenterAchievement_update();
  if (GameCenterAchievement_ensure() != 0) enabled = 0;  // no service object: no achievements this run
  return 0;
}

KtErrorCode AchievementsSystem::shutdown() {
  // m_signIn is a member of this object, so the bus must let go of it before the object dies.
  if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_signIn.hash, &m_signIn);
  return GameCenterAchievement_release();
}

const char* AchievementsSystem::identifierOf(int32_t index) {
  if (!m_collection.isValid()) return "";
  return GameValueString::read(m_collection.getInstance(index).getField("reference")->value);
}

KtErrorCode AchievementsSystem::unlock(int32_t index, int32_t flushToo) {
  const KtErrorCode code = setProgress(index, 100.0f);
  // Only the value 1 flushes, and flush merely sets a flag: the report goes out from a later
  // update.
  if (code == 0 && flushToo == 1) return flush();
  return code;
}

KtErrorCode AchievementsSystem::setProgress(int32_t index, float percent) {
  return GameCenterAchievement_queue(identifierOf(index), percent);
}

KtErrorCode AchievementsSystem::flush() { return GameCenterAchievement_flush(); }

void AchievementsSystem::onAchievementsLoaded(Player* leadPlayer) {
  UnlockSystemBase* unlocks = owner != nullptr ? owner->getUnlockSystem() : nullptr;
  if (unlocks != nullptr) unlocks->resyncAchievements(leadPlayer);
}

void AchievementsSystem::onSignInEnded(MessageRecord*) {
  (void)GameCenterAchievement_reinit();  // without the object there is nothing to reload
}

GameCenterAchievement* GameCenterAchievement::createGameCenterAchievement() {
  // The old object goes first: its destructor discards the service's completions, and run later it
  // could discard those of the new object.
  delete g_gameCenter;
  g_gameCenter = new GameCenterAchievement(KtAchievementService::standard());
  if (g_achievements != nullptr) g_achievements->setHasGameCenter(true);
  return g_gameCenter;
}

GameCenterAchievement* GameCenterAchievement::get() { return g_gameCenter; }

void GameCenterAchievement::release() {
  delete g_gameCenter;
  g_gameCenter = nullptr;
  if (g_achievements != nullptr) g_achievements->setHasGameCenter(false);
}

GameCenterAchievement::GameCenterAchievement(KtAchievementService* service) : m_service(service) { reinit(); }

GameCenterAchievement::~GameCenterAchievement() {
  // Completions still queued would reach a freed object.
  if (m_service != nullptr) m_service->discardCompletions();
}

// Progress not yet reported is dropped here. With m_loaded cleared the next signed-in update loads
// again, and a successful load asks the unlock system to report anew.
void GameCenterAchievement::reinit() {
  m_progressQueue.clear();
  m_achievementsDictionary.clear();
  m_loaded = false;
  m_flushRequested = false;
  m_busy = false;
}

bool GameCenterAchievement::isSignedIn() const { return m_service != nullptr && m_service->isSignedIn(); }

void GameCenterAchievement::update() {
  // Comes first because a completion can clear m_busy: a load answered here lets a waiting flush
  // go out in the same call.
  if (m_service != nullptr) (void)m_service->deliverCompletions();
  if (!m_loaded && !m_busy && isSignedIn()) load();
  // isSignedIn is false without a service, so the load and the report started here may use
  // m_service unchecked.
  if (m_loaded && m_flushRequested && !m_busy && isSignedIn()) reportAchievementProgress();
}

void GameCenterAchievement::load() {
  KtLog::output("[ACHIEVEMENTS] load Achievements \n");
  // Set before the request, because a refusal runs onLoaded at once and that must leave the flag
  // cleared.
  m_busy = true;
  if (m_service->loadAchievements(KtAchievementService::LoadDone::fromMember(this, &GameCenterAchievement::onLoaded)) != 0)
    onLoaded(KtErr::kNoMemory, nullptr, 0);  // refused at once: answered as a failed load
}

void GameCenterAchievement::onLoaded(KtErrorCode code, const KtAchievementEntry* entries, uint32_t count) {
  if (code != 0) {
    KtLog::output("[ACHIEVEMENTS] load Achievements failed \n");
  } else {
    KtLog::output("[ACHIEVEMENTS] load Achievements succeeded \n");
    for (uint32_t i = 0; i < count; ++i) {
      // Replaces the percent of an entry already there. The loaded value becomes the floor for
      // queuing, so after a loaded 100 an unlock is rejected.
      Achievement& achievement = m_achievementsDictionary[entries[i].identifier.c_str()];
      achievement.identifier = entries[i].identifier.c_str();
      achievement.percent = entries[i].percent;
      achievement.showsCompletionBanner = true;
    }
    // Must follow the loop: progress asked for again is compared with the percents just loaded, so
    // only gains are queued.
    if (g_achievements != nullptr)
      g_achievements->onAchievementsLoaded(PlayersSystem::get() != nullptr ? PlayersSystem::get()->getLeadPlayer() : nullptr);
  }
  // A failed load is not tried again until the next reinit.
  m_busy = false;
  // Set after a failure too, so that queued progress can still be reported.
  m_loaded = true;
}

GameCenterAchievement::Achievement& GameCenterAchievement::getAchievementForIdentifier(const char* identifier) {
  auto found = m_achievementsDictionary.find(identifier);
  if (found != m_achievementsDictionary.end()) return found->second;
  // The reference stays valid as other entries are added, since std::map does not move its nodes;
  // clearing the dictionary ends it. A new entry starts at 0 percent.
  Achievement& made = m_achievementsDictionary[identifier];
  made.identifier = identifier;
  made.showsCompletionBanner = true;
  return made;
}

void GameCenterAchievement::queueAchievementProgress(const char* identifier, float percent) {
  Achievement& achievement = getAchievementForIdentifier(identifier);
  // From 0, requests of 25, 25 and 50 queue 25 and 50: the strict comparison drops the repeat, and
  // a NaN as well.
  if (achievement.percent < percent) {
    KtLog::output("[ACHIEVEMENTS] Queue progression %f for Achievement %s accepted \n", static_cast<double>(percent),
                  identifier);
    achievement.percent = percent;
    m_progressQueue.push_back(achievement);
  } else if (KtLog::frameTraces()) {  // no gain: a repeat, as each step of a counter asks again
    KtLog::output("[ACHIEVEMENTS] Queue progression %f for Achievement %s rejected \n", static_cast<double>(percent),
                  identifier);
  }
}

void GameCenterAchievement::reportAchievementProgress() {
  KtLog::output("[ACHIEVEMENTS] Reporting Achievement Progress \n");
  for (const Achievement& achievement : m_progressQueue)
    KtLog::output("Name : %s - Progress : %f \n", achievement.identifier.c_str(), static_cast<double>(achievement.percent));
  // Cleared before the empty check, or an empty queue would be tried again on each update.
  m_flushRequested = false;
  if (m_progressQueue.empty()) {
    KtLog::output("[ACHIEVEMENTS] Reporting Achievement rejected : empty queue \n");
    return;
  }
  m_busy = true;
  KtLog::output("[ACHIEVEMENTS] Reporting Achievement accepted \n");
  // The batch keeps its own array while new progress is queued.
  m_inFlight.swap(m_progressQueue);
  m_progressQueue.clear();
  std::vector<KtAchievementEntry> batch(m_inFlight.size());
  for (size_t i = 0; i < m_inFlight.size(); ++i) {
    batch[i].identifier = m_inFlight[i].identifier.c_str();
    batch[i].percent = m_inFlight[i].percent;
    batch[i].showsCompletionBanner = m_inFlight[i].showsCompletionBanner;
  }
  if (m_service->reportAchievements(batch.data(), static_cast<uint32_t>(batch.size()),
                                    KtAchievementService::Done::fromMember(this, &GameCenterAchievement::onReported)) != 0)
    onReported(KtErr::kNoMemory);  // refused at once: answered as a failed report
}

void GameCenterAchievement::onReported(KtErrorCode code) {
  if (code != 0) {
    KtLog::output("[ACHIEVEMENTS] reportAchievement failed \n");
    // Queued again ahead of what came since, so the next flush sends them in their order.
    m_inFlight.insert(m_inFlight.end(), m_progressQueue.begin(), m_progressQueue.end());
    // With A at 25 in flight and A at 50 queued since, the queue becomes 25, 50. The swap leaves
    // the old queue in m_inFlight for the clear below. m_flushRequested is not raised, so without
    // a new request the entries wait.
    m_progressQueue.swap(m_inFlight);
  } else {
    KtLog::output("[ACHIEVEMENTS] reportAchievement succeded \n");
  }
  m_inFlight.clear();
  m_busy = false;
}

void GameCenterAchievement::reset() {
  KtLog::output("[ACHIEVEMENTS] Reset all Achievements \n");
  m_progressQueue.clear();
  m_achievementsDictionary.clear();
  if (m_service == nullptr ||
      m_service->resetAchievements(KtAchievementService::Done::fromMember(this, &GameCenterAchievement::onReset)) != 0)
    onReset(KtErr::kNoMemory);
}

void GameCenterAchievement::onReset(KtErrorCode code) {
  if (code != 0) {
    KtLog::output("[ACHIEVEMENTS] Reset failed \n");
    return;
  }
  KtLog::output("[ACHIEVEMENTS] Reset succeeded \n");
  // Called directly because update loads only while m_loaded is false. A missing service ends in
  // the failure branch above, so m_service is set here.
  load();
}

KtErrorCode GameCenterAchievement_ensure() {
  // An existing object is kept, since making one deletes its predecessor together with the queue
  // in it.
  if (g_gameCenter == nullptr) (void)GameCenterAchievement::createGameCenterAchievement();
  return g_gameCenter != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode GameCenterAchievement_release() {
  GameCenterAchievement::release();
  return 0;
}

KtErrorCode GameCenterAchievement_update() {
  if (g_gameCenter == nullptr) return KtError::setLast(KtErr::kNoMemory);
  g_gameCenter->update();
  return 0;
}

KtErrorCode GameCenterAchievement_flush() {
  if (g_gameCenter == nullptr) return KtError::setLast(KtErr::kNoMemory);
  g_gameCenter->flush();
  return 0;
}

KtErrorCode GameCenterAchievement_reinit() {
  if (g_gameCenter == nullptr) return KtError::setLast(KtErr::kNoMemory);
  g_gameCenter->reinit();
  return 0;
}

KtErrorCode GameCenterAchievement_queue(const char* identifier, float percent) {
  // the accepted progress is logged below; every request with --log-frames
  if (KtLog::frameTraces())
    KtLog::output("[ACHIEVEMENTS] Queue Progress for achievementName = %s with progress = %f \n", identifier,
                  static_cast<double>(percent));
  if (g_gameCenter == nullptr) return KtError::setLast(KtErr::kMissingObject);
  g_gameCenter->queueAchievementProgress(identifier, percent);
  return 0;
}
