// Movers made from their factories under hand-built world objects, with the manager that lists
// them, a race manager whose race-flow state the test sets, and the outputs each object fired.
#pragma once

#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "camera_audio/world_animation/node_movers.h"
#include "camera_audio/world_animation/spline_mover_component.h"
#include "game_stand_in_systems.h"
#include "world/events/kt_event_component.h"
#include "world/render/kt_render_fixture.h"

#include <memory>
#include <string>
#include <vector>

// One world object: its root, its children in order and the outputs its event component fired.
struct MoverTestObject {
  KtWorldObjectComponent root;
  std::vector<KtGameComponent*> kids;
  KtEventComponent events;
  std::vector<uint32_t> fired;

  MoverTestObject() {
    events.parent = &root;
    events.setOutputWatcher(KtEventComponent::OutputWatcher::fromMember(this, &MoverTestObject::heard));
    adopt(&events);
  }
  ~MoverTestObject() {
    root.children = nullptr;
    root.childCount = 0;
  }
  void adopt(KtGameComponent* c) {
    c->parent = &root;
    kids.push_back(c);
    root.children = kids.data();
    root.childCount = static_cast<uint32_t>(kids.size());
  }
  void heard(uint32_t id) { fired.push_back(id); }
  uint32_t count(uint32_t id) const {
    uint32_t n = 0;
    for (uint32_t f : fired) n += f == id ? 1u : 0u;
    return n;
  }
  static KtMatrix4 at(float x, float y, float z) {
    KtMatrix4 m;
    m.col[3] = KtVector4{x, y, z, 1.0f};
    return m;
  }
};

class MoverTest : public KtRenderTest {
protected:
  MoverTest() {
    manager.raceManager = &race;
    race.raceFlowState = 4;  // racing
    manager.setRaceTime(0.0f);
    EXPECT_EQ(manager.factories().registerAll(defs, &pool(), &manager), 0);
  }
  ~MoverTest() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) (void)(*it)->deactivate();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtGameComponentFactory* factory = defs.findComponentFactory((*it)->getType()->shortName);
      if (factory != nullptr) (void)factory->destroyComponent(*it);
    }
    made.clear();
    manager.factories().unregisterAll(defs);
  }

  // A component of type under object, initialised from values and adopted by it.
  template <class T>
  T* add(MoverTestObject& object, const char* type, const std::string& values = "") {
    KtErrorCode code = 0;
    T* c = static_cast<T*>(make(type, values, code, &object.root));
    object.adopt(c);
    lastCode = code;
    return c;
  }
  // A mover object: settings (name, loop behaviour, speed), a collection of nodeNames, the mover.
  template <class T>
  T* mover(MoverTestObject& object, const char* type, const char* name, const char* loop = "reset", float speed = 1.0f,
           std::vector<std::string> nodeNames = {}, const std::string& moverValues = "") {
    auto* s = add<MoverBaseComponent>(object, "MoverBase", ktValue("NetworkHostControlled", "bool", "0"));
    std::snprintf(s->name, sizeof(s->name), "%s", name);
    std::snprintf(s->LoopBehaviour, sizeof(s->LoopBehaviour), "%s", loop);
    s->StartSpeed = speed;
    if (!nodeNames.empty()) {
      std::string values;
      for (size_t i = 0; i < nodeNames.size(); ++i) values += ktValue(("node" + std::to_string(i + 1)).c_str(), "dstring", nodeNames[i]);
      add<CollectionComponent>(object, "Collection", values);
    }
    T* m = add<T>(object, type, moverValues);
    EXPECT_EQ(s->activate(), 0);
    EXPECT_EQ(m->activate(), 0);
    return m;
  }
  // A node object named name at transform with a segment time, ease shape and angle.
  MoverNodeComponent* node(MoverTestObject& object, const char* name, const KtMatrix4& transform, float time = 1.0f,
                           const char* shape = "linear", float angle = 0.0f) {
    object.root.transform = transform;
    auto* n = add<MoverNodeComponent>(object, "MoverNode",
                                      ktValue("AnimationTime", "float", std::to_string(time)) + ktValue("EaseInOutShape", "shortname", shape) +
                                          ktValue("Angle", "float", std::to_string(angle)));
    std::snprintf(n->name, sizeof(n->name), "%s", name);
    EXPECT_EQ(n->activate(), 0);
    return n;
  }
  // The manager's frame at race time t.
  void stepTo(float t, float dt = 0.0f) {
    manager.setRaceTime(t);
    EXPECT_EQ(manager.update(dt), 0);
  }

  MoverManagerSystem manager;
  RaceManagerSystem race;
  KtErrorCode lastCode = 0;
};
