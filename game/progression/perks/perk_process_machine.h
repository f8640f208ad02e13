// The perk machine of one entrant: its four property blocks, the trees of instances its perks,
// outfit and assists run as (handlers, effects, repeaters, properties), the dispatch of perk
// events into them, and the hooks and setters through which the kart, weapon and race code meet
// the perks. Everything that creates, runs or destroys instances happens only on the device that
// simulates the entrant.
#pragma once

#include "progression/perks/perk_properties.h"

#include <cstdint>

class AssistDescription;
class Entrant;
class JumpsuitDescription;
class KtIAllocPool;
class LiveryDescription;
class PerkDescription;

struct PerkEvent {
  int32_t id = 0;  // 0-176; 177 is a repeater's tick
  Entrant* entrant = nullptr;
  Entrant* other = nullptr;  // the second entrant of the event, when it has one
  // Filled by the dispatch: the effect the running node lives under, its owner and value.
  PerkEffect::Instance* effectInstance = nullptr;
  Entrant* owner = nullptr;
  int32_t value = 0;
};

struct PerkActionRequest {
  const PerkAction* action = nullptr;
  PerkEvent event;
};

// The instance of an equipped perk, outfit, livery or assist: the root of its tree.
struct PerkDescriptionInstance : PerkNode::Instance {
  explicit PerkDescriptionInstance(const PerkObject* n) : node(n) {}
  PerkInstanceKind kind() const override { return PerkInstanceKind::kObject; }
  const PerkObject* node;
};

class PerkProcessMachine {
public:
  static constexpr uint32_t kKept = 16;
  static constexpr int32_t kNoPowerup = 19;
  static constexpr int32_t kRepeaterTick = 177;
  static constexpr uint32_t kMaxHandlersPerEvent = 32;
  static constexpr uint32_t kMaxActions = 32;
  static constexpr uint32_t kMaxEffectsPerPass = 128;
  // The four description lists.
  enum DescriptionList : uint32_t { kPerks, kLiveries, kJumpsuits, kAssists, kDescriptionLists };
  static constexpr int32_t kJumpsuitValue = 4;
  static constexpr int32_t kFirstAssistValue = 5;

  PerkProcessMachine() { values.writable.build(); }
  PerkProcessMachine(const PerkProcessMachine&) = delete;
  // Copies the blocks' values; the machine keeps its own entrant, links and instances.
  PerkProcessMachine& operator=(const PerkProcessMachine& other);
  ~PerkProcessMachine();
  // Gives every block and slot its owner, and every slot its index.
  void attachEntrant(Entrant* entrant);
  // Where the machine's instances come from (the registry's pool while a race runs).
  void setPool(KtIAllocPool* instancePool) { pool = instancePool; }
  KtIAllocPool* getPool() const { return pool; }

  // The entry of every raiser: id, entrant and other filled. Kept in the trace either way.
  void handleEvent(const PerkEvent& event);
  void update(float dt);
  // Every instance destroyed (their properties undone), the queue, weapon flags and icon reset.
  void clear();
  // The tree of an equipped perk (slot 0-2), the outfit, the livery (root only) and an assist.
  void addPerk(const PerkDescription* description, int32_t slot);
  void addJumpsuit(const JumpsuitDescription* description);
  void addLivery(const LiveryDescription* description);
  void addAssist(const AssistDescription* description, int32_t value);
  // A start or instant that reached the device that simulates this entrant.
  void startEffect(const PerkEffect* effect, Entrant* effectOwner, int32_t value);
  void executeInstant(const PerkInstant* instant, Entrant* source);
  // The displayed effect as the simulating device reported it (effect null: none).
  void setIcon(const PerkEffect* effect, float age, bool paused);
  // The displayed effect (null none) and its age now, at most its lifetime.
  const PerkEffect* getIcon(float& age) const;
  uint32_t getDescriptionCount(DescriptionList list) const { return list < kDescriptionLists ? descriptionCounts[list] : 0; }
  PerkDescriptionInstance* getDescriptions(DescriptionList list) const { return list < kDescriptionLists ? descriptions[list] : nullptr; }

  // The event trace: the i-th event handed over (0 the first), while it is still kept.
  const PerkEvent* getEvent(uint32_t i) const {
    return i < eventCount && eventCount - i <= kKept ? &events[i % kKept] : nullptr;
  }
  // The kart's damage changed (the perks that react to damage read it here).
  void onDamageChanged() { ++damageNotices; }
  void setHeldPowerup(int32_t kind) {
    heldPowerup = kind;
    setHeldPowerupFlags(kind);
  }
  void setUsedPowerup(int32_t kind) {
    usedPowerup = kind;
    setUsedPowerupFlags(kind);
  }
  // The battery upgrade perks: asked at level 1 or 2, the answer is the level the battery's peak
  // jumps to (2 or 3), 0 for none.
  int32_t askBatteryUpgrade(int32_t level) { return level == 1 ? upgradeFromLevel1 : level == 2 ? upgradeFromLevel2 : 0; }
  int32_t upgradeFromLevel1 = 0;
  int32_t upgradeFromLevel2 = 0;

  // The setters of the readable flags (nothing on an entrant simulated elsewhere).
  void setFlagZero(bool value) { flags.readable.setFlag(0, value); }
  // Flags 1-2 (no session, a session), 3-8 (the race mode of the six the perks know) and 9-24
  // (the track's country) from the current race settings.
  void setRaceStartFlags();
  // The same from the given facts: the race-mode table's index of the race and the country name
  // of its track (null for none).
  void setRaceStartFlags(bool sessionOpen, int32_t raceMode, const char* country);
  // Flag 25: the driver is at the last level of "unlocks.experience.driverlevels.required_experience".
  void setDriverLevelFlag(int32_t driverLevel);
  // Flags 41-56 from the held kind (19: none held -> 41; Repair and unknown kinds: none).
  void setHeldPowerupFlags(int32_t kind) { setPowerupFlags(41, kind); }
  // The same rule on flags 57-72 for the kind last used.
  void setUsedPowerupFlags(int32_t kind) { setPowerupFlags(57, kind); }
  // Value 0 := headroom; flags 27, 73, 74 from whether the kart is damaged or wrecked.
  void setDamageState(float damage, float capacity);
  // The boost word's level moved by the level multiplier slots; true when the boost turns
  // special. A zero word is left and answers false.
  bool modifyBoost(uint32_t& boostWord);
  // A battery level 1-3 moved by the level multiplier slots; other levels unchanged.
  int32_t modifyBatteryLevel(int32_t& level);

  // Whether the entrant is simulated on this device (true before one is attached).
  bool isSimulatedHere() const;
  Entrant* getEntrant() const { return owner; }
  // Whether the effect instance is still one of this machine's.
  bool hasEffect(const PerkEffect::Instance* effect) const;

  PerkPropertiesFlags flags;
  PerkPropertiesValues values;
  // Instance lists, each headed by its newest; the instances link and unlink themselves.
  PerkEffect::Instance* effects = nullptr;
  uint32_t effectCount = 0;
  PerkHandler::Instance* handlers = nullptr;
  uint32_t handlerCount = 0;
  PerkRepeater::Instance* repeaters = nullptr;
  uint32_t repeaterCount = 0;
  PerkDescriptionInstance* descriptions[kDescriptionLists] = {};
  uint32_t descriptionCounts[kDescriptionLists] = {};
  uint16_t weaponFlags = 0;  // bit i: PerkWeapon i, from the perks and outfit
  const PerkEffect* iconEffect = nullptr;
  float iconAge = 0.0f;
  uint8_t iconPaused = 0;
  float iconStamp = 0.0f;
  float lastReportedAge = 0.0f;
  uint32_t iconReports = 0;  // reports received, for the log and tests
  PerkActionRequest actionQueue[kMaxActions];
  uint32_t actionCount = 0;
  PerkEvent events[kKept];
  uint32_t eventCount = 0;
  uint32_t damageNotices = 0;
  int32_t heldPowerup = kNoPowerup;
  int32_t usedPowerup = kNoPowerup;
  // The registry's links while the machine takes part in a race.
  PerkProcessMachine* registryPrev = nullptr;
  PerkProcessMachine* registryNext = nullptr;
  bool linked = false;

private:
  void setPowerupFlags(uint32_t first, int32_t kind);
  bool hasHandler(const PerkHandler::Instance* handler) const;
  bool hasRepeater(const PerkRepeater::Instance* repeater) const;
  PerkDescriptionInstance* addDescription(const PerkObject* description, DescriptionList list);
  void instantiateDescription(PerkDescriptionInstance& root, int32_t value);
  // The children of a handler or repeater node (effects only under handlers).
  void runChildren(const PerkNode& node, const PerkEvent& event, bool effects);
  void runFilter(const PerkFilter& filter, const PerkEvent& event);
  void queueAction(const PerkAction& action, const PerkEvent& event);
  void routeInstant(const PerkInstant& instant, const PerkEvent& event);
  void routeEffect(const PerkEffect& effect, const PerkEvent& event);
  void runActionQueue();
  // A property of node under parent, applied; false (nothing made) when the node is unusable
  // or memory runs out.
  bool addProperty(const PerkProperty& node, PerkNode::Instance& parent);
  void destroy(PerkNode::Instance* instance);
  KtIAllocPool* instancePool() const;
  void reportIcon();
  Entrant* owner = nullptr;
  KtIAllocPool* pool = nullptr;
};
