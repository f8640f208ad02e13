// Component trees: operation order, failures that stop a hierarchy, findComponent, property
// levels and factory lookup.
#include "world/kt_world_fixture.h"

#include "world/kt_component_init_context.h"

namespace {
// One template with a nested group is turned into component trees, and the order, failures and
// lookups of those trees are checked. The shared journal records what the test components do, and
// failOn names the journal entry at which an operation is to fail. The names a, b and c follow the
// order of the document, with b one level deeper inside grp, so the journal shows how the walk
// goes through the levels. Successful trees are destroyed at the end through the same definitions
// that created them.
const char* const kKart = R"(<templates count="1">
  <template name="Kart">
    <components size="5">
      <component name="root" type="WorldObject">
        <component name="a" type="TestComp"/>
        <component name="grp" type="TestGroup">
          <component name="b" type="TestComp"/>
        </component>
        <component name="c" type="TestComp"/>
      </component>
    </components>
    <defaults>
      <values name="a"><value name="speed" type="int32" value="1"/></values>
      <values name="b"><value name="speed" type="int32" value="2"/></values>
      <values name="c"><value name="speed" type="int32" value="3"/></values>
    </defaults>
  </template>
</templates>)";

class ComponentTree : public KtWorldTest {
protected:
  // The template is read before every test, and a failure here ends the test before its body runs.
  void SetUp() override { ASSERT_EQ(readTemplates(kKart), 0); }
  // ASSERT macros need a function returning void, so a failure is only recorded here and the root
  // may come back null. Callers check for that before using it.
  KtGameComponentHierarchy* build(KtComponentInitContext& def) {
    KtGameComponentHierarchy* root = nullptr;
    EXPECT_EQ(defs.createInstance(def, root), 0);
    return root;
  }
};

TEST_F(ComponentTree, OperationsRunChildrenFirstInArrayOrderAndDestroyLastToFirst) {
  KtGameComponentHierarchy* root = build(*makeDefinition("Kart_01", "Kart", 1));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->activate(), 0);
  EXPECT_EQ(root->deactivate(), 0);
  EXPECT_EQ(defs.destroyInstance(root), 0);
  // The group is walked in its place between a and c, which puts b in the middle although it is a
  // level deeper. Destruction goes backwards through the arrays and gives c, b, a.
  const std::vector<std::string> expected = {"init a",       "init b",       "init c",      "activate a",
                                             "activate b",   "activate c",   "deactivate a", "deactivate b",
                                             "deactivate c", "destroy c",    "destroy b",   "destroy a"};
  EXPECT_EQ(g_journal, expected);
}

TEST_F(ComponentTree, ThreeLevelsLandUnderTheParentsTheirElementsName) {
  KtGameComponentHierarchy* root = build(*makeDefinition("Kart_01", "Kart", 1));
  ASSERT_NE(root, nullptr);
  // Five components are listed, but b belongs to grp, so the root has three direct children.
  ASSERT_EQ(root->childCount, 3u);
  EXPECT_STREQ(root->children[0]->name.text, "a");
  EXPECT_STREQ(root->children[1]->name.text, "grp");
  EXPECT_STREQ(root->children[2]->name.text, "c");
  auto* group = static_cast<KtGameComponentHierarchy*>(root->children[1]);
  ASSERT_EQ(group->childCount, 1u);
  EXPECT_STREQ(group->children[0]->name.text, "b");
  EXPECT_EQ(group->children[0]->parent, group);
  EXPECT_EQ(group->parent, root);
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(ComponentTree, AFailingChildStopsItsHierarchyAndTheRestStaysAlive) {
  KtGameComponentHierarchy* root = build(*makeDefinition("Kart_01", "Kart", 1));
  ASSERT_NE(root, nullptr);
  g_journal.clear();
  KtTestComponent::failOn = "activate b";
  // The failing call still writes its entry. The code from b stops grp and then the root, so c is
  // not activated.
  EXPECT_EQ(root->activate(), KtTestComponent::kFailCode);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"activate a", "activate b"}));

  g_journal.clear();
  // Destruction starts at the last child, so a failure in c leaves b and a untouched.
  KtTestComponent::failOn = "destroy c";
  EXPECT_EQ(defs.destroyInstance(root), KtTestComponent::kFailCode);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"destroy c"}));
  ASSERT_NE(root->children[0], nullptr);  // the other children and the root are alive
  // With the fault removed, the same tree can be destroyed in full, which shows that the failed
  // attempt left it in a usable state.
  KtTestComponent::failOn.clear();
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(ComponentTree, AFailingInitialiseDestroysTheWholeTree) {
  KtTestComponent::failOn = "init b";
  KtGameComponentHierarchy* root = nullptr;
  EXPECT_EQ(defs.createInstance(*makeDefinition("Kart_01", "Kart", 1), root), KtTestComponent::kFailCode);
  EXPECT_EQ(root, nullptr);
  // c was not initialised, yet it is destroyed like the others: all components are created before
  // the first is initialised, so the clean-up covers the whole tree.
  EXPECT_EQ(g_journal, (std::vector<std::string>{"init a", "init b", "destroy c", "destroy b", "destroy a"}));
}

TEST_F(ComponentTree, FindComponentLooksAtDirectChildrenOnly) {
  KtGameComponentHierarchy* root = build(*makeDefinition("Kart_01", "Kart", 1));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(KtGameObjectInstance::findComponent(root, &KtTestComponent::s_typeInfo), root->children[0]);
  // A base type matches derived components, and the first match in array order is returned.
  EXPECT_EQ(KtGameObjectInstance::findComponent(root, &KtGameComponent::s_typeInfo), root->children[0]);
  // The root is itself a WorldObject, but the search begins with its children, so it does not find
  // itself.
  EXPECT_EQ(KtGameObjectInstance::findComponent(root, &KtWorldObjectComponent::s_typeInfo), nullptr);
  auto* group = static_cast<KtGameComponentHierarchy*>(root->children[1]);
  EXPECT_EQ(KtGameObjectInstance::findComponent(root, &KtTestListener::s_typeInfo), nullptr);
  // To reach b, the search has to start at its own group.
  EXPECT_EQ(KtGameObjectInstance::findComponent(group, &KtTestComponent::s_typeInfo), group->children[0]);
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(ComponentTree, PropertiesComeFromSpawnThenInstanceThenTemplate) {
  KtComponentInitContext* def = makeDefinition("Kart_01", "Kart", 1,
                                               R"(<values name="a"><value name="speed" type="int32" value="10"/></values>
                                                  <values name="b"><value name="speed" type="int32" value="20"/></values>)");
  KtComponentInitContext* spawn = makeDefinition("spawn", "Kart", 0,
                                                 R"(<values name="b"><value name="speed" type="int32" value="200"/></values>)");
  // Both definitions now refer to the same set of values, with def using it as its spawn level.
  // The link is removed again before the tree is destroyed.
  def->spawnOverrides = spawn->instanceOverrides;
  KtGameComponentHierarchy* root = build(*def);
  ASSERT_NE(root, nullptr);
  auto* group = static_cast<KtGameComponentHierarchy*>(root->children[1]);
  EXPECT_EQ(static_cast<KtTestComponent*>(root->children[0])->speed, 10);   // instance over template
  // b has a value on all three levels: 2 from the template, 20 from the instance and 200 from the
  // spawn. The spawn set has no entry for a, so a keeps the 10 of its instance.
  EXPECT_EQ(static_cast<KtTestComponent*>(group->children[0])->speed, 200); // spawn over both
  EXPECT_EQ(static_cast<KtTestComponent*>(root->children[2])->speed, 3);    // template only
  def->spawnOverrides = nullptr;
  EXPECT_EQ(defs.destroyInstance(root), 0);
}

TEST_F(ComponentTree, AComponentWithoutSetsFindsNothingAndReadPropertyAnswers87) {
  KtComponentPropertySources none;
  EXPECT_EQ(none.findProperty(KtShortName("speed")), nullptr);
  // The buffer is filled beforehand so that a failed read that wrote to it would be noticed.
  char out[16] = "unchanged";
  EXPECT_EQ(none.readProperty(KtShortName("speed"), out, sizeof(out)), KtErr::kBadNumber);
  EXPECT_STREQ(out, "unchanged");
}

TEST_F(ComponentTree, TheLaterOfTwoFactoriesWinsAndNoFactoryAnswers3) {
  KtGameComponentFactoryOf<KtTestComponent> second;
  (void)defs.registerComponentFactory(&second, &pool());
  EXPECT_EQ(defs.findComponentFactory(KtTestComponent::s_typeInfo.shortName), &second);
  // Removing the later factory brings the earlier one back into view. It must go before the test
  // ends, as it lives on the stack and the definitions hold its address.
  EXPECT_EQ(defs.unregisterComponentFactory(&second), 0);
  EXPECT_EQ(defs.findComponentFactory(KtTestComponent::s_typeInfo.shortName), &plainFactory);

  KtTestComponent* orphan = ktPoolNew<KtTestComponent>(&pool());
  // These definitions have no factories, so destroy cannot find the one for the component's type.
  // The component is not released by that failed call, and the test gives it back to the pool it
  // came from.
  KtGameObjectDefinitions empty(&pool());
  EXPECT_EQ(orphan->destroy(empty), KtErr::kNoSuchEntry);
  ktPoolDelete(&pool(), orphan);
}
} // namespace
