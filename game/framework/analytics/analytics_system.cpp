// The analytics system: the tutorial-step tree's steps, its two roots, and the system that owns
// them and the analytics save data.
#include "analytics_system.h"

#include "analytics_save_data.h"
#include "analytics_step_events.h"
#include "analytics_tree.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics_events.h"
#include "framework/game_module.h"

#include <atomic>

// Registers the class with the type system under GameSubsystem. The code below builds a tree of
// step nodes once at initialisation; from then on postTrigger() feeds the dispatcher, whose steps
// send the reports.
KT_DEFINE_TYPE(AnalyticsSystem, "AnalyticsSystem", &GameSubsystem::s_typeInfo);

// Indexed by step number, so entries must keep their places: the number inside a name is part of
// the text and need not match the index, as with step 48, "TUT_V4_08_Lap1Complete". A new step
// goes at the end, with kStepNames and AnalyticsSaveData::kStepCount raised to suit.
const char* const AnalyticsSystem::kStepNameTable[kStepNames] = {
    "TUT_V4_01_StartApp",  // 0
    "TUT_V4_N/A_MainMenuSelection",  // 1
    "TUT_V4_02_ControlsTutorial",  // 2
    "TUT_V4_03_ControlsSelected",  // 3
    "TUT_V4_04_OverdriveTutorial",  // 4
    "TUT_V4_05_OverdriveTutorialComplete",  // 5
    "TUT_V4_06_BoostTutorial",  // 6
    "TUT_V4_07_BoostTutorialComplete",  // 7
    "TUT_V4_N/A_Phase1Complete",  // 8
    "TUT_V4_N/A_PowerupTutorial",  // 9
    "TUT_V4_N/A_PowerupTutorialComplete",  // 10
    "TUT_V4_N/A_Phase2Complete",  // 11
    "TUT_V4_N/A_FacebookLogin",  // 12
    "TUT_V4_13_FirstReturnToFE",  // 13
    "TUT_V4_23_EquippedPerk",  // 14
    "TUT_V4_N/A_ReturnToEventSelect",  // 15
    "TUT_V4_N/A_SelectRace",  // 16
    "TUT_V4_15_BonusTutorial",  // 17
    "TUT_V4_16_BonusTutorialComplete",  // 18
    "TUT_V4_17_FirstRaceStarted",  // 19
    "TUT_V4_19_FirstRaceComplete",  // 20
    "TUT_V4_22_SecondReturnToFE",  // 21
    "TUT_V4_N/A_EventTimerTap",  // 22
    "TUT_V4_N/A_EventTimerSkip",  // 23
    "TUT_V4_N/A_SpecialEventStarted",  // 24
    "TUT_V4_N/A_SpecialEventComplete",  // 25
    "TUT_V4_N/A_SpecialEventReturnToFE",  // 26
    "TUT_V4_N/A_OutfitBuy",  // 27
    "TUT_V4_24_ReturnToEventSelect",  // 28
    "TUT_V4_N/A_CoinDoubler",  // 29
    "TUT_V4_25_SecondRaceStarted",  // 30
    "TUT_V4_N/A_FirstQuit",  // 31
    "TUT_V4_N/A_UpgradePrompt",  // 32
    "TUT_V4_N/A_RaceUpgraded",  // 33
    "TUT_V4_N/A_UpgradedRaceStarted",  // 34
    "TUT_V4_N/A_LoadingScreen",  // 35
    "TUT_V4_N/A_ChangeDifficulty",  // 36
    "TUT_V4_03_MpNetworkModeSelection",  // 37
    "TUT_V4_04_MpNetworkModeSelected",  // 38
    "TUT_V4_O5_MpLookingForPlayers",  // 39
    "TUT_V4_O6_MpRaceSelect",  // 40
    "TUT_V4_O7_MpEnterRace",  // 41
    "TUT_V4_O8_MpFinishRace",  // 42
    "TUT_V4_N/A_RealRacePrompt",  // 43
    "TUT_V4_N/A_RealRacePromptComplete",  // 44
    "TUT_V4_N/A_RealRaceStart",  // 45
    "TUT_V4_N/A_PowerupTutorialLap1",  // 46
    "TUT_V4_N/A_PowerupTutorialLap1Complete",  // 47
    "TUT_V4_08_Lap1Complete",  // 48
    "TUT_V4_09_PowerupTutorialLap2",  // 49
    "TUT_V4_10_PowerupTutorialLap2Complete",  // 50
    "TUT_V4_N/A_PerkRewardScreen",  // 51
    "TUT_V4_N/A_XPRewardScreen",  // 52
    "TUT_V4_N/A_LevelupScreen",  // 53
    "TUT_V4_11_TutorialRaceComplete",  // 54
    "TUT_V4_12_LoadingToFrontEnd",  // 55
    "TUT_V4_N/A_LicensePromptComplete",  // 56
    "TUT_V4_N/A_TrophyPromptComplete",  // 57
    "TUT_V4_18_FirstRaceLap2Started",  // 58
    "TUT_V4_N/A_FirstRaceLap3Started",  // 59
    "TUT_V4_N/A_PerkSummaryEquip",  // 60
    "TUT_V4_14_EarnStarsToReachBossMessage",  // 61
    "TUT_V4_20_FirstReelScreen",  // 62
    "TUT_V4_21_FirstReelPerkAcquired",  // 63
    "TUT_V4_26_SecondRaceCompleted",  // 64
    "TUT_V4_31_OutOfSessionsTutorialStarted",  // 65
    "TUT_V4_32_DriverPurchased",  // 66
    "TUT_V4_27_UnlockedFirstBoss",  // 67
    "TUT_V4_28_BossRaceEntered",  // 68
    "TUT_V4_29_BossRaceCompleted",  // 69
    "TUT_V4_30_Cup2RaceStarted",  // 70
};

namespace {
// Holds the system constructed last. postTrigger() does not go through it but asks the dispatcher
// directly.
std::atomic<AnalyticsSystem*> g_system{nullptr};

// Pairs the number given to postTrigger() with the step it completes. One trigger can serve
// several steps: 18 stands with steps 19, 30, 68 and 70, of which 68 and 70 add conditions of
// their own in accepts().
struct StepSpec {
  int32_t trigger;
  uint32_t step;
};
// count has to equal the number of pairs written in steps. Too small a count drops the last steps;
// too large a one reads zero-filled pairs and adds extra nodes for trigger 0, step 0. The array is
// sized for the longest group, which has 22 pairs.
struct GroupSpec {
  bool optional;
  uint32_t count;
  StepSpec steps[22];
};

// Root 1, the single-player onboarding, by group.
constexpr GroupSpec kSinglePlayer[] = {
    {false, 1, {{0, 0}}},
    {true, 2, {{2, 2}, {3, 3}}},
    {false, 2, {{4, 4}, {5, 5}}},
    {true, 2, {{6, 6}, {7, 7}}},
    {false, 1, {{34, 48}}},
    {true, 2, {{9, 49}, {10, 50}}},
    {false, 22, {{19, 54}, {29, 55}, {13, 13}, {47, 61}, {16, 17}, {17, 18}, {18, 19}, {34, 58}, {19, 20}, {48, 62}, {49, 63}, {13, 21}, {14, 14}, {13, 28}, {18, 30}, {19, 64}, {52, 67}, {18, 68}, {19, 69}, {18, 70}, {50, 65}, {51, 66}}},
};
// Root 2, the multiplayer onboarding: one group.
constexpr GroupSpec kMultiplayer[] = {
    {false, 7, {{0, 0}, {41, 37}, {42, 38}, {43, 39}, {44, 40}, {45, 41}, {46, 42}}},
};

// A step list of the group's steps; null when an allocation fails (nothing kept).
AnalyticsStepListNode* makeList(KtIAllocPool* pool, const GroupSpec& group) {
  // The pool appears twice: the first is where the node is allocated, the second is handed to the
  // node's constructor.
  AnalyticsStepListNode* list = ktPoolNew<AnalyticsStepListNode>(pool, pool);
  if (list == nullptr) return nullptr;
  for (uint32_t i = 0; i < group.count; ++i) {
    // Steps are added in table order, so the order of the pairs is the order of the list.
    AnalyticsTutorialStep* step = ktPoolNew<AnalyticsTutorialStep>(pool, group.steps[i].trigger, group.steps[i].step);
    if (step == nullptr || list->add(step) != 0) {
      // A step that the list did not take still belongs to this function and is freed by itself;
      // the list is freed after it. A step taken by add() is left to the list.
      ktPoolDelete(pool, step);
      ktPoolDelete(pool, list);
      return nullptr;
    }
  }
  return list;
}

// An optional group is its step list inside one more node; a plain group is the list itself. Null
// means an allocation failed, and then nothing of the group is left behind.
AnalyticsNode* makeGroup(KtIAllocPool* pool, const GroupSpec& group) {
  AnalyticsStepListNode* list = makeList(pool, group);
  if (list == nullptr || !group.optional) return list;
  AnalyticsOptionalNode* wrapper = ktPoolNew<AnalyticsOptionalNode>(pool, pool);
  if (wrapper == nullptr) {
    // The list has no owner until setChild(), so it must be freed here or its memory would stay
    // taken in the pool.
    ktPoolDelete(pool, list);
    return nullptr;
  }
  wrapper->setChild(list);
  return wrapper;
}

// Builds a whole root before handing it over, so the dispatcher never holds a half-filled
// sequence. Whatever fails on the way, the caller gets kNoMemory.
KtErrorCode addRoot(AnalyticsTriggerDispatcher& dispatcher, const GroupSpec* groups, uint32_t count) {
  KtIAllocPool* pool = dispatcher.pool();
  AnalyticsSequenceNode* root = ktPoolNew<AnalyticsSequenceNode>(pool, pool);
  if (root == nullptr) return KtError::setLast(KtErr::kNoMemory);
  for (uint32_t i = 0; i < count; ++i) {
    AnalyticsNode* group = makeGroup(pool, groups[i]);
    if (group == nullptr || root->add(group) != 0) {
      // As in makeList(): a group the root did not take is freed separately, then the root with
      // the groups it already has.
      ktPoolDelete(pool, group);
      ktPoolDelete(pool, root);
      return KtError::setLast(KtErr::kNoMemory);
    }
  }
  // The dispatcher owns the root once this returns 0; until then it is this function's to free.
  if (dispatcher.addRoot(root) != 0) {
    ktPoolDelete(pool, root);
    return KtError::setLast(KtErr::kNoMemory);
  }
  return 0;
}
} // namespace

AnalyticsSystem::AnalyticsSystem() {
  runWhenPaused = 1;
  // Stays off until initialiseWithPool() has built everything, and release() switches it off
  // again.
  enabled = 0;
  g_system = this;
}

AnalyticsSystem::~AnalyticsSystem() {
  release();
  AnalyticsSystem* self = this;
  // Leaves the pointer alone when another system has been constructed since and has taken the
  // place.
  g_system.compare_exchange_strong(self, nullptr);
}

AnalyticsSystem* AnalyticsSystem::get() { return g_system; }

// The save data goes first: its destructor takes it off the save service and the message bus,
// whose calls into it would go on to the dispatcher. The cleared pointers let release() run again
// from a later initialisation or the destructor.
void AnalyticsSystem::release() {
  ktPoolDelete(m_pool, m_saveData);
  ktPoolDelete(m_pool, m_dispatcher);
  m_saveData = nullptr;
  m_dispatcher = nullptr;
  enabled = 0;
}

// Any non-zero code stops the build. If the second root fails, the first is already in the
// dispatcher, so the caller has to discard the dispatcher, as initialiseWithPool() does.
KtErrorCode AnalyticsSystem::buildStepTree(AnalyticsTriggerDispatcher& dispatcher) {
  if (KtErrorCode rc = addRoot(dispatcher, kSinglePlayer, sizeof(kSinglePlayer) / sizeof(kSinglePlayer[0])))
    return rc;
  return addRoot(dispatcher, kMultiplayer, 1);
}

// A missing owner, application or memory-map manager ends as a null pool, so all these cases fail
// in one place below with the same message.
KtErrorCode AnalyticsSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  return initialiseWithPool(maps != nullptr ? maps->findPool("UPDATE", "ANALYTICS") : nullptr);
}

KtErrorCode AnalyticsSystem::initialiseWithPool(KtIAllocPool* pool) {
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "AnalyticsSystem: no pool ANALYTICS in memory map UPDATE");
  // Has to come before m_pool is replaced, because objects of an earlier initialisation must go
  // back to the pool they came from. The null check above it means a failed call without a pool
  // leaves the existing state untouched.
  release();
  m_pool = pool;
  m_dispatcher = ktPoolNew<AnalyticsTriggerDispatcher>(pool, pool);
  KT_FAIL_IF(m_dispatcher == nullptr, KtErr::kNoMemory, "AnalyticsSystem: cannot make the trigger dispatcher");
  // The dispatcher is already stored in the member, so release() frees it together with the roots
  // built so far.
  if (buildStepTree(*m_dispatcher) != 0) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "AnalyticsSystem: cannot build the tutorial-step tree");
  }
  // Made last, when the tree is complete: its constructor registers with the save service and the
  // bus, and a load or message arriving from then on works on the whole tree.
  m_saveData = ktPoolNew<AnalyticsSaveData>(pool, pool);
  if (m_saveData == nullptr) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "AnalyticsSystem: cannot make the analytics save data");
  }
  enabled = 1;
  return 0;
}

// Can be called at any time: while there is no dispatcher, before initialisation or after release,
// the trigger is dropped and not kept for later.
void AnalyticsSystem::postTrigger(int32_t trigger, const void* data) {
  if (AnalyticsTriggerDispatcher* dispatcher = AnalyticsTriggerDispatcher::get()) dispatcher->post(trigger, data);
}
