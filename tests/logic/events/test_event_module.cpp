// The event module: the EVGT asset type and its graphs, the frame's order (graphs, then delays on
// game time), the iteration limit from configuration, restarts and the console switches.
#include "logic/events/kt_event_module.h"
#include "logic/events/kt_event_test_nodes.h"

#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "logic/events/kt_event_graph_asset.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "world/debug/kt_debug_osd_module.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Drives the event module through whole frames, using graph images built in memory and handed to
// the asset registry as EVGT assets. A test brings the module up with start(), creates assets with
// load() and advances time with frame(). A probe node notes the inputs that reach it in the static
// list KtProbeNode::heard, which is where tests see what was delivered and in what order.
// Configuration and debug text have to be chosen before start(), because they go in with the
// Setup, and graphs that name "Probe" can be loaded only after it has succeeded.
class EventModule : public ::testing::Test {
protected:
  void SetUp() override {
    KtProbeNode::heard.clear();
    ASSERT_EQ(config.create(pool), 0);
  }
  // Assets go back through the registry before the module shuts down, while its EVGT factory is
  // still registered. The iteration limit is a static, so a value one test takes from
  // configuration would otherwise carry over into the next.
  void TearDown() override {
    for (KtDSTAsset* asset : assets) types.destroyAsset(kEvgt, &guid, asset);
    assets.clear();
    (void)module.shutdown();
    KtEventSignalContext::s_maxIterations = KtEventSignalContext::kDefaultMaxIterations;
  }
  // The probe factory is registered only when initialisation answered 0; on failure the code goes
  // back to the test untouched.
  KtErrorCode start() {
    KtEventModule::Setup s;
    s.events = pool;
    s.triggers = pool;
    s.assetTypes = &types;
    s.config = &config;
    s.debugText = debugText;
    const KtErrorCode code = module.initialiseWith(s);
    if (code == 0) (void)module.getNodeRegistry()->registerFactory(&probe, pool);
    return code;
  }
  // The asset as a bundle hands it over: the data block in 16-byte aligned memory, the info word.
  KtDSTAsset* load(const KtEventGraphBuilder::Image& image, uint32_t infoSize = 4) {
    // The 16 spare bytes leave room to round the address up by at most 15: 0x1008 + 15 = 0x1017,
    // masked to 0x1010. Growing blocks moves the inner vectors without moving their buffers, so
    // addresses handed out earlier stay valid.
    blocks.emplace_back(image.data.size() + 16);
    uint8_t* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(blocks.back().data()) + 15) & ~uintptr_t(15));
    std::memcpy(data, image.data.data(), image.data.size());
    KtDSTDataBuffer d{data, uint32_t(image.data.size())};
    std::vector<uint8_t> info = image.info();
    // infoSize is the length claimed for the info word, so passing 2 offers only half of it. The
    // word itself is a local and is gone once load() returns.
    KtDSTDataBuffer i{info.data(), infoSize};
    KtDSTAsset* asset = types.createAsset(kEvgt, &guid, &d, &i, nullptr);
    if (asset != nullptr) assets.push_back(asset);
    return asset;
  }
  // World start, then a delay of "wait" seconds, then the probe.
  KtEventGraphBuilder::Image delayed(const char* wait) {
    // "Started" is wired both to the delay and straight to the probe, so the probe hears the start
    // without the wait and "Out" only after it.
    KtEventGraphBuilder b;
    b.variable("wait", "float", wait);
    b.node("start", "WorldStart");
    b.node("delay", "Delay");
    b.node("probe", "Probe");
    b.data("delay", "Delay", "wait");
    b.wire("start", "Started", "delay", "In");
    b.wire("start", "Started", "probe", "Started");
    b.wire("delay", "Out", "probe", "Out");
    return b.build();
  }
  void frame(double dt, bool paused = false) {
    KtFrameTime t;
    t.realDelta = dt;
    // A paused frame still carries real time and only its game time is zero, which is what tells a
    // delay on game time from one on real time.
    t.gameDelta = paused ? 0.0 : dt;
    t.paused = paused ? 1 : 0;
    ASSERT_EQ(module.updateStep(t), 0);
  }

  static constexpr KtAssetTypeCode kEvgt = ktFourCC("EVGT");
  KtAssetGuid guid{0x47, 0};
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  // The module is given pointers to types and config, so both are declared before it and destroyed
  // after it.
  KtDSTAssetTypeRegistry types{pool};
  KtConfigStore config;
  KtDebugOSDModule page;  // shown from the start; without a draw target its lines are logged
  KtDebugOSDModule* debugText = nullptr;
  KtEventModule module;
  KtEventNodeFactoryOf<KtProbeNode> probe{"Probe"};
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<KtDSTAsset*> assets;
};

TEST_F(EventModule, GraphsRunEachFrameAndDelaysCountGameTimeOnly) {
  ASSERT_EQ(start(), 0);
  ASSERT_NE(types.findFactory(kEvgt), nullptr);
  ASSERT_NE(load(delayed("0.1")), nullptr);
  EXPECT_EQ(module.getGraphManager()->count(), 1u);
  EXPECT_EQ(module.getDelayNodeCount(), 1u);
  frame(0.05);  // start delivered; the timer starts and counts 0.05
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started"}));
  // The wait of 0.1 is made up by the running frames, 0.05 + 0.05. If paused frames counted, the
  // first of them would use it up and the second would already deliver "Out", failing the size
  // check below.
  frame(0.05, true);  // paused: frozen
  frame(0.05, true);
  EXPECT_EQ(KtProbeNode::heard.size(), 1u);
  frame(0.05);  // used up at the end of this frame: queued for the next propagation
  EXPECT_EQ(KtProbeNode::heard.size(), 1u);
  frame(0.05);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started", "Out"}));
  // The first frame alone delivers two signals, one to the delay and one to the probe.
  EXPECT_GE(module.getPeakSignals(), 2u);
}

TEST_F(EventModule, RestartingDropsRunningDelaysAndFiresStartAgain) {
  ASSERT_EQ(start(), 0);
  ASSERT_NE(load(delayed("10")), nullptr);
  // This leaves the 10 second delay running, so the single delay node counted after the restart is
  // the new graph's and not one added to the old.
  frame(0.1);
  ASSERT_EQ(module.restartGraphs(), 0);
  EXPECT_EQ(module.getDelayNodeCount(), 1u);
  frame(0.1);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started", "Started"}));
}

TEST_F(EventModule, AnIterationLimitOfZeroDeliversNothing) {
  // Set before start(), where the module is handed the configuration. The wait is 0 and three
  // frames run, so only the limit can be holding the signals back.
  ASSERT_EQ(config.setValue("EventSystem.maxEventIterations", "0"), 0);
  ASSERT_EQ(start(), 0);
  ASSERT_NE(load(delayed("0")), nullptr);
  for (int i = 0; i < 3; ++i) frame(0.1);
  EXPECT_TRUE(KtProbeNode::heard.empty());
}

TEST_F(EventModule, BadAssetsAreRefusedWithTheirCodes) {
  ASSERT_EQ(start(), 0);
  KtEventGraphBuilder unknown;
  unknown.node("x", "NoSuchClass");
  // Two of the cases below reuse this loadable image and change only the info size or the table
  // position, so the refusal must come from that change.
  const KtEventGraphBuilder::Image good = delayed("1");
  std::vector<uint8_t> junk(64, 0xAB);
  struct {
    const char* what;
    KtEventGraphBuilder::Image image;
    uint32_t infoSize;
  } cases[] = {
      {"an unregistered class", unknown.build(), 4},
      {"no info word", good, 2},
      {"not a package", KtEventGraphBuilder::Image{junk, 0}, 4},
      {"the table past the block", KtEventGraphBuilder::Image{good.data, uint32_t(good.data.size() + 4)}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case, so that each refusal has to log its own message.
    KtCaptureLog log;
    EXPECT_EQ(load(c.image, c.infoSize), nullptr);
    EXPECT_NE(log.text().find("event graph"), std::string::npos);
  }
  EXPECT_EQ(module.getGraphManager()->count(), 0u);
}

TEST_F(EventModule, ConsoleSwitchesToggleAndReset) {
  ASSERT_EQ(start(), 0);
  ASSERT_NE(load(delayed("0")), nullptr);
  frame(0.1);
  KtConsoleArgs none(pool);
  ASSERT_GT(module.getPeakSignals(), 0u);
  EXPECT_EQ(module.debugEventGraph(none, "debugeventgraph"), 0);
  EXPECT_TRUE(module.isShowingStatistics());
  EXPECT_EQ(module.getPeakSignals(), 0u);
  // With a wait of 0 the delay's output is queued in the first frame and delivered in this one, so
  // the peak is above zero again and switching off has something to reset.
  frame(0.1);
  EXPECT_EQ(module.debugEventGraph(none, "debugeventgraph"), 0);
  EXPECT_FALSE(module.isShowingStatistics());
  EXPECT_EQ(module.getPeakSignals(), 0u);
  EXPECT_EQ(module.getAverageSignals(), 0.0f);
  KtCaptureLog log;
  // The switch is a static shared by the whole test program; toggling it twice checks both
  // directions and leaves it as it was.
  const bool was = KtTriggerComponent::s_showZones;
  EXPECT_EQ(module.showTriggerZones(none, "showtriggerz"), 0);
  EXPECT_NE(KtTriggerComponent::s_showZones, was);
  EXPECT_EQ(module.showTriggerZones(none, "showtriggerz"), 0);
  EXPECT_EQ(KtTriggerComponent::s_showZones, was);
}

TEST_F(EventModule, StatisticsGoToTheDebugTextPageOnlyWhileSwitchedOn) {
  // Has to precede start(), which copies the pointer into the Setup.
  debugText = &page;
  ASSERT_EQ(start(), 0);
  ASSERT_NE(load(delayed("0")), nullptr);
  KtConsoleArgs none(pool);
  {
    KtCaptureLog log;
    frame(0.1);
    EXPECT_FALSE(log.contains("Event system:")) << "off until switched on";
  }
  ASSERT_EQ(module.debugEventGraph(none, "debugeventgraph"), 0);
  KtCaptureLog log;
  frame(0.1);  // the delay's output reaches the probe
  const uint32_t signals = module.getPeakSignals();
  ASSERT_GT(signals, 0u);
  char expected[512];
  // Switching on cleared the figures, so after one frame the peak equals that frame's count and
  // the average is count * 0.0115: one signal gives 0.011500. The text is matched as one piece,
  // which also fixes the line order, heading last.
  std::snprintf(expected, sizeof expected,
                "   Signals processed this frame:      %u\n   Average signals per frame:         %f\n"
                "   Peak signals processed in a frame: %u\nEvent system:\n",
                signals, static_cast<double>(float(signals) * 0.0115f), signals);
  EXPECT_TRUE(log.contains(expected)) << log.text();
  EXPECT_EQ(module.getAverageSignals(), float(signals) * 0.0115f);
  ASSERT_EQ(module.debugEventGraph(none, "debugeventgraph"), 0);
  log.clear();
  frame(0.1);
  EXPECT_FALSE(log.contains("Event system:"));
}

TEST_F(EventModule, ATakenTypeCodeFailsInitialiseAndShutdownSaysWhatWasLeft) {
  KtEventGraphAssetFactory other(pool, nullptr, nullptr);
  ASSERT_EQ(types.registerAssetType(&other, kEvgt), 0);
  KtCaptureLog log;
  EXPECT_EQ(start(), KtErr::kAlreadyStarted);
  EXPECT_EQ(module.shutdown(), 0) << "nothing of its own to take back";
  // An answer of 0 shows that the module's shutdown left the other factory's entry alone. The
  // entry must also go before the local factory does, since the registry outlives this test body.
  ASSERT_EQ(types.unregisterTypeCode(kEvgt), 0);
}

} // namespace
