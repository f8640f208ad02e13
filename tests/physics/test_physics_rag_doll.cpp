// Ragdolls: the description's failure codes, what loading builds (root offset, groups,
// counts, empty geometry slots), unloading, and a scene of ragdolls falling on a floor.
#include "physics/kt_physics_rag_doll.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_rag_doll.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
using kt_test::kDt;

// Only the first match is replaced. A pattern that is not found fails the running test but still
// returns the text unchanged, so a case whose pattern has gone stale is reported instead of
// passing as a test of the unmodified document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each of the six sections is present even though its count is zero, because a section missing
// under its expected name makes the load fail with 88.
const char* kEmpty =
    "<ragDoll name=\"empty\"><collisionGroupsFilterMatrix count=\"0\"/><bodyParts count=\"0\"/>"
    "<joints count=\"0\"/><bodyPartsHierarchy count=\"0\"/><bodyPartCollisionGroups count=\"0\"/>"
    "<boneBodyPartMaps count=\"0\"/></ragDoll>";
} // namespace

// Keeps the ragdoll as a member beside the world from the base fixture, so a test can inspect or
// unload it after a load that failed as well as after one that succeeded.
class RagDolls : public KtTestWorld {
protected:
  // Loads text into a new ragdoll; the code of the load.
  KtErrorCode load(const std::string& text, const KtVector4& offset = {}, KtIAllocPool* pool = nullptr) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    // The reader allocates from the default memory system and not from the pool argument, so a
    // failing pool passed to load hits the ragdoll's own allocations and not those of the parser.
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    // The new ragdoll is constructed before the assignment destroys the one held from an earlier
    // load.
    doll = std::make_unique<KtPhysicsRagDoll>(pool != nullptr ? pool : &heap, world.get(), 7);
    return doll->load(reader, offset);
  }
  // The ragdoll holds bodies and constraints from the world's pools, so it has to let go of them
  // before the base class tears the world down. The pointer is null when no load ran or a test
  // reset it, and a second unload after the test's own is harmless.
  void TearDown() override {
    if (doll != nullptr) (void)doll->unload();
    doll.reset();
    KtTestWorld::TearDown();
  }
  std::unique_ptr<KtPhysicsRagDoll> doll;
};

// Each case makes a small edit to a valid two-part document, so the expected code can be put down
// to that edit alone. Whatever a load had built before it failed must be gone after unload.
TEST_F(RagDolls, EveryFailureOfTheDescriptionHasItsCode) {
  KtTestRagDollShape two;
  two.parts = 2;
  const std::string good = ktRagDollXml(two);
  // The cases show how the codes divide: 88 for a wrong root or section element, 87 for an absent
  // required attribute, 5 for a value that cannot be used and also for a misnamed bodyPart inside
  // its section, and 14 for an id or count beyond its limit.
  const struct {
    const char* name;
    std::string text;
    KtErrorCode code;
  } cases[] = {
      {"first element not ragDoll", replaced(replaced(good, "<ragDoll ", "<ragdoll "), "</ragDoll>", "</ragdoll>"), 88},
      {"section misnamed", replaced(good, "<joints count", "<joint count"), 88},
      {"geometry type 1", replaced(good, "geometryType type=\"0\"", "geometryType type=\"1\""), 5},
      {"geometry type 8", replaced(good, "geometryType type=\"0\"", "geometryType type=\"8\""), 5},
      {"matrix with too few numbers", replaced(good, "0,0,1,0,0,6.5,0,1", "0,0,1,0,0,6.5"), 5},
      {"bodyPart element misnamed", replaced(good, "<bodyPart name", "<part name"), 5},
      {"count not a number", replaced(good, "<bodyParts count=\"2\"", "<bodyParts count=\"many\""), 5},
      {"required attribute absent", replaced(good, " zAxisTwistType=\"1\"", ""), 87},
      {"ragDoll without name", replaced(good, "<ragDoll name=\"testDoll\"", "<ragDoll"), 87},
      {"joint names a part beyond the parts", replaced(good, "childBodyPartId=\"1\"", "childBodyPartId=\"9\""), 14},
      {"more than ten geometries", replaced(good, "<geometries count=\"1\"", "<geometries count=\"11\""), 14},
      {"hierarchy entry beyond the parts",
       replaced(replaced(good, "<bodyPartsHierarchy count=\"2\"", "<bodyPartsHierarchy count=\"3\""),
                "</bodyPartsHierarchy>",
                "<bodyPartHierarchy><parentJoint id=\"0\"/><childJoints count=\"0\"/></bodyPartHierarchy>"
                "</bodyPartsHierarchy>"),
       14},
  };
  KtCaptureLog capture;
  for (const auto& k : cases) {
    EXPECT_EQ(load(k.text), k.code) << k.name;
    // Unloading a ragdoll that never finished loading must succeed. The pool counts are then
    // compared with zero, so anything left by one case would show up before the next case starts.
    EXPECT_EQ(doll->unload(), KtErr::kOk);
    EXPECT_EQ(world->getBodyPool()->getUsed(), 0u) << k.name;
    EXPECT_EQ(geometriesInUse(), 0u) << k.name;
    EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u) << k.name;
  }
}

// Moves a single failure through the load, one allocation further on each pass, until a pass
// completes without meeting it. Each pass uses a fresh ragdoll.
TEST_F(RagDolls, EveryAllocationFailureAnswers12AndUnloadsClean) {
  KtTestRagDollShape three;
  three.parts = 3;
  const std::string text = ktRagDollXml(three);
  KtFailingPool failing(KtMemorySystem::getDefault());
  int failures = 0;
  for (int64_t n = 0; n < 200; ++n) {
    failing.failAt(n);
    const KtErrorCode code = load(text, {}, &failing);
    EXPECT_EQ(doll->unload(), KtErr::kOk);
    // The ragdoll itself is destroyed before blocks are counted, so memory it keeps until its
    // destructor runs is not mistaken for a leak.
    doll.reset();
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
    // No injected failure means the load ended before reaching the chosen allocation, so all
    // earlier failure points have been tried and this load must have succeeded. The limit of 200
    // only keeps the loop finite.
    if (!failing.injected()) {
      EXPECT_EQ(code, KtErr::kOk);
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << n;
    ++failures;
  }
  // Guards against an empty pass: if the ragdoll stopped using the given pool, the loop would end
  // at once with zero failures and the checks above would prove nothing.
  EXPECT_GT(failures, 3);
}

// Five parts give four joints, since the root has no parent joint. The offset (1, 2, 3) is applied
// on top of the root position in the document.
TEST_F(RagDolls, LoadBuildsPartsJointsGroupsAndBoneMaps) {
  KtTestRagDollShape five;
  five.parts = 5;
  five.rootGeometryType = "5";  // takes a slot, makes no geometry
  ASSERT_EQ(load(ktRagDollXml(five), {1, 2, 3, 0}), KtErr::kOk);
  EXPECT_STREQ(doll->getName(), "testDoll");
  ASSERT_EQ(doll->getPartCount(), 5u);
  EXPECT_EQ(doll->getJointCount(), 4u);
  EXPECT_EQ(doll->rootPart, doll->getPart(0));
  KtVector4 p;
  doll->getPart(0)->body->getPosition(p);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 8.5f) << "(0, 6.5, 0) moved by (1, 2, 3)";
  EXPECT_FLOAT_EQ(p.z, 3.0f);
  EXPECT_EQ(doll->getPart(0)->body->getFirstGeometry(), nullptr) << "type 5 makes no geometry";
  // Five parts less the root, whose type makes no geometry, leave four geometries in use.
  EXPECT_EQ(geometriesInUse(), 4u);
  EXPECT_EQ(doll->getPart(0)->parentJoint, nullptr) << "joint id 65536 is no joint";
  EXPECT_EQ(doll->getPart(2)->parentJoint, doll->getJoint(1));
  ASSERT_EQ(doll->getPart(0)->childJoints.count(), 1u);
  EXPECT_EQ(doll->getPart(0)->childJoints[0], doll->getJoint(0));
  ASSERT_EQ(doll->getGroupCount(), 1u);
  // An unknown body part id in a collision group does not fail the load, unlike an unknown id in a
  // joint, which answers 14. The entry stays in the list as null, so the count is still 2 and code
  // that walks a group must check each entry.
  ASSERT_EQ(doll->getGroup(0)->parts.count(), 2u);
  EXPECT_EQ(doll->getGroup(0)->parts[0], doll->getPart(0));
  EXPECT_EQ(doll->getGroup(0)->parts[1], nullptr) << "body part id 7 of five";
  ASSERT_EQ(doll->getBoneMapCount(), 1u);
  EXPECT_EQ(doll->getBoneMap(0)->boneId, 17u);
  EXPECT_EQ(doll->getJoint(0)->constraint->getRecord()->swingMode, 2);
  EXPECT_EQ(doll->setSimulated(0), KtErr::kOk);
  EXPECT_FALSE(doll->getPart(3)->body->isSimulated());
  EXPECT_EQ(doll->unload(), KtErr::kOk);
  EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u);
  EXPECT_EQ(world->getBodyPool()->getUsed(), 0u);
  EXPECT_EQ(geometriesInUse(), 0u);
  EXPECT_EQ(doll->setSimulated(1), KtErr::kOk) << "nothing left to switch";
}

TEST_F(RagDolls, EmptyDocumentAndHexadecimalCounts) {
  ASSERT_EQ(load(kEmpty), KtErr::kOk);
  EXPECT_EQ(doll->rootPart, nullptr);
  EXPECT_EQ(doll->getPartCount(), 0u);
  std::string maps;
  // Sixteen maps with bone ids 0 to 15. They all name body part 0 although this document has no
  // parts, and the load still succeeds.
  for (int i = 0; i < 16; ++i) maps += "<boneBodyPartMap boneId=\"" + std::to_string(i) + "\" bodyPartId=\"0\"/>";
  const std::string text =
      replaced(kEmpty, "<boneBodyPartMaps count=\"0\"/>", "<boneBodyPartMaps count=\"0x10\">" + maps + "</boneBodyPartMaps>");
  // The count 0x10 must be read as sixteen. Reading it as decimal would stop at the leading 0 and
  // lose the maps.
  ASSERT_EQ(load(text), KtErr::kOk);
  EXPECT_EQ(doll->getBoneMapCount(), 16u);
  EXPECT_EQ(doll->getBoneMap(15)->boneId, 15u);
}

namespace {
// Folds bytes into h by xor and then multiply, relying on unsigned 64-bit wraparound. Passing the
// previous result back in as h chains several blocks into one hash, so the order of the calls
// matters.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

struct SceneResult {
  uint64_t hash = 0;
  bool finite = true;
  float firstEnergy = 0.0f;
  float largestEnergy = 0.0f;
  float lastSpeed = 0.0f;
};

// The energy the step conserves in free fall: positions move with the velocity from before
// gravity's kick, which adds half a step of gravity's work (m g v_y dt / 2) to the plain sum.
float energyOf(const KtPhysicsSimBody* b) {
  const KtVector4& v = b->linearVelocity;
  const KtVector4& w = b->angularVelocity;
  KtVector4 iw;
  // The fourth component is 0 so that only the rotational part of the matrix acts. The result is
  // the angular momentum, and half its dot product with the angular velocity is the rotational
  // energy.
  KtMatrix4::transformVector4(iw, b->worldInertia, {w.x, w.y, w.z, 0});
  // Worked for mass 1 falling from rest with a step of 1/60 s: the height stays put for the first
  // step while v.y becomes -0.1635, which adds 0.0134 of kinetic energy. The last term is then 0.5
  // * 9.81 * -0.1635 / 60 = -0.0134, so the sum does not change.
  return 0.5f * b->mass * (v.x * v.x + v.y * v.y + v.z * v.z) + 0.5f * (w.x * iw.x + w.y * iw.y + w.z * iw.z) +
         b->mass * 9.81f * b->comFrame.col[3].y + 0.5f * b->mass * 9.81f * v.y * kDt;
}

// Four ragdolls of eleven parts dropped on a floor box for 10 s.
SceneResult ragDollScene(KtWorkerSet* workers) {
  KtPhysicsWorldDesc desc = ktWorkerWorldDesc(workers);
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(world, {20, 0.5f, 20, 0}, ktPose(0, 0, 0));
  // Declared after the world, so on any exit the ragdolls are destroyed before the world they were
  // built in.
  std::unique_ptr<KtPhysicsRagDoll> dolls[4];
  for (int d = 0; d < 4; ++d) {
    KtTestRagDollShape s;
    // Places the ragdolls at x = -3, -1, 1 and 3. The load offset below adds a further 0 to 0.3,
    // so no two of them land in quite the same way.
    s.x = 2.0f * static_cast<float>(d) - 3.0f;
    const std::string text = ktRagDollXml(s);
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    dolls[d] = std::make_unique<KtPhysicsRagDoll>(&KtMemorySystem::getDefault(), &world, 0);
    // Tilted a little so they fold as they land.
    EXPECT_EQ(dolls[d]->load(reader, {0.1f * static_cast<float>(d), 0.5f, 0, 0}), KtErr::kOk);
    // As the game's ragdoll component does: geometries take part in contacts once queryable.
    EXPECT_EQ(dolls[d]->setRayQueryable(1), KtErr::kOk);
    // This push adds kinetic energy, so it has to come before the starting energy is measured.
    dolls[d]->getPart(5)->body->setLinearVelocity({1.0f, 0, 0.5f, 0});
  }
  SceneResult r;
  KtPhysicsSimulation& sim = *world.getSimulation();
  auto energy = [&] {
    float e = 0.0f;
    for (auto& d : dolls)
      for (uint32_t i = 0; i < d->getPartCount(); ++i) e += energyOf(d->getPart(i)->body->getRecord());
    return e;
  };
  r.firstEnergy = energy();
  r.largestEnergy = r.firstEnergy;
  for (int s = 0; s < 600; ++s) {
    (void)sim.runStep(kDt);
    const float e = energy();
    // Tracked apart from the maximum because std::fmax ignores a NaN operand, so a NaN energy
    // would leave largestEnergy looking normal.
    r.finite = r.finite && std::isfinite(e);
    r.largestEnergy = std::fmax(r.largestEnergy, e);
  }
  uint64_t h = 1469598103934665603ull;
  for (auto& d : dolls)
    for (uint32_t i = 0; i < d->getPartCount(); ++i) {
      const KtPhysicsSimBody* b = d->getPart(i)->body->getRecord();
      // Hashes the raw bytes of the floats, so even a last-bit difference changes the result. The
      // bodies are visited in a fixed order, whichever worker solved them.
      h = fnv(h, &b->comFrame, sizeof(KtMatrix4));
      h = fnv(h, &b->linearVelocity, sizeof(KtVector4));
      h = fnv(h, &b->angularVelocity, sizeof(KtVector4));
      const KtVector4& v = b->linearVelocity;
      r.lastSpeed = std::fmax(r.lastSpeed, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
  r.hash = h;
  // The hash and speeds are read from the body records above, so unloading has to wait until that
  // loop is done.
  for (auto& d : dolls) (void)d->unload();
  world.destroyObject(floor);
  return r;
}
} // namespace

TEST(RagDollScene, FallsOnAFloorWithoutGainingEnergyComesToRestAndHashesAlikeWithZeroAndThreeWorkers) {
  const SceneResult inline0 = ragDollScene(nullptr);
  EXPECT_TRUE(inline0.finite);
  // The margin of 1 allows for small numerical gains on contact. Energy lost on landing is
  // expected and not limited here.
  EXPECT_LE(inline0.largestEnergy, inline0.firstEnergy + 1.0f) << "no energy gained";
  EXPECT_LT(inline0.lastSpeed, 0.1f) << "at rest after 10 s";
  KtTestWorkers workers(3);
  const SceneResult threaded = ragDollScene(workers.set());
  EXPECT_EQ(threaded.hash, inline0.hash);
  // Pins the exact result of the scene. Any change to the arithmetic, the solving order or the
  // scene setup alters this number, and the message prints the new value.
  EXPECT_EQ(inline0.hash, 13577479945528699260ull) << inline0.hash;
}

