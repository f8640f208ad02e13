// Sound objects, listeners and the three services over the kit stand-in.
#include "world/audio/kt_sound_fixture.h"

#include "world/audio/kt_kit_sound_objects.h"
#include "world/audio/kt_sound_services.h"

#include <cmath>
#include <mutex>

namespace {
// Drives sound objects, listeners, the speed tracker, the reverb zones and the tag groups through
// the engine's interface and compares the outcome with the state the kit recorded. SetUp starts
// the sound system, make() creates objects and remembers them, and TearDown destroys them before
// the system goes, so the base class can check that the pools are empty. Kit callbacks arrive on
// another thread, so tests that use them wait for the kit to be idle before they read results. The
// tracker and the zones do their work in update calls, which is why those tests count frames.
KtVector3 vec(float x, float y, float z) {
  KtVector3 v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

class SoundObjects : public KtSoundTest {
protected:
  void SetUp() override {
    KtSoundTest::SetUp();
    ASSERT_NE(start(), nullptr);
  }
  KtSoundObject* make(const char* name, const KtSoundObjectOptions& options = {}) {
    KtSoundObject* object = nullptr;
    EXPECT_EQ(system->createSoundObject(name, options, &object), 0);
    // Kept even when creation failed. TearDown skips null entries, and the failed check above has
    // already reported the problem.
    objects.push_back(object);
    return object;
  }
  void TearDown() override {
    // Taken by reference because the destroy call gets the address of the pointer.
    for (KtSoundObject*& object : objects) {
      if (object != nullptr) {
        EXPECT_EQ(system->destroySoundObject(&object, 7), 0);
      }
    }
    KtSoundTest::TearDown();
  }
  // Answers a copy taken at the time of the call. Ask again after each change, since an earlier
  // copy does not follow the object.
  KtSoundKit::ObjectState state(KtSoundObject* object) {
    return kit()->objectState(static_cast<KtKitSoundObject*>(object)->id());
  }
  std::vector<KtSoundObject*> objects;
};

TEST_F(SoundObjects, PositionsReachTheKitWithXNegated) {
  KtSoundObject* object = make("car");
  KtMatrix4 transform;
  transform.col[3] = {5, 6, 7, 1};
  ASSERT_EQ(object->setTransform(transform), 0);
  const KtSoundKit::ObjectState kitState = state(object);
  EXPECT_EQ(kitState.position.position.x, -5.0f);
  EXPECT_EQ(kitState.position.position.y, 6.0f);
  EXPECT_EQ(kitState.position.position.z, 7.0f);
  // An ordinary comparison treats -0 and 0 as equal, so the sign bit is the only proof that the
  // zero was negated as well.
  EXPECT_TRUE(std::signbit(kitState.position.orientation.x));  // -0
  EXPECT_EQ(kitState.position.orientation.z, -1.0f);
  EXPECT_EQ(object->getPosition().x, 5.0f);  // the engine keeps its own handedness

  KtSoundListener* listener = system->getListener(2);
  // Listeners go through the same change of handedness as objects: x turns to -5 and the forward
  // axis to -1 in z.
  ASSERT_EQ(listener->setTransform(transform), KtSoundKitResult::kSuccess);
  const KtSoundKitListenerPosition kitListener = kit()->listenerPosition(2);
  EXPECT_EQ(kitListener.position.x, -5.0f);
  EXPECT_EQ(kitListener.front.z, -1.0f);
  EXPECT_EQ(kitListener.top.y, 1.0f);

  const KtVector3 positions[2] = {vec(1, 2, 3), vec(-4, 5, 6)};
  ASSERT_EQ(object->setMultiplePositions(positions, 2, true), 0);
  const KtSoundKit::ObjectState multiple = state(object);
  EXPECT_EQ(multiple.positionCount, 2u);
  // The last argument chooses the mode: true gives 2 here, and false gives 1 at the end of the
  // test.
  EXPECT_EQ(multiple.positionMode, 2u);
  EXPECT_EQ(multiple.firstPositions[1].position.x, 4.0f);
  // Several positions are passed on to the kit only. The object's own position is still the one
  // from setTransform().
  EXPECT_EQ(object->getPosition().x, 5.0f);
  // A null array, a count of 0 and missing orientations are each refused before anything is sent.
  EXPECT_EQ(object->setMultiplePositions(nullptr, 2, false), KtErr::kInvalid);
  EXPECT_EQ(object->setMultiplePositions(positions, 0, false), KtErr::kInvalid);
  EXPECT_EQ(object->setMultiplePositionsOriented(positions, nullptr, 2, false), KtErr::kInvalid);
  ASSERT_EQ(object->setMultipleTransforms(&transform, 1, false), 0);
  EXPECT_EQ(state(object).positionMode, 1u);
}

// Records the callbacks it gets, from whichever thread.
struct Recorder : KtSoundEventCallback {
  // Guards calls, because the posting thread and the kit's thread may both add to it.
  std::mutex mutex;
  std::vector<std::string> calls;
  KtSignal ended{true, false};
  // Read through getCallbackMask(). A test can clear it before posting to switch off the end and
  // marker callbacks.
  uint32_t mask = KtSoundKitCallback::kEndOfEvent | KtSoundKitCallback::kMarker;
  void note(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(text);
  }
  void onPosted(KtSoundObject*, uint32_t eventId, const uint32_t*) override { note("posted " + std::to_string(eventId)); }
  void onEndOfEvent(uint32_t eventId, KtSoundObject*, const uint32_t*, uint32_t cookie) override {
    // The cookie is the caller's number from postEvent(), so finding it here shows that it
    // travelled with the request.
    note("end " + std::to_string(eventId) + " " + std::to_string(cookie));
    (void)ended.set();  // an auto-reset signal always sets
  }
  void onMarker(uint32_t, KtSoundObject*, const char* label, uint32_t positionMs, uint32_t) override {
    note(std::string("marker ") + label + " " + std::to_string(positionMs));
  }
  uint32_t getCallbackMask() override { return mask; }
};

TEST_F(SoundObjects, PostedEventsCallBackUntilTheirEndAndLeaveNoRequestBehind) {
  KtSoundObject* object = make("horn");
  Recorder recorder;
  // Taken after the object exists, so that only the memory of the posted request can make a
  // difference later.
  const uint32_t usedBefore = module.heap.getUsedSize();
  uint32_t playing = 0;
  ASSERT_EQ(object->postEvent(42, &playing, &recorder, 9, true), 0);
  EXPECT_NE(playing, 0u);
  ASSERT_EQ(kit()->fireMarker(playing, "beat", 120), KtSoundKitResult::kSuccess);
  // Time has to pass in the kit, or the play position would still be 0.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(system->update(0.02f), 0);
  uint32_t position = 0;
  EXPECT_EQ(object->getPlayPosition(&playing, position), 0);
  EXPECT_GT(position, 0u);
  EXPECT_EQ(object->seekOnEvent(42, 0), 0);
  // Event 43 was not posted on this object, so there is nothing to seek in.
  EXPECT_EQ(object->seekOnEvent(43, 0), KtErr::kNotAllowed);
  EXPECT_EQ(object->stopAll(), KtSoundKitResult::kSuccess);
  ASSERT_EQ(recorder.ended.wait(5000), 0);
  // The signal is set inside the callback, when the request may not be freed yet. Waiting for the
  // kit to be idle makes it sound to read calls without the lock and to compare the heap usage.
  ASSERT_TRUE(kit()->waitIdle(5000));
  const std::vector<std::string> expected = {"posted 42", "marker beat 120", "end 42 9"};
  EXPECT_EQ(recorder.calls, expected);
  EXPECT_EQ(module.heap.getUsedSize(), usedBefore);
  // The playing id is no longer known after the end. The position is set to 0 instead of keeping
  // its last value.
  EXPECT_EQ(object->getPlayPosition(&playing, position), KtErr::kNotAllowed);
  EXPECT_EQ(position, 0u);

  // Event 0 is refused: 22, and the request goes with it.
  EXPECT_EQ(object->postEvent(0, nullptr, &recorder, 0, false), KtErr::kInvalid);
  EXPECT_EQ(module.heap.getUsedSize(), usedBefore);
}

TEST_F(SoundObjects, AnEndWithoutTheEndBitInTheMaskStillFreesTheRequest) {
  KtSoundObject* object = make("quiet");
  Recorder recorder;
  // With no bits set, the end is not reported to the recorder. Waiting on its signal would run
  // into the timeout, so the test waits for the kit alone.
  recorder.mask = 0;
  const uint32_t usedBefore = module.heap.getUsedSize();
  ASSERT_EQ(object->postEvent(7, nullptr, &recorder, 0, false), 0);
  ASSERT_EQ(object->stopAll(), KtSoundKitResult::kSuccess);
  ASSERT_TRUE(kit()->waitIdle(5000));
  // The posted callback comes in spite of the empty mask, so the mask governs only what the kit
  // reports.
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"posted 7"});
  EXPECT_EQ(module.heap.getUsedSize(), usedBefore);
}

TEST_F(SoundObjects, SwitchesParametersAndAttenuationReachTheKit) {
  KtSoundObject* object = make("engine");
  EXPECT_EQ(object->setSwitchByNames("Surface", "Gravel"), KtSoundKitResult::kSuccess);
  // Names are turned into ids without regard to case, so "Surface" and "surface" give the same
  // one.
  EXPECT_EQ(state(object).lastSwitchGroup, system->getId("surface"));
  EXPECT_EQ(state(object).lastSwitchState, system->getId("gravel"));
  EXPECT_EQ(object->setParameterByName("RPM", 3000.0f), KtSoundKitResult::kSuccess);
  EXPECT_EQ(state(object).lastParameterValue, 3000.0f);
  EXPECT_EQ(object->setAttenuationScale(2.0f), 0);
  // A scale of 0 is refused and the kit keeps the earlier 2.
  EXPECT_EQ(object->setAttenuationScale(0.0f), KtErr::kInvalid);
  EXPECT_EQ(state(object).attenuationScale, 2.0f);
}

struct ListenerCase {
  const char* what;
  std::vector<uint32_t> indices;  // listeners handed over; 99 stands for a null entry
  KtErrorCode code;
  uint32_t mask;
};

// Bit n of the mask stands for listener n, so 0 and 3 give 1 + 8 = 9. The cases share one object
// and their order counts: the two refused ones expect the 2 left by the case before them.
TEST_F(SoundObjects, ActiveListenersBecomeTheKitsMask) {
  KtSoundObject* object = make("crowd");
  const ListenerCase cases[] = {
      {"listeners 0 and 3", {0, 3}, 0, 9},
      {"a null entry is skipped", {1, 99}, 0, 2},
      {"nine listeners", {0, 1, 2, 3, 4, 5, 6, 7, 0}, KtErr::kInvalid, 2},
      {"none", {}, KtErr::kInvalid, 2},
  };
  for (const ListenerCase& c : cases) {
    std::vector<KtSoundListener*> list;
    // The marker 99 is turned into a null entry here, so getListener() is not called with it.
    for (uint32_t index : c.indices) list.push_back(index == 99 ? nullptr : system->getListener(index));
    EXPECT_EQ(object->setActiveListeners(list.data(), static_cast<uint32_t>(list.size())), c.code) << c.what;
    EXPECT_EQ(state(object).listenerMask, c.mask) << c.what;
  }
  KtSoundObjectOptions all;
  all.allListeners = 1;
  // Eight bits, one for each listener from 0 to 7.
  EXPECT_EQ(state(make("all", all)).listenerMask, 0xFFu);
}

TEST_F(SoundObjects, DestroyingAnObjectTheKitKeepsGivesEightyEight) {
  KtSoundObject* object = make("stuck");
  kit()->refuseUnregister = true;
  EXPECT_EQ(system->destroySoundObject(&object, 0), KtErr::kFailed);
  // The pointer survives a failed destroy, so the caller can try again. TearDown does just that
  // once the refusal is lifted.
  EXPECT_NE(object, nullptr);
  kit()->refuseUnregister = false;
  kit()->refuseRegister = true;
  KtSoundObject* refused = nullptr;
  // When the kit refuses a new object, none is handed out and the caller's pointer stays null.
  EXPECT_EQ(system->createSoundObject("refused", {}, &refused), KtErr::kNotAllowed);
  EXPECT_EQ(refused, nullptr);
  kit()->refuseRegister = false;
}

// Sets the parameter name before any object is made, so each tracked speed arrives in the kit as
// the object's last parameter value.
class SpeedTracker : public SoundObjects {
protected:
  void SetUp() override {
    SoundObjects::SetUp();
    tracker = system->getSpeedTracker();
    tracker->setParameterName("closing_speed");
    listener = system->getListener(0);
  }
  float lastValue(KtSoundObject* object) { return state(object).lastParameterValue; }
  KtSoundSpeedTracker* tracker = nullptr;
  KtSoundListener* listener = nullptr;
};

TEST_F(SpeedTracker, ClosingSpeedIsMilesPerHourPositiveWhenApproaching) {
  KtSoundObjectOptions options;
  options.trackSpeed = 1;
  KtSoundObject* object = make("kart", options);
  ASSERT_EQ(object->setPositionOnly(vec(0, 0, 10)), 0);
  // The first update gives the distance that the next one is compared with. A speed needs two of
  // them.
  tracker->update(0.1f);
  (void)listener->setPosition(vec(0, 0, 1), vec(0, 0, 1), vec(0, 1, 0));
  // The distance drops from 10 to 9 within 0.1 s. That is 10 m/s or 36 km/h, and 36 / 1.609344 =
  // 22.369 miles per hour.
  tracker->update(0.1f);
  EXPECT_NEAR(lastValue(object), 22.369f, 0.01f);
  EXPECT_EQ(state(object).lastParameterId, system->getId("closing_speed"));
  (void)listener->setPosition(vec(0, 0, 0), vec(0, 0, 1), vec(0, 1, 0));
  tracker->update(0.1f);
  EXPECT_NEAR(lastValue(object), -22.369f, 0.01f);
  // Nothing moved since the last update, so the speed falls back to 0 rather than keeping its old
  // value.
  tracker->update(0.1f);
  EXPECT_EQ(lastValue(object), 0.0f);
  // dt 0 takes 10000 as the inverse step.
  (void)listener->setPosition(vec(0, 0, 0.1f), vec(0, 0, 1), vec(0, 1, 0));
  tracker->update(0.0f);
  // A change of 0.1 times 10000 is 1000 m/s, about 2237 miles per hour. The tolerance is wider
  // because 0.1 is not exact at this scale.
  EXPECT_NEAR(lastValue(object), 0.1f * 10000.0f * 3.6f / 1.609344f, 1.0f);
}

TEST_F(SpeedTracker, ObjectsBeyondTheirLimitGetNoUpdate) {
  KtSoundObjectOptions options;
  options.trackSpeed = 1;
  KtSoundObject* object = make("far", options);
  ASSERT_EQ(object->setPositionOnly(vec(0, 0, 30)), 0);
  // The limit is kept squared: 625 is 25 squared. The object at 30 has 900 and is left out until
  // the limit is raised to 1000.
  EXPECT_EQ(tracker->getMaxDistanceSq(object), 625.0f);
  // Five updates make a full round of the slots, so the missing value can't be explained by a slot
  // whose turn had not come.
  for (int i = 0; i < 5; ++i) tracker->update(0.1f);
  EXPECT_EQ(state(object).parameterSets, 0u);
  EXPECT_EQ(tracker->setMaxDistanceSq(object, 1000.0f), 0);
  tracker->update(0.1f);
  EXPECT_EQ(state(object).parameterSets, 1u);
  tracker->removeObject(object);
  // Once removed, the object has no entry: setting its limit fails and asking for it gives 0.
  EXPECT_EQ(tracker->setMaxDistanceSq(object, 1.0f), KtErr::kInvalid);
  EXPECT_EQ(tracker->getMaxDistanceSq(object), 0.0f);
  EXPECT_EQ(tracker->addObject(object, 8, 1.0f), KtErr::kInvalid);
}

TEST_F(SpeedTracker, FarObjectsUpdateOneFrameInFiveSpreadOverTheSlots) {
  // With a near limit of 1, the objects at a distance of 10 or more count as far and are spread
  // over the slots.
  tracker->setNearDistanceSq(1.0f);
  KtSoundObjectOptions options;
  options.trackSpeed = 1;
  std::vector<KtSoundObject*> far;
  for (int i = 0; i < 5; ++i) {
    far.push_back(make("far", options));
    ASSERT_EQ(far.back()->setPositionOnly(vec(static_cast<float>(i), 0, 10)), 0);
  }
  for (int frame = 0; frame < 5; ++frame) tracker->update(0.1f);
  // Five objects over the slots, one in each, so no single frame carries the work for several of
  // them.
  for (uint32_t slot = 0; slot < KtSoundSpeedTracker::kSlots; ++slot) EXPECT_EQ(tracker->getSlotCount(slot), 1u);
  // One value in five frames, and two after ten: each object is served once per round.
  for (KtSoundObject* object : far) EXPECT_EQ(state(object).parameterSets, 1u);
  for (int frame = 0; frame < 5; ++frame) tracker->update(0.1f);
  for (KtSoundObject* object : far) EXPECT_EQ(state(object).parameterSets, 2u);
  tracker->setPaused(true);
  tracker->update(0.1f);
  EXPECT_TRUE(tracker->isPaused());
  tracker->setPaused(false);
}

class AuxZones : public SoundObjects {
protected:
  void SetUp() override {
    SoundObjects::SetUp();
    zones = system->getAuxZones();
  }
  // Adds up the sends of the members. With one send each, the sum is the number of members that
  // have been served.
  uint32_t served(const std::vector<KtSoundObject*>& members) {
    uint32_t count = 0;
    for (KtSoundObject* member : members) count += state(member).auxSendCount;
    return count;
  }
  KtSoundAuxZones* zones = nullptr;
};

TEST_F(AuxZones, AFiftyMemberZoneGetsItsSendInBatchesOfTwenty) {
  ASSERT_EQ(zones->createZone(1), 0);
  std::vector<KtSoundObject*> members;
  KtSoundObjectOptions options;
  options.zoneKey = 1;
  for (int i = 0; i < 50; ++i) members.push_back(make("member", options));
  // Set after the members joined, so the zone has 50 objects waiting for the new send.
  ASSERT_EQ(zones->setZoneSendByName("Reverb_Tunnel", 0.5f, 1), 0);
  EXPECT_EQ(zones->getZoneAuxBus(1), system->getId("reverb_tunnel"));
  EXPECT_EQ(zones->getZoneLevel(1), 0.5f);
  // Each update serves at most 20 members, so the third has only the last 10 left.
  const uint32_t expected[] = {20, 40, 50};
  for (uint32_t frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(system->update(0.016f), 0);
    EXPECT_EQ(served(members), expected[frame]) << "after update " << frame + 1;
  }
  EXPECT_FALSE(zones->isPending());
  // Member 49 shows that the last batch received the same level as the zone.
  EXPECT_EQ(state(members[49]).auxSends[0].level, 0.5f);
}

TEST_F(AuxZones, MembershipRules) {
  ASSERT_EQ(zones->createZone(1), 0);
  ASSERT_EQ(zones->createZone(2), 0);
  EXPECT_EQ(zones->createZone(2), KtErr::kInvalid);
  // Key 0 can't be a zone, because getObjectZone() uses it to say that an object is in none.
  EXPECT_EQ(zones->createZone(0), KtErr::kInvalid);
  KtSoundObject* object = make("o");
  ASSERT_EQ(zones->addObject(object, 1), 0);
  // An object belongs to one zone at a time. Adding it to a second is refused, and moveObject() is
  // the way to change. A move to the zone it is already in succeeds.
  EXPECT_EQ(zones->addObject(object, 2), KtErr::kInvalid);
  EXPECT_EQ(zones->moveObject(object, 1), 0);
  EXPECT_EQ(zones->getObjectZone(object), 1u);
  // The send is set before the object arrives, so the update after the move has to give a newcomer
  // what the zone already had.
  ASSERT_EQ(zones->setZoneSend(9, 1.0f, 2), 0);
  EXPECT_EQ(zones->moveObject(object, 2), 0);
  ASSERT_EQ(system->update(0.016f), 0);
  EXPECT_EQ(state(object).auxSendCount, 1u);
  // Destroying the zone frees its members and clears their sends at once, without waiting for an
  // update.
  zones->destroyZone(2);
  EXPECT_FALSE(zones->hasZone(2));
  EXPECT_EQ(zones->getObjectZone(object), 0u);
  EXPECT_EQ(state(object).auxSendCount, 0u);
  EXPECT_EQ(zones->addObject(object, 1), 0);
  EXPECT_EQ(zones->removeObject(object), 0);
  EXPECT_EQ(zones->removeObject(object), KtErr::kNotAllowed);
  EXPECT_EQ(zones->setZoneLevel(0.5f, 7), KtErr::kInvalid);
  EXPECT_EQ(zones->getZoneAuxBus(7), 0u);
}

// A sound object that only notes the order of its posts.
class OrderObject : public KtNullSoundObject {
public:
  // Keeps a reference to the log, so the log must outlive the object.
  OrderObject(std::vector<std::string>& log, const char* name) : KtNullSoundObject(nullptr), m_log(log), m_name(name) {}
  KtErrorCode postEvent(uint32_t, uint32_t*, KtSoundEventCallback*, uint32_t, bool) override {
    m_log.push_back(m_name);
    // The name is noted before this answer, so a refused post also appears in the log.
    return m_name == "fails" ? KtErr::kInvalid : 0;
  }

private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

TEST_F(SoundObjects, TagGroupsPostToTheNewestMemberFirst) {
  KtSoundTagGroups* tags = system->getTagGroups();
  std::vector<std::string> log;
  // These live on the stack and are not in the fixture's list, so the test itself must take them
  // out of the groups before it ends.
  OrderObject a(log, "A"), b(log, "B"), c(log, "C"), fails(log, "fails");
  ASSERT_EQ(tags->addObject(&a, 5), 0);
  ASSERT_EQ(tags->addObject(&c, 9), 0);
  // B joins tag 5 after A and is therefore posted to first.
  ASSERT_EQ(tags->addObject(&b, 5), 0);
  EXPECT_EQ(tags->postEvent(1, 5), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(tags->postEvent(1, 6), KtErr::kInvalid);
  ASSERT_EQ(tags->addObject(&fails, 9), 0);
  log.clear();
  // The failing object joined tag 9 last and comes first. Its error ends the round, so C is not
  // reached, and the error becomes the group's result.
  EXPECT_EQ(tags->postEvent(1, 9), KtErr::kInvalid);
  EXPECT_EQ(log, std::vector<std::string>{"fails"});
  tags->removeObject(&b, 5);
  EXPECT_TRUE(tags->containsObject(&a));
  EXPECT_FALSE(tags->containsObject(&b));
  tags->removeObjectEverywhere(&fails);
  tags->removeObjectEverywhere(&c);
  // The tag disappears with its last member, so an empty group is the same as an unknown one.
  EXPECT_FALSE(tags->hasTag(9));
  tags->removeObjectEverywhere(&a);
}
} // namespace
