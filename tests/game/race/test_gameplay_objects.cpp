// The gameplay objects: the system's frame and reset, the registry and track-ordered lists, the
// sphere trigger's test, the static trigger's kart rule, star pickups' state machine, award and
// leader range, teleport links, and gravity boxes.
#include "base/core/memory/kt_memory_system.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart_test_access.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/global_bonus_table.h"
#include "race/flow/race_flow_messages.h"
#include "race/objects/gameplay_object_system.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Drives the managers and components by hand: a test builds components against a manager, sets the
// state or flags they need, steps the manager or calls a component directly, then reads back
// state, lists or awards. Components built on a manager are found by its updates and lookups, so a
// manager is declared before its components and outlives them. The star tests go through a fixture
// that wires control, network and trigger together, while the others use bare components. The
// network link and the bonus table are reached through global accessors, so the tests that replace
// them end with nothing installed.
KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// A world object at (x, 0, z) holding the given components as its children.
struct TestObject {
  // The object keeps a raw pointer into this struct's own vector, and each part points back at the
  // object. A copied TestObject would still refer to the first one's storage and parent, so build
  // it in place. The position goes in the fourth column, with w = 1.
  explicit TestObject(std::vector<KtGameComponent*> parts, float x = 0.0f, float z = 0.0f) : children(std::move(parts)) {
    object.children = children.data();
    object.childCount = static_cast<uint32_t>(children.size());
    object.transform.col[3] = {x, 0.0f, z, 1.0f};
    for (KtGameComponent* c : children) c->parent = &object;
  }
  KtWorldObjectComponent object;
  std::vector<KtGameComponent*> children;
};

// The star is enabled by hand because it is not activated here. One update while the race is idle
// must succeed and still leave it in its reset state; the same update while the race runs moves it
// on by one state.
TEST(GameplayObjectSystem, UpdatesNothingWhileIdleAndResetsEveryKindOnInitialiseAndRestart) {
  MessageSystem bus(heap());
  RaceManagerSystem race;
  GameplayObjectSystem system;
  system.raceManager = &race;
  ASSERT_EQ(system.initialise(), 0);
  StarPickupControl star(&system.starPickups);
  star.enabled = 1;
  race.raceFlowState = eRaceIdle;
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_EQ(star.state, kStarReset) << "idle: no manager updates";
  race.raceFlowState = eRaceRunning;
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_EQ(star.state, kStarAppearing);

  for (const char* event : {"RACE_FLOW_INITIALISE", "RACE_FLOW_RESTART"}) {
    SphereVsKartCollisionComponent sphere(&system.sphereVsKart);
    sphere.startUpdating();
    // Put into a state other than reset before each message, otherwise the second pass would
    // succeed on what the first message left behind. The sphere is likewise new and updating on
    // each pass.
    star.state = kStarWaiting;
    MessageRecord record;
    bus.post(&record, event, sizeof(record));
    EXPECT_EQ(star.state, kStarReset) << event;
    EXPECT_FALSE(sphere.isUpdating()) << event;
  }
  ASSERT_EQ(system.shutdown(), 0);
}

TEST(GameplayObjectSystem, TemplatesNameEachComponentClassByItsFactoryName) {
  const struct Case {
    const char* factoryName;
    const char* fullName;
  } kCases[] = {
      {"SphereVsKart", "SphereVsKartCollisionComponent"}, {"StaticVsKart", "StaticVsKartCollisionComponent"},
      {"StarControl", "StarPickupControl"},               {"StarNetwork", "StarPickupNetwork"},
      {"StarVisual", "StarPickupVisual"},                 {"StarAudible", "StarPickupAudible"},
      {"TeleExitLink", "TeleportExitLink"},               {"TeleExitControl", "TeleportExitControl"},
      {"GravityTriggerB", "PowerupGravityTriggerBoxComponent"}, {"PurchaseControl", "PurchaseGateControl"},
      {"PurchaseNetwork", "PurchaseGateNetwork"},         {"PurchaseVisual", "PurchaseGateVisual"},
      {"PurchaseAudible", "PurchaseGateAudible"},         {"ShortcutGate", "ShortcutGateControl"},
      {"ShortcutNetwork", "ShortcutGateNetwork"},         {"ShortcutVisual", "ShortcutGateVisual"},
      {"ShortcutAudible", "ShortcutGateAudible"},         {"ShortcutGateRes", "ShortcutGateResetLocation"},
  };
  for (const Case& c : kCases) {
    // Looks the class up by its short name alone, with no instance made, so a class that is not
    // registered gives null. The assert ends the whole test there, before the type is read.
    const KtObjectTypeInfo* type = KtObjectTypeInfo::findByShortName(c.factoryName);
    ASSERT_NE(type, nullptr) << c.factoryName;
    EXPECT_STREQ(type->fullName, c.fullName);
    EXPECT_TRUE(KtObjectTypeInfo::isA(type, &KtGameComponent::s_typeInfo)) << c.factoryName;
  }
}

// Components built without their properties refuse to initialise (the builder then drops them).
TEST(GameplayObjectSystem, MissingPropertiesFailInitialise) {
  SphereVsKartCollisionComponent sphere(nullptr);
  StaticVsKartCollisionComponent shape(nullptr);
  StarPickupControl control(nullptr);
  StarPickupNetwork network(nullptr);
  TeleportExitControl exit(nullptr);
  TeleportExitLink link(nullptr);
  PowerupGravityTriggerBoxComponent box(nullptr);
  PurchaseGateNetwork purchase(nullptr);
  ShortcutGateControl shortcut(nullptr);
  ShortcutGateNetwork shortcutNetwork(nullptr);
  ShortcutGateResetLocation location(nullptr);
  // The code differs by class, and not simply by family: the shortcut control gives 88 where its
  // network part gives 87. A new component needs its own row with its own code.
  const struct Case {
    KtGameComponent* component;
    KtErrorCode code;
  } kCases[] = {{&sphere, 88},   {&shape, 88},    {&control, 87},         {&network, 87}, {&exit, 87},
                {&link, 87},     {&box, 88},      {&purchase, 87},        {&shortcut, 88}, {&shortcutNetwork, 87},
                {&location, 88}};
  for (const Case& c : kCases) {
    // A new context and resolver for each component, so nothing left by one failed initialise can
    // change the next one's result.
    KtComponentInitContext ctx(heap());
    KtComponentAssetResolver assets(nullptr);
    EXPECT_EQ(c.component->initialise(ctx, assets), c.code) << c.component->getType()->fullName;
  }
}

TEST(GameplayObjectSystem, ADestroyedComponentLeavesItsListsAtOnce) {
  SphereVsKartCollisionManager manager;
  // On the heap so that it can be destroyed in the middle of the test while b and the manager live
  // on.
  auto* a = new SphereVsKartCollisionComponent(&manager);
  SphereVsKartCollisionComponent b(&manager);
  a->startUpdating();
  b.startUpdating();
  EXPECT_EQ(manager.registry.all.count(), 2u);
  EXPECT_EQ(manager.registry.all.head(), &b) << "the newest is the head";
  // Deleted while still updating, with no stopUpdating first: the destructor alone has to take it
  // out of both lists, or the manager would walk a dangling pointer.
  delete a;
  EXPECT_EQ(manager.registry.all.count(), 1u);
  EXPECT_EQ(manager.registry.updating.count(), 1u);
  EXPECT_EQ(manager.registry.updating.head(), &b);
}

TEST(GameplayObjectSystem, TrackOrderKeepsArrivalForEqualDistancesAndListsATwoRouteControlOnce) {
  RaceTrackObjectList list;
  RaceTrackObject first, second, nearer;
  for (RaceTrackObject* o : {&first, &second, &nearer}) o->manager = &list;
  first.trackAdd(50.0f);
  second.trackAdd(50.0f);
  // Added last yet expected at the head, since the list is sorted by rising distance. The two at
  // 50 keep the order they were added in, which gives nearer, first, second.
  nearer.trackAdd(10.0f);
  // A second add on a listed object neither moves it nor lists it twice: the count stays 3 and its
  // distance stays 50, not 70. It does count as one more route, so two removes are needed before
  // the object leaves and its distance becomes -1.
  second.trackAdd(70.0f);  // its second route
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(list.head(), &nearer);
  EXPECT_EQ(nearer.nextInList(), &first);
  EXPECT_EQ(first.nextInList(), &second);
  EXPECT_EQ(second.getTrackDistance(), 50.0f);
  second.trackRemove();
  EXPECT_TRUE(second.isListed()) << "listed until its last route goes";
  second.trackRemove();
  EXPECT_FALSE(second.isListed());
  EXPECT_EQ(second.getTrackDistance(), -1.0f);
  EXPECT_EQ(list.count(), 2u);
}

TEST(KartOverlapTriggers, TheSphereTestsKartsUpTo15UnitsAndWidensTheBoxByTheRadius) {
  Kart kart(nullptr);
  Entrant entrant;
  kart.setEntrant(&entrant, false, false);
  SphereVsKartCollisionComponent sphere(nullptr);
  sphere.radius = 1.0f;
  const KtVector4 half{1.0f, 1.0f, 1.0f, 0.0f};
  const struct Case {
    const char* what;
    // Because the inverse stays the identity, moving the kart changes only the distance check and
    // not the box check. That lets the first two rows probe the 15 unit limit alone, and the rows
    // with the kart at 0 probe the box alone.
    float kartX;  // the kart's position (its box frame is the world's: the inverse is the identity)
    float starX;
    uint8_t starGroup;
    float perk;
    bool inside;
  } kCases[] = {
      {"exactly 15 units away is still tested", 15.0f, 0.0f, 0, 1.0f, true},
      {"15.01 units away is outside", 15.01f, 0.0f, 0, 1.0f, false},
      {"the box widened by the radius", 0.0f, 2.0f, 0, 1.0f, true},
      {"past the widened box", 0.0f, 2.1f, 0, 1.0f, false},
      {"a star group with a multiplier of 2 doubles the widening", 0.0f, 2.9f, 1, 2.0f, true},
      {"without the star group the perk is not read", 0.0f, 2.9f, 0, 2.0f, false},
  };
  // The box reaches its half size plus the radius, 1 + 1 = 2, so a star at 2.0 is inside and one
  // at 2.1 is not. With the star group and a multiplier of 2 the reach is 1 + 1 x 2 = 3, which
  // takes in 2.9.
  for (const Case& c : kCases) {
    sphere.starGroup = c.starGroup;
    // Written for every row, even when it is 1, because the entrant is shared and would otherwise
    // carry the last row's multiplier over.
    ASSERT_TRUE(entrant.setPerkValue("star_collection.collection_range_multiplier", c.perk));
    kart.placeAt(withPosition(kart, {c.kartX, 0.0f, 0.0f, 1.0f}));
    const KtVector4 star{c.starX, 0.0f, 0.0f, 1.0f};
    const KtMatrix4 inverse;
    EXPECT_EQ(sphere.testKart(kart, half, inverse, star), c.inside) << c.what;
  }
}

// raiseEvents compares the set it is given with the one it remembers: a kart only in the new set
// enters, a kart only in the remembered set leaves, and a kart in both raises nothing.
TEST(KartOverlapTriggers, EventsFollowTheSetsAndStoppingRaisesNoExit) {
  SphereVsKartCollisionManager manager;
  SphereVsKartCollisionComponent trigger(&manager);
  Kart a(nullptr), b(nullptr);
  std::vector<std::pair<char, Kart*>> events;
  struct Recorder {
    std::vector<std::pair<char, Kart*>>* into;
    char kind;
    void on(Kart* kart) { into->push_back({kind, kart}); }
  } enter{&events, 'E'}, exit{&events, 'X'};
  KartOverlapTrigger::Listener onEnter(KartOverlapTrigger::Listener::Callback::fromMember(&enter, &Recorder::on));
  KartOverlapTrigger::Listener onExit(KartOverlapTrigger::Listener::Callback::fromMember(&exit, &Recorder::on));
  KartOverlapSet ab, b_only;
  ab.add(&a), ab.add(&b), ab.add(&a);
  b_only.add(&b);
  EXPECT_EQ(ab.count, 2u) << "a kart is held once";

  trigger.raiseEvents(ab);  // no listeners yet: tracked all the same
  trigger.addListener(KartOverlapTrigger::kEnter, &onEnter);
  trigger.addListener(KartOverlapTrigger::kExit, &onExit);
  trigger.addListener(7, &onExit);  // other list numbers do nothing
  trigger.raiseEvents(b_only);
  EXPECT_EQ(events, (std::vector<std::pair<char, Kart*>>{{'X', &a}})) << "b was inside before the listener came";
  events.clear();
  // b is still remembered as inside at this point. The start and stop drop it silently, so
  // listeners that pair enter with exit must not count on an exit when a trigger stops. It is also
  // why b enters again below.
  trigger.startUpdating();
  trigger.stopUpdating();
  EXPECT_TRUE(events.empty()) << "stopping raises no exit";
  trigger.startUpdating();
  trigger.raiseEvents(b_only);
  EXPECT_EQ(events, (std::vector<std::pair<char, Kart*>>{{'E', &b}})) << "a kart inside on restart enters again";
}

TEST(KartOverlapTriggers, AStaticTriggerNeverHoldsGhostedRocketRidingOrFinishedKarts) {
  Kart kart(nullptr);
  // A plain kart counts, so each false below comes from the one condition set on a new kart. A hit
  // reaction excludes a kart as well, besides the three states in the test's name.
  EXPECT_TRUE(StaticVsKartCollisionComponent::countsKart(kart));
  const struct Case {
    const char* what;
    void (*set)(Kart&);
  } kCases[] = {
      {"ghosted only", [](Kart& k) { k.getGhostFlags().flags = 1; }},
      {"riding a rocket", [](Kart& k) { k.getBottleRocketEffect().active = true; }},
      {"finished", [](Kart& k) { k.setFinished(true); }},
      {"in a hit reaction", [](Kart& k) { KartTestAccess::hitReaction(k) = 1; }},
  };
  for (const Case& c : kCases) {
    Kart k(nullptr);
    c.set(k);
    EXPECT_FALSE(StaticVsKartCollisionComponent::countsKart(k)) << c.what;
  }
}

// A star object: control, network and sphere trigger on one world object, offline.
struct StarFixture {
  // Wires by hand the pointers between the parts, and gives control and network the same object
  // index. The links are set before the parts are activated.
  StarFixture() : object({&control, &network, &trigger}) {
    control.network = &network;
    network.control = &control;
    network.trigger = &trigger;
    control.objectIndex = network.objectIndex = 4;
    EXPECT_EQ(control.activate(), 0);
    EXPECT_EQ(network.activate(), 0);
    EXPECT_EQ(messages.registerMessages(router), 0);
  }
  ~StarFixture() {
    (void)network.deactivate();
    (void)control.deactivate();
  }
  // Declared first because the members below refer into it: the manager reference and the parts'
  // constructor arguments. Members are destroyed in reverse, so the parts go before their
  // managers.
  GameplayObjectSystem messages;
  // Bound when the fixture is made, so a test that installs its own NetworkMessaging must do so
  // before building a StarFixture.
  NetworkMessageRouter& router = NetworkMessaging::get().router();
  StarPickupManager& manager = messages.starPickups;
  StarPickupControl control{&manager};
  StarPickupNetwork network{&manager};
  SphereVsKartCollisionComponent trigger{&messages.sphereVsKart};
  TestObject object;
};

TEST(StarPickups, ACollectedStarIsLiveTwoUpdatesLaterWithoutConditionsAndAwardsThePerkMultiple) {
  StarFixture star;
  star.manager.values.award = 10;
  Kart kart(nullptr);
  Entrant entrant;
  entrant.slotIndex = 0;
  kart.setEntrant(&entrant, false, false);
  ASSERT_TRUE(entrant.setPerkValue("star_collection.multiplier", 1.25f));
  star.manager.update(0.1f);
  EXPECT_EQ(star.network.live, 1u) << "the first update makes it available";
  star.manager.update(0.1f);
  EXPECT_EQ(star.control.state, kStarLive);

  // Hands the touch straight to the network part, bypassing the sphere test, so the kart's
  // position does not matter. The star has been brought to its live state first by the two updates
  // above.
  star.network.applyTouch(&kart);
  EXPECT_EQ(star.control.state, kStarCollected);
  EXPECT_EQ(entrant.currencies.getRecord(RaceCurrencyWallet::kStars), 12u) << "floor(125.5) = 125; 10 x 125 / 100 = 12";
  EXPECT_EQ(star.control.collector, &entrant);
  star.manager.update(0.1f);
  EXPECT_EQ(star.control.state, kStarWaiting);
  star.manager.update(0.1f);
  EXPECT_EQ(star.control.state, kStarAppearing);
  EXPECT_EQ(star.network.live, 1u);

  // ghosted or finished karts drive through
  star.manager.update(0.1f);
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one braced list.
  for (auto set : {+[](Kart& k) { k.getGhostFlags().flags = 1; }, +[](Kart& k) { k.setFinished(true); }}) {
    Kart other(nullptr);
    other.setEntrant(&entrant, false, false);
    set(other);
    star.network.applyTouch(&other);
    EXPECT_EQ(star.control.state, kStarLive);
  }
}

// A running global bonus scales a star's award by its coins multiplier, after the perk multiple;
// without one the award stays as it was.
TEST(StarPickups, ARunningGlobalBonusScalesTheStarAward) {
  GameValueFloat multiplier(1.5f);
  GameValueEntry coins{0, 0, &multiplier};
  struct Case {
    bool active;
    uint32_t award;
  } const cases[] = {{true, 18}, {false, 12}};
  // The perk gives 10 x 125 / 100 = 12 in both rows. With the bonus running, 12 x 1.5 = 18.
  for (const Case& c : cases) {
    GlobalBonusTable bonus;
    ASSERT_EQ(GlobalBonusTable::get(), &bonus);
    // Row -1 means that no bonus runs. The multiplier entry is set in both cases, so the active
    // row alone decides whether it is applied.
    bonus.activeRow = c.active ? 0 : -1;
    bonus.coinsMultiplier = &coins;
    StarFixture star;
    star.manager.values.award = 10;
    Kart kart(nullptr);
    Entrant entrant;
    kart.setEntrant(&entrant, false, false);
    ASSERT_TRUE(entrant.setPerkValue("star_collection.multiplier", 1.25f));
    star.manager.update(0.1f);
    star.manager.update(0.1f);
    star.network.applyTouch(&kart);
    EXPECT_EQ(entrant.currencies.getRecord(RaceCurrencyWallet::kStars), c.award) << "active " << c.active;
  }
  // Each pass's table stopped being the current one when it was destroyed. With no table at all
  // the multiplier falls back to 1, so callers need no check of their own.
  EXPECT_EQ(GlobalBonusTable::get(), nullptr);
  EXPECT_FLOAT_EQ(GlobalBonusTable::runningCoinsMultiplier(), 1.0f);
}

// The stars run where the game host is: a device elected after its world came up takes them
// over at its next update; a client never does, nor a star that was deactivated.
TEST(StarPickups, ADeviceThatBecomesTheHostAfterActivationRunsTheStarsFromItsNextUpdate) {
  // The three links stand for the stages of an election as seen by device 1: no host yet, itself
  // as host, and device 2 as host. Swapping the link changes the role without rebuilding the star.
  LoopbackNetworkHub electing(0), hosted(1), otherHost(2);
  hosted.addPeer(1);
  otherHost.addPeer(1);
  NetworkMessaging device(&electing, 1);
  NetworkMessaging::install(&device);
  {
    StarFixture star;
    star.manager.update(0.1f);
    EXPECT_EQ(star.control.enabled, 0) << "no host yet";
    EXPECT_EQ(star.network.live, 0u);
    device.setLink(&otherHost);
    star.manager.update(0.1f);
    EXPECT_EQ(star.control.enabled, 0) << "a client leaves the stars to its host";
    device.setLink(&hosted);
    star.manager.update(0.1f);
    EXPECT_EQ(star.control.enabled, 1);
    EXPECT_EQ(star.network.live, 1u) << "available from the update that took it over";
  }
  {
    // Back to a link without a host before the fixture is made, so this star too is activated
    // while nobody hosts. Only the deactivate call then separates it from the star above that was
    // taken over.
    device.setLink(&electing);
    StarFixture star;
    ASSERT_EQ(star.control.deactivate(), 0);
    device.setLink(&hosted);
    star.manager.update(0.1f);
    EXPECT_EQ(star.control.enabled, 0) << "a deactivated star stays off";
  }
  // The device is a local, so it must be uninstalled before it goes out of scope. The fixtures sit
  // in inner blocks so that they are torn down while it is still installed.
  NetworkMessaging::install(nullptr);
}

TEST(StarPickups, WaitsForTheLeaderWithinRangeAcrossTheLine) {
  StarPickupManager manager;
  StarPickupControl near(&manager), far(&manager), pastLine(&manager);
  near.trackObject.trackAdd(150.0f);
  far.trackObject.trackAdd(250.0f);
  pastLine.trackObject.trackAdd(20.0f);
  // The lap length wraps the range: 960 + 100 = 1060, which is 60 on the next lap. The star at 20
  // is therefore in range and the one at 150 is not.
  manager.markLeaderRange(960.0f, 1000.0f);  // 100 ahead of 960 reaches 60 on the next lap
  EXPECT_NE(pastLine.respawnFlags & StarPickupControl::kLeaderInRange, 0);
  EXPECT_EQ(near.respawnFlags & StarPickupControl::kLeaderInRange, 0);
  manager.markLeaderRange(100.0f, 1000.0f);
  EXPECT_NE(near.respawnFlags & StarPickupControl::kLeaderInRange, 0);
  EXPECT_EQ(far.respawnFlags & StarPickupControl::kLeaderInRange, 0);

  manager.values.useLeaderInRange = true;
  far.enabled = 1;
  far.state = kStarWaiting;
  far.update(0.1f);
  EXPECT_EQ(far.state, kStarWaiting) << "the leader is not near yet";
  // The range now reaches 300 and takes in the star at 250. The star's own update only reads the
  // flag, so the mark has to be made before it.
  manager.markLeaderRange(200.0f, 1000.0f);
  far.update(0.1f);
  EXPECT_EQ(far.state, kStarAppearing);
  for (StarPickupControl* c : {&near, &far, &pastLine}) c->trackObject.trackRemove();
}

TEST(StarPickups, TheCollectorMustBeOnItsLapAndPastThePoint) {
  StarPickupManager manager;
  manager.values.useCollectorOutRange = true;
  manager.values.collectorOutRange = 150.0f;
  manager.lapLength = 1000.0f;
  Kart kart(nullptr);
  Entrant entrant;
  // The star remembers an entrant, not a kart, and reads lap and distance through this pointer.
  entrant.kart = &kart;
  const struct Case {
    const char* what;
    float starAt;  // the point is starAt + 150
    int32_t collectLap, lap;
    float lapDistance;
    bool respawns;
  } kCases[] = {
      {"past the point on its lap", 100.0f, 1, 1, 251.0f, true},
      {"not yet past it", 100.0f, 1, 1, 250.0f, false},
      {"past it but a lap behind", 100.0f, 2, 1, 400.0f, false},
      {"a point beyond the line needs the next lap", 900.0f, 1, 1, 999.0f, false},
      {"and is past once there", 900.0f, 1, 2, 51.0f, true},
  };
  // From 100 the point is 250, and the kart must be strictly past it: 251 respawns the star, 250
  // does not. From 900 the point is 1050, beyond the 1000 lap, so it becomes 50 on the lap after
  // the collection, and 51 there is enough.
  for (const Case& c : kCases) {
    StarPickupControl star(&manager);
    star.trackObject.trackAdd(c.starAt);
    star.enabled = 1;
    star.state = kStarWaiting;
    star.collector = &entrant;
    star.collectLap = c.collectLap;
    kart.getProgress().lap = c.lap;
    kart.getProgress().lapDistance = c.lapDistance;
    star.update(0.1f);
    EXPECT_EQ(star.state == kStarAppearing, c.respawns) << c.what;
    // The manager and its list outlast this pass's star, so the star is taken off before it goes
    // out of scope.
    star.trackObject.trackRemove();
  }
}

TEST(StarPickups, CollectionsWithinTheResetTimeChainTheirSound) {
  StarPickupManager manager;
  manager.values.resetTime = 1000.0f;
  StarPickupAudible audible(&manager);
  StarPickupNetwork network(&manager);
  audible.network = &network;
  ASSERT_EQ(audible.activate(), 0);
  Entrant entrant;
  network.applyCollected(&entrant);
  EXPECT_EQ(audible.lastCue, 213);
  EXPECT_EQ(audible.lastChain, 1u);
  // No update runs between the two collections, so no time has passed and the second continues the
  // chain: the count goes from 1 to 2 and the cue moves on by one.
  network.applyCollected(&entrant);
  EXPECT_EQ(audible.lastCue, 214);
  EXPECT_EQ(audible.lastChain, 2u);
  ASSERT_EQ(audible.deactivate(), 0);
}

TEST(TeleportExits, TheLastExitOfAnIdWinsALinkRetriesAndForgetsADestroyedExit) {
  TeleportComponentManager manager;
  // A link looks its exit up by id text on demand and then keeps the pointer, so links and exits
  // may be created in any order. Destroying an exit must clear that pointer in the links that hold
  // it.
  TeleportExitLink link(&manager);
  std::strcpy(link.linkId, "gate_a");
  EXPECT_EQ(link.getExit(), nullptr) << "made before its exit";
  TeleportExitControl older(&manager);
  std::strcpy(older.linkId, "gate_a");
  EXPECT_EQ(link.getExit(), &older) << "found on the next call";
  auto* newer = new TeleportExitControl(&manager);
  std::strcpy(newer->linkId, "gate_a");
  EXPECT_EQ(link.getExit(), &older) << "once found it is kept";
  TeleportExitLink second(&manager);
  std::strcpy(second.linkId, "gate_a");
  EXPECT_EQ(second.getExit(), newer) << "of two exits the last made wins";
  newer->objectIndex = 9;
  EXPECT_EQ(manager.findExit(9), newer) << "the kart's teleport finds the exit by its placed index";
  delete newer;
  // Reads the field and not getExit, which would search again and hide a pointer that had not been
  // cleared.
  EXPECT_EQ(second.exit, nullptr) << "a destroyed exit is forgotten";
  EXPECT_EQ(second.getExit(), &older);
  EXPECT_EQ(manager.findExit(9), nullptr);
}

// A weapon that keeps the gravity factor it is given.
struct GravityWeapon : WeaponPowerupComponent {
  void setParameter(float value) override { gravityFactor = value; }
  float gravityFactor = 1.0f;
};

TEST(PowerupGravityBoxes, WeaponsGetTheModifierOnEntryAndOneOnLeaving) {
  PowerupGravityTriggerBoxManager manager;
  PowerupGravityTriggerBoxComponent box(&manager);
  box.gravityModifier = 0.25f;
  GravityWeapon weapons[9];
  WeaponPowerupComponent* all[9];
  for (int i = 0; i < 9; ++i) all[i] = &weapons[i];
  // Nine weapons are offered but the box holds at most eight, so the last in the array keeps its
  // starting factor of 1.
  box.applyInside(all, 9);
  EXPECT_EQ(weapons[0].gravityFactor, 0.25f);
  EXPECT_EQ(weapons[8].gravityFactor, 1.0f) << "a ninth weapon is not affected";
  weapons[0].gravityFactor = 0.5f;  // changed elsewhere: staying inside sets nothing again
  box.applyInside(all, 8);
  EXPECT_EQ(weapons[0].gravityFactor, 0.5f);
  // Weapons 1 to 7 are passed, so weapon 0 counts as having left. It is given 1, not the 0.5 it
  // had before: the box does not restore an earlier factor.
  box.applyInside(all + 1, 7);
  EXPECT_EQ(weapons[0].gravityFactor, 1.0f) << "left the box (or went back to its pool)";
  manager.reset();
  EXPECT_EQ(box.weaponCount, 0u);
  box.applyInside(all + 1, 1);
  EXPECT_EQ(weapons[1].gravityFactor, 0.25f);
}
} // namespace
