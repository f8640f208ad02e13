// The kart presentation: the morpheme component base (descendant lists, update flags, the
// factories), the kart animation controller (gestures, fidgets, gears, requests), the driver's
// seat and helmet, the skin (wet tyres, wheel spin, wheels, body meshes) and the ghost kart.
#include "kart_presentation_fixture.h"

#include "kart/kart_system.h"
#include "kart/presentation/ghost_component.h"
#include "kart/presentation/kart_events.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_test_step.h"
#include "ui/utils/smoothed_value.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"
#include "world/kt_tag_index.h"

#include <algorithm>
#include <cmath>

namespace {
using kt_test::kDt;
constexpr float kPi = 3.14159265f;

// Compares component by component, so q and -q count as different although they are the same
// rotation. An expected value must therefore carry the sign the code under test really produces.
void expectQuat(const KtQuaternion& q, float x, float y, float z, float w, float tolerance = 1e-5f) {
  EXPECT_NEAR(q.x, x, tolerance);
  EXPECT_NEAR(q.y, y, tolerance);
  EXPECT_NEAR(q.z, z, tolerance);
  EXPECT_NEAR(q.w, w, tolerance);
}

// `back` counts from the newest message: 0 is the last one sent, 1 the one before it.
uint32_t lastMessage(KtMorphemeComponent* network, uint32_t back = 0) { return network->getNetwork()->getSentMessage(back); }
// The test networks number their messages from 100 in the order of the requests, so request 3
// arrives as message 103.
uint32_t requestId(uint32_t request) { return 100 + request; }

// The last "FORCEKARTVIS" heard: its size and kart index.
struct ForceVisRecord {
  // The payload starts right behind the record's header and its first four bytes are the index.
  // They are copied out with memcpy because the bytes there need not form an object of the wanted
  // type.
  void on(MessageRecord* r) {
    size = r->size;
    std::memcpy(&index, reinterpret_cast<uint8_t*>(r) + sizeof(MessageRecord), 4);
  }
  // The callback holds this record's address, so the record must stay where it is while subscribed
  // and be unsubscribed before it goes out of scope.
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &ForceVisRecord::on)};
  uint32_t size = 0, index = 0xFFFF;
};

// ----- base -----

TEST_F(KartPresentationTest, MovingAHubBoneMovesItsWheelBoneByTheSameChange) {
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  const int32_t hub = c->findBone("bone_hub_fl"), wheel = c->findBone("bone_wheel_fl");
  ASSERT_GE(hub, 0);
  ASSERT_GE(wheel, 0);
  // Taken by value: the call returns a pointer into the live pose, and the write to the hub below
  // would change the "before" values along with it.
  const KtBoneTransform before = *c->getBoneTransformForWrite(wheel);
  KtBoneTransform change = KtTransformTRS::identity;
  change.translation = {0.0f, 1.0f, 0.0f, 0.0f};
  change.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};  // a quarter turn about y
  // The transform acts as a change in model space, about the model's origin and not about the hub.
  // The wheel at (-0.55, 0.2, 0.9) therefore lands at (0.9, 1.2, 0.55); a turn about the hub would
  // have moved it by a few centimetres plus the rise.
  c->setBoneTransform(change, hub);
  const KtBoneTransform after = *c->getBoneTransformForWrite(wheel);
  // the wheel at (-0.55, 0.2, 0.9) turns about y and rises by 1
  EXPECT_NEAR(after.translation.x, before.translation.z, 1e-5f);
  EXPECT_NEAR(after.translation.y, before.translation.y + 1.0f, 1e-5f);
  EXPECT_NEAR(after.translation.z, -before.translation.x, 1e-5f);
  expectQuat(after.rotation, 0.0f, 0.70710677f, 0.0f, 0.70710677f);
  EXPECT_EQ(c->getDescendants(c->findBone("root"))->count(), 9u) << "the body, four hubs and four wheels";
  // A bone is not in its own list: the hub counts its wheel alone.
  EXPECT_EQ(c->getDescendants(hub)->count(), 1u);
}

TEST_F(KartPresentationTest, AnAiKartUpdatesFullyOnEveryOtherPhaseAndAPlayersKartEveryFrame) {
  // Both karts sit in the same slot, so a difference in their flags can come from the driver's
  // kind and not from the phase.
  Object& ai = kartObject(5, false);
  Object& local = kartObject(5, true);
  activate(ai);
  activate(local);
  for (uint32_t frame = 0; frame < 8; ++frame) {
    clock.frameCount = frame;
    controllerOf(ai)->chooseUpdateFlags();
    controllerOf(local)->chooseUpdateFlags();
    // Frame 0 gives 1, frame 1 gives 2, frame 2 gives 3 and frame 3 gives 0, so the full updates
    // fall on the odd frames. Eight frames run through the four phases twice.
    const bool full = (1 + frame) % 4 == 0 || (1 + frame) % 4 == 2;  // slot 5 / 3 = 1
    EXPECT_EQ(networkOf(ai)->getOutputFlags(), full ? 0xFFFFFFFFu : 0u) << frame;
    EXPECT_EQ(networkOf(local)->getOutputFlags(), 0xFFFFFFFFu) << frame;
  }
}

// Triggers pick their activators by the object's tags: a player's kart carries "playerkart", a
// computer driver's "aikart", never both, also once the entrant changed hands.
TEST_F(KartPresentationTest, APlayersKartIsTaggedPlayerkartAndAComputerDriversAikart) {
  KtTagIndex names(&pool());
  existFactory.names = &names;
  Object& ai = kartObject(1, false);
  Object& local = kartObject(0, true);
  // Joins the tags found with a space, so a kart wrongly carrying both reads "playerkart aikart"
  // and fails either comparison, while one without a tag gives an empty string.
  const auto tags = [&](Object& o) {
    KtExistComponent* exist = o.find<KtExistComponent>();
    std::string out;
    for (const char* tag : {"playerkart", "aikart"})
      if (exist->hasTag(exist->internTag(KtShortName(tag)))) out += out.empty() ? tag : std::string(" ") + tag;
    return out;
  };
  for (Object* o : {&ai, &local}) {
    Kart* kart = o->find<Kart>();
    // These karts are never activated in this test, so the object that receives the tags is handed
    // to the kart directly before applyTags runs.
    KartTestAccess::gameObject(*kart) = &o->root;
    kart->applyTags();
  }
  EXPECT_EQ(tags(ai), "aikart");
  EXPECT_EQ(tags(local), "playerkart");
  // The same entrant now has a player. Applying the tags again has to take "aikart" away as well
  // as add "playerkart"; adding alone would leave both.
  aiEntrant.player = &player;
  ai.find<Kart>()->applyTags();
  EXPECT_EQ(tags(ai), "playerkart") << "the computer's tag goes";
  // The index is a local of this test while the factory lives on after it, so the pointer is
  // cleared before it would dangle.
  existFactory.names = nullptr;
}

TEST_F(KartPresentationTest, ThePlaceholderTypeMakesNoComponent) {
  char name[16] = "KartAnimTTest";
  KtGameComponentFactory* factory = defs.findComponentFactory(name);
  ASSERT_NE(factory, nullptr);
  // Finding a factory does not promise a component: this type is known, so the lookup succeeds,
  // yet creation yields null and a caller has to cope with that.
  EXPECT_EQ(factory->createComponent(), nullptr);
  for (const char* type : {"KartSkinTest", "KartDriver", "KartDriverEvents", "KartEvents"}) {
    char key[16] = {};
    // Keys are 16 bytes with a closing zero, so at most 15 characters are copied.
    // "KartDriverEvents" has 16 characters and is looked up as "KartDriverEvent"; the other three
    // names fit whole.
    std::strncpy(key, type, 15);
    EXPECT_NE(defs.findComponentFactory(key), nullptr) << type;
  }
  char ghost[16] = "GhostComponent";
  EXPECT_EQ(defs.findComponentFactory(ghost), nullptr) << "the kart system does not make ghosts";
}

// A second activation rebuilds the lists; each refused allocation of the build gives 12 and
// leaves no lists and no memory behind.
TEST_F(KartPresentationTest, DescendantListsAreRebuiltAndAFailedAllocationGivesTwelve) {
  Object& k = kartObject();
  KtMorphemeComponent* net = networkOf(k);
  // Wraps the fixture's pool and is given to the stack component below alone, so the allocations
  // counted and refused are those of its list building and not those of the kart object.
  KtFailingPool failing(pool());
  KartMorphemeComponent base(&failing);
  base.network = net;
  ASSERT_EQ(base.activate(), 0);
  ASSERT_EQ(base.activate(), 0);
  // One list per bone of the rig: the root, the body, four hubs and four wheels. The root's list
  // then holds the other nine.
  EXPECT_EQ(base.getDescendantListCount(), 10u);
  EXPECT_EQ(base.getDescendants(0)->count(), 9u) << "not appended twice";
  int64_t n = 0;
  // Refuses the first allocation, then the second and so on, activating again each time. The loop
  // ends with the first activation that finishes before reaching the refused allocation, so each
  // allocation of the build has failed once by then and n is how many the build makes.
  for (;; ++n) {
    failing.failAt(n);
    KtCaptureLog log;
    const KtErrorCode code = base.activate();
    if (!failing.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_EQ(code, 12) << n;
    EXPECT_EQ(base.getDescendantListCount(), 0u) << n << ": what was built is freed (the leak checker holds the rest)";
  }
  EXPECT_GT(n, 3);
  // Ends the injection, so nothing that still uses this pool until the end of the test is refused.
  failing.failAt(KtFailingPool::kNever);
}

TEST_F(KartPresentationTest, BindingsWriteToTheNetworkAndAMissingParameterIsIgnored) {
  Object& k = kartObject();
  activate(k);
  KtMorphemeComponent* network = networkOf(k);
  ScalarControlBinding lean;
  lean.bindWithSettings(network, KartAnimControl::kNames[KartAnimControl::kLean], 1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f);
  // Starting from 0, the smoothed value gets halfway to 10, which is 5; as a share of the range
  // 0..10 the network receives 0.5.
  lean.update(10.0f, 0.5f, false);
  EXPECT_FLOAT_EQ(network->getNetwork()->getControlFloat(KartAnimControl::kLean), 0.5f) << "halfway to 10, of 0..10";
  // The immediate form skips the smoothing and the mapping to the range alike: a mapped 7 would
  // arrive as 0.7, but the network gets 7.
  lean.update(7.0f, 0.5f, true);
  EXPECT_EQ(network->getNetwork()->getControlFloat(KartAnimControl::kLean), 7.0f) << "immediate: the raw target";
  ScalarControlBinding missing;
  missing.bindDefault(network, "no_such_control", true);
  // 0xFFFF marks a binding whose parameter was not found; update has to test for it before
  // writing.
  EXPECT_EQ(missing.parameterId, 0xFFFF);
  // A write through an invalid id could land in any slot, so the whole set of controls is saved
  // and compared, not one of them.
  float before[KartAnimControl::kCount];
  for (uint32_t c = 0; c < KartAnimControl::kCount; ++c) before[c] = network->getNetwork()->getControlFloat(c);
  missing.update(3.0f, 1.0f, false);
  for (uint32_t c = 0; c < KartAnimControl::kCount; ++c) EXPECT_EQ(network->getNetwork()->getControlFloat(c), before[c]) << c;
}

// ----- controller -----

TEST_F(KartPresentationTest, GesturesKeepCooldownsReplacementAndExclusiveness) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  ASSERT_EQ(c->driver, driverOf(*driver));
  // Sets the cool-down directly, so the refusal further down does not depend on a configured time.
  c->gestureCooldown[KartGestureKind::kJostle] = 5.0f;
  c->requestGesture(KartGestureKind::kJostle, 1, 0.0f, 5.0f, false);
  c->updateGestures(kDt);
  EXPECT_EQ(lastMessage(networkOf(*driver)), requestId(KartAnimRequest::kGesStart));
  EXPECT_EQ(networkOf(k)->getNetwork()->getControlFloat(KartAnimControl::kGesVars), 6.0f);
  EXPECT_EQ(networkOf(k)->getNetwork()->getControlFloat(KartAnimControl::kGestureLeftRight), 1.0f);
  // The start message goes straight to the driver's network, but the values are written to the
  // kart's. The driver's copies stay at 0 until its own update fetches them, so the two components
  // have to be updated for a gesture to show its variation.
  EXPECT_EQ(networkOf(*driver)->getNetwork()->getControlFloat(KartAnimControl::kGesVars), 0.0f);
  driverOf(*driver)->update();
  EXPECT_EQ(networkOf(*driver)->getNetwork()->getControlFloat(KartAnimControl::kGesVars), 6.0f) << "mirrored by the driver";
  // The first jostle has been played and left the pending slot, so what refuses this one is the
  // cool-down and not an occupied slot.
  c->requestGesture(KartGestureKind::kJostle, 0, 0.0f, 5.0f, false);
  EXPECT_EQ(c->gesture.pending, 0) << "in its cool-down";
  // No updateGestures runs from here to the end, so the requests meet in the pending slot and the
  // checks show the rules of replacement alone.
  c->requestGesture(KartGestureKind::kOvertaking, 0, 1.0f, 5.0f, false);
  c->requestGesture(KartGestureKind::kAfterHit, 0, 1.0f, 10.0f, false);
  EXPECT_EQ(c->gesture.kind, KartGestureKind::kAfterHit) << "another kind replaces the pending one";
  c->requestGesture(KartGestureKind::kWin, 0, 1.0f, 10.0f, true);
  c->requestGesture(KartGestureKind::kOvertaken, 0, 0.0f, 5.0f, false);
  EXPECT_EQ(c->gesture.kind, KartGestureKind::kWin) << "an exclusive one refuses all";
  // Being exclusive itself does not help a later request: the pending one keeps its place against
  // ordinary and exclusive requests alike.
  c->requestGesture(KartGestureKind::kPodium, 0, 0.0f, 5.0f, true);
  EXPECT_EQ(c->gesture.kind, KartGestureKind::kWin);
}

TEST_F(KartPresentationTest, APendingGestureWaitsWhileTheDriverIsBusyAndDropsAtItsTimeout) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  c->sendDriverRequest(KartAnimRequest::kStartFidgets, 1);
  // A request is only a message until the network is stepped; without this step the driver would
  // still be in its undamaged state and count as free.
  step();
  ASSERT_FALSE(driverOf(*driver)->isInState(KartDriverComponent::kUndamaged));
  c->requestGesture(KartGestureKind::kGoOffroad, 0, 0.0f, 0.5f, false);
  // Read after the fidgets' start message, so that one is not part of the difference checked at
  // the end.
  const uint32_t sent = networkOf(*driver)->getNetwork()->getMessagesSent();
  // Twenty updates of 1/60 s make 0.33 s, short of the 0.5 s time-out; the next twenty bring it to
  // 0.67 s, past it. Waiting for a busy driver does not stop the clock.
  for (int i = 0; i < 20; ++i) c->updateGestures(kDt);
  EXPECT_EQ(c->gesture.pending, 1) << "waiting, its time-out running";
  for (int i = 0; i < 20; ++i) c->updateGestures(kDt);
  EXPECT_EQ(c->gesture.pending, 0) << "dropped at its time-out";
  c->sendDriverRequest(KartAnimRequest::kEndFidgets, 1);
  step();
  // The driver is free again. These updates would send the gesture if it had merely been held back
  // and not dropped.
  for (int i = 0; i < 5; ++i) c->updateGestures(kDt);
  EXPECT_EQ(networkOf(*driver)->getNetwork()->getMessagesSent(), sent + 1) << "only the end of the fidgets";
}

TEST_F(KartPresentationTest, FidgetsStartOneFidgetTimeLateAndSevenPlayEachVariationOnce) {
  setValue("kart_anim.idle_fidgets.start_time", "1.0");
  setValue("kart_anim.idle_fidgets.fidget_time", "0.5");
  setValue("kart_anim.idle_fidgets.state_time", "0.25");
  publishValues();
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  kart->getHandling().startHandled = true;
  const KtAnimKit::Network* dn = networkOf(*driver)->getNetwork();
  constexpr float kFrame = 0.0625f;  // exact in binary: the times add up exactly
  float idle = 0.0f, startedAt = -1.0f, firstAt = -1.0f;
  std::vector<int> variations;
  // The cap of 400 frames is 25 s of idling. If a fidget never comes, the loop ends and the size
  // check below fails instead of the test hanging.
  for (int frame = 0; frame < 400 && variations.size() < 7; ++frame) {
    kart->getInput().idleTime = idle;
    // The step is read before the update, because the update that sends a fidget may also move the
    // sequence on.
    const int stepBefore = c->fidgetStep;
    const uint32_t before = dn->getMessagesSent();
    c->update(kFrame);
    // One update can send several messages, so each one sent since `before` is looked at, newest
    // first.
    for (uint32_t back = 0; back < dn->getMessagesSent() - before; ++back) {
      const uint32_t m = dn->getSentMessage(back);
      if (m == requestId(KartAnimRequest::kStartFidgets)) startedAt = idle;
      // The fidget request is also sent in steps of the sequence that pick no variation. Steps 0,
      // 1, 5 and 6 are the ones whose variation counts here; taking the others in would add stale
      // values to the list.
      const bool random = stepBefore == 0 || stepBefore == 1 || stepBefore == 5 || stepBefore == 6;
      if (m == requestId(KartAnimRequest::kPlayFidget) && random) {
        if (firstAt < 0.0f) firstAt = idle;
        // The variation is read from the kart's own network, where the controller writes its
        // controls, although the message was found in the driver's.
        variations.push_back(int(networkOf(k)->getNetwork()->getControlFloat(KartAnimControl::kFidgetVariations)));
      }
    }
    // Advanced after the update, so the recorded times are the idle times the controller itself
    // saw.
    idle += kFrame;
  }
  ASSERT_GE(startedAt, 0.0f);
  EXPECT_FLOAT_EQ(firstAt - startedAt, 0.5f) << "one fidget_time after the start";
  ASSERT_EQ(variations.size(), 7u);
  // The order is random, so the seven values are sorted first. Being 0 to 6 after that means none
  // was repeated and none left out.
  std::sort(variations.begin(), variations.end());
  for (int v = 0; v < 7; ++v) EXPECT_EQ(variations[v], v);
}

TEST_F(KartPresentationTest, AnAiKartNeverFidgets) {
  setValue("kart_anim.idle_fidgets.start_time", "1.0");
  publishValues();
  Object& k = kartObject(3, false);
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  // The start is handled and the idle time lies far beyond the 1 s start time, so neither of them
  // can be the reason that no fidget begins.
  kartOf(k)->getHandling().startHandled = true;
  kartOf(k)->getInput().idleTime = 100.0f;  // an AI kart's idle time reads 0 whatever its input says
  for (int i = 0; i < 30; ++i) c->update(kDt);
  EXPECT_EQ(c->fidgetStarted, 0);
}

TEST_F(KartPresentationTest, AGearUpReachesBothNetworksAndAGearDownSendsNothing) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  const KtAnimKit::Network* kn = networkOf(k)->getNetwork();
  const KtAnimKit::Network* dn = networkOf(*driver)->getNetwork();
  kart->getHandling().driveState.gear = 2;
  // The index appears in the log lines, which are expected to say "Kart 0".
  kart->setIndex(0);
  {
    KtCaptureLog log;
    c->update(kDt);
    EXPECT_TRUE(log.contains("Kart 0: request \"gearup\" (1) to the kart network")) << log.text();
    EXPECT_TRUE(log.contains("Kart 0: request \"gearup\" (1) to the driver")) << log.text();
  }
  EXPECT_EQ(kn->getSentMessage(0), requestId(KartAnimRequest::kGearUp));
  EXPECT_EQ(dn->getSentMessage(0), requestId(KartAnimRequest::kGearUp));
  // The counts are kept rather than the last message: a wrongly repeated gear-up would leave the
  // last message unchanged but raise the count.
  const uint32_t sent[2] = {kn->getMessagesSent(), dn->getMessagesSent()};
  kart->getHandling().driveState.gear = 1;
  c->update(kDt);
  EXPECT_EQ(kn->getMessagesSent(), sent[0]);
  EXPECT_EQ(dn->getMessagesSent(), sent[1]);
  // requests of the other kart parts go to both networks, the kart-only ones to the kart's
  c->sendRequest(KartAnimRequest::kMagicWetTyre, 1);
  EXPECT_EQ(kn->getSentMessage(0), requestId(KartAnimRequest::kMagicWetTyre));
  EXPECT_EQ(dn->getSentMessage(0), requestId(KartAnimRequest::kMagicWetTyre));
  c->sendNetworkRequest(KartAnimRequest::kTakeDamage, 1);
  EXPECT_EQ(kn->getSentMessage(0), requestId(KartAnimRequest::kTakeDamage));
  // Still the request from before: sendNetworkRequest reaches the kart's network alone, whereas
  // sendRequest above reached both.
  EXPECT_EQ(dn->getSentMessage(0), requestId(KartAnimRequest::kMagicWetTyre));
  step();
  EXPECT_TRUE(c->isInState(KartAnimState::kTakingDamage));
}

// ----- driver -----

TEST_F(KartPresentationTest, TheAttachBoneSitsOnTheBodyBoneThroughTheRigsCorrection) {
  struct Case {
    uint64_t net;
    KtQuaternion expected;
  };
  // The first expectation is a half turn about (1, -1, 0) / sqrt 2, the second a quarter turn
  // about y. The same body bone thus gives different seats, depending on which rig's correction is
  // in force.
  const Case cases[] = {{kDriverNet, {0.70710677f, -0.70710677f, 0.0f, 0.0f}}, {kFallbackNet, {0.0f, 0.70710677f, 0.0f, 0.70710677f}}};
  for (const Case& t : cases) {
    Object *driver = nullptr, *helmet = nullptr;
    Object& k = assembled(driver, helmet, t.net);
    KartSkinningTest* c = controllerOf(k);
    KtBoneTransform* body = c->getBoneTransformForWrite(c->findBone("bone_body_01"));
    body->translation = {0.0f, 0.0f, 0.0f, 0.0f};
    KartDriverComponent* d = driverOf(*driver);
    // The bones are looked up in this callback and not before, so attachBone and helmetBone may be
    // read only after it.
    d->onPoseUpdated(nullptr, nullptr, nullptr);
    const KtBoneTransform* attach = d->getBoneTransformForWrite(d->attachBone);
    ASSERT_NE(attach, nullptr);
    expectQuat(attach->rotation, t.expected.x, t.expected.y, t.expected.z, t.expected.w);
    // the helmet bone, a descendant, followed
    expectQuat(d->getBoneTransformForWrite(d->helmetBone)->rotation, t.expected.x, t.expected.y, t.expected.z, t.expected.w);
  }
}

TEST_F(KartPresentationTest, ACorrectionTranslationIsTurnedByTheBodyBone) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  KtBoneTransform* body = c->getBoneTransformForWrite(c->findBone("bone_body_01"));
  body->translation = {0.0f, 0.0f, 0.0f, 0.0f};
  body->rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  KartDriverComponent* d = driverOf(*driver);
  d->onPoseUpdated(nullptr, nullptr, nullptr);  // the bones are found, the fallback not needed
  d->attachCorrection = KtTransformTRS::identity;
  d->attachCorrection.translation = {0.5f, 0.0f, 0.0f, 0.0f};
  d->onPoseUpdated(nullptr, nullptr, nullptr);
  const KtBoneTransform* attach = d->getBoneTransformForWrite(d->attachBone);
  // The body's quarter turn about y takes +x to -z, so the correction (0.5, 0, 0) arrives as (0,
  // 0, -0.5). Adding it without turning it would leave 0.5 in x.
  EXPECT_NEAR(attach->translation.x, 0.0f, 1e-5f);
  EXPECT_NEAR(attach->translation.y, 0.0f, 1e-5f);
  EXPECT_NEAR(attach->translation.z, -0.5f, 1e-5f);
}

TEST_F(KartPresentationTest, APresentationResetScalesTheHelmetAndSendsTheKartIndex) {
  setValue("kart_anim.helmet_scale.end", "0.5");
  publishValues();
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  KartDriverComponent* d = driverOf(*driver);
  kartOf(k)->setAnimation(c);
  d->onPoseUpdated(nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(d->getBoneTransformForWrite(d->helmetBone)->scale.x, 1.0f) << "before the first reset";
  // An index other than 0, so that a message carrying a default or another counter would show up.
  kartOf(k)->setIndex(3);
  ForceVisRecord heard;
  ASSERT_EQ(bus.subscribe("FORCEKARTVIS", &heard.delegate), 0);
  c->resetPresentation();
  EXPECT_EQ(heard.size, 16u);
  EXPECT_EQ(heard.index, 3u) << "the kart index, not the controller's instance count";
  EXPECT_EQ(c->visibility, 0x755);
  // The reset by itself does not touch the bone; the new scale is applied by the next pose
  // callback.
  d->onPoseUpdated(nullptr, nullptr, nullptr);
  const KtBoneTransform* head = d->getBoneTransformForWrite(d->helmetBone);
  EXPECT_FLOAT_EQ(head->scale.x, 0.5f);
  EXPECT_FLOAT_EQ(head->scale.y, 0.5f);
  EXPECT_FLOAT_EQ(head->scale.z, 0.5f);
  // The bus keeps the delegate's address and `heard` is a local, so it has to be taken off the bus
  // before the test returns.
  bus.unsubscribe(heard.delegate.hash, &heard.delegate);
}

TEST_F(KartPresentationTest, BeforeTheBodyIsLinkedTheResetAndThePoseCallbacksDoNothing) {
  Object& k = kartObject();
  Object& driver = driverObject();
  activate(driver);
  activate(k);  // no link ids: nothing linked
  KartSkinningTest* c = controllerOf(k);
  EXPECT_EQ(c->driver, nullptr);
  // With no driver linked, the reset and the update have a null driver to deal with and must get
  // past it.
  c->resetPresentation();
  c->update(kDt);
  driverOf(driver)->onPoseUpdated(nullptr, nullptr, nullptr);
  EXPECT_EQ(driverOf(driver)->bodyBone, -1) << "nothing looked up without a kart";
}

TEST_F(KartPresentationTest, AFaceVariantIsLeftAloneByActivationUpdateAndPlacement) {
  Object& face = driverObject(kDriverNet, "DrvrFaceAB12");
  activate(face);
  KartDriverComponent* d = driverOf(face);
  EXPECT_TRUE(d->isVariant());
  // Activation returns early for a variant: no driver states are gathered and the request ids keep
  // their -1.
  EXPECT_EQ(d->driverStateCount, 0);
  EXPECT_EQ(d->requestIds[0], -1);
  // The matching name has twelve characters, this one eleven and the next thirteen. The missing
  // twelfth is a zero byte, which the last wildcard accepts, while the thirteenth lies beyond the
  // pattern, where zero is required.
  Object& shortKey = driverObject(kDriverNet, "DrvrFaceAB1");
  EXPECT_TRUE(driverOf(shortKey)->isVariant()) << "a '?' matches the zero byte too";
  Object& longer = driverObject(kDriverNet, "DrvrFaceAB123");
  EXPECT_FALSE(driverOf(longer)->isVariant()) << "the bytes after the pattern must be zero";
  Object& plain = driverObject(kDriverNet, "DriverBody");
  EXPECT_FALSE(driverOf(plain)->isVariant());
  Object& one = driverObject(kDriverNet, "OneBone9999");
  EXPECT_TRUE(driverOf(one)->isVariant());
}

// ----- skin -----

TEST_F(KartPresentationTest, WetTyresShowTwoSecondsLaterOrAtOnceOnEvent160) {
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  kart->setWetTyres(true);
  // At 1/60 s a step, 119 updates make 1.983 s; the next one reaches the 2.0 s.
  for (int i = 0; i < 119; ++i) c->update(kDt);
  EXPECT_EQ(c->wetTyresWanted, 0) << "not before 2.0 s";
  c->update(kDt);
  EXPECT_EQ(c->wetTyresWanted, 1);
  // Two stages: update or the event sets what is wanted, and the pose callback brings the model
  // into line and records it as shown.
  c->onPoseUpdated(nullptr, nullptr, nullptr);
  EXPECT_EQ(c->wetTyresShown, 1);
  kart->setWetTyres(false);
  KtMorphemeEvent event{nullptr, 0, 0, 160, 1.0f, 0, 1};
  c->onNetworkEvent(&event);
  EXPECT_EQ(c->wetTyresWanted, 0) << "at once on event 160";
}

TEST_F(KartPresentationTest, TheWheelSpinFollowsItsThreePhases) {
  struct Case {
    float t, angle;
  };
  // Spinning up takes 0.5 s and reaches pi; one second at a full turn per second adds 2 pi, giving
  // 3 pi. The time 1.5 still belongs to the second phase, and the last one starts just after it,
  // going from 4 pi to 3 pi by 2.0 s.
  const Case cases[] = {{0.5f, kPi}, {1.5f, 3 * kPi}, {1.5001f, 4 * kPi}, {2.0f, 3 * kPi}};
  for (const Case& c : cases) EXPECT_NEAR(KartSkinningTest::spinAngleAt(c.t, 0.5f, 1.0f, 1.0f), c.angle, 2e-3f) << c.t;
  setValue("kart_anim.wheel_spin.spin_up_time", "0.5");
  setValue("kart_anim.wheel_spin.max_spin_rotation", "1.0");
  setValue("kart_anim.wheel_spin.max_spin_time", "1.0");
  publishValues();
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  // Event 303 starts the spin backwards, so the angles are those of the table above with the sign
  // turned.
  KtMorphemeEvent backwards{nullptr, 0, 0, 303, 1.0f, 0, 1};
  c->onNetworkEvent(&backwards);
  for (int i = 0; i < 8; ++i) c->update(0.0625f);
  EXPECT_NEAR(c->spinAngle, -kPi, 1e-4f) << "backwards at 0.5 s";
  // Together 32 updates of 0.0625 s, a step that is exact in binary, so the clock stands at
  // exactly 2.0. The spin ends when the time is past the end, not when it equals it, which is why
  // one more update is needed.
  for (int i = 0; i < 24; ++i) c->update(0.0625f);
  EXPECT_EQ(c->spinActive, 1) << "still on at 2.0 s";
  c->update(0.0625f);
  EXPECT_EQ(c->spinActive, 0) << "ends on the first update after 2.0 s";
}

TEST_F(KartPresentationTest, RightWheelsTurnOppositeToLeftOnes) {
  Object& k = kartObject(0, false);
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  c->wheelTravel = 0.4962f;  // one radian
  c->onPoseUpdated(nullptr, nullptr, nullptr);
  // A quaternion holds half the angle, so a turn of one radian shows as the sine and cosine of
  // 0.5.
  const float s = std::sin(0.5f), co = std::cos(0.5f);
  // The signs run +, -, -, + and do not alternate: wheels 0 and 3 are on the left, 1 and 2 on the
  // right. Code that took odd indices for the right side would turn the rear wheels the wrong way.
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[0])->rotation, s, 0, 0, co, 1e-4f);
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[1])->rotation, -s, 0, 0, co, 1e-4f);
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[2])->rotation, -s, 0, 0, co, 1e-4f);
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[3])->rotation, s, 0, 0, co, 1e-4f);
  KtVector4 hub;
  ASSERT_TRUE(c->getWheelPosition(1, hub)) << "an AI kart reads its hubs from the pose";
  EXPECT_NEAR(hub.x, 0.6f, 1e-5f);
  EXPECT_EQ(hub.w, 1.0f);
}

// Where nothing draws the wheels keep the network's rotation (their spin is only seen), while the
// hubs the physics reads are placed as ever; drawn again, a frame shows the whole spin.
TEST_F(KartPresentationTest, WhereNothingDrawsTheWheelsDoNotSpinButTheHubsStillAnswer) {
  Object& k = kartObject(0, false);
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  KartSystem karts;
  KartTestAccess::drawsScenes(karts) = false;
  // Kept so that the controller can be given its own system back at the end; `karts` is a local
  // and is gone before the controller is.
  KartSystem* const own = c->system;
  c->system = &karts;
  // Puts the pose back to what the network gave, so `rest` is a rotation without any spin in it.
  networkOf(k)->copyNetworkOutput();
  const KtQuaternion rest = c->getBoneTransformForWrite(c->wheelBone[0])->rotation;
  c->wheelTravel = 0.4962f;  // one radian
  c->onPoseUpdated(nullptr, nullptr, nullptr);
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[0])->rotation, rest.x, rest.y, rest.z, rest.w);
  KtVector4 hub;
  ASSERT_TRUE(c->getWheelPosition(1, hub));
  EXPECT_NEAR(hub.x, 0.6f, 1e-5f);

  KartTestAccess::drawsScenes(karts) = true;
  networkOf(k)->copyNetworkOutput();
  // One radian again, with drawing on: a single placement shows the whole of it, nothing having
  // been added or lost by the placement that was not drawn.
  c->wheelTravel = 0.4962f;
  c->onPoseUpdated(nullptr, nullptr, nullptr);
  expectQuat(c->getBoneTransformForWrite(c->wheelBone[0])->rotation, std::sin(0.5f), 0, 0, std::cos(0.5f), 1e-4f);
  c->system = own;
}

TEST_F(KartPresentationTest, AnAxleWithThreeEqualComponentsStillGetsAFrame) {
  // the shortest turn taking X to (1, 1, 1) / sqrt 3: about (0, -1, 1) / sqrt 2 by acos(1 / sqrt 3)
  const float half = 0.5f * std::acos(1.0f / std::sqrt(3.0f)), s = std::sin(half) / std::sqrt(2.0f);
  const KtQuaternion q{0.0f, -s, s, std::cos(half)};
  // An extra turn of 0 must leave the axle where q put it. With its three components equal no
  // single one is the smallest or largest, so a frame built by comparing them has to settle the
  // tie; the length check catches a degenerate result.
  const KtQuaternion out = KartSkinningTest::turnAboutAxle(q, 0.0f);
  EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-5f);
  const KtVector3 axle = KtBoneMath::rotate(out, KtVector3{1, 0, 0, 0});
  EXPECT_NEAR(axle.x, 0.57735f, 1e-4f);
  EXPECT_NEAR(axle.y, 0.57735f, 1e-4f);
  EXPECT_NEAR(axle.z, 0.57735f, 1e-4f);
}

// A player's hub goes to the ground contact (plus its height and 0.01) by at most 0.15 a
// placement, its wheel following; the recorded position is where the pose had it.
TEST_F(KartPresentationTest, APlayersHubStepsTowardItsGroundContact) {
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  // Ground contacts are given in world space and bones in the kart's own, so the kart is moved off
  // the origin: leaving out the conversion would be wrong by 10 in x.
  k.root.transform.col[3] = {10.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    float groundY, expectedY;
  };
  // hub fl at (-0.6, 0.2, 0.9): a contact 0.1 lower aims at y 0.11; one 1.0 lower moves 0.15
  const Case cases[] = {{0.1f, 0.31f}, {-0.8f, 0.05f}};
  for (const Case& t : cases) {
    // Each case starts from the rig's height of 0.2. Without this the second would step down from
    // where the first had left the hub.
    networkOf(k)->copyNetworkOutput();  // the pose back to the rig
    kart->getPhysics().ground[0].valid = 1;
    kart->getPhysics().ground[0].point = {10.0f - 0.6f, t.groundY, 0.9f, 0.0f};
    c->placeWheel(0, 0.0f);
    KtVector4 recorded;
    ASSERT_TRUE(c->getWheelPosition(0, recorded));
    EXPECT_NEAR(recorded.y, 0.2f, 1e-5f) << "the pose's place";
    const KtBoneTransform* hub = c->getBoneTransformForWrite(c->hubBone[0]);
    const KtBoneTransform* wheel = c->getBoneTransformForWrite(c->wheelBone[0]);
    // Contact 0.1 plus the hub's height 0.2 plus 0.01 aims at 0.31, a step of 0.11 that is within
    // the limit. Contact -0.8 aims at -0.59, which is 0.79 away, so the step is cut to 0.15 and
    // the hub stops at 0.05.
    EXPECT_NEAR(hub->translation.y, t.expectedY, 1e-4f) << t.groundY;
    EXPECT_NEAR(wheel->translation.y, hub->translation.y, 1e-4f) << "the wheel follows its hub";
  }
}

// A helmet linked before the body gets its material but is not bound, and the body linked later
// does not bind it; with both in existence the body links first and the helmet is bound; one
// that comes into existence after the body is too, and then follows the kart's object with the
// driver.
TEST_F(KartPresentationTest, TheDriverAndHelmetFollowTheKartsObject) {
  Object *existingDriver = nullptr, *existingHelmet = nullptr;
  (void)assembled(existingDriver, existingHelmet);
  EXPECT_EQ(driverOf(*existingDriver)->helmet, &existingHelmet->root) << "the body's link resolves first";
  // a kart naming a new driver body and helmet, none of them active yet
  auto unlinked = [this](Object*& driver, Object*& helmet) -> Object& {
    Object& k = kartObject();
    driver = &driverObject();
    helmet = &helmetObject();
    // Links go by id and are named before anything is activated, so the order of the activate
    // calls alone decides which link resolves first.
    controllerOf(k)->driverBodyId = idOf(*driver);
    controllerOf(k)->driverHelmetId = idOf(*helmet);
    return k;
  };
  {
    Object *lateDriver = nullptr, *earlyHelmet = nullptr;
    Object& early = unlinked(lateDriver, earlyHelmet);
    activate(*earlyHelmet);
    activate(early);
    EXPECT_EQ(controllerOf(early)->driverHelmet, &earlyHelmet->root) << "linked, given its material";
    activate(*lateDriver);
    EXPECT_EQ(controllerOf(early)->driverBody, &lateDriver->root);
    EXPECT_EQ(driverOf(*lateDriver)->helmet, nullptr) << "the helmet's link resolved before the body's";
  }
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = unlinked(driver, helmet);
  // Body, kart, helmet: the body is linked as soon as the kart is activated, so there is a driver
  // to bind the helmet to when it arrives last.
  activate(*driver);
  activate(k);
  activate(*helmet);
  KartDriverComponent* d = driverOf(*driver);
  ASSERT_EQ(d->helmet, &helmet->root);
  k.root.transform.col[3] = {3.0f, 1.0f, -2.0f, 1.0f};
  d->updateTransform();
  EXPECT_EQ(driver->root.transform.col[3].x, 3.0f);
  EXPECT_EQ(helmet->root.transform.col[3].z, -2.0f);
  // While attached, the driver takes the kart's transform and passes it on to its helmet. Once
  // detached, ownTransform takes over and the kart's position no longer counts.
  d->attached = 0;
  d->ownTransform.col[3] = {7.0f, 0.0f, 0.0f, 1.0f};
  d->updateTransform();
  EXPECT_EQ(driver->root.transform.col[3].x, 7.0f) << "detached: its own transform";
}

// Wet tyres take the wet-weather material's tyre textures when the pose updates.
TEST_F(KartPresentationTest, WetTyresTakeTheWetWeatherMaterial) {
  setValue("kart_liveries.common_assets.wet_weather_tyre_material", "wet_tyre");
  publishValues();
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  EXPECT_EQ(c->wetTyreMaterial, Utils::md5NameHash("wet_tyre"));
  // Set directly to pass over the two-second delay; the pose callback acts on the wanted flag.
  c->wetTyresWanted = 1;
  const uint32_t proxy = kartOf(k)->getModel()->slot().model->id();
  const uint32_t before = channel.countOf(proxy, KtStandInNewModel::kSetShaderParameter);
  c->onPoseUpdated(nullptr, nullptr, nullptr);
  // The model's calls are queued. The channel shows them only after the commands have been
  // processed.
  renderer.processCommands();
  bool wet = false;
  for (uint32_t i = 0; i < channel.count(); ++i) {
    const KtRenderCommand& cmd = channel.at(i);
    if (cmd.proxy != proxy || cmd.command != KtStandInNewModel::kSetShaderParameter) continue;
    Utils::MaterialParameterRef ref;
    // The payload is a four-byte parameter index followed by the reference to material and
    // parameter, hence the offset of 4.
    std::memcpy(&ref, channel.valuesOf(cmd) + 4, sizeof(ref));
    wet = wet || (ref.material == c->wetTyreMaterial && ref.parameter == Utils::md5NameHash("s_diffuseWet"));
  }
  EXPECT_TRUE(wet);
  EXPECT_GT(channel.countOf(proxy, KtStandInNewModel::kSetShaderParameter), before);
}

// The kart model's textures go per mesh group: the "tyre" and "wheels" groups take the wheel
// material's, every other group the kart material's, each group in its own parameter slots. The
// kart material's values are copied from the loaded material: with none loaded under 11 no value
// slot is written, and the log says which material was missing.
TEST_F(KartPresentationTest, TheKartsMaterialsApplyPerMeshGroup) {
  // Opened before the kart is made, since the missing material is reported while the materials are
  // first applied.
  KtCaptureLog log;
  Object& k = kartObject(0, true, ktValue("materialUri", "uint64", "11") + ktValue("WheelMaterialURI", "uint64", "12"));
  const uint32_t proxy = kartOf(k)->getModel()->slot().model->id();
  renderer.processCommands();
  const uint32_t parameters = 6;  // the fixture's resource: six names a group
  std::map<int32_t, uint64_t> material;  // parameter index -> the material it refers to
  for (uint32_t i = 0; i < channel.count(); ++i) {
    const KtRenderCommand& cmd = channel.at(i);
    if (cmd.proxy != proxy || cmd.command != KtStandInNewModel::kSetShaderParameter) continue;
    int32_t index = 0;
    Utils::MaterialParameterRef ref;
    std::memcpy(&index, channel.valuesOf(cmd), 4);
    std::memcpy(&ref, channel.valuesOf(cmd) + 4, sizeof(ref));
    // Tested before storing: the assignment would otherwise hide a second write to the same slot.
    EXPECT_EQ(material.count(index), 0u) << "slot " << index << " written once";
    material[index] = ref.material;
  }
  // groups: main_body, main_body_dmg, tyre, wheels, neck, seat; diffuse at 0, specular at 1, m_specAO at 4
  for (uint32_t group = 0; group < 6; ++group) {
    const uint64_t textures = group == 2 || group == 3 ? 12 : 11;
    // The slot is group times six plus the offset, so the tyre group's diffuse is slot 12 and its
    // specular 13. A slot never written reads as 0 from the map and fails, as neither material is
    // 0.
    EXPECT_EQ(material[int32_t(group * parameters + 0)], textures) << "s_diffuseInstance of group " << group;
    EXPECT_EQ(material[int32_t(group * parameters + 1)], textures) << "s_specularInstance of group " << group;
    EXPECT_EQ(material.count(int32_t(group * parameters + 4)), 0u) << "m_specAOInstance of group " << group;
  }
  // The id is logged as 16 hexadecimal digits, so material 11 appears as b.
  EXPECT_TRUE(log.contains("no material 000000000000000b for m_specAO")) << log.text();
}

TEST_F(KartPresentationTest, WithoutAnExistenceComponentActivationReportsNotFound) {
  Object& o = object();
  add(o, "Morpheme", ktValue("network", "assetguid", std::to_string(kKartNet)));
  KtErrorCode code = 0;
  add(o, "KartSkinTest", "", &code);
  // The code 87 does not take the component away: it can still be found and asked to activate.
  EXPECT_EQ(code, 87);
  EXPECT_EQ(controllerOf(o)->activate(), 2);
  // Activation fails late: the request ids have been looked up by the time the missing component
  // is noticed, so a failed activation does not leave the controller untouched.
  EXPECT_NE(controllerOf(o)->requestIds[KartAnimRequest::kGearUp], -1) << "the network work is done first";
}

// Visibility commands of one mesh group, in order.
std::vector<uint32_t> groupVisibility(const KartPresentationTest* t, const KtRenderCommandRecorder& channel, uint32_t proxy, uint32_t group) {
  (void)t;
  // Reads commands that have already been processed, so the caller has to run processCommands
  // first. Any non-zero flag is stored as 1 to make the lists comparable.
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < channel.count(); ++i) {
    const KtRenderCommand& c = channel.at(i);
    if (c.proxy != proxy || c.command != KtStandInNewModel::kSetMeshGroupVisible) continue;
    uint32_t values[2];
    std::memcpy(values, channel.valuesOf(c), sizeof(values));
    if (values[0] == group) out.push_back(values[1] != 0 ? 1u : 0u);
  }
  return out;
}

TEST_F(KartPresentationTest, TheBodyMeshesFollowTheDamageStateAndTheHideCounts) {
  Object& k = kartObject();
  activate(k);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  const uint32_t proxy = kart->getModel()->slot().model->id();
  kart->getDamage().state = KartDamage::kWrecked;
  c->refreshBodyMeshes();
  // Hiding and showing change a count and send nothing for these two groups; the next refresh acts
  // on it. Hence four entries a group, one for each refresh, and none for the two calls
  // themselves.
  c->hideBodyMeshes();
  c->refreshBodyMeshes();
  c->showBodyMeshes();
  kart->getDamage().state = KartDamage::kDriveable;
  c->refreshBodyMeshes();
  renderer.processCommands();
  // initialise refreshed once (driveable) before the three refreshes above
  EXPECT_EQ(groupVisibility(this, channel, proxy, 0), (std::vector<uint32_t>{1, 0, 0, 1}));
  // Group 0 is the intact body and group 1 the damaged one. Driveable shows the first, wrecked the
  // second, a hide count above 0 neither, and the last refresh the intact body again.
  EXPECT_EQ(groupVisibility(this, channel, proxy, 1), (std::vector<uint32_t>{0, 1, 0, 0}));
}

// "FORCEKARTVIS" compares its index with kart indices: another kart's message changes nothing,
// hidden then visible brings the body back by the damage state, the wheels with it.
TEST_F(KartPresentationTest, ForcedVisibilityHidesAndRestoresTheKartItNames) {
  KartSystem system;
  ASSERT_EQ(system.create(&pool(), &pool(), nullptr), 0);
  Object& k = kartObject();
  add(k, "KartEvents");
  activate(k);
  Kart* kart = kartOf(k);
  ASSERT_EQ(system.registerKart(kart), 1);
  const uint32_t proxy = kart->getModel()->slot().model->id();
  // Laid out as the message is sent: header, four-byte index, one byte for visible. The padding is
  // spelled out and zeroed, so the size posted has no undefined bytes.
  struct {
    MessageRecord header;
    uint32_t index;
    uint8_t visible;
    uint8_t pad[3];
  } message{};
  // Kart 4 is to be hidden, then kart 0 hidden and shown again. The first must leave no trace in
  // the lists below, as this kart has index 0.
  for (const auto& [index, visible] : {std::pair<uint32_t, uint8_t>{4, 0}, {0, 0}, {0, 1}}) {
    message.index = index;
    message.visible = visible;
    bus.post(&message.header, "FORCEKARTVIS", sizeof(message));
  }
  renderer.processCommands();
  // initialise showed the intact body; the other kart's message did nothing
  EXPECT_EQ(groupVisibility(this, channel, proxy, 0), (std::vector<uint32_t>{1, 0, 1}));
  // The wheels have no entry from initialise, unlike the body, so their list is just hidden and
  // shown.
  EXPECT_EQ(groupVisibility(this, channel, proxy, 3), (std::vector<uint32_t>{0, 1}));
  // The system is a local here, so the kart leaves it before it is destroyed.
  EXPECT_EQ(system.unregisterKart(kart), 0);
}

// ----- ghost -----

TEST_F(KartPresentationTest, AGhostDrawsItsLinkedModelsAsGhostsAndTurnsItsWheelsFromItsData) {
  ghosts = std::make_unique<GhostList>(&pool());
  GhostList& list = *ghosts;
  // The ghost list brings its own factory; without this call no "GhostComponent" could be made
  // from the definitions.
  ASSERT_EQ(list.registerFactory(defs, &pool()), 0);
  Object& body = driverObject();
  activate(body);
  Object& g = object();
  add(g, "Morpheme", ktValue("network", "assetguid", std::to_string(kKartNet)));
  add(g, "Model", ktValue("uri", "uint64", "9"));
  add(g, "Exist");
  KtErrorCode code = 0;
  auto* ghost = static_cast<GhostComponent*>(add(g, "GhostComponent", "", &code));
  // The component exists in spite of the code, so the missing body id can be filled in before
  // activation. The body is already active and its link resolves at once.
  EXPECT_EQ(code, 87) << "driver ids missing";
  ghost->driverBodyId = idOf(body);
  activate(g);
  EXPECT_EQ(list.count(), 1u);
  ASSERT_EQ(ghost->driverBody, &body.root);
  renderer.processCommands();
  for (KtModelComponent* m : {g.find<KtModelComponent>(), body.find<KtModelComponent>()}) {
    // Overwritten by each technique command for this model, so it is the last technique set that
    // has to be "ghost".
    bool ghostly = false;
    for (uint32_t i = 0; i < channel.count(); ++i) {
      const KtRenderCommand& c = channel.at(i);
      if (c.proxy == m->slot().model->id() && c.command == KtStandInNewModel::kSetTechniques)
        ghostly = std::strcmp(reinterpret_cast<const char*>(channel.valuesOf(c)), "ghost") == 0;
    }
    EXPECT_TRUE(ghostly);
  }
  KtSkeletonPose* pose = networkOf(g)->getPose();
  ghost->travel = 2.0f;
  ghost->onKartPose(nullptr, nullptr, nullptr);
  // A copy, since the pose is written again below. The second callback runs on the pose already
  // turned and must give the same rotation; one that multiplied the turn on would go twice as far.
  const KtQuaternion turned = pose->getModelTransforms()[ghost->wheelBone[0]].rotation;
  ghost->onKartPose(nullptr, nullptr, nullptr);
  expectQuat(pose->getModelTransforms()[ghost->wheelBone[0]].rotation, turned.x, turned.y, turned.z, turned.w);
  // steering 0.3 turns both front hubs about up; the rear ones stay straight
  networkOf(g)->copyNetworkOutput();
  ghost->travel = 0.0f;
  ghost->steering = 0.3f;
  ghost->onKartPose(nullptr, nullptr, nullptr);
  for (int w = 0; w < 4; ++w) {
    // Half of the steering angle 0.3, as the quaternion wants it. Hubs 0 and 1 are the front ones;
    // for the rear the angle 0 gives the identity.
    const float a = w < 2 ? 0.15f : 0.0f;
    expectQuat(pose->getModelTransforms()[ghost->hubBone[w]].rotation, 0.0f, std::sin(a), 0.0f, std::cos(a));
  }
  // Activation entered the ghost in the list and deactivation has to take it out, or the list
  // would keep pointing to a component that is gone.
  EXPECT_EQ(ghost->deactivate(), 0);
  EXPECT_EQ(list.count(), 0u);
}

} // namespace
