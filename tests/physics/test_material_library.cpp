// Physics materials from a "MATERIALS" document: attributes, defaults, clamps, extension
// blocks, and documents that must load nothing.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A failed parse is recorded with EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value. The document is returned in either case and belongs to the
// caller, while the stream and reader end here.
std::unique_ptr<KtXmlDocument> parse(const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  auto document = std::make_unique<KtXmlDocument>(&KtMemorySystem::getDefault(), 8192);
  EXPECT_EQ(document->load(reader), KtErr::kOk) << text;
  return document;
}

class MaterialLibraryTest : public KtTestWorld {
protected:
  // The base goes first because the library is built on its heap and world. The 10 is the number
  // of extensions the library can register.
  void SetUp() override {
    KtTestWorld::SetUp();
    library = std::make_unique<KtPhysicsMaterialLibrary>(&heap, world.get(), 10);
  }
  // The library goes before the base teardown, while the world and heap it was given still exist.
  void TearDown() override {
    library.reset();
    KtTestWorld::TearDown();
  }
  // The document is kept in the fixture so its tree outlives the call. Each new load replaces the
  // one before, so nodes from an earlier document must not be used afterwards.
  KtErrorCode load(const std::string& text) {
    document = parse(text);
    return library->load(document->getRootElement());
  }

  std::unique_ptr<KtPhysicsMaterialLibrary> library;
  std::unique_ptr<KtXmlDocument> document;
};

// Entries are numbered by MATERIAL children alone: ROAD is 0, OTHER takes no number, and the empty
// element is 1. That second entry shows the defaults, so a changed default should fail here.
TEST_F(MaterialLibraryTest, ReadsEveryAttributeAndKeepsDefaultsForTheRest) {
  ASSERT_EQ(load("<MATERIALS>"
                 "<MATERIAL name='ROAD' restitution='0.25' friction='0.9' cfm='0.02' correctionVel='2'"
                 " minBounceVel='0.5' minSoftK='10' minSoftS='11' maxSoftK='12' maxSoftS='13'"
                 " speedForMaxSoftness='14' dynamicScale='1.5' dynamicThreshold='20' sheet='true'"
                 " red='1' green='2' blue='3' alpha='4'/>"
                 "<OTHER name='SKIP'/>"
                 "<MATERIAL/>"
                 "</MATERIALS>"),
            KtErr::kOk);
  EXPECT_TRUE(library->isLoaded());
  const KtPhysicsMaterialTable& table = simulation().getMaterialTable();
  ASSERT_EQ(table.getCount(), 2u) << "only MATERIAL children count";
  const KtPhysicsMaterial& road = *table.get(0);
  EXPECT_EQ(road.name, KtPhysics::makeTag("ROAD"));
  EXPECT_FLOAT_EQ(road.restitution, 0.25f);
  EXPECT_FLOAT_EQ(road.friction, 0.9f);
  EXPECT_FLOAT_EQ(road.cfm, 0.02f);
  EXPECT_FLOAT_EQ(road.correctionVel, 2.0f);
  EXPECT_FLOAT_EQ(road.minBounceVel, 0.5f);
  EXPECT_FLOAT_EQ(road.minSoftK, 10.0f);
  EXPECT_FLOAT_EQ(road.minSoftS, 11.0f);
  EXPECT_FLOAT_EQ(road.maxSoftK, 12.0f);
  EXPECT_FLOAT_EQ(road.maxSoftS, 13.0f);
  EXPECT_FLOAT_EQ(road.speedForMaxSoftness, 14.0f);
  EXPECT_FLOAT_EQ(road.dynamicScale, 1.5f);
  EXPECT_FLOAT_EQ(road.dynamicThreshold, 20.0f);
  EXPECT_EQ(road.sheet, 1u);
  // Alpha is the top byte, then blue, green and red at the bottom: 4, 3, 2, 1 give 0x04030201.
  EXPECT_EQ(road.colour, 0x04030201u);
  const KtPhysicsMaterial& plain = *table.get(1);
  // No name attribute leaves the tag at 0, so nameless materials all share that value.
  EXPECT_EQ(plain.name, 0u);
  EXPECT_FLOAT_EQ(plain.friction, 0.4f);
  EXPECT_EQ(plain.colour, 0xb4ffffffu);
  // Compares addresses: the lookup must give the entry in the table, not a copy of it.
  EXPECT_EQ(table.find(KtPhysics::makeTag("ROAD")), &road);
}

// Out-of-range channels go to the nearer end of 0 to 255, so 300 becomes 255 and -5 becomes 0. A
// channel that is not a number is treated as absent. A name that is not four characters long costs
// the material its tag but does not fail the load.
TEST_F(MaterialLibraryTest, ColourChannelsAreClampedAndNamesMustHaveFourCharacters) {
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='GRASS' alpha='300' red='-5' green='x'/></MATERIALS>"), KtErr::kOk);
  const KtPhysicsMaterial& m = *world->getMaterial(0);
  EXPECT_EQ(m.colour >> 24, 255u) << "alpha 300";
  EXPECT_EQ(m.colour & 0xffu, 0u) << "red -5";
  EXPECT_EQ((m.colour >> 8) & 0xffu, 255u) << "an unreadable channel keeps its default";
  EXPECT_EQ(m.name, 0u) << "five characters";
}

// The root is checked before the table is set up, so a refused document leaves the table
// uninitialised and a correct one can still be loaded. A null root gets the same code.
TEST_F(MaterialLibraryTest, AWrongRootLoadsNothingAndLeavesTheLibraryLoadable) {
  KtCaptureLog log;
  EXPECT_EQ(load("<MATERIAL name='ROAD'/>"), KtErr::kMalformed);
  EXPECT_TRUE(log.contains("is not <MATERIALS>"));
  EXPECT_FALSE(library->isLoaded());
  EXPECT_FALSE(simulation().getMaterialTable().isInitialised());
  EXPECT_EQ(library->load(nullptr), KtErr::kMalformed);
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='ROAD'/></MATERIALS>"), KtErr::kOk);
  EXPECT_TRUE(library->isLoaded());
  // The answer is kOk although nothing was read: the count stays at 1, not 2. A caller cannot tell
  // from the code that its document was ignored.
  EXPECT_EQ(load("<MATERIALS><MATERIAL/><MATERIAL/></MATERIALS>"), KtErr::kOk) << "a second load does nothing";
  EXPECT_EQ(simulation().getMaterialTable().getCount(), 1u);
}

// Eight bytes, which matters for the padding worked out below.
struct Surface {
  float grip;
  // Set by the parser, so a test can tell a block that was parsed from one that was merely
  // cleared.
  uint32_t seen;
};

// Called once per material for each registered extension, with that extension's block inside the
// entry. It writes eight bytes, so the registered size must be at least that.
void parseSurface(void* block, const KtIXmlTreeNode* element) {
  Surface* s = static_cast<Surface*>(block);
  (void)element->getAttributeFloat("grip", s->grip);  // absent: stays as cleared
  s->seen = 1;
}

// Blocks are laid out after the material in the order of registration, each padded to a multiple
// of 16. The 20-byte block takes 32 and the 8-byte one takes 16, so the second starts at base + 32
// and an entry grows by 48.
TEST_F(MaterialLibraryTest, ExtensionBlocksFollowEveryEntryAndParseTheirAttributes) {
  const uint32_t base = KtPhysicsMaterialTable::getEntrySize(16);
  EXPECT_EQ(library->registerExtension(20, parseSurface, 5), 0);
  EXPECT_EQ(library->registerExtension(sizeof(Surface), parseSurface, 6), 1);
  EXPECT_EQ(library->getExtension(0)->offset, base);
  EXPECT_EQ(library->getExtension(1)->offset, base + 32) << "20 bytes padded to 32";
  EXPECT_EQ(library->getExtension(1)->userWord, 6u);
  EXPECT_EQ(library->getExtraSize(), 48u);
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='ROAD' grip='0.75'/><MATERIAL name='ICE_'/></MATERIALS>"), KtErr::kOk);
  EXPECT_EQ(simulation().getMaterialTable().getStride(), base + 48);
  for (uint32_t i = 0; i < 2; ++i) {
    // An extension's offset counts from the start of the entry, so its block is reached by adding
    // it to the material's address as bytes.
    uint8_t* entry = reinterpret_cast<uint8_t*>(world->getMaterial(i));
    const Surface* second = reinterpret_cast<const Surface*>(entry + library->getExtension(1)->offset);
    EXPECT_EQ(second->seen, 1u);
    // ICE_ has no grip attribute, so its value is the 0 left by clearing the block.
    EXPECT_FLOAT_EQ(second->grip, i == 0 ? 0.75f : 0.0f);
  }
  // The entries are already laid out with the stride checked above, so a new block would have no
  // room in them.
  EXPECT_EQ(library->registerExtension(4, parseSurface, 0), -1) << "after a load";
}

// Registration answers with the extension's index, here 0 to 9, and with -1 once the ten places
// are taken. A library with no places refuses the first one.
TEST_F(MaterialLibraryTest, RegistrationStopsWhenFull) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(library->registerExtension(4, parseSurface, 0), i);
  EXPECT_EQ(library->registerExtension(4, parseSurface, 0), -1);
  EXPECT_EQ(library->getCount(), 10);
  KtPhysicsMaterialLibrary none(&heap, world.get(), 0);
  EXPECT_EQ(none.registerExtension(4, parseSurface, 0), -1);
}

// The table set up beforehand holds one material and the document has two. The load is refused as
// a whole: entry 0 keeps its name of 0, so not even the material that would fit is written.
TEST_F(MaterialLibraryTest, ATableSetUpEarlierTooSmallForTheDocumentIsNotWrittenPast) {
  ASSERT_EQ(world->initMaterialTable(1, 0, 16), KtErr::kOk);
  KtCaptureLog log;
  EXPECT_EQ(load("<MATERIALS><MATERIAL name='ROAD'/><MATERIAL name='ICE_'/></MATERIALS>"), KtErr::kNoRoom);
  EXPECT_TRUE(log.contains("cannot take 2"));
  EXPECT_FALSE(library->isLoaded());
  EXPECT_EQ(world->getMaterial(0)->name, 0u);
}

// Names need not be unique. A lookup that stopped at the first match would miss entry 1, which is
// why word B is checked there.
TEST_F(MaterialLibraryTest, UserWordsGoToEveryEntryOfTheName) {
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='ROAD'/><MATERIAL name='ROAD'/><MATERIAL/></MATERIALS>"), KtErr::kOk);
  library->setUserWordA(KtPhysics::makeTag("ROAD"), 3);
  library->setUserWordB(KtPhysics::makeTag("ROAD"), 4);
  EXPECT_EQ(world->getMaterial(0)->userWordA, 3u);
  EXPECT_EQ(world->getMaterial(1)->userWordB, 4u);
  EXPECT_EQ(world->getMaterial(2)->userWordA, 0u);
}

void countContact(KtPhysicsContact& contact) { ++contact.words[1]; }
// Answers 1 until countContact has touched the contact and 0 afterwards, which lets the test below
// show that both functions worked on the same contact.
int32_t keepContact(KtPhysicsContact& contact) { return contact.words[1] == 0 ? 1 : 0; }

// A rule is set by tag and reaches both GATE entries, 0 and 2, leaving WOOD without one. Setting
// it again replaces the earlier rule on both.
TEST_F(MaterialLibraryTest, ContactRulesGoToEveryMaterialOfTheirTagAndALaterOneOverwrites) {
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='GATE'/><MATERIAL name='WOOD'/><MATERIAL name='GATE'/></MATERIALS>"), KtErr::kOk);
  library->setMaterialContactCallback(KtPhysics::makeTag("GATE"), &countContact);
  library->setMaterialFilterCallback(KtPhysics::makeTag("GATE"), &keepContact);
  for (uint32_t i : {0u, 2u}) {
    EXPECT_EQ(KtPhysicsMaterialLibrary::getContactCallback(world->getMaterial(i)), &countContact);
    EXPECT_EQ(KtPhysicsMaterialLibrary::getFilterCallback(world->getMaterial(i)), &keepContact);
  }
  EXPECT_EQ(KtPhysicsMaterialLibrary::getContactCallback(world->getMaterial(1)), nullptr);
  // A null material is allowed and simply has no rule.
  EXPECT_EQ(KtPhysicsMaterialLibrary::getFilterCallback(nullptr), nullptr);
  KtPhysicsContact contact;
  // The call raises words[1] from 0 to 1, so the filter on the next line answers 0.
  KtPhysicsMaterialLibrary::getContactCallback(world->getMaterial(0))(contact);
  EXPECT_EQ(KtPhysicsMaterialLibrary::getFilterCallback(world->getMaterial(2))(contact), 0);
  // Passing null is how a rule is taken away.
  library->setMaterialContactCallback(KtPhysics::makeTag("GATE"), nullptr);
  EXPECT_EQ(KtPhysicsMaterialLibrary::getContactCallback(world->getMaterial(2)), nullptr);
}


// The step's contacts meet their materials' rules before the solve.
void dropResponse(KtPhysicsContact& contact) { contact.words[0] |= 1u; }
// The counters are globals because a material rule gets just the contact, with no user pointer to
// carry a log.
int g_ruleCalls = 0;
void countOnly(KtPhysicsContact&) { ++g_ruleCalls; }
// Starts at -1 so that a report with a limit of 0 can be told from no report at all.
float g_reportedLimit = -1.0f;
uint32_t g_reportedWord = 0;
// Overwrites the earlier values, so the test sees the last contact reported.
void recordLimit(const KtPhysicsContact& contact, float, int32_t, uintptr_t) {
  g_reportedLimit = contact.contactLimit;
  g_reportedWord = contact.words[0];
}

// Two runs over the same floor differ in the rule alone. The counting rule is the control: it
// shows that the box rests when a rule leaves the contact as it is, so the fall in the second run
// comes from the word set by dropResponse.
TEST_F(MaterialLibraryTest, ARuleThatDropsTheResponseLetsABoxFallThroughAndTheContactIsStillReported) {
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='WOOD'/><MATERIAL name='GATE'/></MATERIALS>"), KtErr::kOk);
  KtPhysicsGeometryDesc floorDesc;
  floorDesc.typeParams.vec[0] = {10, 0.5f, 10, 0};
  floorDesc.rayQueryable = 1;
  // Ties the floor to the GATE rule. The box is given no material, so a rule on one side of the
  // contact is enough.
  floorDesc.materialId = KtPhysics::makeTag("GATE");
  KtPhysicsFixedObjectDesc fixed;
  fixed.geometries[0] = world->createBoxGeometry(floorDesc, nullptr);
  fixed.geometryCount = 1;
  fixed.transform = ktTranslation(0, 0, 0);
  fixed.hasTransform = 1;
  KtPhysicsFixedObject* floor = world->createFixedObject(fixed);
  ASSERT_NE(floor, nullptr);
  const struct Case {
    KtPhysicsMaterialContactCallback rule;
    bool fallsThrough;
  } kCases[] = {{&countOnly, false}, {&dropResponse, true}};
  for (const Case& c : kCases) {
    // Replaces the rule of the run before. The globals are reset with it so neither run sees the
    // other's results.
    library->setMaterialContactCallback(KtPhysics::makeTag("GATE"), c.rule);
    g_ruleCalls = 0;
    g_reportedLimit = -1.0f;
    g_reportedWord = 0;
    KtPhysicsGeometryDesc boxDesc;
    boxDesc.typeParams.vec[0] = {0.5f, 0.5f, 0.5f, 0};
    boxDesc.massOrDensity = 1.0f;
    boxDesc.isDensity = 1;
    boxDesc.rayQueryable = 1;
    KtPhysicsRigidBodyDesc body;
    body.geometries[0] = world->createBoxGeometry(boxDesc, nullptr);
    ASSERT_NE(body.geometries[0], nullptr);
    // The report callback sits on the box's geometry, apart from the floor's material rule, so one
    // contact passes through both.
    body.geometries[0]->setContactCallback(&recordLimit, 0);
    body.geometryCount = 1;
    // The box's bottom starts at 1.2 - 0.5 = 0.7, above the floor's top at 0.5, so it has to fall
    // 0.2 before there is a contact.
    body.transform = ktTranslation(0, 1.2f, 0);
    body.hasTransform = 1;
    body.startSimulated = 1;
    KtPhysicsRigidBody* box = world->createRigidBody(body);
    ASSERT_NE(box, nullptr);
    // Ninety steps of 1/60 s are 1.5 s, with each step finished before the next begins.
    for (int s = 0; s < 90; ++s) {
      world->step(1.0f / 60.0f);
      world->finishStep();
    }
    KtVector4 p;
    box->getPosition(p);
    if (c.fallsThrough) {
      EXPECT_LT(p.y, -1.0f) << "the dropped contacts hold nothing";
      EXPECT_EQ(g_reportedLimit, 0.0f) << "reported as left out of the solve";
      EXPECT_EQ(g_reportedWord, 1u) << "with the rule's word";
    } else {
      // Resting height is the floor's top plus half the box: 0.5 + 0.5 = 1.
      EXPECT_NEAR(p.y, 1.0f, 0.05f) << "rests on the floor";
      EXPECT_GT(g_ruleCalls, 0) << "the rule saw the contacts";
      EXPECT_EQ(g_reportedWord, 0u);
    }
    world->destroyObject(box);
  }
  world->destroyObject(floor);
}


// Bodies out of the simulation and moved by transform (weapons) that report their contacts.
int g_tagRuleCalls = 0;
// Counts calls of the TRAP material's rule, while countReport counts what the geometries report.
// The test needs both to tell a rule that ran from a contact that was reported.
void countTagged(KtPhysicsContact&) { ++g_tagRuleCalls; }
int g_reports = 0;
void countReport(const KtPhysicsContact&, float, int32_t, uintptr_t) { ++g_reports; }

// Runs the same overlapping pair twice, first as plain bodies out of the simulation and then as
// reporting ones. In both runs they must stay exactly where they were put; in the second their
// contacts must be seen as well.
TEST_F(MaterialLibraryTest, ABodyMovedByTransformThatReportsMeetsFloorAndItsKindButPushesAndWakesNothing) {
  ASSERT_EQ(load("<MATERIALS><MATERIAL name='WOOD'/><MATERIAL name='TRAP'/></MATERIALS>"), KtErr::kOk);
  library->setMaterialContactCallback(KtPhysics::makeTag("TRAP"), &countTagged);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {10, 0.5f, 10, 0}, ktTranslation(0, 0, 0));
  ASSERT_NE(floor, nullptr);
  // a tagged sphere resting on the floor, a second overlapping it, and a ball dropped onto the first
  auto moved = [&](float x, float y) {
    KtPhysicsGeometryDesc g;
    g.typeParams.f[0] = 0.5f;
    g.massOrDensity = 10.0f;
    g.rayQueryable = 1;
    g.materialId = KtPhysics::makeTag("TRAP");
    KtPhysicsRigidBodyDesc d;
    d.geometries[0] = world->createSphereGeometry(g);
    d.geometries[0]->setContactCallback(&countReport, 0);
    d.geometryCount = 1;
    d.transform = ktTranslation(x, y, 0);
    d.hasTransform = 1;
    d.gravityScale = 0.0f;
    return world->createRigidBody(d);
  };
  for (int reports : {0, 1}) {
    // The sphere's bottom is at 0.9 - 0.5 = 0.4, which is 0.1 inside the floor. The second one is
    // 0.8 away with radii adding to 1, so the two overlap by 0.2 from the start.
    KtPhysicsRigidBody* a = moved(0, 0.9f);
    KtPhysicsRigidBody* b = moved(0.8f, 0.9f);
    // only a reporting body lets a simulated one through: a plain one would be woken by it
    KtPhysicsRigidBody* ball = reports == 1 ? ktMakeSphere(*world, 0.5f, ktTranslation(0, 2.2f, 0)) : nullptr;
    for (KtPhysicsRigidBody* body : {a, b}) {
      body->setSimulated(0);
      body->setReportsContacts(reports);
      // Refreshed after both switches, so the steps below start with the bodies' new state in the
      // broadphase.
      body->updateBroadphase();
    }
    g_tagRuleCalls = 0;
    g_reports = 0;
    for (int s = 0; s < 60; ++s) {
      world->step(1.0f / 60.0f);
      world->finishStep();
    }
    // The ball's position is filled in and read in the reporting run alone, since the plain run
    // has no ball.
    KtVector4 pa, pb, pBall;
    a->getPosition(pa);
    b->getPosition(pb);
    if (ball != nullptr) ball->getPosition(pBall);
    EXPECT_FALSE(a->isSimulated()) << reports << ": never woken";
    EXPECT_FALSE(b->isSimulated()) << reports;
    // Compared exactly, with no tolerance: even a tiny push from the floor would show.
    EXPECT_EQ(pa.y, 0.9f) << reports << ": never pushed";
    EXPECT_EQ(pb.x, 0.8f) << reports;
    if (reports == 1) {
      EXPECT_GT(g_tagRuleCalls, 0) << "the two tagged spheres meet through their rule";
      // More than 60 reports in 60 steps needs more than one per step on average, so a single
      // contact reported once a step would not pass.
      EXPECT_GT(g_reports, 60) << "the floor and each other, every step";
      // The floor's top plus the ball's radius is 1. Had the sphere at 0.9 held it, the ball would
      // have stopped near 1.9.
      EXPECT_NEAR(pBall.y, 1.0f, 0.05f) << "the ball rests on the floor through the sphere: it holds nothing";
    } else {
      EXPECT_EQ(g_tagRuleCalls, 0) << "a plain body out of the simulation meets nothing fixed nor its kind";
    }
    if (ball != nullptr) world->destroyObject(ball);
    world->destroyObject(a);
    world->destroyObject(b);
  }
  world->destroyObject(floor);
}

} // namespace
