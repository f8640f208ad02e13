// A race restart and the level's event graphs: they start over only when the debug value
// race_debug.reset_event_graph asks for it; a plain restart leaves them running as they were.
#include "race_test_world.h"

#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "events/kt_event_graph_builder.h"
#include "framework/gamevalues/game_value.h"
#include "logic/events/kt_event_graph_asset.h"
#include "logic/events/kt_event_module.h"
#include "logic/events/kt_event_test_nodes.h"
#include "storage/asset/kt_dst_asset_type_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Runs one event graph beside the race flow, a world-start node wired to a probe that notes each
// signal in the shared list KtProbeNode::heard. The parameterised test sets the debug value,
// activates the flow, builds the graph and steps it by hand, then reads the list before and after
// a restart. The flow is given the module through flow.events, set last in startGraphs and cleared
// first in TearDown.
class RaceFlowRestart : public RaceTestWorld {
protected:
  void TearDown() override {
    flow.events = nullptr;
    // Null when startGraphs stopped at a failed assertion before the asset was made. The asset
    // goes before its module shuts down, and m_block, a member, still holds its bytes.
    if (m_asset != nullptr) types.destroyAsset(kEvgt, &guid, m_asset);
    (void)events.shutdown();
    KtProbeNode::heard.clear();
    RaceTestWorld::TearDown();
  }
  // The event module with one graph: the world's start wired to the probe.
  void startGraphs() {
    // The list is static and outlives each fixture, so a case must not start with another's
    // entries.
    KtProbeNode::heard.clear();
    ASSERT_EQ(config.create(pool), 0);
    KtEventModule::Setup s;
    s.events = pool;
    s.triggers = pool;
    s.assetTypes = &types;
    s.config = &config;
    ASSERT_EQ(events.initialiseWith(s), 0);
    ASSERT_EQ(events.getNodeRegistry()->registerFactory(&probe, pool), 0);
    KtEventGraphBuilder b;
    b.node("start", "WorldStart");
    b.node("probe", "Probe");
    b.wire("start", "Started", "probe", "Started");
    const KtEventGraphBuilder::Image image = b.build();
    // Sixteen spare bytes leave room for rounding the start up to a multiple of 16, which skips at
    // most 15: an address ending in 8 moves on by 8.
    m_block.assign(image.data.size() + 16, 0);
    uint8_t* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_block.data()) + 15) & ~uintptr_t(15));
    std::memcpy(data, image.data.data(), image.data.size());
    KtDSTDataBuffer d{data, uint32_t(image.data.size())};
    std::vector<uint8_t> info = image.info();
    KtDSTDataBuffer i{info.data(), 4};
    m_asset = types.createAsset(kEvgt, &guid, &d, &i, nullptr);
    ASSERT_NE(m_asset, nullptr);
    flow.events = &events;
  }
  void graphFrame() {
    KtFrameTime t;
    t.realDelta = t.gameDelta = 0.05;
    ASSERT_EQ(events.updateStep(t), 0);
  }

  static constexpr KtAssetTypeCode kEvgt = ktFourCC("EVGT");
  KtAssetGuid guid{0x52, 0};
  // Declared before types, whose initialiser reads it. Members are destroyed in reverse order, so
  // events goes before the config and types its setup points at.
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtDSTAssetTypeRegistry types{pool};
  KtConfigStore config;
  KtEventModule events;
  KtEventNodeFactoryOf<KtProbeNode> probe{"Probe"};

private:
  std::vector<uint8_t> m_block;
  KtDSTAsset* m_asset = nullptr;
};

struct RestartCase {
  const char* value;  // race_debug.reset_event_graph; null: absent
  // The whole list at the end, the first start included: a restarted graph gives two entries, one
  // left running gives one.
  std::vector<std::string> heard;
};
class RaceFlowRestartCase : public RaceFlowRestart, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RaceFlowRestartCase, TheEventGraphsStartOverOnlyWhenTheDebugValueAsks) {
  if (GetParam().value != nullptr) setTyped("race_debug.reset_event_graph", GameValueCode::kBool, GetParam().value);
  publishValues();
  flow.activate();
  startGraphs();
  graphFrame();
  ASSERT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started"}));
  for (uint32_t state : {eRaceEnter, eRaceLoaded, eRaceStarting, eRaceRunning}) flow.requestState(state);
  graphFrame();
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started"})) << "entering the race is no restart";
  flow.requestRestart();
  ASSERT_EQ(flow.getState(), static_cast<uint32_t>(eRaceLoaded));
  // The list is not cleared after the restart, so a graph that starts over adds its second
  // "Started" in this frame.
  graphFrame();
  EXPECT_EQ(KtProbeNode::heard, GetParam().heard);
}
INSTANTIATE_TEST_SUITE_P(DebugValue, RaceFlowRestartCase,
                         ::testing::Values(RestartCase{nullptr, {"Started"}}, RestartCase{"false", {"Started"}},
                                           RestartCase{"true", {"Started", "Started"}}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                           // A std::string cannot be built from null, so the case without a value
                           // gets a name of its own.
                           return std::string(info.param.value != nullptr ? info.param.value : "absent");
                         });
} // namespace
