// Attachment points from the game-value definitions: the system reads "attachment" /
// "attachment_collection", an "AttachmentHelper" component creates its object's points from the
// definition it names and follows live offsets, and an "AutoAttacher" attaches its targets.
#include "effects_fixture.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "track/effects/attachment_helper_system.h"
#include "track/effects/auto_attacher.h"

#include <map>
#include <memory>

namespace track_test {
namespace {

// Checks how attachment points described by game values reach live objects. The fixture collects
// named values, fills a database, lets the system read its definitions and registers the helper
// and attacher factories before reading these templates. Spawned carriers then look up the
// definition their CollectionName gives, and tests attach objects through the helper or the
// attacher. The system's update attaches targets and picks up changed offsets; the hierarchy's
// update afterwards computes world positions.
const char* const kCarrierTemplates = R"(<templates count="2">
  <template name="Carrier"><components size="4">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/><component name="helper" type="AttachmentHelper"/><component name="auto" type="AutoAttacher"/></component>
  </components><defaults><values name="helper"><value name="CollectionName" type="shortname" value="trophy"/></values></defaults></template>
  <template name="Stranger"><components size="3">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/><component name="helper" type="AttachmentHelper"/></component>
  </components><defaults><values name="helper"><value name="CollectionName" type="shortname" value="Trophy"/></values></defaults></template>
</templates>)";

class AttachmentDefinitions : public EffectsFixture {
protected:
  // The base constructor has already built the world. Values are gathered first and written to the
  // database in one pass, so their order here does not matter; the definitions are read before any
  // carrier can be spawned.
  AttachmentDefinitions() : system(&heap()) {
    // definition 0 "kart": one point; definition 1 "trophy": base, Lid (a "Node": bone), handle
    value("attachment._attachment_collection_instancebitmask0_", GameValueCode::kInt, "3");
    value("attachment.attachment_collection_0._metadata_", GameValueCode::kString, "kart");
    value("attachment.attachment_collection_0._attachment_point_instancebitmask0_", GameValueCode::kInt, "1");
    point(0, 0, "roof", "Offset", "0,1,0");
    value("attachment.attachment_collection_1._metadata_", GameValueCode::kString, "trophy");
    // Each set bit announces a slot: 7 is binary 111, so points 0, 1 and 2 exist, while the kart's
    // mask of 1 announces point 0 alone.
    value("attachment.attachment_collection_1._attachment_point_instancebitmask0_", GameValueCode::kInt, "7");
    // Written in lower case where other points have "Offset"; the first test expects the same type
    // for both.
    point(1, 0, "base", "offset", "1,0,0");
    point(1, 1, "Lid", "Node", "0,2,0");
    point(1, 2, "handle", "Offset", "0,0,3");
    database = std::make_unique<GameValueDatabase>(&heap(), nullptr);
    // The map hands the hashes over in ascending order, whatever the order of the calls above.
    for (const auto& [hash, v] : pending) EXPECT_EQ(database->setValue(hash, v.first, v.second.c_str(), GameValueDatabase::kMain), 0);
    system.worldObjects = &module;
    system.attachSystem = &hierarchy;
    EXPECT_EQ(system.readDefinitions(database.get()), 0);
    EXPECT_EQ(system.registerFactories(*builder.getDefinitions(), &pool), 0);
    readTemplates(kCarrierTemplates);
  }
  // Runs before the base destructor, so the helpers and attachers are destroyed while their
  // factories and system still exist. Unregistering here also comes before the base counts the
  // pool these factories were registered with.
  ~AttachmentDefinitions() override {
    for (KtWorldObjectHandle object : owners) (void)control.destroyInstance(object);
    // Emptied so the base destructor does not destroy the same handles a second time.
    owners.clear();
    hierarchy.detachAll();
    (void)module.destroyAll();
    system.unregisterFactories(*builder.getDefinitions());
  }
  // Keeps its own copy of the text, so callers may pass temporaries. A second call with the same
  // name replaces the first value.
  void value(const char* name, uint8_t code, const char* text) { pending[GameValueDatabase::hashName(name)] = {code, text}; }
  // Builds keys such as "attachment.attachment_collection_1.attachment_point_2.at_offset". The
  // bone name is written for offset points too, so the type alone tells the two kinds apart.
  void point(int definition, int slot, const char* name, const char* type, const char* offset) {
    const std::string base = "attachment.attachment_collection_" + std::to_string(definition) + ".attachment_point_" + std::to_string(slot) + ".";
    value((base + "_metadata_").c_str(), GameValueCode::kString, name);
    value((base + "at_type").c_str(), GameValueCode::kString, type);
    value((base + "at_offset").c_str(), GameValueCode::kFloatList, offset);
    value((base + "at_bonename").c_str(), GameValueCode::kString, "bone_lid");
  }
  // A failed spawn is reported and gives null, and only real objects join the owners to be
  // destroyed.
  KtWorldObjectHandle spawn(const char* templateName) {
    KtWorldObjectHandle object = nullptr;
    EXPECT_EQ(control.spawnInstance(templateName, object, nullptr), 0);
    if (object != nullptr) owners.push_back(object);
    return object;
  }
  // The cast is valid because the lookup uses the type information of T itself. A null object
  // gives null, so one check on the result also covers a failed spawn.
  template <class T>
  static T* find(KtWorldObjectHandle object) {
    return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object->root, &T::s_typeInfo)) : nullptr;
  }
  static KtWorldObjectComponent* rootOf(KtWorldObjectHandle object) { return static_cast<KtWorldObjectComponent*>(object->root); }
  // Where the hierarchy's last update placed the object (its transform stays the local one).
  KtVector4 worldAt(KtWorldObjectHandle object) {
    for (uint32_t i = 0; i < hierarchy.getNodeCount(); ++i)
      if (hierarchy.getNode(i)->object == object->root) return hierarchy.getNode(i)->worldTransform.col[3];
    // A position no test expects, so an object without a node fails the comparison instead of
    // passing as the origin.
    return KtVector4{-1, -1, -1, -1};
  }

  std::map<uint32_t, std::pair<uint8_t, std::string>> pending;
  // Declared before the system and so destroyed after it: the definitions keep pointers to the
  // database's entries.
  std::unique_ptr<GameValueDatabase> database;
  AttachmentHelperSystem system;
};

TEST_F(AttachmentDefinitions, DefinitionsAreFoundByExactNameAndPointsIgnoringCase) {
  ASSERT_EQ(system.getDefinitionCount(), 2u);
  const AttachmentDefinition* trophy = system.findDefinition("trophy");
  ASSERT_NE(trophy, nullptr);
  EXPECT_EQ(system.findDefinition("Trophy"), nullptr) << "definitions are case-sensitive";
  ASSERT_EQ(trophy->points.count(), 3u);
  const struct {
    uint32_t index;
    uint32_t type;
  } types[] = {{0, AttachmentPointDefinition::kOffset}, {1, AttachmentPointDefinition::kBone}, {2, AttachmentPointDefinition::kOffset}};
  // The indices follow the slots: base 0, Lid 1, handle 2.
  for (const auto& t : types) EXPECT_EQ(trophy->points[t.index].type, t.type) << "\"Node\" is a bone point, \"offset\" an offset one";
  KtWorldObjectHandle carrier = spawn("Carrier");
  auto* helper = find<AttachmentHelper>(carrier);
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->getDefinition(), trophy);
  EXPECT_EQ(helper->findPointIndex("HANDLE"), 2);
  EXPECT_EQ(helper->findPointIndex("lid"), 1);
  EXPECT_EQ(helper->findPointIndex("spout"), -1);
  KtWorldObjectHandle stranger = spawn("Stranger");
  // The unknown name does not stop the spawn; the helper exists with no definition and no points,
  // and the log names what was not found.
  EXPECT_EQ(find<AttachmentHelper>(stranger)->getDefinition(), nullptr) << "\"Trophy\" names no definition";
  EXPECT_EQ(find<AttachmentHelper>(stranger)->getPointCount(), 0u);
  EXPECT_TRUE(log.contains("no definition \"Trophy\""));
}

TEST_F(AttachmentDefinitions, AnIndexOutsideTheDefinitionAnswers2) {
  KtWorldObjectHandle carrier = spawn("Carrier");
  KtWorldObjectHandle cup = spawn("Owner");
  auto* helper = find<AttachmentHelper>(carrier);
  // Cleared so the message checked below can only come from the calls in this test.
  log.clear();
  // The trophy has points 0 to 2, so 3 is the first index past the end.
  for (int32_t index : {-1, 3, 1000})
    EXPECT_EQ(helper->attachAtWorldObject(index, cup), KtErr::kNotFound) << index;
  EXPECT_TRUE(log.contains("no point 3 of 3")) << log.text();
  EXPECT_EQ(helper->attachByName("spout", cup), KtErr::kNotFound);
  ASSERT_EQ(helper->attachByName("Handle", cup), 0);
  EXPECT_EQ(parentOf(cup), carrier->root);
  EXPECT_EQ(helper->detachWorldObject(cup), 0);
}

TEST_F(AttachmentDefinitions, TheAutoAttacherAttachesItsSetTargetsAtTheirPoints) {
  KtWorldObjectHandle carrier = spawn("Carrier");
  KtWorldObjectHandle first = spawn("Owner");
  KtWorldObjectHandle third = spawn("Owner");
  auto* attacher = find<AutoAttacher>(carrier);
  ASSERT_NE(attacher, nullptr);
  EXPECT_EQ(attacher->targetCount, 0u) << "no object properties";
  // A target's position in the array chooses its point: slot 0 goes to the base and slot 2 to the
  // handle. Slot 1 stays empty, and the count of 2 is the number of targets set, not the last slot
  // used.
  attacher->targets[0] = first->id;
  attacher->targets[2] = third->id;
  attacher->targetCount = 2;
  // Moved away from the origin so that the reset to the identity can be seen.
  rootOf(first)->transform.col[3] = KtVector4{50, 0, 0, 1};
  log.clear();
  EXPECT_EQ(system.update(0.0f), 0);
  EXPECT_EQ(attacher->attachedCount, 2u);
  EXPECT_EQ(parentOf(first), carrier->root);
  EXPECT_EQ(parentOf(third), carrier->root);
  EXPECT_TRUE(log.contains("attached at point 0 (base)")) << log.text();
  EXPECT_TRUE(log.contains("attached at point 2 (handle)"));
  EXPECT_FLOAT_EQ(rootOf(first)->transform.col[3].x, 0.0f) << "set to the identity before attaching";
  // Attaching alone does not place the object; its node's world transform is read only after this
  // update.
  EXPECT_EQ(hierarchy.updateAll(), 0);
  EXPECT_FLOAT_EQ(worldAt(third).z, 3.0f) << "at the handle's offset";
  // A second update must not attach the targets again, or the count would rise above 2.
  EXPECT_EQ(system.update(0.0f), 0);
  EXPECT_EQ(attacher->attachedCount, 2u) << "each once";
  EXPECT_EQ(attacher->deactivate(), 0);
  EXPECT_EQ(attacher->attachedCount, 0u);
  EXPECT_EQ(parentOf(first), nullptr) << "deactivation detaches what it attached";
}

TEST_F(AttachmentDefinitions, AChangedOffsetMovesTheAttachedObjectOnTheNextUpdate) {
  KtWorldObjectHandle carrier = spawn("Carrier");
  KtWorldObjectHandle cup = spawn("Owner");
  auto* helper = find<AttachmentHelper>(carrier);
  ASSERT_EQ(helper->attachAtWorldObject(0, cup), 0);
  EXPECT_EQ(hierarchy.updateAll(), 0);
  EXPECT_FLOAT_EQ(worldAt(cup).x, 1.0f);
  // a live tuning change: the kept entry sees it
  const GameValueEntry* offset = system.findDefinition("trophy")->points[0].offset;
  // The definition points to the database's own entry and holds no copy, so writing through the
  // pointer acts like a change made while the game runs.
  auto* list = const_cast<GameValueFloatList*>(static_cast<const GameValueFloatList*>(offset->value));
  list->list[0] = 4.0f;
  // The order matters: the system first carries the new offset to the attachment, then the
  // hierarchy computes the position from it. The cup moves from x = 1 to x = 4 without being
  // attached again.
  EXPECT_EQ(system.update(0.0f), 0);
  EXPECT_EQ(hierarchy.updateAll(), 0);
  EXPECT_FLOAT_EQ(worldAt(cup).x, 4.0f);
  EXPECT_FLOAT_EQ(helper->offsetCache[0].x, 4.0f);
  EXPECT_EQ(helper->detachWorldObject(cup), 0);
}

} // namespace
} // namespace track_test
