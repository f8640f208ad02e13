// The vehicle module and the car physics component: the collision filter, the two asset types
// from the sample files, the step callbacks with and without a world step, a car on a world
// object driven from Lua, its reset event and its network record.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "logic/vehicle/kt_car_physics_component.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "logic/vehicle/kt_physics_vehicle_module.h"
#include "physics/kt_physics_object.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "support/kt_capture_log.h"
#include "world/camera/kt_camera_component.h"
#include "world/net/kt_net_orientation.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/events/kt_event_component.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
// A pose beside the car: four of its bones are wheels' parts, one is not.
class PoseComponent : public KtGameComponent, public KtIPoseContainer {
  KT_DECLARE_TYPE()

public:
  // Bone 0 is the root with parent -1 and the other four hang from it. If the resize fails no bone
  // is named, so a test that looks for wheel bones fails at its checks.
  PoseComponent() : skeleton(&KtMemorySystem::getDefault()) {
    if (skeleton.resize(5) != 0) return;
    const char* names[5] = {"root", "wheel_bl", "tyre_fr", "hub_caliper_fl", "disc_br"};
    for (uint32_t i = 0; i < 5; ++i) skeleton.setBone(i, names[i], i == 0 ? -1 : 0);
  }
  // The cast to KtIPoseContainer has to happen before the pointer becomes a void*, because that
  // base is not the first one and sits at another address than the component. A caller may cast
  // the result back only to the interface it asked for.
  void* getInterface(const KtObjectTypeInfo* type) override {
    return type == &KtIPoseContainer::s_typeInfo ? static_cast<KtIPoseContainer*>(this) : nullptr;
  }
  KtSkeletonInstance* getPose() override { return &skeleton; }
  // Only counts the calls, so a test can tell that somebody announced a changed pose.
  void markPoseDirty() override { ++dirty; }
  KtSkeletonInstance skeleton;
  int dirty = 0;
};
// The name "TestPose" is what the type attribute in the PosedCar template refers to; the two must
// stay the same.
KT_DEFINE_TYPE(PoseComponent, "TestPose", &KtGameComponent::s_typeInfo);

// The tests pick components by position: in Car the event component is child 0 and the car child
// 1, in PosedCar the pose is child 1 and the car child 2. The size attribute counts the root too,
// so Car has 3. The values 41 and 42 are the guids under which SetUp adds the two assets.
const char* const kVehicleTemplates = R"(<templates count="2">
  <template name="Car">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="events" type="Event"/>
        <component name="car" type="CarPhysics"/>
      </component>
    </components>
    <defaults>
      <values name="car">
        <value name="mechanicsAsset" type="assetguid" value="41"/>
        <value name="damageAsset" type="assetguid" value="42"/>
      </values>
    </defaults>
  </template>
  <template name="PosedCar">
    <components size="4">
      <component name="root" type="WorldObject">
        <component name="events" type="Event"/>
        <component name="pose" type="TestPose"/>
        <component name="car" type="CarPhysics"/>
      </component>
    </components>
    <defaults>
      <values name="car">
        <value name="mechanicsAsset" type="assetguid" value="41"/>
        <value name="damageAsset" type="assetguid" value="42"/>
      </values>
    </defaults>
  </template>
</templates>)";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no failure at this point.
std::string sampleFile(const char* name) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/cars/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Must give the same number as the hash by which events are dispatched. Each step multiplies by 33
// and adds the byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 = 177670. The cast keeps
// characters above 127 from being added as negative numbers.
uint32_t djb2(const char* text) {
  uint32_t h = 5381;
  for (; *text != 0; ++text) h = h * 33u + static_cast<uint8_t>(*text);
  return h;
}

class VehicleModule : public KtPhysicsModuleTest {
protected:
  VehicleModule() : assets(&KtMemorySystem::getDefault(), 16), script(1, &KtMemorySystem::getDefault()) {}
  // The order matters: the base fixture comes first because the heap, the module and the
  // definitions used here are its members, and the templates are read last, once the component
  // factories are registered and the assets they name can be found.
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    eventFactory.owner = &KtMemorySystem::getDefault();
    ASSERT_EQ(defs.registerComponentFactory(&eventFactory, &KtMemorySystem::getDefault()), 0);
    poseFactory.owner = &KtMemorySystem::getDefault();
    ASSERT_EQ(defs.registerComponentFactory(&poseFactory, &KtMemorySystem::getDefault()), 0);
    ASSERT_EQ(script.open(), 0);
    KtPhysicsVehicleSetup s;
    s.pool = &heap;
    s.physics = &module;
    s.definitions = &defs;
    s.script = &script;
    ASSERT_EQ(vehicles.initialiseWith(s), 0);
    handling = sampleFile("default_handling.ctf");
    damage = sampleFile("default_damage.xml");
    // The buffers point into the strings handling and damage, which are members and so live as
    // long as the fixture.
    const KtDSTDataBuffer a{handling.data(), static_cast<uint32_t>(handling.size())};
    const KtDSTDataBuffer b{damage.data(), static_cast<uint32_t>(damage.size())};
    mechanicsAsset = mechanicsFactory.createAsset(&a, nullptr, nullptr, nullptr);
    damageAsset = damageFactory.createAsset(&b, nullptr, nullptr, nullptr);
    ASSERT_NE(mechanicsAsset, nullptr);
    ASSERT_NE(damageAsset, nullptr);
    // Each asset is filed under its guid together with a type code; the guids have to match the
    // assetguid values of the templates.
    const KtAssetGuid g41 = KtAssetGuid::fromU64(41), g42 = KtAssetGuid::fromU64(42);
    ASSERT_EQ(assets.addAsset(&g41, ktFourCC("CTF~"), mechanicsAsset, nullptr), 0);
    ASSERT_EQ(assets.addAsset(&g42, ktFourCC("ND2~"), damageAsset, nullptr), 0);
    defs.setAssetManager(&assets);
    ASSERT_EQ(readTemplates(kVehicleTemplates), 0);
  }
  // Takes things down against the order of SetUp: first the instances, which use the assets, then
  // the assets, then the vehicle module, and last the base fixture that owns what the module was
  // set up with.
  void TearDown() override {
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    KtDSTAssetManager::Entry entry;
    const KtAssetGuid g41 = KtAssetGuid::fromU64(41), g42 = KtAssetGuid::fromU64(42);
    (void)assets.removeAsset(&g41, entry);
    (void)assets.removeAsset(&g42, entry);
    // Each asset goes back to the factory that made it, and only after the manager has let go of
    // its entry.
    mechanicsFactory.destroyAsset(mechanicsAsset, nullptr);
    damageFactory.destroyAsset(damageAsset, nullptr);
    EXPECT_EQ(vehicles.shutdown(), 0);
    KtPhysicsModuleTest::TearDown();
  }
  // Builds and activates a Car and hands out its root as well. It uses EXPECT and returns null on
  // a failed build, since ASSERT cannot be used in a function that returns a value; callers check
  // for null before going on.
  KtCarPhysicsComponent* car(KtGameComponentHierarchy*& root, const std::string& overrides = "") {
    root = build("Car", overrides);
    EXPECT_NE(root, nullptr) << lastCode;
    if (root == nullptr) return nullptr;
    EXPECT_EQ(root->activate(), 0);
    return static_cast<KtCarPhysicsComponent*>(root->children[1]);
  }
  // Runs text with the component as the global "car"; the code of the run.
  KtErrorCode runWithCar(KtCarPhysicsComponent* c, const char* text) {
    // The same Lua state serves every call within a test, so globals set by one chunk can still be
    // read by number() or a later chunk.
    lua_State* state = script.getState();
    // The value that open leaves on the Lua stack is not needed, so it is popped to keep the stack
    // level over repeated calls.
    KtScriptBinding::open(state, KtCarPhysicsComponent::kClassName);
    lua_pop(state, 1);
    // lua_setglobal pops the pushed object, and a second call simply replaces the global "car".
    KtScriptBinding::pushObject(state, KtCarPhysicsComponent::kClassName, c);
    lua_setglobal(state, "car");
    return script.runChunk(text, std::strlen(text), "test");
  }
  // lua_tonumber gives 0 for a global that is missing or not a number, so an expected value of 0
  // would prove nothing here.
  double number(const char* global) {
    lua_State* state = script.getState();
    lua_getglobal(state, global);
    const double v = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return v;
  }

  KtGameComponentFactoryOf<KtEventComponent> eventFactory;
  KtGameComponentFactoryOf<PoseComponent> poseFactory;
  KtDSTAssetManager assets;
  KtScriptContext script;
  KtPhysicsVehicleModule vehicles;
  KtPhysicsVehicleAssetFactory mechanicsFactory{&KtMemorySystem::getDefault(), KtPhysicsVehicleAssetFactory::kMechanics};
  KtPhysicsVehicleAssetFactory damageFactory{&KtMemorySystem::getDefault(), KtPhysicsVehicleAssetFactory::kDamage};
  std::string handling, damage;
  KtDSTAsset* mechanicsAsset = nullptr;
  KtDSTAsset* damageAsset = nullptr;
};

TEST_F(VehicleModule, TheFilterAnswersForCarsKartsShapesAndZones) {
  KtPhysicsWorld& w = world();
  struct Case {
    uint32_t a, b;
    uint32_t collide;
  };
  // Two groups, then whether they should collide. The answer is brought down to 0 or 1 before the
  // comparison, so any non-zero result counts as a collision.
  const Case cases[] = {{6, 6, 1}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {3, 4, 0}, {3, 6, 0}, {3, 7, 0}, {3, 8, 0},
                        {2, 18, 1}, {18, 6, 1}, {18, 12, 1}, {18, 1, 0}, {0, 0, 0}, {10, 5, 0}, {9, 4, 1},
                        // a ghosted kart (group 7) meets no kart box, ghosted or not, but the track and shapes
                        {7, 1, 0}, {7, 6, 0}, {7, 7, 0}, {7, 0, 1}, {7, 18, 1}};
  for (const Case& c : cases) EXPECT_EQ(w.groupsCollide(c.a, c.b) != 0 ? 1u : 0u, c.collide) << c.a << "," << c.b;
  // Groups 5 and 6 must be treated alike against each of the groups 0 to 62.
  for (uint32_t i = 0; i < 63; ++i) EXPECT_EQ(w.groupsCollide(5, i), w.groupsCollide(6, i)) << i;
  int32_t groups[12];
  KtPhysicsVehicleModule::getCollisionGroupTable(groups);
  // The table is one-based: entry 0 holds group 1 and entry 11 holds group 12.
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(groups[i], i + 1);
}

TEST_F(VehicleModule, TheSampleAssetsLoadAndBadBlocksAreRefused) {
  auto* mech = static_cast<KtPhysicsVehicleMechanicsAsset*>(mechanicsAsset);
  EXPECT_GT(mech->getParameters().mass, 0.0f);
  auto* dmg = static_cast<KtPhysicsVehicleDamageAsset*>(damageAsset);
  EXPECT_EQ(dmg->getDescription().subdivZ, 3);
  KtCaptureLog log;
  char junk[] = "not a handling file";
  const KtDSTDataBuffer bad{junk, sizeof(junk)};
  EXPECT_EQ(mechanicsFactory.createAsset(&bad, nullptr, nullptr, nullptr), nullptr);
  char cut[] = "<DAMAGE><WHEELS";
  // The size leaves out the terminating zero, so the XML ends in the middle of a tag. The junk
  // block above includes its terminator.
  const KtDSTDataBuffer badXml{cut, sizeof(cut) - 1};
  EXPECT_EQ(damageFactory.createAsset(&badXml, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(mechanicsFactory.createAsset(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(VehicleModule, AFrameWithoutAWorldStepStillRunsThePreAndPostCallbacks) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->getCar(), nullptr);
  // Taken as a baseline because activation may already have stepped the car; only the differences
  // are checked.
  const uint32_t steps = c->getCar()->getStepCount();
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform.col[3].x = 99.0f;  // the next notification writes it back
  // With true the frame goes by without a world step, yet the car's step count must still rise by
  // one, just as in the ordinary frame below.
  frame(1.0 / 30.0, true);
  EXPECT_EQ(c->getCar()->getStepCount(), steps + 1);
  EXPECT_NE(object->transform.col[3].x, 99.0f);
  frame(1.0 / 30.0);
  EXPECT_EQ(c->getCar()->getStepCount(), steps + 2);
}

TEST_F(VehicleModule, EveryCarGeometryNamesItsOwnerAlsoAfterARebuild) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  KtCarSimulation* sim = c->getCar();
  ASSERT_NE(sim, nullptr);
  // The geometries carry the address of the root component, not that of the car component, as
  // their user data.
  const auto owner = reinterpret_cast<uintptr_t>(root);
  // Empty slots are skipped. The count is returned so that the callers can insist on at least one
  // geometry; otherwise a car with none would pass without a single comparison.
  auto carried = [&] {
    uint32_t n = 0;
    for (uint32_t slot = 0; slot < KtCarCollision::kSlotCount; ++slot)
      if (const KtPhysicsGeometry* g = sim->getCollision().getSlot(slot)) {
        EXPECT_EQ(g->getUserData(), owner) << "slot " << slot;
        ++n;
      }
    return n;
  };
  EXPECT_GT(carried(), 0u);
  // Switching the car off and on, with a frame after each, gives it new geometries. The owner has
  // to be set on those as well, not just on the first ones.
  sim->setEnabled(false);
  frame(1.0 / 30.0);
  sim->setEnabled(true);
  frame(1.0 / 30.0);
  EXPECT_GT(carried(), 0u) << "the rebuilt geometries";
}

TEST_F(VehicleModule, ScriptsDriveTheCar) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  KtCarSimulation* sim = c->getCar();
  // Read back below as control 1 for the throttle, 6 for the steering and 8 for the handbrake. The
  // handbrake is a switch: 0.51 turns it fully on, while exactly 0.5 leaves it off.
  ASSERT_EQ(runWithCar(c, "car:setThrottle(0.75) car:setSteering(0.3) car:setHandbrake(0.51)"), 0);
  EXPECT_FLOAT_EQ(sim->getControl(1), 0.75f);
  EXPECT_FLOAT_EQ(sim->getControl(6), 0.3f);
  EXPECT_EQ(sim->getControl(8), 1.0f);
  ASSERT_EQ(runWithCar(c, "car:setHandbrake(0.5)"), 0);
  EXPECT_EQ(sim->getControl(8), 0.0f);
  // Written straight into the engine, with no frame run before the script reads it. The speed is
  // in radians per second, so 100 becomes 100 * 60 / (2 * pi) = 954.9296 revolutions per minute.
  const_cast<KtCarEngine&>(sim->getEngine()).speed = 100.0f;
  // Reading an unknown property does not stop the chunk, whereas assigning to one, as tried below,
  // fails and logs the name.
  ASSERT_EQ(runWithCar(c, "rpm = car:getRPM() low = car:getMinRPM() high = car:getMaxRPM() other = car.nothing"), 0);
  EXPECT_NEAR(number("rpm"), 954.9296, 1e-3);
  EXPECT_NEAR(number("low"), sim->getEngine().idleRate * 9.549296, 1e-2);
  EXPECT_GT(number("high"), number("low"));
  {
    KtCaptureLog log;
    EXPECT_NE(runWithCar(c, "car.speed = 3"), 0);
    EXPECT_TRUE(log.contains("Property not found: speed"));
  }
  // a peer without authority leaves the controls alone
  c->setAuthoritative(false);
  // Both calls succeed as far as the script can tell. The throttle staying at 0.75 covers both, as
  // the first would have made it 0.2 and a reset would have made it 0.
  ASSERT_EQ(runWithCar(c, "car:setThrottle(0.2) car:reset()"), 0);
  EXPECT_FLOAT_EQ(sim->getControl(1), 0.75f);
}

TEST_F(VehicleModule, TheResetEventResetsTheCarWhereItWasPut) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform = KtMatrix4{};
  object->transform.col[3] = {2.0f, 1.0f, 3.0f, 1.0f};
  // The transform is a plain field, so writing it tells nobody; the car learns of the new place
  // through this call.
  object->notifyListeners();
  c->setThrottle(1.0f);
  // Ten frames at full throttle move the car off its place, so that the reset has something to
  // undo.
  for (int i = 0; i < 10; ++i) frame(1.0 / 30.0);
  // Child 0 is the event component. The event is named by its hash alone and carries no data.
  static_cast<KtEventComponent*>(root->children[0])->dispatch(djb2("reset"), nullptr);
  EXPECT_EQ(c->getCar()->getControl(1), 0.0f);
  KtMatrix4 at;
  c->getCar()->getBody()->getTransform(at);
  // the body sits the centre-of-mass offset from where the object was put
  const KtVector4& o = c->getCar()->getCentreOffset();
  EXPECT_FLOAT_EQ(at.col[3].x, 2.0f - o.x);
  EXPECT_FLOAT_EQ(at.col[3].y, 1.0f - o.y);
  EXPECT_FLOAT_EQ(at.col[3].z, 3.0f - o.z);
  // the hub of each wheel stands at its wheel, upright
  for (uint32_t w = 0; w < 4; ++w) {
    // The second column must keep unit length, meaning the pose carries no scale along that axis.
    const KtMatrix4 hub = c->getWheelPose(w);
    EXPECT_NEAR(hub.col[1].x * hub.col[1].x + hub.col[1].y * hub.col[1].y + hub.col[1].z * hub.col[1].z, 1.0f, 1e-5f);
    EXPECT_EQ(hub.col[3].z, c->getCar()->getWheelVisual(w).collisionPosition.z);
  }
}

TEST_F(VehicleModule, TheWheelBonesArePosedAfterEachCarStep) {
  KtGameComponentHierarchy* root = build("PosedCar");
  ASSERT_NE(root, nullptr) << lastCode;
  ASSERT_EQ(root->activate(), 0);
  auto* pose = static_cast<PoseComponent*>(root->children[1]);
  auto* c = static_cast<KtCarPhysicsComponent*>(root->children[2]);
  c->setThrottle(1.0f);
  c->setSteering(0.5f);
  for (int i = 0; i < 20; ++i) frame(1.0 / 30.0);
  EXPECT_GT(pose->dirty, 0);
  const KtMatrix4* locals = pose->skeleton.getLocalMatrices();
  struct Bone {
    uint32_t index, wheel;
    bool spins;
  };
  // Which wheel a bone follows comes from the ending of its name: bl is wheel 0, br wheel 1, fl
  // wheel 2 and fr wheel 3. The caliper is the one bone that must not take the spin.
  for (const Bone b : {Bone{1, 0, true}, Bone{2, 3, true}, Bone{3, 2, false}, Bone{4, 1, true}}) {
    const KtMatrix4 expected = c->getWheelPose(b.wheel, b.spins);
    // Compared byte for byte, so the bone must hold the very matrix that getWheelPose returns
    // after the last step, not one merely close to it.
    EXPECT_EQ(std::memcmp(&locals[b.index], &expected, sizeof(KtMatrix4)), 0) << b.index;
  }
  EXPECT_EQ(locals[3].col[1].y, 1.0f);  // the caliper steers but does not spin
  const KtMatrix4 identity;
  EXPECT_EQ(std::memcmp(&locals[0], &identity, sizeof(KtMatrix4)), 0);  // not a wheel's bone
}

// A component's network record as written (typed mode), and a reader over its first bits.
struct SentRecord {
  // Serialises at once and keeps the code and the number of bits written; check the code before
  // using a reader.
  explicit SentRecord(KtCarPhysicsComponent* c) {
    KtBitStream out;
    KtBitWriter::init(out, buffer, sizeof(buffer), true);
    code = c->serialise(out);
    bits = out.writePosition;
  }
  // The default limit is larger than any record, so the whole of it is readable. A smaller limit
  // cuts the record short, which is how a truncated packet is imitated.
  KtBitStream reader(uint32_t upTo = ~0u) const {
    KtBitStream in;
    KtBitReader::init(in, buffer, std::min(bits, upTo));
    return in;
  }
  uint8_t buffer[256] = {};
  uint32_t bits = 0;
  KtErrorCode code = 0;
};

TEST_F(VehicleModule, TheNetworkRecordClampsAndRefusesWhatIsNotFinite) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  // Beyond the 100 that the record can carry. Reading the record back into the same body must
  // therefore bring it down from 120 to 100, which also shows that the velocity was really
  // applied.
  c->getCar()->getBody()->setLinearVelocity({120.0f, 0.0f, 0.0f, 0.0f});
  c->setThrottle(0.5f);
  const SentRecord sent(c);
  ASSERT_EQ(sent.code, 0);
  KtBitStream in = sent.reader();
  ASSERT_EQ(c->deserialise(in), 0);
  KtVector4 v;
  c->getCar()->getBody()->getLinearVelocity(v);
  EXPECT_NEAR(v.x, 100.0f, 0.01f);  // sent as 100
  EXPECT_NEAR(c->getCar()->getControl(1), 0.5f, 0.01f);
  // a record whose position is not finite touches nothing
  uint8_t poisoned[256] = {};
  KtBitStream w;
  KtBitWriter::init(w, poisoned, sizeof(poisoned), false);
  // Only the first position value is bad; the fields after it hold ordinary values.
  ASSERT_TRUE(KtBitWriter::writeFloat(w, std::numeric_limits<float>::quiet_NaN()));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(KtBitWriter::writeFloat(w, 0.0f));
  ASSERT_TRUE(KtNetOrientation::write(w, KtQuaternion{}));
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(KtBitWriter::writeQuantisedFloat(w, 0.0f, -1.0f, 1.0f, 0.01f));
  const uint8_t released = 0;
  ASSERT_TRUE(KtBitWriter::writeTag(w, 1) && KtBitWriter::writeBits(w, &released, 1));
  KtCaptureLog log;
  KtBitStream r;
  KtBitReader::init(r, poisoned, w.writePosition);
  // Read just before the refused record, so the comparison shows that the body's velocity was not
  // overwritten on the way to the error.
  c->getCar()->getBody()->getLinearVelocity(v);
  EXPECT_EQ(c->deserialise(r), KtErr::kIoError);
  KtVector4 after;
  c->getCar()->getBody()->getLinearVelocity(after);
  EXPECT_EQ(after.x, v.x);
  // Half of a good record must be refused with the same error.
  KtBitStream shortStream = sent.reader(sent.bits / 2);
  EXPECT_EQ(c->deserialise(shortStream), KtErr::kIoError);
}
} // namespace

namespace {
// The chassis orientation travels as the one 32-bit rotation word of network records: a car
// turned about two axes arrives turned within what ten bits a component keep.
TEST_F(VehicleModule, TheNetworkRecordSendsTheOrientationAsTheSharedRotationWord) {
  KtGameComponentHierarchy* root = nullptr;
  KtCarPhysicsComponent* c = car(root);
  ASSERT_NE(c, nullptr);
  KtMatrix4 turned;
  KtMatrix4::makeRotationFromEuler(turned, {0.3f, 1.1f, 0.0f, 0.0f});
  turned.col[3] = {4.0f, 2.0f, -3.0f, 1.0f};
  c->getCar()->setTransform(turned);
  const SentRecord record(c);
  ASSERT_EQ(record.code, 0);
  // after the three position floats: tag 7 and the packed word
  KtBitStream peek = record.reader();
  // The fields can only be read in the order they were written, so the position has to be consumed
  // before the rotation.
  float position[3] = {};
  for (float& p : position) ASSERT_TRUE(KtBitReader::readFloat(peek, p));
  EXPECT_EQ(position[0], 4.0f);
  KtQuaternion sent;
  ASSERT_TRUE(KtNetOrientation::read(peek, sent));
  // Packing loses precision, so the two rotations are compared as packed words rather than
  // component by component.
  EXPECT_EQ(KtNetOrientation::pack(sent), KtNetOrientation::pack(KtCameraMath::quaternionOf(turned)));
  // The car is turned back first; otherwise the pose left from before would pass the check even if
  // the record were ignored.
  c->getCar()->setTransform(KtMatrix4{});
  KtBitStream in = record.reader();
  ASSERT_EQ(c->deserialise(in), 0);
  KtMatrix4 arrived;
  c->getCar()->getBody()->getTransform(arrived);
  // Three rows of each of the four columns, so the position is checked along with the axes.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 3; ++row)
      EXPECT_NEAR((&arrived.col[col].x)[row], (&turned.col[col].x)[row], 0.01f) << col << "," << row;
}
} // namespace
