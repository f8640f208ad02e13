// Movers: the advance and its loop behaviours, host control, hits, ghosting and contacts; the
// manager's frame, node resolution and messages; nodes, ease curves and the three movers.
#include "../camera_audio/mover_fixture.h"
#include "kart_test_access.h"

#include "base/text/kt_hash.h"
#include "camera_audio/world_animation/mover_net_messages.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "logic/events/kt_event_test_nodes.h"
#include "world/events/kt_event_link_registry.h"
#include "world/events/kt_world_object_node.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"
#include "physics/components/kt_static_physics_component.h"
#include "support/kt_capture_log.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"

#include <cmath>
#include <cstring>

namespace {
// Counts log lines that contain the text, not the matches within them: a line that holds it twice
// still adds one.
size_t occurrences(const KtCaptureLog& log, const std::string& part) {
  size_t n = 0;
  for (const KtLogLine& line : log.lines()) n += line.text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// The first index of cols is the column, so each inner triple is where one local axis points in
// the world. The translation in column 3 and the w values are not compared.
void expectColumns(const KtMatrix4& m, const float (&cols)[3][3], const char* what) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(m.col[c].x, cols[c][0], 1e-5) << what << " col " << c;
    EXPECT_NEAR(m.col[c].y, cols[c][1], 1e-5) << what << " col " << c;
    EXPECT_NEAR(m.col[c].z, cols[c][2], 1e-5) << what << " col " << c;
  }
}
} // namespace

// A basic mover over two one-second nodes n1 and n2, started at race time 10.
class TwoNodeMover : public MoverTest {
protected:
  // Both nodes get the same segment time, so at speed 1 a pass lasts twice that long. The clock is
  // brought to 10 before startAt(10), so the tests can read elapsed time as race time minus 10.
  BasicMoverComponent* build(const char* loop, float speed = 1.0f, float segment = 1.0f) {
    node(a, "n1", MoverTestObject::at(1, 0, 0), segment);
    node(b, "n2", MoverTestObject::at(2, 0, 0), segment);
    BasicMoverComponent* m = mover<BasicMoverComponent>(object, "MoverBasic", "gate", loop, speed, {"n1", "n2"});
    stepTo(10.0f);
    m->startAt(10.0f);
    return m;
  }
  MoverTestObject object, a, b;
};

// Position counts segments, not seconds or metres. Half a second at speed 2 gives 1.0, which is
// the end of the first segment and so the place of n1 at x = 1. A full second gives 2.0, the end
// of the pass.
TEST_F(TwoNodeMover, SpeedTwoMakesAPassOfTwoOneSecondNodesInOneSecond) {
  BasicMoverComponent* m = build("stop", 2.0f);
  stepTo(10.5f);
  EXPECT_FLOAT_EQ(m->position, 1.0f);
  EXPECT_FLOAT_EQ(object.root.transform.col[3].x, 1.0f) << "on the first node";
  stepTo(11.0f);
  EXPECT_FLOAT_EQ(m->position, 2.0f);
  EXPECT_EQ(object.count(MoverEvents::kPassEnd), 1u);
  EXPECT_FLOAT_EQ(object.root.transform.col[3].x, 2.0f) << "stopped exactly on the last node";
}

// At speed 1 the two segments take two seconds, so 4.5 seconds hold passes ending at 12 and 14 and
// leave 0.5 for the third. The remainder has to be carried over, or the mover would drift behind
// the race clock.
TEST_F(TwoNodeMover, ALoopCarriesTheStepOnFiringEndOfPassOncePerPass) {
  BasicMoverComponent* m = build("loop");
  stepTo(14.5f);
  EXPECT_NEAR(m->position, 0.5f, 1e-5);
  EXPECT_EQ(object.count(MoverEvents::kPassEnd), 2u);
  EXPECT_TRUE(m->isRunning());
}

// Each case runs 2.5 seconds against a pass of two, so the end is overshot by half a second and
// none of it may show in the position. "stop" and "ping pong" rest at the end, the other two go
// back to 0, and only "stop" fires kOnStop. An unknown name behaves as "reset" does here.
TEST_F(TwoNodeMover, LoopBehavioursEndAPassAsTheyShould) {
  const struct {
    const char* loop;
    float position;
    uint32_t stops;
  } cases[] = {{"stop", 2.0f, 1}, {"ping pong", 2.0f, 0}, {"reset", 0.0f, 0}, {"unknown", 0.0f, 0}};
  for (const auto& c : cases) {
    MoverTestObject o, x, y;
    node(x, "p1", MoverTestObject::at(1, 0, 0));
    node(y, "p2", MoverTestObject::at(2, 0, 0));
    BasicMoverComponent* m = mover<BasicMoverComponent>(o, "MoverBasic", c.loop, c.loop, 1.0f, {"p1", "p2"});
    // From the second case on this sets the clock back from 12.5 to 10, so every case starts at
    // the same race time.
    stepTo(10.0f);
    m->startAt(10.0f);
    stepTo(12.5f);
    EXPECT_FLOAT_EQ(m->position, c.position) << c.loop;
    EXPECT_FALSE(m->isRunning()) << c.loop;
    EXPECT_EQ(o.count(MoverEvents::kOnStop), c.stops) << c.loop;
    // The manager outlives the objects of this round, so their components are deactivated while
    // they still exist. It also frees the names p1 and p2 for the next round's nodes.
    for (KtGameComponent* k : o.kids) (void)k->deactivate();
    for (KtGameComponent* k : x.kids) (void)k->deactivate();
    for (KtGameComponent* k : y.kids) (void)k->deactivate();
  }
}

// With segments of zero length a step could complete passes without end, as no pass uses up any
// time. The advance therefore ends at most one pass in an update: two steps, two events.
TEST_F(TwoNodeMover, SegmentsOfNoTimeAdvanceOnePassPerUpdate) {
  BasicMoverComponent* m = build("loop", 1.0f, 0.0f);
  stepTo(11.0f);
  EXPECT_EQ(object.count(MoverEvents::kPassEnd), 1u);
  stepTo(12.0f);
  EXPECT_EQ(object.count(MoverEvents::kPassEnd), 2u);
  EXPECT_TRUE(m->isRunning());
}

// With DestroyOnCollision set, disable() marks the mover as hit and collide() refuses karts with
// 0. Two things lift the mark: a new start, and the end of a pass while running.
TEST_F(TwoNodeMover, ADestroyedMoverIgnoresKartsUntilAPassOrAStart) {
  BasicMoverComponent* m = build("loop");
  Kart kart(nullptr);
  kart.setLocal(true);
  m->settings->DestroyOnCollision = 1;
  m->disable();
  EXPECT_EQ(m->disabledByHit, 1);
  EXPECT_EQ(m->collide(&kart), 0);
  m->startAt(10.0f);
  EXPECT_EQ(m->disabledByHit, 0);
  EXPECT_EQ(m->collide(&kart), 1);
  // Set by hand, so the last check does not depend on what the collide() above left behind. The
  // pass started at 10 ends at 12, just before the step to 12.1.
  m->disabledByHit = 1;  // hit while running
  stepTo(12.1f);
  EXPECT_EQ(m->disabledByHit, 0) << "restored by the completed pass";
}

// The blink takes the whole tenths of a second left, modulo 4, and shows the ghost for 0 and 1 but
// not for 2 and 3. The timer is set directly and updateContacts() is given the time step, so the
// race clock plays no part.
TEST_F(TwoNodeMover, GhostingBlinksByTenthsAndAnEndInTheDarkClearsIt) {
  BasicMoverComponent* m = build("loop");
  manager.setGhostTimes(2.0f, 1.0f);
  m->settings->GhostOnCollision = 1;
  m->ghostTimer = 0.45f;
  m->ghostRequested = 1;
  m->disabledByHit = 1;
  m->updateContacts(0.1f);  // 0.35 left: 3 mod 4 > 1
  EXPECT_EQ(m->ghostVisual, 0);
  m->updateContacts(0.2f);  // 0.15 left: 1
  EXPECT_EQ(m->ghostVisual, 1);
  m->updateContacts(0.2f);  // -0.05: over, though the blink had it off before
  EXPECT_EQ(m->ghostVisual, 0);
  EXPECT_EQ(m->disabledByHit, 0);
  EXPECT_EQ(m->ghostRequested, 0);
}

TEST_F(TwoNodeMover, AKartInLastingContactIsReportedOnce) {
  BasicMoverComponent* m = build("loop");
  KtStaticPhysicsComponent shape(nullptr);
  // The mover only borrows this local shape. The pointer is cleared again at the end of the test,
  // because the shape is destroyed before the fixture.
  m->staticPhysics = &shape;
  Kart kart(nullptr);
  kart.setLocal(true);
  kart.setIndex(0);
  // A lasting contact has to be added again before each update. Three rounds of add and update are
  // one touch and raise one event; a single update without an add, as further down, counts as the
  // kart having left.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->addContact(&kart), 0);
    m->updateContacts(0.1f);
  }
  EXPECT_EQ(object.count(MoverEvents::kOnCollision), 1u);
  EXPECT_EQ(KartTestAccess::touchingMover(kart), 1);
  m->updateContacts(0.1f);
  EXPECT_EQ(KartTestAccess::touchingMover(kart), 0) << "left";
  m->staticPhysics = nullptr;
}

TEST_F(TwoNodeMover, AThirteenthContactIsDroppedWith12) {
  BasicMoverComponent* m = build("loop");
  // The karts are held by pointer so that their addresses, which the mover is given, stay the same
  // while the vector grows.
  std::vector<std::unique_ptr<Kart>> karts;
  for (uint32_t i = 0; i < MoverBaseClass::kMaxContacts; ++i) {
    karts.push_back(std::make_unique<Kart>(nullptr));
    EXPECT_EQ(m->addContact(karts.back().get()), 0);
  }
  KtCaptureLog log;
  Kart extra(nullptr);
  // The list is full here, so a new kart is refused with kNoMemory. A kart already listed still
  // gets 0, which means the search for a duplicate has to come before the check for room.
  EXPECT_EQ(m->addContact(&extra), KtErr::kNoMemory);
  EXPECT_EQ(m->addContact(karts[0].get()), 0) << "one already listed counts once";
}

// The race state is set to 0 only after the start, so the mover is already running. Half a second
// would otherwise bring it to 0.5, yet the position has to stay exactly 0.
TEST_F(MoverTest, InRaceIdleNothingAdvances) {
  MoverTestObject o, n;
  node(n, "i1", MoverTestObject::at(1, 0, 0));
  BasicMoverComponent* m = mover<BasicMoverComponent>(o, "MoverBasic", "idle", "loop", 1.0f, {"i1"});
  stepTo(10.0f);
  m->startAt(10.0f);
  race.raceFlowState = 0;
  stepTo(10.5f);
  EXPECT_EQ(m->position, 0.0f);
}

// Node names are resolved for all movers together. One missing name keeps nodesResolved at 0, and
// so even the mover whose only node exists stays at position 0.
TEST_F(MoverTest, ANodeNeverActivatedHoldsEveryMoverLoggedOnce) {
  MoverTestObject o1, o2, n;
  node(n, "here", MoverTestObject::at(1, 0, 0));
  BasicMoverComponent* waiting = mover<BasicMoverComponent>(o1, "MoverBasic", "waiting", "loop", 1.0f, {"here", "never"});
  BasicMoverComponent* ready = mover<BasicMoverComponent>(o2, "MoverBasic", "ready", "loop", 1.0f, {"here"});
  // Installed before the first step, as the line about the missing node is written once and not
  // repeated by the two later steps.
  KtCaptureLog log;
  stepTo(10.0f);
  waiting->startAt(10.0f);
  ready->startAt(10.0f);
  stepTo(10.5f);
  stepTo(11.0f);
  EXPECT_EQ(ready->position, 0.0f);
  EXPECT_EQ(manager.nodesResolved, 0);
  EXPECT_EQ(occurrences(log, "waits for node never"), 1u);
}

// Movers are addressed by the hash of their name, and both hash alike. The one registered first is
// found, so the second can never be started this way. A hash that no mover carries gives 0, here
// even with a null kart.
TEST_F(MoverTest, OfTwoMoversWithOneNameOnlyTheFirstAnswers) {
  MoverTestObject o1, o2;
  SplineMoverComponent* first = mover<SplineMoverComponent>(o1, "MoverSpline", "twin");
  SplineMoverComponent* second = mover<SplineMoverComponent>(o2, "MoverSpline", "twin");
  manager.startMover(KtHash::djb2("twin"), 0.0f);
  EXPECT_TRUE(first->isRunning());
  EXPECT_FALSE(second->isRunning());
  EXPECT_EQ(manager.collideMover(KtHash::djb2("nobody"), nullptr), 0);
}

// Enabling only schedules: race time 5.0 plus 0.2 gives a start at 5.2. The mover stands still at
// 5.1 and runs at 5.2 itself, so the start time is inclusive.
TEST_F(MoverTest, TheHostsEnableStartsTheMoverAFifthOfASecondLaterThroughItsOwnMessage) {
  // The host does not set the start directly but receives its own start message like any peer, so
  // without registered handlers the schedule would stay empty.
  ASSERT_EQ(manager.registerHandlers(NetworkMessaging::get().router()), 0);
  MoverTestObject o;
  SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "lift");
  m->settings->NetworkHostControlled = 1;
  manager.setRaceTime(5.0f);
  EXPECT_EQ(o.events.dispatch(MoverEvents::kEnable, nullptr), 0);
  EXPECT_FALSE(m->isRunning());
  EXPECT_FLOAT_EQ(m->scheduledStart, 5.2f);
  stepTo(5.1f);
  EXPECT_FALSE(m->isRunning());
  stepTo(5.2f);
  EXPECT_TRUE(m->isRunning());
  // The router belongs to the shared messaging object, while the manager goes away with this
  // fixture, so its handlers must not stay registered.
  manager.unregisterHandlers(NetworkMessaging::get().router());
}

// Two devices of one session: peer 1 hosts, this test's device is peer 2 or 1.
class MoverSession : public MoverTest {
protected:
  MoverSession() : hub(1), host(&hub, 1), client(&hub, 2) {}
  // The installed messaging is a global pointer to one of the members below. It is reset here
  // because this body runs before those members are destroyed.
  ~MoverSession() override { NetworkMessaging::install(nullptr); }
  // Builds a message as it would arrive from the given sender. The id picks the schema the payload
  // is written with, and it stands both in the payload and in the outer message, so a test can
  // make the two disagree by changing the outer one.
  NetworkMessage received(uint32_t id, uint32_t sender, uint32_t hash, float t, uint32_t kart = 0) {
    MoverNetMessage message(id);
    message.moverHash = hash;
    message.startTime = t;
    message.kartIndex = kart;
    return NetworkMessage{id, sender, NetFieldSchema::toBytes(&message, MoverNetMessage::schemaOf(id))};
  }
  // Stays ahead of host and client, since both are constructed with its address.
  LoopbackNetworkHub hub;
  NetworkMessaging host, client;
};

TEST_F(MoverSession, AClientIgnoresItsOwnEnableOfAHostControlledMoverAndWaitsFor98) {
  NetworkMessaging::install(&client);
  MoverTestObject o;
  SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "door");
  m->settings->NetworkHostControlled = 1;
  // The send log is shared and keeps counting, so tests compare with the count taken just before
  // and not with zero.
  const uint32_t sent = NetSendLog::get().count;
  EXPECT_EQ(o.events.dispatch(MoverEvents::kEnable, nullptr), 0);
  EXPECT_EQ(NetSendLog::get().count, sent);
  EXPECT_FALSE(m->isRunning());
  EXPECT_EQ(m->scheduledStart, 0.0f);
  // The same mover takes a start from peer 1, the host, and takes the time of 3.0 as sent, without
  // adding another delay.
  manager.onMessage(received(98, 1, KtHash::djb2("door"), 3.0f));
  EXPECT_FLOAT_EQ(m->scheduledStart, 3.0f);
}

// Both messages are well formed and name an existing mover, so the sender, peer 3, is the only
// reason to drop them. Each one leaves its own log line.
TEST_F(MoverSession, StartsAndStopsFromAPeerThatIsNotTheHostAreDropped) {
  NetworkMessaging::install(&client);
  MoverTestObject o;
  SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "door");
  KtCaptureLog log;
  manager.onMessage(received(98, 3, KtHash::djb2("door"), 3.0f));
  manager.onMessage(received(99, 3, KtHash::djb2("door"), 0.0f));
  EXPECT_EQ(m->scheduledStart, 0.0f);
  EXPECT_EQ(o.count(MoverEvents::kOnStop), 0u);
  EXPECT_EQ(occurrences(log, "not the host"), 2u);
}

// All four come from the host, so they pass the check on the sender and fail on their content: a
// payload of three bytes, a start time that is not a number, a negative one, and an outer id that
// differs from the payload's. A NaN needs a check of its own, since it also fails a comparison
// with zero.
TEST_F(MoverSession, BadMessagesAreDroppedWithALogLine) {
  NetworkMessaging::install(&client);
  MoverTestObject o;
  SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "door");
  KtCaptureLog log;
  NetworkMessage shortStart{98, 1, {98, 1, 2}};
  manager.onMessage(shortStart);
  manager.onMessage(received(98, 1, KtHash::djb2("door"), std::nanf("")));
  manager.onMessage(received(98, 1, KtHash::djb2("door"), -4.0f));
  NetworkMessage otherId = received(100, 1, KtHash::djb2("door"), 0.0f);
  otherId.id = 101;  // the payload names 100
  manager.onMessage(otherId);
  EXPECT_EQ(m->scheduledStart, 0.0f);
  EXPECT_FALSE(m->isRunning());
  EXPECT_EQ(o.count(MoverEvents::kOnPause) + o.count(MoverEvents::kOnStop), 0u);
  EXPECT_GE(log.lines().size(), 4u);
}

// The host decides before it sends. A mover already marked as hit turns the contact down and
// nothing goes out; with the mark cleared the same report sends exactly one message 103 to all
// peers.
TEST_F(MoverSession, AContactTheHostRejectsIsNotRelayed) {
  NetworkMessaging::install(&host);
  MoverTestObject o;
  SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "blade");
  Kart kart(nullptr);
  kart.setIndex(0);
  m->disabledByHit = 1;  // already hit
  uint32_t sent = NetSendLog::get().count;
  manager.reportContact("blade", &kart);
  EXPECT_EQ(NetSendLog::get().count, sent);
  m->disabledByHit = 0;
  manager.reportContact("blade", &kart);
  ASSERT_EQ(NetSendLog::get().count, sent + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 103u);
  EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
}

// The values fit a cubic Bezier curve from (0, 0) to (1, 1). For "user defined", with inner points
// (0, 1) and (1, 0), t = 0.25 gives x = 0.1406 + 0.0156 = 0.1563 and y = 0.4219 + 0.0156 = 0.4375.
// An unknown shape falls back to the linear values.
TEST(MoverNodes, EaseCurvesGiveTheirPointsAtAQuarter) {
  const struct {
    const char* shape;
    float x, y;
  } cases[] = {{"linear", 0.2491f, 0.2491f}, {"ease in", 0.3461f, 0.1563f}, {"ease out", 0.0930f, 0.1563f},
               {"ease in out", 0.2828f, 0.1563f}, {"wobbly", 0.2491f, 0.2491f}, {"user defined", 0.1563f, 0.4375f}};
  for (const auto& c : cases) {
    MoverNodeComponent n;
    std::snprintf(n.EaseInOutShape, sizeof(n.EaseInOutShape), "%s", c.shape);
    // Set in every round, though only "user defined" may follow these points; the named shapes
    // have to ignore them.
    n.EaseInOutPoint1 = KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
    n.EaseInOutPoint2 = KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(n.ease(0.25f).x, c.x, 1e-3) << c.shape;
    EXPECT_NEAR(n.ease(0.25f).y, c.y, 1e-3) << c.shape;
    // All the curves are symmetric about their middle, so y is 0.5 at the halfway time whatever
    // the shape.
    EXPECT_NEAR(n.ease(0.5f).y, 0.5f, 1e-3) << c.shape;
  }
}

// The empty third name is left out rather than kept as a gap, so "d" moves up to index 2 and the
// count is 3. Each dollar becomes one underscore, and an index past the end gives a null pointer.
TEST_F(MoverTest, ACollectionKeepsItsNamedNodesInOrderWithDollarsAsUnderscores) {
  MoverTestObject o;
  auto* c = add<CollectionComponent>(o, "Collection",
                                     ktValue("node1", "dstring", "a") + ktValue("node2", "dstring", "b$$c") +
                                         ktValue("node3", "dstring", "") + ktValue("node4", "dstring", "d"));
  ASSERT_EQ(c->getCount(), 3u);
  EXPECT_STREQ(c->getName(0), "a");
  EXPECT_STREQ(c->getName(1), "b__c");
  EXPECT_STREQ(c->getName(2), "d");
  EXPECT_EQ(c->getName(3), nullptr);
}

// Only Angle is supplied. The missing properties make the result an error code, yet they do not
// undo the value that was read, and the others keep the defaults of the component.
TEST_F(MoverTest, AMissingNodePropertyKeepsItsDefaultAndGives87) {
  MoverTestObject o;
  auto* n = add<MoverNodeComponent>(o, "MoverNode", ktValue("Angle", "float", "45"));
  EXPECT_EQ(lastCode, KtErr::kBadNumber);
  EXPECT_EQ(n->AnimationTime, 1.0f);
  EXPECT_STREQ(n->EaseInOutShape, "linear");
  EXPECT_EQ(n->Angle, 45.0f);
}

TEST_F(MoverTest, ABasicMoverHalfwayThroughALinearSegmentStandsHalfway) {
  MoverTestObject o, n;
  node(n, "h1", MoverTestObject::at(4, 2, 0));
  // The first segment runs from the object's own starting place to the first node, so this is set
  // before the mover is made. Halfway from (0, 0, 0) to (4, 2, 0) is (2, 1, 0).
  o.root.transform = MoverTestObject::at(0, 0, 0);
  BasicMoverComponent* m = mover<BasicMoverComponent>(o, "MoverBasic", "half", "stop", 1.0f, {"h1"});
  stepTo(10.0f);
  m->startAt(10.0f);
  stepTo(10.5f);
  EXPECT_NEAR(o.root.transform.col[3].x, 2.0f, 1e-5);
  EXPECT_NEAR(o.root.transform.col[3].y, 1.0f, 1e-5);
  EXPECT_EQ(m->settings->broadcaster.getTransform()->col[3].x, o.root.transform.col[3].x) << "riders told";
}


// Node angles are absolute, measured from the start, and not added up: with 90, 180 and 270 each
// one-second segment covers a quarter turn. Were they added, the second would already end at 270.
TEST_F(MoverTest, ASpinnerOverNinetyOneEightyTwoSeventyTurnsAQuarterASecond) {
  MoverTestObject o, n1, n2, n3;
  node(n1, "s1", KtMatrix4{}, 1.0f, "linear", 90.0f);
  node(n2, "s2", KtMatrix4{}, 1.0f, "linear", 180.0f);
  node(n3, "s3", KtMatrix4{}, 1.0f, "linear", 270.0f);
  SpinnerMoverComponent* m = mover<SpinnerMoverComponent>(o, "MoverSpinner", "fan", "stop", 1.0f, {"s1", "s2", "s3"},
                                                          ktValue("AxisVector", "vector4", "0,1,0,0") + ktValue("OffsetVector", "vector4", "0,0,0,0"));
  stepTo(10.0f);
  m->startAt(10.0f);
  for (int second = 1; second <= 3; ++second) {
    stepTo(10.0f + float(second));
    EXPECT_NEAR(m->currentAngle(), float(second) * 1.5707963f, 1e-4) << second;
  }
  // a quarter turn about up: x goes to -z
  stepTo(14.0f);
  // The pass ended at 13, so the step to 14 changes nothing. A turn by an angle a about y takes
  // the x axis to (cos a, 0, -sin a), which at 270 degrees is (0, 0, 1).
  EXPECT_NEAR(o.root.transform.col[0].z, 1.0f, 1e-5) << "at 270 degrees x points to +z";
}

// The spin is applied in the frame of the start, as start times spin. With the start turned about
// x, a quarter turn about the local y takes x first to -z and the start then takes that to (0, 1,
// 0). In the other order x would end at (0, 0, -1).
TEST_F(MoverTest, ASpinnerTurnsInItsOwnFrameAndCirclesItsStartAtTheOffset) {
  SpinnerMoverComponent spinner(&manager, &pool());
  MoverBaseComponent settings;
  spinner.settings = &settings;
  KtMatrix4::makeRotationFromEuler(settings.startTransform, KtVector4{1.5707963f, 0.0f, 0.0f, 0.0f});
  spinner.AxisVector = KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  KtMatrix4 out;
  spinner.transformAt(out, 1.5707963f);
  expectColumns(out, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, "start turned about x");
  settings.startTransform = MoverTestObject::at(10, 0, 0);
  // The offset turns with the spinner and is then added to the start. From (10, 0, 0) with offset
  // (1, 0, 0), angle 0 gives x = 11, and a quarter turn swings the offset to (0, 0, -1), giving
  // (10, 0, -1).
  spinner.OffsetVector = KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
  spinner.transformAt(out, 0.0f);
  EXPECT_NEAR(out.col[3].x, 11.0f, 1e-5);
  spinner.transformAt(out, 1.5707963f);
  EXPECT_NEAR(out.col[3].x, 10.0f, 1e-5);
  EXPECT_NEAR(out.col[3].z, -1.0f, 1e-5);
}

// The console and live editors read (and may set) the spinner's axis and offset by name.
TEST_F(MoverTest, ASpinnerPublishesItsAxisAndOffset) {
  KtPropertiesModule properties;
  ASSERT_EQ(properties.initialiseWith(&KtMemorySystem::getDefault(), KtPropertiesModule::kDefaultQueueSize), 0);
  KtPropertyStore& store = *properties.getPropertyStore();
  SpinnerMoverComponent spinner(&manager, &pool());
  spinner.AxisVector = KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  spinner.OffsetVector = KtVector4{2.0f, 0.0f, -1.0f, 0.0f};
  // The store registers a property object, so this small adapter passes the publishing on to the
  // spinner. The paths read below are the registered name, a dot and the property name.
  struct Object : KtPropertyObject {
    SpinnerMoverComponent* spinner = nullptr;
    KtErrorCode publishProperties(KtPropertyStore& s, KtPropertyPath path, uint32_t) override { return spinner->publishProperties(s, path, 0); }
  } object;
  object.spinner = &spinner;
  ASSERT_EQ(store.registerObject(&object, "Fan_1"), 0);
  const struct {
    const char* path;
    KtVector4 expected;
  } cases[] = {{"Fan_1.AxisVector", spinner.AxisVector}, {"Fan_1.OffsetVector", spinner.OffsetVector}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    KtPropertyHandle handle;
    ASSERT_EQ(store.getHandleByPath(handle, c.path, KtPropertyHandle::kRead), 0);
    KtVector4 read;
    ASSERT_EQ(store.getProperty(handle, &read, sizeof(read)), 0);
    EXPECT_EQ(read.x, c.expected.x);
    EXPECT_EQ(read.z, c.expected.z);
    EXPECT_EQ(store.releaseHandle(handle), 0);
  }
  // The object is a local, so it leaves the store before it is destroyed and before the module
  // shuts down.
  EXPECT_EQ(store.unregisterObject("Fan_1"), 0);
  (void)properties.shutdown();
}

namespace {
// Wraps the knots in a whole document. The count attribute always says 3, while the tests pass two
// to five knots, so the reader has to go by the elements it meets.
KtErrorCode readSpline(const std::string& knots, const char* closed, KtVector<SplineMoverKnot>& out, uint8_t& isClosed) {
  const std::string xml = std::string("<VYRAsset><ResourceData><Spline name=\"s\" count=\"3\" closed=\"") + closed + "\">" + knots +
                          "</Spline></ResourceData></VYRAsset>";
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  return SplineMoverComponent::readKnots(reader, out, isClosed);
}
} // namespace

// The file's z becomes the game's y and its y becomes minus z: (1, 2, 3) turns into (1, 3, -2).
// Only ids 1 to 16 give an event, named with two digits, so 0, 17, -1 and a missing id give none.
// The foreign element between the knots is skipped without ending the list.
TEST(SplineMoverKnots, KnotsTurnIntoTheGamesAxesAndCarryEventsOneToSixteen) {
  KtVector<SplineMoverKnot> knots(&KtMemorySystem::getDefault());
  (void)knots.setCapacity(0, 64);
  uint8_t closed = 0;
  ASSERT_EQ(readSpline(R"(<Knot x="1" y="2" z="3" eventID="7"/><Knot x="0" y="0" z="0" eventID="0"/>)"
                       R"(<Other/><Knot x="0" y="1" z="0" eventID="17"/><Knot x="0" y="2" z="0"/><Knot x="0" y="3" z="0" eventID="-1"/>)",
                       "false", knots, closed),
            0);
  ASSERT_EQ(knots.count(), 5u);
  EXPECT_EQ(knots[0].position.x, 1.0f);
  EXPECT_EQ(knots[0].position.y, 3.0f);
  EXPECT_EQ(knots[0].position.z, -2.0f);
  EXPECT_EQ(knots[0].hasEvent, 1);
  EXPECT_STREQ(knots[0].eventName, "event07");
  for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(knots[i].hasEvent, 0) << i;
}

// The first spline ends at x = 5, so its first knot is added again and two become three. The
// second already ends where it began and stays at three. Since the vector is reused, this also
// shows that reading starts afresh instead of appending, which would give six.
TEST(SplineMoverKnots, AClosedSplineGetsItsFirstKnotAgainOnlyWhenItEndsElsewhere) {
  KtVector<SplineMoverKnot> knots(&KtMemorySystem::getDefault());
  (void)knots.setCapacity(0, 64);
  uint8_t closed = 0;
  ASSERT_EQ(readSpline(R"(<Knot x="0" y="0" z="0"/><Knot x="5" y="0" z="0"/>)", "true", knots, closed), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(knots.count(), 3u);
  ASSERT_EQ(readSpline(R"(<Knot x="0" y="0" z="0"/><Knot x="5" y="0" z="0"/><Knot x="0" y="0" z="0"/>)", "true", knots, closed), 0);
  EXPECT_EQ(knots.count(), 3u);
}

// A document cut off inside a knot is an error, but one without any spline is valid and gives 0
// with no knots. The vector is the same one, so nothing of the broken read may remain in it.
TEST(SplineMoverKnots, BrokenDocumentsGive86OrNoKnots) {
  KtVector<SplineMoverKnot> knots(&KtMemorySystem::getDefault());
  (void)knots.setCapacity(0, 64);
  uint8_t closed = 0;
  KtCaptureLog log;
  EXPECT_EQ(readSpline(R"(<Knot x="1" y="2" z="3"/><Knot x="oops)", "false", knots, closed), KtErr::kMalformed);
  const std::string empty = "<VYRAsset><Other/></VYRAsset>";
  KtMemoryReadStream stream(empty.data(), static_cast<uint32_t>(empty.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  EXPECT_EQ(SplineMoverComponent::readKnots(reader, knots, closed), 0);
  EXPECT_EQ(knots.count(), 0u);
}

class SplineMover : public MoverTest {
protected:
  // Needs at least two points, because the second knot always gets the event. The animation time
  // is the number of segments, so at speed 1 each segment takes one second and the tests can read
  // race time as a place on the spline.
  SplineMoverComponent* build(std::vector<KtVector4> points, const char* interpolation = "linear") {
    SplineMoverComponent* m = mover<SplineMoverComponent>(object, "MoverSpline", "train", "stop");
    std::vector<SplineMoverKnot> knots(points.size());
    for (size_t i = 0; i < points.size(); ++i) knots[i].position = points[i];
    knots[1].hasEvent = 1;
    std::snprintf(knots[1].eventName, sizeof(knots[1].eventName), "event07");
    EXPECT_EQ(m->setKnots(knots.data(), static_cast<uint32_t>(knots.size()), false), 0);
    std::snprintf(m->Interpolation, sizeof(m->Interpolation), "%s", interpolation);
    m->AnimationTime = float(points.size() - 1);
    return m;
  }
  MoverTestObject object;
};

// The whole part of the argument picks the segment and the fraction is the place within it, so
// whole numbers must land on knots. The value just below 1 checks that the end of one segment
// meets the start of the next without a jump.
TEST_F(SplineMover, CatmullRomPassesThroughItsKnots) {
  SplineMoverComponent* m = build({{0, 0, 0, 0}, {1, 0, 2, 0}, {3, 1, 2, 0}, {4, 0, 0, 0}}, "catmull rom");
  for (float at : {0.0f, 1.0f, 2.0f}) {
    const KtVector4 p = m->pointAt(at);
    const KtVector4& k = m->knots[uint32_t(at)].position;
    EXPECT_NEAR(p.x, k.x, 1e-5) << at;
    EXPECT_NEAR(p.z, k.z, 1e-5) << at;
  }
  EXPECT_NEAR(m->pointAt(0.9999f).x, 1.0f, 1e-3) << "u = 1 is the next knot";
}

// Column 2 is the direction of travel and column 0 is up cross travel: (0, 1, 0) x (0, 0, 1) = (1,
// 0, 0). The event knot is reached at 11, so it has not fired at 10.5, has fired once at 11.2, and
// is not repeated at 11.5 within the same segment.
TEST_F(SplineMover, TravellingAlongZFacesAlongZAndAKnotEventFiresOnEntering) {
  SplineMoverComponent* m = build({{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}});
  stepTo(10.0f);
  m->startAt(10.0f);
  stepTo(10.5f);
  expectColumns(object.root.transform, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "along +z");
  EXPECT_EQ(object.count(KtHash::djb2("event07")), 0u);
  stepTo(11.2f);
  EXPECT_EQ(object.count(KtHash::djb2("event07")), 1u);
  stepTo(11.5f);
  EXPECT_EQ(object.count(KtHash::djb2("event07")), 1u) << "once per entry";
}

// The facing comes from the way moved since the last update. With the speed set to 0 that way has
// no length and no direction, so the facing of the step before has to be kept.
TEST_F(SplineMover, AMoverThatDidNotMoveKeepsItsFacing) {
  SplineMoverComponent* m = build({{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}});
  stepTo(10.0f);
  m->startAt(10.0f);
  stepTo(10.5f);
  m->settings->StartSpeed = 0.0f;  // running but standing still
  stepTo(10.6f);
  expectColumns(object.root.transform, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "no zero rows");
}

// Travel along y is parallel to the usual up, and their cross product would be zero, leaving no
// sideways axis. With z as the reference the axis becomes (-1, 0, 0), a proper unit vector.
TEST_F(SplineMover, GoingStraightUpUsesZAsTheReferenceUp) {
  SplineMoverComponent* m = build({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}});
  stepTo(10.0f);
  m->startAt(10.0f);
  stepTo(10.5f);
  EXPECT_NEAR(object.root.transform.col[2].y, 1.0f, 1e-5);
  EXPECT_NEAR(object.root.transform.col[0].x, -1.0f, 1e-5) << "(0, 0, 1) x (0, 1, 0)";
}

// Each half-second slot fires jet i together with jet i + 12. The first update fires slot 0, and
// the 5.5 seconds after it catch up the remaining 11 slots in one call, 22 events, ending with
// jets 11 and 23. A step of 12.5 seconds is 25 slots, reduced modulo 24 to 1, so a long stall does
// not fire a flood.
TEST_F(MoverTest, AFountainFiresItsJetsInPairsEveryHalfSecond) {
  MoverTestObject o;
  auto* f = add<FountainComponent>(o, "Fountain");
  EXPECT_EQ(o.events.dispatch(FountainEvents::kStart, nullptr), 0);
  f->update(0.5);
  EXPECT_EQ(o.fired, (std::vector<uint32_t>{FountainEvents::jet(0), FountainEvents::jet(12)}));
  o.fired.clear();
  f->update(5.5);
  EXPECT_EQ(o.fired.size(), 22u);
  EXPECT_EQ(o.fired[20], FountainEvents::jet(11));
  EXPECT_EQ(o.fired[21], FountainEvents::jet(23));
  o.fired.clear();
  f->update(12.5);  // a 12.5 s step: one slot on, mod 24
  EXPECT_EQ(o.fired.size(), 2u);
  EXPECT_EQ(KtHash::djb2("Jet01"), 0xd736b89u);
  EXPECT_EQ(FountainEvents::jet(23), 0xd736bceu);
  EXPECT_EQ(o.events.dispatch(FountainEvents::kStop, nullptr), 0);
  o.fired.clear();
  f->update(3.0);
  EXPECT_TRUE(o.fired.empty());
}

namespace {
// Stands in for a kart resting on the pad: being listed with a kart as its component is what
// counts, so the callback has nothing to do.
class KartRider : public IParentTransformListener {
public:
  explicit KartRider(KtGameComponent* kart) : IParentTransformListener(kart) {}
  void parentTransformChanged(const KtMatrix4&, const KtMatrix4&) override {}
};
} // namespace

TEST_F(MoverTest, ALilyPadSinksUnderAKartFromWhereItIsAndOnlyInY) {
  MoverTestObject o;
  // An uneven rotation, so that any rebuilding of the axes while the pad moves would show up in
  // the comparison of the bytes at the end.
  KtMatrix4::makeRotationFromEuler(o.root.transform, KtVector4{0.0f, 0.7f, 0.3f, 0.0f});
  o.root.transform.col[3] = KtVector4{3.0f, 10.0f, 4.0f, 1.0f};
  const KtMatrix4 start = o.root.transform;
  auto* pad = add<LillypadComponent>(o, "Lillypad", ktValue("timeToLower", "float", "1") + ktValue("distanceToLower", "float", "2") +
                                                        ktValue("delayBeforeRise", "float", "0.5") + ktValue("timeToRise", "float", "1"));
  ASSERT_EQ(pad->activate(), 0);
  Kart kart(nullptr);
  KartRider rider(&kart);
  pad->broadcaster.addListener(&rider);
  pad->update(0.1f);  // up: triggered
  EXPECT_EQ(o.count(LillypadComponent::kPadTriggered), 1u);
  pad->update(2.0f);  // fully down
  EXPECT_FLOAT_EQ(o.root.transform.col[3].y, 8.0f);
  EXPECT_EQ(pad->broadcaster.removeListener(&rider), 0);
  // Each change of state takes an update of its own. This one begins the wait, the next passes the
  // delay of 0.5 and only switches to rising, and its extra 0.1 is not carried over: the following
  // 0.6 gives exactly 60 percent.
  pad->update(0.0f);  // down, waiting
  pad->update(0.6f);  // the delay passed: rising
  pad->update(0.6f);  // 60 % up: v = 0.4
  EXPECT_NEAR(o.root.transform.col[3].y, 10.0f - 0.8f, 1e-5);
  // The kart comes back while the pad is 40 percent down, at 10 - 0.4 * 2 = 9.2. Lowering resumes
  // at 0.4 of its one second, so the pad does not jump back to the top first.
  pad->broadcaster.addListener(&rider);
  pad->update(0.0f);
  EXPECT_EQ(pad->state, LillypadComponent::kLowering);
  EXPECT_NEAR(pad->stateTime, 0.4f, 1e-5) << "sinks on from 40 % depth";
  EXPECT_EQ(o.count(LillypadComponent::kPadTriggered), 2u);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(std::memcmp(&o.root.transform.col[c], &start.col[c], sizeof(KtVector4)), 0) << c;
  EXPECT_EQ(o.root.transform.col[3].x, 3.0f);
  EXPECT_EQ(o.root.transform.col[3].z, 4.0f);
  // The rider is a local, so it is taken off the pad's list before it is destroyed.
  EXPECT_EQ(pad->broadcaster.removeListener(&rider), 0);
}

// A kart contact (103) arriving: the host decides and relays, a client applies the host's word.
TEST_F(MoverSession, AReceivedContactHitsTheMoverAsTheRolesSay) {
  // A host refuses a mover already hit, but a client applies the host's hit even then, as the
  // host's decision is final. Only the host relays, and only what it accepted. Index 5 is in range
  // but has no kart registered, and 12 is the value that stands for none.
  const struct {
    const char* what;
    bool atHost;
    uint32_t sender;
    uint32_t kart;
    bool alreadyHit;
    uint32_t hits;
    bool relayed;
  } cases[] = {
      {"the host takes a client's contact and relays it", true, 2, 0, false, 1, true},
      {"the host rejects a contact with a mover already hit", true, 2, 0, true, 0, false},
      {"a client applies the host's hit to a mover it counts as hit", false, 1, 0, true, 1, false},
      {"a client drops another client's contact", false, 3, 0, false, 0, false},
      {"a kart index with no kart does nothing", true, 2, 5, false, 0, false},
      {"the index that stands for no kart does nothing", false, 1, 12, false, 0, false},
  };
  // The message carries only an index, so a kart system with one registered kart has to exist for
  // index 0 to lead to a kart.
  KartSystem karts;
  ASSERT_EQ(karts.create(&pool(), &pool(), nullptr), 0);
  Kart kart(nullptr);
  ASSERT_EQ(karts.registerKart(&kart), 1);
  for (const auto& c : cases) {
    NetworkMessaging::install(c.atHost ? &host : &client);
    MoverTestObject o;
    SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "blade");
    m->disabledByHit = c.alreadyHit ? 1 : 0;
    KtCaptureLog log;
    const uint32_t sent = NetSendLog::get().count;
    manager.onMessage(received(103, c.sender, KtHash::djb2("blade"), 0.0f, c.kart));
    EXPECT_EQ(o.count(MoverEvents::kOnCollision), c.hits) << c.what;
    ASSERT_EQ(NetSendLog::get().count, sent + (c.relayed ? 1u : 0u)) << c.what;
    if (c.relayed) {
      EXPECT_EQ(NetSendLog::get().last()->message.id, 103u);
      EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
    }
    // Leaves the manager before its object is destroyed. Otherwise the next round's "blade" would
    // be the second of that name and never be found.
    EXPECT_EQ(m->deactivate(), 0);
  }
  EXPECT_EQ(karts.unregisterKart(&kart), 0);
  EXPECT_EQ(karts.shutdown(), 0);
}

// "ChangeSpeed" from a graph whose "NewSpeed" is bound: every role takes the speed.
TEST_F(MoverSession, ChangeSpeedTakesTheGraphsNewSpeedInEveryRole) {
  // Two graphs name the same world object and hold the same variable, but only one binds it to
  // NewSpeed. One component with that object id links both nodes, so a single object serves the
  // events with and without a speed.
  KtEventLinkRegistry links(&pool());
  KtEventTestRegistry nodes(&links);
  ASSERT_EQ(nodes.code, 0);
  KtEventGraphBuilder bound, unbound;
  for (KtEventGraphBuilder* b : {&bound, &unbound}) {
    b->variable("speed", "float", "2.5");
    b->node("obj", "WorldObjectNode");
    b->value("obj", "worldobjectid", "objectid", "000000000000000000000000000000aa");
  }
  bound.data("obj", "NewSpeed", "speed");
  KtTestEventGraph withSpeed(bound, &nodes.registry, nodes.manager);
  KtTestEventGraph withoutSpeed(unbound, &nodes.registry, nodes.manager);
  KtEventComponent paired(&links, &pool());
  KtComponentInitContext ctx(&pool());
  ctx.id = ktObjectIdOf("000000000000000000000000000000aa");
  KtComponentAssetResolver none(nullptr);
  ASSERT_EQ(paired.initialise(ctx, none), 0);
  ASSERT_EQ(paired.getLinkedNodeCount(), 2u);
  KtWorldObjectNode* speedy = paired.getLinkedNode(0);
  KtWorldObjectNode* plain = paired.getLinkedNode(1);
  // The order of the linked nodes is not relied upon. A negative offset means the node has no
  // NewSpeed, so the two are swapped when the first turns out to be the plain one.
  if (speedy->getSetup().findDataOffset(MoverEvents::kNewSpeed) < 0) std::swap(speedy, plain);
  for (NetworkMessaging* device : {&host, &client}) {
    NetworkMessaging::install(device);
    MoverTestObject o;
    SplineMoverComponent* m = mover<SplineMoverComponent>(o, "MoverSpline", "belt");
    // Set to show the difference from enabling: a client ignores its own enable of a
    // host-controlled mover, yet takes a change of speed at once, just as the host does.
    m->settings->NetworkHostControlled = 1;
    EXPECT_EQ(o.events.dispatch(MoverEvents::kChangeSpeed, plain), 0);
    EXPECT_EQ(m->settings->StartSpeed, 1.0f) << "no NewSpeed: kept";
    EXPECT_EQ(o.events.dispatch(MoverEvents::kChangeSpeed, speedy), 0);
    EXPECT_EQ(m->settings->StartSpeed, 2.5f);
    EXPECT_EQ(m->deactivate(), 0);
  }
}
