// Render lights: the sun and its default, records in chunks, bounding spheres, per-view culling
// on several workers and the chain, and forward-light records with full lists dropping them.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_chain.h"
#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_light.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"
#include "render/shadows/kt_rn_shadow_lights.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every plane far away except x in [0, 100].
KtFrustum slab() {
  // Each plane is a normal and a distance, and a point is inside when their dot sum is not
  // negative. The second plane gives -x + 100, so x = 100 is the last point inside, while a sphere
  // of radius 1 at x = 101 still touches.
  KtFrustum f;
  const KtVector4 planes[6] = {{1, 0, 0, 0}, {-1, 0, 0, 100}, {0, 1, 0, 1e6f},
                               {0, -1, 0, 1e6f}, {0, 0, 1, 1e6f}, {0, 0, -1, 1e6f}};
  for (int i = 0; i < 6; ++i) f.planes[i] = planes[i];
  return f;
}

// Runs the game side and the render side on one thread. A KtRenderLight records commands into the
// channel, and nothing reaches the plug-in until frame() processes them, so a test calls frame()
// between changing a light and checking the result.
class RenderLight : public ::testing::Test {
protected:
  // TEST_F builds the fixture without arguments, so each test starts with a plug-in of zero slots
  // and zero lights per view. A test that needs room calls make() again before adding its lights.
  explicit RenderLight(uint32_t slots = 0, uint32_t perView = 0) { make(slots, perView); }
  // Clearing the lights only queues their destruction. The frame that follows carries it out while
  // the plug-in, processor and channel still exist.
  ~RenderLight() override {
    lights.clear();
    frame();
  }
  // Rebuilds the plug-in with other capacities. Lights of the old one are destroyed and flushed
  // first, because their render objects belong to it; references obtained from the old plug-in are
  // invalid afterwards.
  void make(uint32_t slots, uint32_t perView) {
    lights.clear();
    frame();
    // Without this reset the assignment below would construct the new plug-in while the old one
    // still lives, and both use the same services object.
    plugin.reset();
    plugin = std::make_unique<KtRnLightPlugin>(services, &pool, slots, perView);
    KtRenderNameTables names;
    plugin->registerNames(names);
  }
  // Plays one frame of the render side. The swap must come first, since it hands over the commands
  // recorded so far, and the deferred destruction comes last, after the commands that may ask for
  // it have run.
  void frame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  // Lights are held by unique_ptr, so the returned reference survives growth of the vector and
  // ends only when that light is erased. The volume id is nonzero exactly when a volume is passed.
  KtRenderLight& add(uint32_t type, const KtRnLightVolume* volume = nullptr) {
    KtRnLightDescription d;
    d.creationType = type;
    d.volumeId = volume != nullptr ? 7 : 0;
    d.volume = volume;
    lights.push_back(std::make_unique<KtRenderLight>(&channel, d));
    return *lights.back();
  }
  // Adds a type 1 light on the x axis, which makes culling results easy to count: against slab()
  // it is visible when x lies within range of [0, 100].
  KtRenderLight& point(float x, float range) {
    KtRenderLight& l = add(1);
    KtPointLightParams p{};
    p.position[0] = x;
    p.position[3] = 1.0f;
    p.range = range;
    p.enableLighting = 1;
    l.setPointParams(&p, sizeof(p));
    l.setTransform(KtMatrix4{});  // a light without a volume takes its sphere from its parameters here
    return l;
  }
  // Reaches through the proxy to the render-side object. Use it after frame(), once the creation
  // command has been processed.
  const KtRnLight* render(const KtRenderLight& l) { return static_cast<const KtRnLight*>(l.proxy()->renderObject); }

  // Declaration order matters here: the services and the channel take the pool's address, and the
  // processor takes theirs, so the pool is built first and destroyed last.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnCommandChannel channel{&pool, 2048, 1 << 20};
  KtRnCommandProcessor processor{&channel, &services};
  std::unique_ptr<KtRnLightPlugin> plugin;
  std::vector<std::unique_ptr<KtRenderLight>> lights;
};

TEST_F(RenderLight, WithoutASunTheDefaultPointsDownWhiteAtIntensityOne) {
  const KtRnLightParameters& p = plugin->getDirectionalLight();
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.flags, 7);
  EXPECT_EQ(p.direction[1], -1.0f);
  EXPECT_EQ(p.up[2], 1.0f);
  EXPECT_EQ(p.colour, 0xFFFFFFFFu);
  EXPECT_EQ(p.secondColour, 0xFF808080u);
  EXPECT_EQ(p.intensity, 1.0f);
  EXPECT_EQ(p.range, 1e19f);
  EXPECT_EQ(p.last, 10.0f);
  // The plug-in publishes its own address as the services' user word, which is how other render
  // code can get from the services to it.
  EXPECT_EQ(services.getUserWord(), reinterpret_cast<uintptr_t>(plugin.get()));
}

TEST_F(RenderLight, ASecondSunReplacesTheFirstAndDestroyingEitherRestoresTheDefault) {
  // Index 0 destroys the sun that was already replaced, index 1 the one in use. Both end at the
  // default: the surviving sun is not promoted in either case.
  for (size_t destroyed : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(destroyed);
    for (uint32_t colour : {0xFF0000FFu, 0xFF00FF00u}) {
      KtKeyDirLightParams s{};
      s.direction[0] = 1.0f;
      s.colour = colour;
      s.intensity = 2.0f;
      s.enableLighting = 1;
      add(0).setDirectionalParams(&s, sizeof(s));
    }
    frame();
    EXPECT_EQ(plugin->getDirectionalLight().colour, 0xFF00FF00u);
    EXPECT_EQ(plugin->getDirectionalLight().flags, 1);
    // Addresses are compared, not values: the plug-in returns the light's own parameter block, so
    // the reference lasts no longer than that light.
    EXPECT_EQ(&plugin->getDirectionalLight(), &render(*lights[1])->parameters());
    lights.erase(lights.begin() + long(destroyed));
    frame();
    EXPECT_EQ(&plugin->getDirectionalLight(), &KtRnLightPlugin::defaultDirectionalLight());
    // Removes the surviving sun too, so the second round starts from an empty plug-in and
    // lights[0] and lights[1] are again the two new suns.
    lights.clear();
    frame();
    EXPECT_EQ(plugin->liveCount(), 0u);
  }
}

// Three sources of a sphere. The spot's encloses its reach: range 10 along +z gives centre (0, 0,
// 5) and radius 5. The lamp takes its position and range directly. The third takes the volume's
// sphere through the matrix.
TEST_F(RenderLight, SpheresFollowTheParametersOrTheVolumeMatrix) {
  KtRenderLight& spot = add(2);
  KtSpotLightParams s{};
  s.down[2] = 1.0f;
  s.range = 10.0f;
  s.coneAngle = 0.5f;
  spot.setSpotParams(&s, sizeof(s));
  KtRenderLight& lamp = point(3.0f, 4.0f);

  // The first four values are a sphere with centre (1, 0, 0) and radius 2. Scaled by 3 and moved
  // by 10 along x it becomes centre 1 * 3 + 10 = 13 and radius 2 * 3 = 6.
  const KtRnLightVolume volume{{1.0f, 0.0f, 0.0f, 2.0f}, 8, 2, 4, 1};
  KtRenderLight& big = add(1, &volume);
  EXPECT_EQ(big.instanceModelHandle(), 2u);
  // All zero, so a radius of 6 can only have come from the volume and not from the range.
  const KtPointLightParams values{};
  big.setPointParams(&values, sizeof(values));  // the set commands mark the volume
  KtMatrix4 m;
  // Steps down the diagonal: component i of column i, that is col[0].x, col[1].y and col[2].z.
  for (int i = 0; i < 3; ++i) (&m.col[i].x)[i] = 3.0f;
  m.col[3] = {10.0f, 0.0f, 0.0f, 1.0f};
  big.setTransform(m);
  // A zero matrix would collapse the sphere to nothing if it were taken for the transform, so the
  // unchanged result shows that handle 0 was told apart from handle 2.
  const float other[4][4] = {};
  big.setParameters(0, other, 4);  // not the instance-model handle: the sphere stays
  frame();

  const struct {
    const KtRenderLight* light;
    float sphere[4];
  } cases[] = {{&spot, {0, 0, 5, 5}}, {&lamp, {3, 0, 0, 4}}, {&big, {13, 0, 0, 6}}};
  for (const auto& c : cases) {
    const float* got = render(*c.light)->record()->sphere;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.sphere[i]) << i;
  }
  // No second colour was set, yet the top byte reads 0xFF.
  EXPECT_EQ(render(spot)->parameters().secondColour, 0xFF000000u);
  EXPECT_EQ(render(big)->parameters().flags & KtRnLightParameters::kHasVolume, KtRnLightParameters::kHasVolume);
}

// The query returns views onto the lights: each entry's key is the address of a light's parameters
// and its flags pointer leads back to that light, so entries must not outlive the lights.
TEST_F(RenderLight, TheShadowQueryListsVisibleSpotsWithTheirFlagWords) {
  const auto spot = [this](float x) -> KtRenderLight& {
    KtRenderLight& l = add(2);
    KtSpotLightParams s{};
    s.position[0] = x;
    s.position[3] = 1.0f;
    s.down[1] = -1.0f;
    s.range = 4.0f;
    s.coneAngle = 0.5f;
    l.setSpotParams(&s, sizeof(s));
    return l;
  };
  KtRenderLight& inside = spot(50.0f);
  spot(-500.0f);  // outside the slab
  point(20.0f, 4.0f);  // not a spot
  KtRenderLight& second = spot(60.0f);
  frame();
  KtRnVisibleLight out[4];
  ASSERT_EQ(plugin->collectVisibleSpots(slab(), out, 4), 2u);
  // The order of the two results is not part of the contract, so the entry for the first spot is
  // looked up by key.
  const int first = out[0].key == &render(inside)->parameters() ? 0 : 1;
  ASSERT_EQ(out[first].key, &render(inside)->parameters());
  EXPECT_EQ(out[1 - first].key, &render(second)->parameters());
  EXPECT_EQ(out[first].position[0], 50.0f);
  EXPECT_EQ(out[first].direction[1], -1.0f);
  EXPECT_EQ(out[first].range, 4.0f);
  EXPECT_EQ(out[first].halfCone, 0.5f);
  *out[1 - first].flags = 0x300u;  // what the scheduler writes is the light's own word
  EXPECT_EQ(render(second)->parameters().flagWord, 0x300u);
  // Two spots still qualify, but the array is described as holding one, so the query stops there.
  EXPECT_EQ(plugin->collectVisibleSpots(slab(), out, 1), 1u) << "at most max";
}

// The 129th light is the first that does not fit in a chunk of 128 and so opens a second one.
TEST_F(RenderLight, RecordsFillChunksOf128AndAnEmptiedChunkIsReleased) {
  for (int i = 0; i < 129; ++i) point(float(i), 1.0f);
  frame();
  EXPECT_EQ(plugin->chunkCount(), 2u);
  EXPECT_EQ(plugin->liveCount(), 129u);
  // Records are handed out downwards, so light i of the first chunk sits at index 127 - i. The
  // first chunk also stays at the head of the list when another is added.
  EXPECT_EQ(render(*lights[0])->record(), &plugin->chunks()->records[127]);  // taken from the end
  // The last light was alone in the second chunk, so removing it empties that chunk and the count
  // drops to one.
  lights.pop_back();
  frame();
  EXPECT_EQ(plugin->chunkCount(), 1u);
  // Light 5 held record 127 - 5 = 122. The chunk still has 127 others in use and must stay, with a
  // hole in the middle.
  lights.erase(lights.begin() + 5);
  frame();
  EXPECT_EQ(plugin->chunkCount(), 1u);
  point(0.0f, 1.0f);  // the freed record is taken again
  frame();
  EXPECT_EQ(render(*lights.back())->record(), &plugin->chunks()->records[122]);
  lights.clear();
  frame();
  EXPECT_EQ(plugin->chunkCount(), 0u);
}

TEST_F(RenderLight, RemovingALightThatIsNotListedReports2) {
  KtRenderLight& l = add(0);
  KtPointLightParams p{};
  l.setPointParams(&p, sizeof(p));  // a sun given a listed type: destruction looks for it in the list
  frame();
  // Opened only after the setup frame, so the code it holds can come from nothing but the
  // destruction.
  KtErrorScope scope;
  lights.clear();
  frame();
  EXPECT_EQ(scope.code, 2);
  // The failed search does not stop the destruction: the light is still gone from the count.
  EXPECT_EQ(plugin->liveCount(), 0u);
}

// stop() may come before the lights are destroyed. It gives back all chunks and detaches the
// lights, so the later destroy commands must cope with having no record, and the live count
// reaches zero only then.
TEST_F(RenderLight, AStopLetsGoOfRecordsWhileProxiesDestroyTheirLightsLater) {
  point(1.0f, 1.0f);
  add(0);
  frame();
  EXPECT_EQ(plugin->stop(), 0);
  EXPECT_EQ(plugin->chunkCount(), 0u);
  EXPECT_EQ(&plugin->getDirectionalLight(), &KtRnLightPlugin::defaultDirectionalLight());
  lights[0]->setEnabled(false);  // a detached light still takes commands
  lights.clear();
  frame();
  EXPECT_EQ(plugin->liveCount(), 0u);
}

// The renderer's capacities of 0: no slot and no culled light, whatever the scene holds.
TEST_F(RenderLight, CapacitiesOfZeroTakeNoSlotAndListNoLight) {
  point(10.0f, 1.0f);
  frame();
  EXPECT_EQ(plugin->getSlotAllocator().acquire(1), -1);
  // A capacity of zero is not an error: preparing succeeds, and the cull below finds a light
  // inside the slab but has nowhere to list it.
  ASSERT_EQ(plugin->prepareViews(1), 0);
  plugin->runCull(plugin->chunks(), slab(), 0, KtRnLightPlugin::kCull);
  EXPECT_EQ(plugin->viewCount(0), 0u);
}

// acquire() gives the lowest free index, or -1 when full. Slot 0 is therefore handed out again
// after its release while slot 1 is still held.
TEST_F(RenderLight, SlotsAreHandedOutUntilFullAndReturned) {
  make(2, 0);
  KtRnLightSlotAllocator& slots = plugin->getSlotAllocator();
  EXPECT_EQ(slots.acquire(5), 0);
  EXPECT_EQ(slots.acquire(6), 1);
  EXPECT_EQ(slots.acquire(7), -1);
  slots.release(0);
  EXPECT_EQ(slots.acquire(8), 0);
  EXPECT_EQ(plugin->stop(), 0);
  // Slots 0 and 1 were both still taken, so stop() itself returned them.
  EXPECT_EQ(slots.used(), 0u);
}

// 300 lights on x = 0..299 of radius 1: 102 touch [0, 100] (x = 0..101).
TEST_F(RenderLight, FourWorkersCullEachViewAndFullListsDropTheRest) {
  // With room for 512 all 102 visible lights are listed; with 40 the remaining 62 are dropped and
  // the count stays at the capacity instead of running past it.
  for (uint32_t capacity : {512u, 40u}) {
    SCOPED_TRACE(capacity);
    make(0, capacity);
    for (int i = 0; i < 300; ++i) point(float(i), 1.0f);
    frame();
    ASSERT_EQ(plugin->prepareViews(4), 0);
    const KtFrustum frustum = slab();
    std::vector<std::thread> workers;
    for (uint32_t w = 0; w < 4; ++w)
      workers.emplace_back([&, w] {
        // every worker walks every chunk, so the four views fill concurrently
        for (const KtRnLightChunk* c = plugin->chunks(); c != nullptr; c = c->next)
          plugin->runCull(c, frustum, (w + 1) % 4, KtRnLightPlugin::kCull);
      });
    // Counts and entries are read only after every worker has finished, since the lists are still
    // being filled until then.
    for (std::thread& t : workers) t.join();
    for (uint32_t v = 0; v < 4; ++v) {
      ASSERT_EQ(plugin->viewCount(v), capacity < 102 ? capacity : 102u);
      // Gathers distinct records, so a light listed twice would make the set smaller than the
      // view's count.
      std::set<const KtRnLightRecord*> seen;
      for (uint32_t i = 0; i < plugin->viewCount(v); ++i) {
        const KtRnLightViewEntry& e = plugin->viewEntries(v)[i];
        EXPECT_EQ(e.view, v);
        EXPECT_LE(e.record->sphere[0], 101.0f);
        seen.insert(e.record);
      }
      EXPECT_EQ(seen.size(), plugin->viewCount(v));
    }
    // Ends the frame's lists: the counts go back to zero, so entries have to be consumed before
    // this call.
    plugin->endFrame();
    EXPECT_EQ(plugin->viewCount(0), 0u);
  }
}

// A record is the light block followed by the matching meshes' commands and a closing command. It
// is written into shared bytes reserved through the list's offset, and the draw item receives its
// address and size.
TEST_F(RenderLight, ForwardRecordsCarryTheLightBlockAndAFullListDropsThem) {
  KtRenderLight& l = add(2);
  KtSpotLightParams s{};
  s.position[0] = 1.0f;
  s.down[2] = 1.0f;
  s.colour = 0x00FF00FFu;
  s.intensity = 3.0f;
  s.range = 8.0f;
  l.setSpotParams(&s, sizeof(s));
  frame();
  // The second word is compared with the pass key 9, so only the first entry is drawn and the
  // second, with 8, is skipped.
  const uint32_t meshes[2][4] = {{1, 9, 0xA, 0xB}, {1, 8, 0xC, 0xD}};
  KtRnForwardObject lit;
  lit.layerMask = 1;
  lit.words[0] = 0x47;
  lit.meshes = meshes;
  lit.meshCount = 2;
  KtRnForwardObject unlit;
  unlit.layerMask = 2;
  // A full record here takes 32 + 112 + 8 + 24 + 4 = 180 bytes, so 400 bytes cannot hold three and
  // the loop at the end of the test is sure to stop.
  alignas(16) uint8_t bytes[400] = {};
  KtRnForwardRecordList list;
  list.bytes = bytes;
  list.capacity = sizeof(bytes);
  KtRnForwardPass pass;
  pass.requestMask = 1;
  pass.passMask = 1;
  pass.passKey = 9;
  pass.records = &list;

  KtRnForwardDrawItem item;
  ASSERT_TRUE(KtRnLightPlugin::writeForwardRecord(lit, render(l)->parameters(), pass, item));
  const auto* at = static_cast<const uint8_t*>(item.address);
  uint16_t op;
  std::memcpy(&op, at, 2);
  EXPECT_EQ(op, 47);
  float block[7][4];
  std::memcpy(block, at + 32, sizeof(block));  // 47 and 50, then the vectors 16-byte aligned
  // The position's w is written as 1 although the parameters left it 0. In the fifth row the
  // colour bytes FF, 00, FF become 1, 0, 1 with the intensity 3 beside them, and the sixth row
  // ends with the range 8.
  const float expected[7][4] = {{1, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1},
                                {1, 0, 1, 3}, {0, 0, 0, 8}, {1, 1, 1, 2}};
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(block[r][c], expected[r][c]) << r << c;
  // one mesh entry matches the pass: 41 and 37, then the closing 40
  EXPECT_EQ(item.size, 32u + 112u + 8u + 24u + 4u);
  std::memcpy(&op, at + item.size - 4, 2);
  EXPECT_EQ(op, 40);

  KtRnForwardDrawItem closing;
  ASSERT_TRUE(KtRnLightPlugin::writeForwardRecord(unlit, render(l)->parameters(), pass, closing));
  // Layer mask 2 shares no bit with request mask 1, so the object gets the 4-byte closing command
  // alone. It still gets a record, which keeps one item per pair of object and light.
  EXPECT_EQ(closing.size, 4u);
  while (KtRnLightPlugin::writeForwardRecord(lit, render(l)->parameters(), pass, item)) {}
  // A record that does not fit clears the item, so the address and size left by the previous
  // success cannot be drawn again.
  EXPECT_EQ(item.address, nullptr);
  EXPECT_EQ(item.size, 0u);
  EXPECT_LE(list.offset.load(), list.capacity);  // the failed reservation was taken back
}

// Culling jobs with the forward step on a chain of three workers: each view gets its lights and
// every (object, light) record that fits.
TEST_F(RenderLight, CullingJobsRunOnTheRenderingChainAndLightForwardObjects) {
  make(4, 256);
  for (int i = 0; i < 300; ++i) point(float(i), 1.0f);
  frame();
  ASSERT_EQ(plugin->prepareViews(2), 0);
  KtJobChain chain(&KtMemorySystem::getDefault(), 3, "rendering", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  KtRnDisplayListBuffer buffer;
  ASSERT_EQ(buffer.initialise(&pool, &chain, 64, 64, 4096), 0);
  // From here on submitVisibility can take its jobs from this buffer, which in turn feeds the
  // chain built above.
  plugin->setJobSource(&buffer);

  KtRnForwardObject object;
  object.layerMask = 1;
  std::vector<uint8_t> bytes(100 * 4);  // room for 100 closing records: the rest are dropped
  KtRnForwardRecordList list;
  list.bytes = bytes.data();
  list.capacity = uint32_t(bytes.size());
  std::vector<KtRnForwardDrawItem> items(1024);
  KtRnForwardPass pass;
  pass.objects = &object;
  pass.objectCount = 1;
  pass.requestMask = 2;  // the object is not in it: each record is only the closing command
  pass.records = &list;
  pass.items = items.data();
  pass.itemCapacity = uint32_t(items.size());
  plugin->setForwardPass(&pass);

  KtRnViewBlock view;
  view.frustum = slab();
  // The view must carry the plug-in's own layer bit to have its lights culled.
  view.layerMask = plugin->lightMask();
  KtRnVisibilityRequest request;
  request.view = &view;
  KtJobCommandList* jobs = buffer.beginBatch();
  ASSERT_NE(jobs, nullptr);
  request.jobs = jobs;
  // Each submission takes the next prepared view, so the same request sent twice fills views 0 and
  // 1. prepareViews(2) above made room for exactly these.
  plugin->submitVisibility(request);
  plugin->submitVisibility(request);
  buffer.endBatch();
  ASSERT_EQ(chain.kick(), 0);
  // The jobs write the view counts, the items and the bytes from three workers, so nothing is read
  // before the chain reports completion.
  ASSERT_EQ(chain.waitComplete(), 0);
  EXPECT_EQ(buffer.jobsUsed(), 6u);  // three chunks, two views
  EXPECT_EQ(plugin->viewCount(0), 102u);
  EXPECT_EQ(plugin->viewCount(1), 102u);
  // One object times 102 lights times two views gives 204 items. An item is counted even when its
  // record is dropped; it then has size 0, and so only 100 of them are written.
  EXPECT_EQ(pass.itemCount.load(), 204u);
  uint32_t written = 0;
  for (uint32_t i = 0; i < 204; ++i) written += items[i].size != 0 ? 1 : 0;
  EXPECT_EQ(written, 100u);
  // Stopped and joined while the pass, items and bytes are still alive, so no worker can be using
  // them when they go out of scope.
  EXPECT_EQ(chain.stop(), 0);
  EXPECT_EQ(chain.join(), 0);
}

TEST_F(RenderLight, ABracketedSceneIsCulledAsAViewAndGatherListsDropWhatDoesNotFit) {
  make(0, 8);
  point(10.0f, 1.0f);
  // Lies outside the slab, so the view's single entry must be the light at x = 10.
  point(500.0f, 1.0f);
  frame();
  ASSERT_EQ(plugin->prepareViews(1), 0);
  KtRnViewBlock view;
  view.frustum = slab();
  view.layerMask = plugin->lightMask();
  KtRnVisibilityRequest request;
  request.view = &view;
  EXPECT_EQ(plugin->beginScene(request), nullptr);  // no scene entry: culled inline without a chain
  plugin->endScene();
  ASSERT_EQ(plugin->viewCount(0), 1u);
  EXPECT_EQ(plugin->viewEntries(0)[0].record->sphere[0], 10.0f);

  // Holds two pointers and no more. A refused append returns false and leaves the count and the
  // stored entries as they were.
  KtRnLightGatherList gather(&pool, 2);
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(gather.append(&a));
  EXPECT_TRUE(gather.append(&b));
  EXPECT_FALSE(gather.append(&c));
  EXPECT_EQ(gather.count(), 2u);
  EXPECT_EQ(gather.entries()[1], &b);
}

} // namespace
