// Trigger zones under the event module: static-shape zones on zone objects, spheres standing in
// for activators (their geometry's user data is an object with an Exist component), and a graph
// whose world-object node stands for the trigger's object.
#include "logic/events/kt_event_module.h"
#include "logic/events/kt_event_test_nodes.h"
#include "physics/debug/kt_physics_debug_renderer.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_test_world.h"

#include "base/app/kt_frame_time.h"
#include "support/kt_capture_log.h"
#include "world/kt_tag_index.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Runs trigger components against a real physics world and watches what their event graphs
// receive. The templates give three kinds of object: a box-shaped zone, a trigger that names its
// zones by object id, and a plain thing that a sphere carries as its activator. Each step() runs
// physics and then the event module; the trigger's signals leave through the graph node that
// stands for its object and end in a probe, whose static lists the tests read. Ids follow the
// order in which objects are made, so the numbers passed to idText() and graph() hold only while a
// test makes its objects in the same order.
const char* const kTemplates = R"(<templates count="3">
  <template name="Zone">
    <components size="3">
      <component name="root" type="WorldObject"><component name="exist" type="Exist"/><component name="shape" type="StaticPhysics"/></component>
    </components>
    <defaults>
      <values name="shape">
        <value name="shape" type="shortname" value="box"/>
        <value name="colour" type="rgba" value="0,255,0,255"/>
        <value name="has_local_xform" type="bool" value="0"/>
        <value name="local_xform" type="matrix4" value="1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"/>
        <value name="size" type="vector3" value="4,4,4"/>
        <value name="radius" type="float" value="0.5"/>
        <value name="length" type="float" value="1"/>
        <value name="isTriggerZone" type="bool" value="1"/>
      </values>
    </defaults>
  </template>
  <template name="Trigger">
    <components size="4">
      <component name="root" type="WorldObject"><component name="exist" type="Exist"/><component name="events" type="Event"/><component name="trigger" type="Trigger"/></component>
    </components>
    <defaults>
      <values name="trigger">
        <value name="activatorTag" type="shortname" value=""/>
      </values>
    </defaults>
  </template>
  <template name="Thing">
    <components size="2">
      <component name="root" type="WorldObject"><component name="exist" type="Exist"/></component>
    </components>
  </template>
</templates>)";

// The text goes into the XML as it is, without escaping, so it must not hold quotes or markup.
std::string value(const char* name, const char* type, const std::string& text) {
  return std::string("<value name=\"") + name + "\" type=\"" + type + "\" value=\"" + text + "\"/>";
}

// The fixture gives the n-th object made the id whose first byte is n; the text holds the id as
// two 64-bit numbers, the first byte lowest.
std::string idText(uint32_t n) {
  char text[40];
  // The two numbers give 32 hex digits, which fit the 40 characters with their terminator. For n =
  // 3 the text is 0000000000000003 followed by sixteen zeros.
  std::snprintf(text, sizeof(text), "%016x%016x", n, 0u);
  return text;
}
} // namespace

class Triggers : public KtPhysicsModuleTest {
protected:
  Triggers() : table(&KtMemorySystem::getDefault()), tags(&KtMemorySystem::getDefault()) {}
  // The base class comes first because it provides defs. The templates name "Exist", "Event" and
  // "Trigger" components, so the exist factory and the event module, which is handed defs, are set
  // up before readTemplates(). The probe's lists are static and are emptied for each test.
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    existFactory.table = &table;
    existFactory.names = &tags;
    ASSERT_EQ(defs.registerComponentFactory(&existFactory, &KtMemorySystem::getDefault()), 0);
    KtEventModule::Setup s;
    s.events = &KtMemorySystem::getDefault();
    s.triggers = &KtMemorySystem::getDefault();
    s.definitions = &defs;
    ASSERT_EQ(events.initialiseWith(s), 0);
    ASSERT_EQ(events.getNodeRegistry()->registerFactory(&probe, &KtMemorySystem::getDefault()), 0);
    ASSERT_EQ(readTemplates(kTemplates), 0);
    KtProbeNode::heard.clear();
    KtProbeNode::seen.clear();
  }
  // Graphs go first, while the registry and graph manager they were made with are still up. The
  // spheres need world(), so they are destroyed before the base class takes its part down, and the
  // event module is shut down only after the objects have been deactivated.
  void TearDown() override {
    graphs.clear();
    for (KtGameComponentHierarchy* root : active) EXPECT_EQ(root->deactivate(), 0);
    for (KtPhysicsRigidBody* body : bodies) world().destroyObject(body);
    KtPhysicsModuleTest::TearDown();
    EXPECT_EQ(events.shutdown(), 0);
    (void)defs.unregisterComponentFactory(&existFactory);
  }
  // Builds and activates an object and notes it in active, so that TearDown() deactivates it. Code
  // that calls build() directly has to do this for itself.
  KtGameComponentHierarchy* spawn(const char* tmpl, const std::string& overrides = "") {
    KtGameComponentHierarchy* root = build(tmpl, overrides);
    EXPECT_NE(root, nullptr) << tmpl << " " << lastCode;
    if (root == nullptr) return nullptr;
    EXPECT_EQ(root->activate(), 0);
    active.push_back(root);
    return root;
  }
  // A trigger over the zones given by the trigger's values.
  KtGameComponentHierarchy* trigger(const std::string& values) {
    return spawn("Trigger", "<values name=\"trigger\">" + values + "</values>");
  }
  KtTriggerComponent* triggerOf(KtGameComponentHierarchy* root) {
    // The unchecked cast relies on the "Trigger" template, whose root has exist, events and
    // trigger as children 0, 1 and 2; reordering them there breaks this.
    return static_cast<KtTriggerComponent*>(root->children[2]);
  }
  // An activator: a thing (tagged when tag is given) and a sphere at x carrying it.
  KtGameComponentHierarchy* activator(float x, const char* tag = nullptr) {
    KtGameComponentHierarchy* thing =
        spawn("Thing", tag != nullptr ? "<values name=\"exist\">" + value("tag", "shortname", tag) + "</values>" : "");
    // definitions.back() is the definition of the object just spawned, so this must run before
    // another object is built.
    thing->ownerId = &definitions.back()->id;  // as the world-object store gives its objects
    KtPhysicsRigidBody* body = ktMakeSphere(world(), 0.5f, ktTranslation(x, 0, 0));
    // Without gravity the sphere stays at the x it was given, however many steps a test runs.
    body->setGravityScale(0.0f);
    // The geometry's user data is the only tie between sphere and thing; move() finds the body by
    // the same value.
    body->getFirstGeometry()->userData = reinterpret_cast<uintptr_t>(thing);
    bodies.push_back(body);
    return thing;
  }
  void move(KtGameComponentHierarchy* thing, float x) {
    for (KtPhysicsRigidBody* body : bodies)
      if (body->getFirstGeometry()->userData == reinterpret_cast<uintptr_t>(thing))
        body->setTransform(ktTranslation(x, 0, 0), 1);
  }
  // The graph of the trigger object n: its node's four outputs reach the probe, which also sees
  // "Instigator"; the source fires "Enable" and "Disable" on the node.
  KtTestEventGraph& graph(uint32_t n) {
    // Builders are kept beside their graphs, at the same index, because fire() and the variable
    // readers look up output ids and offsets in them later.
    auto b = std::make_unique<KtEventGraphBuilder>();
    // No test makes enough objects to reach the id 0xee, so an unchanged Instigator can be told
    // from one that was written.
    b->variable("inst", "objectid", idText(0xee));
    b->variable("occ", "bool", "0");
    b->node("src", "Probe");
    b->node("obj", "WorldObjectNode");
    b->node("probe", "Probe");
    b->value("obj", "worldobjectid", "objectid", idText(n));
    b->data("obj", "Instigator", "inst");
    b->data("obj", "IsOccupied", "occ");
    b->data("probe", "Instigator", "inst");
    // Each output goes to the probe input of the same name, so the names in heard are the
    // trigger's own events in delivery order.
    for (const char* out : {"occupied", "entered", "exited", "vacated"}) b->wire("obj", out, "probe", out);
    for (const char* in : {"Enable", "Disable"}) b->wire("src", in, "obj", in);
    builders.push_back(std::move(b));
    graphs.push_back(std::make_unique<KtTestEventGraph>(*builders.back(), events.getNodeRegistry(), *events.getGraphManager()));
    EXPECT_NE(graphs.back()->instance, nullptr);
    return *graphs.back();
  }
  // Takes the builder of the graph made last, so g has to be that graph. The output is only queued
  // here; the input reaches the node when the graph next propagates.
  void fire(KtTestEventGraph& g, const char* input) {
    const KtEventGraphBuilder& b = *builders[graphs.size() - 1];
    ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", input)), 0);
  }
  // This and the next reader use the first builder's offsets, so they suit a test's first graph.
  // Each returns one byte, which for the instigator is the object's number n.
  uint8_t occupiedVariable(KtTestEventGraph& g) { return *g.data(builders[0]->variableOffset("occ")); }
  uint8_t instigatorVariable(KtTestEventGraph& g) { return *g.data(builders[0]->variableOffset("inst")); }
  // Physics goes first, so the triggers look at the world as this step left it, including bodies
  // placed by move().
  void step() {
    frame(1.0 / 30);
    KtFrameTime t;
    t.realDelta = t.gameDelta = 1.0 / 30;
    ASSERT_EQ(events.updateStep(t), 0);
  }

  // The exist factory holds pointers to table and tags, so both are declared before it and outlive
  // it.
  KtExistLinkTable table;
  KtTagIndex tags;
  KtExistComponentFactory existFactory;
  KtEventModule events;
  KtEventNodeFactoryOf<KtProbeNode> probe{"Probe"};
  std::vector<std::unique_ptr<KtEventGraphBuilder>> builders;
  std::vector<std::unique_ptr<KtTestEventGraph>> graphs;
  std::vector<KtGameComponentHierarchy*> active;
  std::vector<KtPhysicsRigidBody*> bodies;
};

TEST_F(Triggers, TwoActivatorsInOneFrameGiveOccupiedOnceThenEnteredTwice) {
  spawn("Zone");                                                          // 1
  KtGameComponentHierarchy* t = trigger(value("zoneObject", "worldobjectid", idText(1)));  // 2
  KtTestEventGraph& g = graph(2);
  activator(0.0f);  // 3
  activator(0.5f);  // 4
  EXPECT_EQ(triggerOf(t)->getZoneCount(), 1u);
  EXPECT_EQ(events.getTriggerCount(), 1u);
  step();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"occupied", "entered", "entered"}));
  ASSERT_EQ(KtProbeNode::seen.size(), 3u);
  // Which activator is found first is left open. What is fixed is that "occupied" and the first
  // "entered" carry the same id and the second "entered" another one.
  EXPECT_EQ(KtProbeNode::seen[0], KtProbeNode::seen[1]);
  EXPECT_NE(KtProbeNode::seen[2], KtProbeNode::seen[0]);
  EXPECT_EQ(instigatorVariable(g), KtProbeNode::seen[2]) << "the second one's id stays";
  EXPECT_EQ(occupiedVariable(g), 1);
  step();
  EXPECT_EQ(KtProbeNode::heard.size(), 3u) << "still inside: nothing more";
}

TEST_F(Triggers, TheLastToLeaveGivesVacatedThenExited) {
  spawn("Zone");
  trigger(value("zoneObject", "worldobjectid", idText(1)));
  KtTestEventGraph& g = graph(2);
  KtGameComponentHierarchy* a = activator(0.0f);
  step();
  // The zone is a box of size 4 at the origin, reaching 2 each way, so a sphere of radius 0.5 at x
  // = 40 is well outside.
  move(a, 40.0f);
  step();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"occupied", "entered", "vacated", "exited"}));
  EXPECT_EQ(occupiedVariable(g), 0);
  // The objects are zone 1, trigger 2 and activator 3, hence the 3.
  EXPECT_EQ(instigatorVariable(g), 3) << "the leaving one";
}

TEST_F(Triggers, OneActivatorInTwoZonesCountsOnce) {
  spawn("Zone");
  spawn("Zone");
  // The first zone property has no number and the second is "zoneObject 2". Both zones lie in the
  // same place, so the sphere is inside both and would count twice if zones were counted
  // separately.
  KtGameComponentHierarchy* t = trigger(value("zoneObject", "worldobjectid", idText(1)) +
                                        value("zoneObject 2", "worldobjectid", idText(2)));
  graph(3);
  activator(0.0f);
  EXPECT_EQ(triggerOf(t)->getZoneCount(), 2u);
  step();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"occupied", "entered"}));
  EXPECT_EQ(triggerOf(t)->getInsideCount(), 1u);
}

TEST_F(Triggers, OnlyTaggedActivatorsCountForATaggedTrigger) {
  spawn("Zone");
  trigger(value("zoneObject", "worldobjectid", idText(1)) + value("activatorTag", "shortname", "kart"));
  graph(2);
  activator(0.0f);          // untagged
  activator(0.5f, "crate");  // another tag
  // Both spheres are inside the box at this point, so the silence comes from their tags and not
  // from their positions. They stay inside while the tagged one arrives.
  step();
  EXPECT_TRUE(KtProbeNode::heard.empty());
  activator(-0.5f, "kart");
  step();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"occupied", "entered"}));
}

TEST_F(Triggers, DisabledWhileTheActivatorLeavesGivesNoExitedOrVacated) {
  spawn("Zone");
  KtGameComponentHierarchy* t = trigger(value("zoneObject", "worldobjectid", idText(1)));
  KtTestEventGraph& g = graph(2);
  KtGameComponentHierarchy* a = activator(0.0f);
  step();
  ASSERT_EQ(KtProbeNode::heard.size(), 2u);
  fire(g, "Disable");
  // Propagating the graph by itself delivers "Disable" without a step, so the trigger is already
  // off before the activator moves.
  ASSERT_EQ(g.propagate(), 0);
  EXPECT_FALSE(triggerOf(t)->isEnabled());
  move(a, 40.0f);
  step();
  fire(g, "Enable");
  ASSERT_EQ(g.propagate(), 0);
  EXPECT_TRUE(triggerOf(t)->isEnabled());
  // The first update after enabling finds nobody inside. The count drops to 0 without a signal,
  // because the leaving happened while the trigger was off, and the occupied flag is not touched
  // either.
  step();
  EXPECT_EQ(KtProbeNode::heard.size(), 2u) << "no exited, no vacated";
  EXPECT_TRUE(triggerOf(t)->isOccupied()) << "occupied keeps its old value";
  EXPECT_EQ(triggerOf(t)->getInsideCount(), 0u);
}

TEST_F(Triggers, AZoneObjectThatComesLaterJoinsByItsLink) {
  // Names object 3 before it exists: the trigger is 1 and the activator 2, so the next object made
  // will be 3.
  KtGameComponentHierarchy* t = trigger(value("zoneObject", "worldobjectid", idText(3)));  // 1
  graph(1);
  activator(0.0f);  // 2
  step();
  EXPECT_EQ(triggerOf(t)->getZoneCount(), 0u);
  EXPECT_TRUE(KtProbeNode::heard.empty()) << "no zone yet: nothing found";
  spawn("Zone");  // 3: the link resolves now
  EXPECT_EQ(triggerOf(t)->getZoneCount(), 1u);
  step();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"occupied", "entered"}));
  // An object named as a zone without a static shape: its link is refused with 2.
  KtGameComponentHierarchy* wrong = build("Trigger", "<values name=\"trigger\">" +
                                                         value("zoneObject", "worldobjectid", idText(2)) + "</values>");
  ASSERT_NE(wrong, nullptr);
  KtCaptureLog log;
  EXPECT_EQ(wrong->activate(), KtErr::kNotFound);
  EXPECT_EQ(triggerOf(wrong)->getZoneCount(), 0u);
  // Added to the list although activation failed: TearDown() expects deactivate() to answer 0 for
  // it as well.
  active.push_back(wrong);
}

TEST_F(Triggers, ZonePropertiesStopAtTheFirstMissingNumber) {
  struct {
    const char* what;
    std::string values;
    uint32_t zones;
  } cases[] = {
      {"3 without 2", value("zoneObject", "worldobjectid", idText(9)) + value("zoneObject 3", "worldobjectid", idText(8)), 1},
      {"2 and 3", value("zoneObject", "worldobjectid", idText(9)) + value("zoneObject 2", "worldobjectid", idText(8)) +
                      value("zoneObject 3", "worldobjectid", idText(7)), 3},
      {"an empty first and self", value("zoneObject", "worldobjectid", idText(0)) + value("selfIsZone", "bool", "1"), 1},
  };
  // The triggers are built but never activated, so the ids they name need not belong to real
  // objects; the count comes from the properties alone. In the first case the gap at 2 ends the
  // search, and "zoneObject 3" is not counted.
  for (const auto& c : cases) {
    KtGameComponentHierarchy* t = build("Trigger", "<values name=\"trigger\">" + c.values + "</values>");
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(triggerOf(t)->getZoneObjectCount(), c.zones) << c.what;
  }
  KtCaptureLog log;
  // With no first zone property at all the build itself fails, unlike a gap later in the
  // numbering.
  EXPECT_EQ(build("Trigger", "<values name=\"trigger\">" + value("activatorTag", "shortname", "x") + "</values>"), nullptr);
  EXPECT_EQ(lastCode, KtErr::kNotFound) << "no zoneObject";
}

TEST_F(Triggers, ATriggerActivatedTwiceIsListedAndUpdatedTwice) {
  spawn("Zone");
  KtGameComponentHierarchy* t = trigger(value("zoneObject", "worldobjectid", idText(1)));
  ASSERT_EQ(events.getTriggerCount(), 1u);
  KtCaptureLog log;
  (void)triggerOf(t)->activate();
  // spawn() made the first activation, and the direct call on the component adds a second entry.
  // One deactivate() takes off one entry, and the other is left for TearDown().
  EXPECT_EQ(events.getTriggerCount(), 2u);
  (void)triggerOf(t)->deactivate();
  EXPECT_EQ(events.getTriggerCount(), 1u);
}

namespace {
// Records the boxes the physics debug view is asked to draw.
struct BoxRecorder : KtIPhysicsDebugDrawer {
  struct Box {
    KtVector4 at, halfExtents;
    uint32_t colour;
  };
  std::vector<Box> boxes;
  void drawBox(const KtMatrix4& transform, const KtVector4& halfExtents, uint32_t colour) override {
    boxes.push_back(Box{transform.col[3], halfExtents, colour});
  }
};
} // namespace

TEST_F(Triggers, ShownZonesAreDrawnThroughThePhysicsDebugViewInTheirColourOrOccupied) {
  BoxRecorder drawer;
  KtPhysicsDebugRenderer* renderer = module.getDebugRenderer();
  ASSERT_NE(renderer, nullptr);
  renderer->init(&world(), 50.0f, 30.0f, 1, &drawer);
  // The zone is at the origin, about 173 units from this eye position, so the boxes recorded come
  // from the trigger's drawing and not from the view's own.
  renderer->setEyePosition(KtVector4{100.0f, 100.0f, 100.0f, 1.0f});  // the view's query sphere far away
  KtGameComponentHierarchy* zone = spawn("Zone");
  trigger(value("zoneObject", "worldobjectid", idText(1)));
  // In the "Zone" template the shape is the root's second child. The check that follows makes sure
  // the two colours differ; if they were equal, the later colour checks would prove nothing.
  const uint32_t zoneColour = static_cast<KtStaticPhysicsComponent*>(zone->children[1])->colour;
  ASSERT_NE(zoneColour, KtStaticPhysicsComponent::kOccupiedColour);
  // A failed ASSERT leaves the test body early, and TearDown() does not touch this static, so a
  // destructor switches it off on each way out.
  struct Switches {
    ~Switches() { KtTriggerComponent::s_showZones = false; }
  } restore;
  KtTriggerComponent::s_showZones = true;
  // Drawing needs both switches. This step has zones on and rendering off, the next the reverse,
  // and only the third has both on.
  step();
  EXPECT_TRUE(drawer.boxes.empty()) << "physics debug rendering is off";
  ASSERT_EQ(module.toggleDebugRendering(), 0);
  KtTriggerComponent::s_showZones = false;
  step();
  EXPECT_TRUE(drawer.boxes.empty()) << "zones are not shown";
  KtTriggerComponent::s_showZones = true;
  step();
  ASSERT_EQ(drawer.boxes.size(), 1u);
  EXPECT_EQ(drawer.boxes[0].colour, zoneColour);
  // 4 / 2 = 2 for the box, plus 0.02 for the shell.
  EXPECT_NEAR(drawer.boxes[0].halfExtents.x, 2.02f, 1e-5f) << "half the size and the shell";
  EXPECT_NEAR(drawer.boxes[0].at.x, 0.0f, 1e-5f);
  activator(0.0f);
  step();
  ASSERT_EQ(drawer.boxes.size(), 2u);
  EXPECT_EQ(drawer.boxes[1].colour, KtStaticPhysicsComponent::kOccupiedColour);
  // The renderer was given the address of the local drawer, so rendering is switched off before
  // the drawer goes out of scope.
  ASSERT_EQ(module.toggleDebugRendering(), 0);
}
