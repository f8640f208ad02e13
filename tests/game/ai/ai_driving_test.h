// The driving tests' fixture: the AI manager over a hand-made race view that also answers poses,
// tuning, rays, track objects and start results, a straight AI line along +z, and a driver driven
// one step at a time (perception, then the executor) with its selection set by the test.
#pragma once

#include "ai_test_race.h"
#include "ai_test_values.h"

#include "ai/ai_perception.h"
#include "ai/ai_vector_ops.h"
#include "ai/spline.h"

#include <map>
#include <vector>

class AiDrivingView : public AiTestRaceView {
public:
  bool getKartPose(int32_t i, AIKartPose& out) const override {
    if (i < 0 || i >= kKarts || !karts[i].present) return false;
    out = poses[i];
    return true;
  }
  float getTuning(int32_t, AITuning key) const override {
    const auto it = tuning.find(key);
    return it != tuning.end() ? it->second : 0.0f;
  }
  bool castRay(int32_t, const KtVector3&, const KtVector3&) const override { return rayBlocked; }
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* at, AITrackObject* out, uint32_t max) const override {
    if (at != node() || category >= 10) return 0;
    uint32_t n = 0;
    for (const AITrackObject& o : objects[category])
      if (n < max) out[n++] = o;
    return n;
  }
  uint32_t getProjectiles(KtVector3* out, uint32_t max) const override {
    uint32_t n = 0;
    for (const KtVector3& p : projectiles)
      if (n < max) out[n++] = p;
    return n;
  }
  int32_t getGatedLanePrice(int32_t) const override { return lanePrice; }
  int32_t getPitPrice() const override { return pitPrice; }
  uint32_t getBranches(const TrackSpaceVolume* at, AIBranch* out, uint32_t max) const override {
    uint32_t n = 0;
    for (const AIBranch& b : branches)
      if (at == node() && n < max) out[n++] = b;
    return n;
  }
  void sendStartResult(int32_t i, int32_t result) override { startResults.emplace_back(i, result); }
  bool getRouteInfo(const TrackSpaceVolume* at, AIRouteInfo& out) const override {
    if (at != node() || route.kind < 0) return false;
    out = route;
    return true;
  }
  // Back on the main route, the node is a main-route node.
  void setKartRoute(int32_t, const TrackSpaceVolume* at) override {
    routeSets.push_back(at);
    if (at == nullptr) route = AIRouteInfo{}, route.kind = 0;
  }
  void clearHeldPowerup(int32_t i) override {
    karts[i].state.heldPowerup = 19, karts[i].state.powerupReady = false;
    ++cleared;
  }
  // The one track node every kart is on.
  TrackSpaceVolume* node() const { return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cell)); }
  // Kart i at (x, 0, z) facing +z, moving at speed along +z, on the node.
  void place(int32_t i, float x, float z, float speed = 0.0f) {
    AIKartPose& p = poses[i];
    p.world = KtMatrix4{};
    p.world.col[3] = {x, 0.0f, z, 1.0f};
    p.velocity = {0.0f, 0.0f, speed, 0.0f};
    p.speed = speed;
    p.node = node();
    p.hasRoute = true;
  }

  AIKartPose poses[kKarts];
  std::map<AITuning, float> tuning;
  std::vector<AITrackObject> objects[10];
  std::vector<KtVector3> projectiles;
  std::vector<AIBranch> branches;
  bool rayBlocked = false;
  int32_t lanePrice = 0;  // what the next gated lane asks
  int32_t pitPrice = 0;   // what a pit repair costs
  std::vector<std::pair<int32_t, int32_t>> startResults;
  AIRouteInfo route;  // the node's route; kind -1: none
  std::vector<const TrackSpaceVolume*> routeSets;
  int cleared = 0;

private:
  char m_cell = 0;
};

class AiDriving : public ::testing::Test {
public:
  static constexpr float kStep = 1.0f / 60.0f;

  void SetUp() override {
    ASSERT_EQ(world.create(heap(), heap()), 0);
    ASSERT_EQ(manager.create(heap(), heap(), &world), 0);
    manager.setRaceView(&view);
    view.makeField(8);
    KtVector3 knots[21];
    for (int k = 0; k < 21; ++k) knots[k] = {0.0f, 0.0f, 10.0f * static_cast<float>(k), 0.0f};
    line.buildSegments(knots, 21);
    line.computeDistances();
    (void)line.computeTurning(0, line.getSegmentCount());
    for (int32_t i = 0; i < 8; ++i) view.place(i, 3.0f * static_cast<float>(i), 5.0f);
    manager.setDriverActive(1, true);
    d().selection.line = &line;
    d().selection.targetSpeed = 25.0f;
  }
  void TearDown() override { (void)manager.shutdown(); }
  static KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }
  // Game values published and read by the AI world (abilities, avoidance).
  void publish() { world.loadTuning(values.publish()); }
  AIDriver& d() { return *manager.getDriver(1); }
  // One driving step of driver 1: perception, then the executor on the test's selection.
  void drive(float dt = kStep) {
    d().perception.update(dt);
    d().executor.update(dt);
    d().avoidance.reset();
  }

  MessageSystem bus{heap()};
  AIWorldSystem world{heap()};
  AIManagerSystem manager{heap()};
  AiDrivingView view;
  AiTestValues values;
  Spline line{heap()};
};
