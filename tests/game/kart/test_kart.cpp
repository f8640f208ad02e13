// The kart component's life on the test track's grid: registration, the entrant link, the class
// row and blend, the start transform, hide requests and the registration failure.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "database/database.h"
#include "framework/input/device_input_context.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"

#include <cstdio>

namespace {
// These tests spawn karts into the shared test world and check the links each one makes: kart to
// entrant and back, its place in the kart system, its message subscription and its class row. The
// fixture adds two class rows and a database loaded from them on top of the base world. Most tests
// go through spawn() or spawnGrid(); the ones on counters and object data build their kart by
// hand. Entrant and player data must be set before spawning where the kart reads it at that point.
class KartLife : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // Bits 0 and 1 mark rows KartInfo_0 and KartInfo_1 as present.
    setMask("kart_info._KartInfo_instancebitmask0_", 0x3);
    setValue("kart_info.KartInfo_0._metadata_", "Speedster");
    // The grid's entrants name this row, hence the class index of 1 expected below.
    setValue("kart_info.KartInfo_1._metadata_", "Classic Kart");
    // The database loads from the published values, so publishing comes after the last setValue
    // and before load().
    publishValues();
    database = std::make_unique<Database>(&KtMemorySystem::getDefault());
    database->load(values.get());
  }
  void TearDown() override {
    // The base world goes first, so the database is still there while the karts are taken down.
    KartTestWorld::TearDown();
    database.reset();
  }
  std::unique_ptr<Database> database;
};

TEST_F(KartLife, TheGridKartsRegisterInOrderLinkedToTheirEntrants) {
  // Set before the spawn, because the blend is worked out as the kart is set up: 15 / 30 = 0.5.
  // The other karts have no player level and stay at 0.
  players[0].level = 15;
  spawnGrid();
  ASSERT_EQ(system->getKartCount(), kGridKarts);
  for (int i = 0; i < kGridKarts; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(karts[i], nullptr);
    EXPECT_EQ(karts[i]->getIndex(), i);
    EXPECT_EQ(system->getKart(i), karts[i]);
    EXPECT_EQ(karts[i]->getEntrant(), &entrants[i]);
    EXPECT_EQ(entrants[i].kart, karts[i]);
    EXPECT_EQ(karts[i]->getEntrantId(), entrants[i].id);
    EXPECT_EQ(karts[i]->getClassIndex(), 1) << "the row named by the entrant";
    EXPECT_EQ(karts[i]->getParameters().playModifiers, &entrants[i].playModifierData);
    EXPECT_FLOAT_EQ(karts[i]->getParameters().classBlend, i == 0 ? 0.5f : 0.0f) << "the player's level / 30";
    EXPECT_FLOAT_EQ(KartTestAccess::overtake(*karts[i])[11], -1.0f);
  }
  EXPECT_EQ(system->findKartByEntrantId(102), karts[2]);
  EXPECT_EQ(system->findKartByEntrantId(7), nullptr);
  // One subscription for each of the four karts; destroying a kart must take its own away, as the
  // next test checks.
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("KARTSWITCHEDROUTE")), 4u);
}

TEST_F(KartLife, DestroyUnlinksTheEntrantAndLeavesTheList) {
  spawnGrid();
  Kart* second = karts[1];
  remove(second);
  EXPECT_EQ(entrants[1].kart, nullptr);
  EXPECT_EQ(system->getKartCount(), 3);
  EXPECT_EQ(bus->getSubscriberCount(MessageSystem::hashName("KARTSWITCHEDROUTE")), 3u);
}

TEST_F(KartLife, AKartWithoutRacerHasNoEntrantOrRow) {
  Kart* kart = spawn(0, nullptr);
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(kart->getEntrant(), nullptr);
  // Without an entrant the id reads 0 and the class index -1, so -1 must be ruled out before it is
  // used to pick a row.
  EXPECT_EQ(kart->getEntrantId(), 0u);
  EXPECT_EQ(kart->getClassIndex(), -1);
  EXPECT_EQ(kart->getParameters().playModifiers, nullptr);
  EXPECT_FLOAT_EQ(kart->getParameters().classBlend, 0.0f);
}

TEST_F(KartLife, ARacerPointerFromObjectDataIsRefused) {
  KtComponentInitContext def(&KtMemorySystem::getDefault());
  ASSERT_EQ(def.setName("KartRacer_9"), 0);
  std::snprintf(def.templateName, sizeof(def.templateName), "KartRacer");
  def.id.bytes[0] = 9;
  // Taken from the pool and not the stack, since the definition that receives it also frees it.
  auto* set = ktPoolNew<KtValueList>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  def.instanceOverrides = set;  // the definition owns it
  // The property arrives as a plain number in text. Used as an address it would make the kart
  // follow a pointer to no entrant, so it has to be dropped and the kart left unlinked.
  const std::string xml = R"(<o><values name="kart"><value name="racerPointer" type="uint64" value="0xdead0000"/></values></o>)";
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(reader.findNodeOfType(node, KtXmlReaderNode::kElement), 0);
  ASSERT_EQ(KtValueContainer::readXml(*set, reader), 0);
  (void)reader.end();
  // Capturing starts just before the instance is made, so the message found below comes from the
  // creation.
  KtCaptureLog log;
  KtGameComponentHierarchy* root = nullptr;
  ASSERT_EQ(defs.createInstance(def, root), 0);
  auto* kart = static_cast<Kart*>(KtGameObjectInstance::findComponent(root, &Kart::s_typeInfo));
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(kart->getEntrant(), nullptr);
  EXPECT_TRUE(log.contains("\"racerPointer\" from object data is ignored"));
  (void)root->deactivate();
  // This kart was made straight from the definitions and not by spawn(), so the test deactivates
  // and destroys it itself.
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(KartLife, SetEntrantTellsTheOldEntrantFirstAndIgnoresTheSameOne) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  // The serial records the order of link changes: an unchanged value means no call reached the
  // entrant, and a smaller one means it was told earlier.
  const uint32_t linked = entrants[0].linkSerial;
  kart->setEntrant(&entrants[0], true, true);
  EXPECT_EQ(entrants[0].linkSerial, linked) << "the same entrant changes nothing";
  Entrant fresh;
  kart->setEntrant(&fresh, true, true);
  EXPECT_EQ(entrants[0].kart, nullptr);
  EXPECT_EQ(fresh.kart, kart);
  EXPECT_LT(entrants[0].linkSerial, fresh.linkSerial) << "the old entrant is told first";
  // This also moves the kart off the local entrant before that goes out of scope; the kart lives
  // on until TearDown.
  kart->setEntrant(&entrants[0], false, false);
  EXPECT_EQ(fresh.kart, kart) << "without unlinkOld the old entrant keeps its link";
  EXPECT_EQ(kart->getEntrant(), &entrants[0]);
}

TEST_F(KartLife, OnlyTheFirstTransformIsTheStartTransform) {
  Kart* kart = spawn(2, &entrants[2]);
  ASSERT_NE(kart, nullptr);
  const KtMatrix4* placed = kart->getObjectTransform();
  ASSERT_NE(placed, nullptr);
  // The first call fixes the reset transform. The second, 5 further along x, must leave it alone
  // but still update the scale.
  kart->onTransformChanged(*placed);
  KtMatrix4 moved = *placed;
  moved.col[3].x += 5.0f;
  // An up axis of length 2 is read as a scale of 2 in y, as the scale comes from the lengths of
  // the axes.
  moved.col[1] = KtVector4{0.0f, 2.0f, 0.0f, 0.0f};
  kart->onTransformChanged(moved);
  EXPECT_FLOAT_EQ(kart->getResetTransform().col[3].x, placed->col[3].x);
  EXPECT_FLOAT_EQ(kart->getResetTransform().col[3].z, placed->col[3].z);
  EXPECT_FLOAT_EQ(KartTestAccess::objectScale(*kart).col[1].y, 2.0f);
  EXPECT_NEAR(KartTestAccess::objectScale(*kart).col[0].x, 1.0f, 1e-4f) << "the grid's axes are written to four places";
}

// Force feedback reaches only a local human player's pad, by the effect's place in the list the
// kart's parts name it by; a stop ends only the effect it names.
TEST_F(KartLife, ForceFeedbackGoesOnlyToALocalPlayersDevice) {
  const struct {
    uint32_t effect;
    const char* name;
  } kOrder[] = {{Kart::kFeedbackCollision, "collision"}, {Kart::kFeedbackBoostStartLine, "boost_startline"},
                {Kart::kFeedbackCollisionBubble, "collision_bubble"}, {Kart::kFeedbackPickup, "pickup"},
                {Kart::kFeedbackRumbleStrip, "rumble_strip"}, {Kart::kFeedbackTailwindCollision, "tailwind_collision"}};
  for (const auto& c : kOrder) EXPECT_STREQ(Kart::forceFeedbackName(c.effect), c.name) << c.effect;
  // The count is one past the last effect, so it has no name; setting it below changes nothing and
  // does not clear the running cue.
  EXPECT_EQ(Kart::forceFeedbackName(Kart::kFeedbackEffectCount), nullptr);

  spawnGrid();
  Kart* human = karts[0];
  human->setForceFeedbackEffect(Kart::kFeedbackTakeDamage, 1.0f);
  EXPECT_EQ(human->getCues().forceFeedback, nullptr) << "a player without a pad feels nothing";
  DeviceInputContext pad;
  players[0].input = &pad;
  human->setForceFeedbackEffect(Kart::kFeedbackTakeDamage, 0.5f);
  EXPECT_STREQ(human->getCues().forceFeedback, "take_damage");
  EXPECT_EQ(human->getCues().forceFeedbackStrength, 0.5f);
  human->setForceFeedbackEffect(Kart::kFeedbackEffectCount, 1.0f);
  EXPECT_STREQ(human->getCues().forceFeedback, "take_damage") << "past the list: nothing";
  human->stopForceFeedbackEffect(Kart::kFeedbackPitRepair);
  EXPECT_STREQ(human->getCues().forceFeedback, "take_damage") << "another effect's stop";
  human->stopForceFeedbackEffect(Kart::kFeedbackTakeDamage);
  EXPECT_EQ(human->getCues().forceFeedback, nullptr);
  players[0].remote = 1;
  // The stop above left the cue empty, so a null here shows that this call was refused and not
  // that an old cue was cleared.
  human->setForceFeedbackEffect(Kart::kFeedbackTakeDamage, 1.0f);
  EXPECT_EQ(human->getCues().forceFeedback, nullptr) << "a player on another device";
  // The player is local again and still has the pad, which leaves the computer driver as the only
  // reason for the next refusal.
  players[0].remote = 0;
  karts[1]->setForceFeedbackEffect(Kart::kFeedbackTakeDamage, 1.0f);
  EXPECT_EQ(karts[1]->getCues().forceFeedback, nullptr) << "a computer driver";
  // The pad is local to this test while the players belong to the fixture, so the pointer is
  // cleared before the pad is destroyed.
  players[0].input = nullptr;
}

TEST_F(KartLife, HideRequestsNeverGoBelowZero) {
  Kart kart(nullptr);
  // An argument of 1 takes one hide request away; 0 and 7 each add one. The counter runs 0, 0, 1,
  // 2, 1, the first step being held at 0.
  kart.forceVisible(1);
  EXPECT_EQ(KartTestAccess::hideCounter(kart), 0);
  kart.forceVisible(0);
  kart.forceVisible(7);
  EXPECT_EQ(KartTestAccess::hideCounter(kart), 2);
  kart.forceVisible(1);
  EXPECT_EQ(KartTestAccess::hideCounter(kart), 1);
  // The reset counter wraps: four bumps bring it back to 0 and the fifth gives 1.
  for (int i = 0; i < 4; ++i) kart.bumpResetCounter();
  EXPECT_EQ(kart.getResetCounter(), 0);
  kart.bumpResetCounter();
  EXPECT_EQ(kart.getResetCounter(), 1);
}

TEST_F(KartLife, AFailedRegistrationIsLogged) {
  // This first kart makes the list allocate its room for one, so that the second registration is
  // the one that has to grow it.
  spawn(0, &entrants[0]);
  // The list holds one; after the kart itself (allocation 0) the list must grow, and that fails.
  failFrom(1);
  KtCaptureLog log;
  Kart* kart = spawn(1, &entrants[1]);
  // Allocation works again before the checks and TearDown, which may need memory themselves.
  failFrom(KtFailingPool::kNever);
  ASSERT_NE(kart, nullptr) << "the kart itself still comes";
  EXPECT_EQ(system->getKartCount(), 1);
  // A kart that could not join the list keeps the removed index, so it cannot be taken for the
  // kart at a valid place.
  EXPECT_EQ(kart->getIndex(), Kart::kRemovedIndex);
  EXPECT_TRUE(log.contains("not registered with the kart system (code 12)")) << log.text();
}
} // namespace
