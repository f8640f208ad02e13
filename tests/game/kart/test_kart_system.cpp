// The kart system: the frame step in index order, the walk, the list with its renumbering, the
// component lists, visibility without viewports, the race-flow events and the kart transform.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/kart_view.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_sample_grid.h"
#include "network/net_message_send_policy.h"
#include "world/kt_component_init_context.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {
TEST_F(KartTestWorld, AQuarterSecondFrameStepsEveryKartWithATenthInIndexOrder) {
  spawnGrid();
  frame(0.25f);
  for (int i = 0; i < kGridKarts; ++i) {
    EXPECT_FLOAT_EQ(KartTestAccess::lastStepTime(*karts[i]), 0.1f) << i;
    if (i > 0) {
      EXPECT_EQ(KartTestAccess::stepSerial(*karts[i]), KartTestAccess::stepSerial(*karts[i - 1]) + 1) << i;
    }
  }
  frame(0.02f);
  EXPECT_FLOAT_EQ(KartTestAccess::lastStepTime(*karts[3]), 0.02f);
}

TEST_F(KartTestWorld, TheWalkVisitsEveryKartInOrderAndAllocatesNothing) {
  KartIterator empty = KartIterator::first();
  EXPECT_EQ(empty.current, nullptr) << "an empty system walks nothing";
  const KartIterator end = KartIterator::end(nullptr);
  EXPECT_EQ(end.index, -1);
  EXPECT_EQ(end.current, nullptr);
  spawnGrid();
  EXPECT_EQ(KartIterator::end(karts[2]).index, 2);
  int visited = 0;
  failFrom(0);  // any allocation from here on would fail (and count)
  for (KartIterator it = KartIterator::first(); it.current != end.current; it.next()) {
    EXPECT_EQ(it.current, karts[visited]);
    EXPECT_EQ(it.index, visited);
    ++visited;
  }
  frame(0.016f);
  EXPECT_EQ(pool.allocationsSeen(), 0) << "the walk and the frame step allocate nothing";
  failFrom(KtFailingPool::kNever);
  EXPECT_EQ(visited, kGridKarts);
}

TEST_F(KartTestWorld, UnregisteringRenumbersTheKartsAfterIt) {
  spawnGrid();
  Kart* removed = karts[1];
  ASSERT_EQ(system->unregisterKart(removed), 0);
  EXPECT_EQ(removed->getIndex(), Kart::kRemovedIndex);
  EXPECT_EQ(system->getKartCount(), 3);
  for (Kart* kart : {karts[0], karts[2], karts[3]}) EXPECT_EQ(system->getKart(kart->getIndex()), kart);
  EXPECT_EQ(karts[2]->getIndex(), 1);
  EXPECT_EQ(karts[3]->getIndex(), 2);
  EXPECT_EQ(system->unregisterKart(removed), KtErr::kNotFound);
  EXPECT_EQ(system->registerKart(karts[0]), 3) << "a listed kart changes nothing";
  EXPECT_EQ(karts[0]->getIndex(), 0);
  EXPECT_EQ(system->registerKart(removed), 4);
  EXPECT_EQ(removed->getIndex(), 3);
  EXPECT_EQ(system->getKart(4), nullptr);
  EXPECT_EQ(system->getKart(-1), nullptr);
}

// The areas below the karts read the list through KartView: the same karts, indexes and network
// indexes as the system, and none for a kart that left.
TEST_F(KartTestWorld, KartViewReadsTheListAsTheSystemKeepsIt) {
  spawnGrid();
  const KartView* view = KartView::get();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(KartView::count(), kGridKarts);
  for (int32_t i = 0; i < kGridKarts; ++i) {
    EXPECT_EQ(KartView::at(i), karts[i]) << i;
    EXPECT_EQ(KartView::netIndex(karts[i]), static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(KartView::byNetIndex(static_cast<uint32_t>(i)), karts[i]) << i;
    EXPECT_EQ(view->indexOf(*karts[i]), i) << i;
    EXPECT_EQ(view->entrantOf(*karts[i]), karts[i]->getEntrant()) << i;
    EXPECT_EQ(KartView::on(karts[i]->parent), karts[i]) << i;
  }
  Kart* removed = karts[1];
  ASSERT_EQ(system->unregisterKart(removed), 0);
  EXPECT_EQ(KartView::netIndex(removed), KartView::kNoKart);
  EXPECT_EQ(KartView::at(kGridKarts - 1), nullptr);
  EXPECT_EQ(KartView::byNetIndex(kGridKarts - 1), nullptr);
  EXPECT_EQ(KartView::at(-1), nullptr);
  EXPECT_EQ(KartView::netIndex(nullptr), KartView::kNoKart);
}

// A world object whose later components fail is destroyed without being activated: its kart
// leaves the list with it, and the next frame steps only the karts still there.
TEST_F(KartTestWorld, AKartDestroyedWithoutDeactivationLeavesTheList) {
  spawnGrid();
  const KtGameComponentHierarchy* owner = karts[0]->parent;
  for (KtGameComponentHierarchy*& object : objects)
    if (object != nullptr && object == owner) {
      EXPECT_EQ(defs.destroyInstance(object), 0);
      object = nullptr;
    }
  karts[0] = nullptr;
  EXPECT_EQ(system->getKartCount(), kGridKarts - 1);
  for (int i = 1; i < kGridKarts; ++i) EXPECT_EQ(system->getKart(karts[i]->getIndex()), karts[i]) << i;
  frame(0.016f);
  EXPECT_FLOAT_EQ(KartTestAccess::lastStepTime(*karts[1]), 0.016f);
}

TEST_F(KartTestWorld, ComponentListsAddRemoveAndAnswerTwoForAbsent) {
  Kart a(nullptr);
  Kart b(nullptr);
  EXPECT_EQ(system->addAnimationComponent(&a), 0);
  EXPECT_EQ(system->addAnimationComponent(&b), 0);
  EXPECT_EQ(system->removeDriverComponent(&a), KtErr::kNotFound);
  EXPECT_EQ(system->removeAnimationComponent(&a), 0);
  EXPECT_EQ(system->removeAnimationComponent(&a), KtErr::kNotFound);
  EXPECT_EQ(system->animationComponentCount(), 1u);
  EXPECT_EQ(system->removeAnimationComponent(&b), 0);
  EXPECT_EQ(system->addSplineJumpTrigger(&a), 0);
  EXPECT_EQ(system->removeSplineJumpTrigger(&a), 0);
}

TEST_F(KartTestWorld, MissingPoolsGiveFourteenAndTheUpdateSkipsTheLists) {
  KartSystem bare;
  EXPECT_EQ(bare.create(nullptr, &pool, nullptr), KtErr::kMissingObject);
  EXPECT_EQ(bare.create(&pool, nullptr, nullptr), KtErr::kMissingObject);
  EXPECT_FALSE(bare.hasLists());
  EXPECT_EQ(bare.update(0.016f), 0);
  EXPECT_EQ(bare.registerKart(nullptr), KtErr::kNoMemory);
}

TEST_F(KartTestWorld, WithoutViewportsEveryKartIsOutOfViewAtTheFarDistance) {
  spawnGrid();
  frame(0.016f);
  for (Kart* kart : karts) {
    EXPECT_FALSE(KartTestAccess::inViewport(*kart));
    EXPECT_EQ(KartTestAccess::cameraDistance(*kart), 1e38f);
    EXPECT_TRUE(KartTestAccess::animationVisible(*kart)) << "the construction word forces visible, full detail";
    EXPECT_FALSE(KartTestAccess::animationLowDetail(*kart)[0]);
  }
  system->visibilityOverride = KartSystem::kForceDetail | KartSystem::kForcedLowDetail;
  frame(0.016f);
  EXPECT_FALSE(KartTestAccess::animationVisible(*karts[0]));
  EXPECT_TRUE(KartTestAccess::animationLowDetail(*karts[0])[1]);
  system->visibilityOverride = 0;
  frame(0.016f);
  EXPECT_TRUE(KartTestAccess::animationLowDetail(*karts[0])[0]) << "no camera is nearer than 60";
}

TEST_F(KartTestWorld, RaceFlowEventsReachEveryKartWhileTheRaceIsLoaded) {
  spawnGrid();
  MessageRecord record;
  bus->post(&record, "RACE_FLOW_START", sizeof(record));
  EXPECT_EQ(KartTestAccess::controlsEnabled(*karts[0]), 0) << "not subscribed before the race loads";
  ASSERT_EQ(system->onRaceLoaded(), 0);
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("ONKARTFINISH")), 1u);
  bus->post(&record, "RACE_FLOW_START", sizeof(record));
  for (Kart* kart : karts) {
    EXPECT_EQ(KartTestAccess::controlsEnabled(*kart), 1);
    EXPECT_TRUE(kart->hasRaceStarted());
  }
  bus->post(&record, "RACE_FLOW_PODIUM_BEGIN", sizeof(record));
  for (Kart* kart : karts) {
    EXPECT_EQ(KartTestAccess::controlsEnabled(*kart), 0);
    EXPECT_TRUE(kart->hasFinished());
  }
  bus->post(&record, "RACE_FLOW_PODIUM_END", sizeof(record));
  karts[3]->setWetTyres(true);
  bus->post(&record, "RACE_FLOW_RESTART", sizeof(record));
  for (Kart* kart : karts) {
    EXPECT_FALSE(kart->hasFinished());
    EXPECT_FALSE(kart->hasRaceStarted());
    EXPECT_FALSE(kart->hasWetTyres());
  }
  system->onRaceUnloaded();
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 0u);
}

// A race the loading state loads (no sample race): its karts hear the flow from the world's load
// to its unload, so the green light reaches them.
TEST_F(KartTestWorld, ARaceWorldLoadedByTheLoadingStateLetsTheKartsHearTheGreenLight) {
  spawnGrid();
  system->subscribeWorldEvents();
  MessageRecord record;
  bus->post(&record, "WORLD_LOAD_END", sizeof(record));
  bus->post(&record, "RACE_FLOW_START", sizeof(record));
  for (Kart* kart : karts) {
    EXPECT_EQ(KartTestAccess::controlsEnabled(*kart), 1);
    EXPECT_TRUE(kart->hasRaceStarted());
  }
  bus->post(&record, "WORLD_UNLOAD_BEGIN", sizeof(record));
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 0u);
  bus->post(&record, "WORLD_LOAD_END", sizeof(record));
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("RACE_FLOW_START")), 1u) << "the next race world subscribes again";
}

TEST_F(KartTestWorld, AKartTransformIsSentOnlyForAListedKart) {
  spawnGrid();
  const uint32_t before = NetSendLog::get().count;
  system->sendKartTransform(7, *karts[0]->getWorldTransform());
  EXPECT_EQ(NetSendLog::get().count, before);
  system->sendKartTransform(1, *karts[1]->getWorldTransform());
  ASSERT_EQ(NetSendLog::get().count, before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.category, 20u);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 9u);
  EXPECT_EQ(NetSendLog::get().last()->message.deliverLocally, 1);
  EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
}

// Offline, with a race's message groups holding the kart ids, the kart system's handlers take the
// karts' own messages: an overtake is posted once and a teleport puts the kart back.
TEST_F(KartTestWorld, TheKartSystemTakesItsMessagesOfflineThroughTheKartGroups) {
  spawnGrid();
  NetMessageCategoryRegistry categories(NetworkMessaging::get());
  KartEventCount overtakes(*bus, "OVERTAKEOPPONENT");
  system->bindMessages();
  KartNetMessages::sendOvertake(karts[1], karts[0]);
  EXPECT_EQ(overtakes.count, 1);
  const int32_t resets = karts[1]->getResetCounter();
  KtMatrix4 moved = *karts[1]->getWorldTransform();
  moved.col[3].x += 4.0f;
  system->sendKartTransform(1, moved);
  EXPECT_EQ(karts[1]->getResetCounter(), (resets + 1) % 4);
  EXPECT_NEAR(karts[1]->getWorldTransform()->col[3].x, moved.col[3].x, 1e-3f);
  system->unbindMessages();
  EXPECT_EQ(categories.group(20)->holds(KartNetMessages::kReset), true) << "the ids stay with their group";
}
} // namespace

#include "kart/kart_view_frustum.h"
#include "world/camera/kt_viewport_manager_module.h"

namespace {
// The game's collision filter on the fixture's world: each row as the groups it holds. The
// karts' world boxes (1) meet the track (0) but not each other; their kart boxes (6) meet only
// each other and group 4.
TEST_F(KartTestWorld, TheGameCollisionTableHoldsEveryRow) {
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
  const Ranges wide = {{0, 0}, {2, 2}, {7, 7}, {16, 18}, {22, 63}};
  const Ranges rows[] = {
      {{1, 3}, {5, 5}, {7, 9}, {11, 11}, {15, 15}}, {{0, 0}, {4, 4}, {12, 12}, {18, 19}, {21, 21}},
      {{0, 0}, {4, 4}, {12, 12}, {18, 19}},         {{0, 0}, {3, 3}, {18, 18}},
      {{1, 2}, {4, 4}, {6, 6}, {19, 19}},           {{0, 0}, {14, 14}, {18, 18}, {21, 21}},
      {{4, 4}, {6, 6}},                             {{0, 0}, {12, 12}, {18, 19}, {21, 21}},
      {{0, 0}, {18, 18}, {21, 21}},                 {{0, 0}, {18, 18}},
      {{19, 19}},                                   {{0, 0}, {14, 14}, {18, 18}},
      {{1, 2}, {7, 7}},                             {{13, 13}},
      {{5, 5}, {11, 11}, {15, 15}},                 {{0, 0}, {14, 14}},
      wide,                                         wide,
      {{0, 3}, {5, 5}, {7, 9}, {11, 11}, {16, 18}, {22, 63}}, {{1, 2}, {4, 4}, {7, 7}, {10, 10}},
      {{20, 20}},                                   {{1, 1}, {5, 5}, {7, 8}},
  };
  for (uint32_t g = 0; g < 64; ++g) {
    const Ranges& row = g < std::size(rows) ? rows[g] : wide;
    for (uint32_t other = 0; other < 64; ++other) {
      bool in = false;
      for (const auto& r : row) in = in || (r.first <= other && other <= r.second);
      EXPECT_EQ(world->groupsCollide(g, other), in ? 1u : 0u) << g << " with " << other;
    }
  }
}

TEST(KartViewFrustumTest, ACameraSeesWhatLiesAheadWithinItsFieldAndClipPlanes) {
  KtViewport viewport;
  viewport.position = KtVector4{0.0f, 2.0f, 0.0f, 1.0f};
  viewport.lens.apertureWidth = 2.0f;  // a vertical half angle of 45 degrees at focal length 1
  viewport.lens.apertureHeight = 1.0f;  // twice as wide
  viewport.lens.nearClip = 0.5f;
  viewport.lens.farClip = 100.0f;
  KartViewFrustum frustum;
  ASSERT_TRUE(frustum.set(viewport));
  struct Case {
    KtVector4 point;
    bool seen;
  };
  const Case cases[] = {
      {{0, 2, -10, 1}, true},     {{0, 2, 10, 1}, false},      // ahead; behind
      {{19, 2, -10, 1}, true},    {{21, 2, -10, 1}, false},    // inside and past the side at twice the depth
      {{0, 11.5f, -10, 1}, true}, {{0, 12.5f, -10, 1}, false}, // the top at the depth
      {{0, 2, -0.2f, 1}, false},  {{0, 2, -101, 1}, false},    // nearer than near, past far
  };
  for (const Case& c : cases) EXPECT_EQ(frustum.contains(c.point), c.seen) << c.point.x << "," << c.point.y << "," << c.point.z;
  EXPECT_FLOAT_EQ(frustum.distanceTo(KtVector4{3, 6, 0, 1}), 5.0f);
  viewport.lens.focalLength = 0.0f;
  EXPECT_FALSE(frustum.set(viewport)) << "a lens without projection sees nothing";
}
} // namespace

namespace {
// The grid's twelve places: a race of N karts spawns the karts and driver parts of places 1 to N
// (names ending "_P"); objects of other templates, and names without a place, always spawn.
TEST(KartSampleGrid, OnlyTheFirstPlacesOfTheGridAreSpawned) {
  const struct {
    const char* templateName;
    const char* name;
    int32_t karts;
    bool spawned;
  } kCases[] = {
      {"KartRacer", "KartRacer_4", 4, true},       {"KartRacer", "KartRacer_5", 4, false},
      {"KartRacerDriver", "KartDriver_12", 12, true}, {"KartRacerHelmetAtt", "KartHelmetAtt_2", 1, false},
      {"KartRacer", "KartRacer_1", 1, true},       {"Kart", "Kart_9", 1, true},
      {"KartRacer", "KartRacer", 1, true},         {"KartRacer", "KartRacer_x", 1, true},
  };
  KtComponentInitContext def(&KtMemorySystem::getDefault());
  for (const auto& c : kCases) {
    KartSampleGrid::setKarts(c.karts);
    ASSERT_EQ(def.setName(c.name), 0);
    std::snprintf(def.templateName, sizeof(def.templateName), "%s", c.templateName);
    EXPECT_EQ(KartSampleGrid::takesGridPlace(nullptr, def), c.spawned) << c.templateName << " " << c.name << " of " << c.karts;
  }
  KartSampleGrid::setKarts(0);  // below the range: one kart
  EXPECT_EQ(KartSampleGrid::gridKarts(), 1);
  KartSampleGrid::setKarts(KartSampleGrid::kDefaultKarts);
}
} // namespace
