// New models: the visibility jobs of 10,000 models over 4 views with 1, 2 and 4 workers (0: the
// same work inline), read as the cost per model and view and its scaling; and the skin palettes
// of 1,000 models of 32 bones beside the same products (bone × bind, three rows kept) in Eigen.
#include "kt_bench_render_side.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_chain.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"
#include "support/kt_test_model_builder.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Both subjects set up their scene outside the timed loop, so that only the repeated work is
// measured. The visibility benchmark resets its draw lists, submits one request per view, and
// either has the work done inline or records it as jobs that a chain runs and waits for. The
// skinning benchmark takes the queued transform commands out of the channel itself, turns them
// into records and runs the same records in every iteration. Its Eigen counterpart starts from the
// same seeded pose, so both multiply equal bones.
constexpr uint32_t kModels = 10000;
constexpr uint32_t kViews = 4;
constexpr uint32_t kSkinned = 1000;
constexpr uint32_t kBones = 32;

using Scene = kt_bench::RenderSide;

// Only the fourth column is written; the other three keep what KtMatrix4's default constructor
// gives them.
KtMatrix4 translation(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

void ModelVisibility(benchmark::State& state) {
  KtTestModelBuilder b;  // outlives the scene, whose models drop their users on it
  Scene s(kModels, 8 << 20);
  KtTestModelBuilder::Draw draw;
  draw.techniques = {{s.names.getLayerMask("main"), s.names.getTechniqueMask("default"), nullptr, 0},
                     {s.names.getLayerMask("main"), s.names.getTechniqueMask("defaultLOD1"), nullptr, 0}};
  b.layers(s.names.getLayerMask("main")).parameters(0, {{"g_instanceModel", 4}});
  b.lod(300.0f).entry(0, ktSphere(0, 0, 0, 2), {draw}).entry(1, ktSphere(0, 1, 0, 1), {draw});
  b.lod(3000.0f).entry(0, ktSphere(0, 0, 0, 2), {draw});
  KtRnModelResource& model = b.build();
  // A fixed seed keeps the model positions, and so the amount of visible work, the same from run
  // to run.
  std::mt19937 random(45);
  std::uniform_real_distribution<float> where(-1000.0f, 1000.0f);
  KtRenderNewModelResources resources;
  resources.model = &model;
  for (uint32_t i = 0; i < kModels; ++i) {
    s.models.push_back(std::make_unique<KtRenderNewModel>(&s.channel, KtRenderNewModelDescription{}, resources));
    // Positions spread over -1000 to 1000 in x and z but only -100 to 100 in y. The models have no
    // bones here, hence the null pointer and 0.
    s.models.back()->setTransform(translation(where(random), where(random) * 0.1f, where(random)), nullptr, 0);
  }
  s.frame();

  // four views looking from the corners; each draws two scenes
  std::vector<KtRnDrawItem> storage(2 * kViews * 2 * kModels * 2);
  // Each of the eight scene records gets its own 8 MiB block, 64 MiB in all.
  std::vector<uint8_t> bytes(2 * kViews * (8u << 20));
  KtRnDrawItemList lists[2 * kViews];
  KtRnSceneSCB scbs[2 * kViews];
  KtRnSceneRecord records[2 * kViews];
  KtRnViewBlock views[kViews];
  // Entries 2v and 2v + 1 belong to view v; the submit loop below relies on this pairing.
  for (uint32_t i = 0; i < 2 * kViews; ++i) {
    lists[i].capacity = 4 * kModels;
    // Each list owns a slice of 4 * kModels items, room for two entries with two techniques each
    // per model. List 3, for example, starts at item 120,000.
    lists[i].items = storage.data() + i * 4 * kModels;
    // The list points at its own counter, so the array must stay in place while lists are in use.
    lists[i].countAddress = &lists[i].count;
    scbs[i].block = bytes.data() + size_t(i) * (8u << 20);
    scbs[i].capacity = 8u << 20;
    records[i].scb = &scbs[i];
    std::memset(records[i].groupMask, 0xff, 16);
    records[i].layerMask = s.names.getLayerMask("main");
    records[i].sortMode = i % 2 == 0 ? 2 : 3;
    // i / 2 is the view number, so both records of view 0 carry player bit 1 and both of view 3
    // carry bit 4.
    records[i].sceneMask = s.pipeline->sceneMask("MAIN_SCENE") | KtRnNewModelManager::playerBit(1 + i / 2);
  }
  for (uint32_t v = 0; v < kViews; ++v) {
    // Views 0 to 3 stand at (-1200, -1200), (1200, -1200), (-1200, 1200) and (1200, 1200) in x and
    // z.
    const float x = v % 2 == 0 ? -1200.0f : 1200.0f, z = v < 2 ? -1200.0f : 1200.0f;
    // The planes form an axis-aligned box rather than a perspective frustum. With the inside where
    // the plane equation is positive, view 0 keeps x and z from -1200 to 400 and y within 500.
    // Model centres start at -1000, so about 0.7 * 0.7, or 49%, of them fall inside.
    const KtVector4 planes[6] = {{x < 0 ? 1.0f : -1.0f, 0, 0, x < 0 ? 1200.0f : 1200.0f},
                                 {0, 1, 0, 500}, {0, -1, 0, 500},
                                 {0, 0, z < 0 ? 1.0f : -1.0f, 1200.0f},
                                 {x < 0 ? -1.0f : 1.0f, 0, 0, 400.0f}, {0, 0, z < 0 ? -1.0f : 1.0f, 400.0f}};
    for (int i = 0; i < 6; ++i) views[v].frustum.planes[i] = planes[i];
    std::memset(views[v].groupMask, 0xff, 16);
    views[v].layerMask = s.names.getLayerMask("main");
    views[v].viewpoint = {x, 0, z, 1};
    views[v].sceneCount = 2;
  }
  // The benchmark argument is the worker count; 0 leaves the chain null and no job source set.
  const uint32_t workers = uint32_t(state.range(0));
  std::unique_ptr<KtJobChain> chain;
  KtRnDisplayListBuffer buffer;
  if (workers != 0) {
    chain = std::make_unique<KtJobChain>(s.pool, workers, "rendering", 0);
    // The buffer is initialised with the chain, so the chain must be built first; the short
    // circuit skips the buffer if that failed.
    if (chain->getBuildError() != 0 || buffer.initialise(s.pool, chain.get(), 256, 256, 1 << 16) != 0)
      state.SkipWithError("no chain");
    s.manager->setJobSource(&buffer);
  }
  uint32_t items = 0;
  for (auto _ : state) {
    // Counts and block offsets go back to zero or the results of successive iterations would pile
    // up in the fixed storage. Relaxed stores are enough because no job is running: the previous
    // iteration waited for its chain.
    for (uint32_t i = 0; i < 2 * kViews; ++i) {
      lists[i].count.store(0, std::memory_order_relaxed);
      scbs[i].offset.store(0, std::memory_order_relaxed);
    }
    s.manager->setViewCount(kViews, kViews);
    // A null command list is what selects the inline path in the requests below.
    KtJobCommandList* jobs = workers != 0 ? buffer.beginBatch() : nullptr;
    for (uint32_t v = 0; v < kViews; ++v) {
      KtRnDrawItemList* viewLists[2] = {&lists[2 * v], &lists[2 * v + 1]};
      KtRnVisibilityRequest request;
      request.view = &views[v];
      request.lists = viewLists;
      request.sceneRecords = &records[2 * v];
      request.sceneRecordCount = 2;
      request.jobs = jobs;
      s.manager->submitVisibility(request);
    }
    // The batch is closed before the kick, and the wait must finish before the list sizes are
    // read.
    if (jobs != nullptr) {
      buffer.endBatch();
      if (chain->kick() != 0 || chain->waitComplete() != 0) state.SkipWithError("chain failed");
    }
    // Restarted each time, so the counter reports one iteration's draw items and not a running
    // total.
    items = 0;
    for (const KtRnDrawItemList& l : lists) items += l.size();
  }
  state.counters["draw_items"] = items;
  // Summed over the views: a model visible in two of them counts twice.
  uint32_t visible = 0;
  for (uint32_t v = 0; v < kViews; ++v) visible += s.manager->visibleModels(v);
  state.counters["visible_models"] = visible;
  state.SetItemsProcessed(int64_t(state.iterations()) * kModels * kViews);
  // The workers are stopped and joined while the buffer still exists, as it is destroyed before
  // the chain and the scene. The manager, which outlives the buffer, then drops its pointer to it.
  if (chain != nullptr) {
    (void)chain->stop();
    (void)chain->join();
    s.manager->setJobSource(nullptr);
  }
}

// The bones of one pose: small turns and moves, so no product is trivial.
std::vector<KtMatrix4> pose(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> small(-0.2f, 0.2f);
  std::vector<KtMatrix4> bones(kBones);
  for (KtMatrix4& m : bones) {
    m.col[0] = {1.0f, small(random), small(random), 0};
    m.col[1] = {small(random), 1.0f, small(random), 0};
    m.col[2] = {small(random), small(random), 1.0f, 0};
    // The moves reach 2 units on each axis, ten times the range of the turns.
    m.col[3] = {small(random) * 10, small(random) * 10, small(random) * 10, 1};
  }
  return bones;
}

// The transforms of 1,000 skinned models, each writing its 32-bone palette.
void SkinPalettes(benchmark::State& state) {
  KtTestModelBuilder b;
  Scene s(kModels, 4 << 20);
  std::vector<int32_t> map(kBones);
  // Identity map: palette entry i uses bone i.
  for (uint32_t i = 0; i < kBones; ++i) map[i] = int32_t(i);
  b.parameters(0, {{"g_instanceModel", 4}}).lod(100.0f).entry(0, ktSphere(0, 0, 0, 1), {}).skin(kBones, map).poseBones(kBones);
  KtRnModelResource& model = b.build();
  const std::vector<KtMatrix4> bones = pose(46);
  KtRenderNewModelResources resources;
  resources.model = &model;
  for (uint32_t i = 0; i < kSkinned; ++i)
    s.models.push_back(std::make_unique<KtRenderNewModel>(&s.channel, KtRenderNewModelDescription{}, resources));
  s.frame();
  for (auto& m : s.models) m->setTransform(translation(1, 2, 3), bones.data(), kBones);
  // Swapping here by hand lets the loop below pop the transform commands, in place of another
  // frame consuming them.
  s.channel.queue().swap();
  std::vector<KtRnDeferredCommand> records;
  // A command's payload directly follows its header, so h + 1 is its address.
  while (KtRnCommandHeader* h = s.channel.queue().pop())
    records.push_back(static_cast<KtRnNewModel*>(h->proxy->renderObject)->record(h->kind, h->entrySize, h + 1));
  // The records are built once and rerun, which keeps queue and recording costs out of the timing.
  for (auto _ : state) {
    for (KtRnDeferredCommand& r : records) r.object->run(r);
    benchmark::DoNotOptimize(records.back().transform.palette[0]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSkinned * kBones);
}

void SkinPalettesEigen(benchmark::State& state) {
  using Rows = Eigen::Matrix<float, 3, 4, Eigen::RowMajor>;
  const std::vector<KtMatrix4> kova = pose(46);
  std::vector<Rows> bones(kBones);
  // Copies column-major storage into three rows by reading x, y and z as consecutive floats:
  // bones[i](1, 3) is the y of column 3. The w components are dropped.
  for (uint32_t i = 0; i < kBones; ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) bones[i](r, c) = (&kova[i].col[c].x)[r];
  const std::vector<Eigen::Matrix4f> bind(kBones, Eigen::Matrix4f::Identity());
  std::vector<Rows> palettes(size_t(kSkinned) * kBones);
  for (auto _ : state) {
    for (uint32_t m = 0; m < kSkinned; ++m)
      for (uint32_t i = 0; i < kBones; ++i) {
        // Identity supplies the bottom row 0, 0, 0, 1 that the three stored rows lack, making the
        // full 4x4 product valid.
        Eigen::Matrix4f bone = Eigen::Matrix4f::Identity();
        bone.topRows<3>() = bones[i];
        // Palettes lie one after another: bone 5 of model 2 goes to 2 * 32 + 5 = 69.
        palettes[size_t(m) * kBones + i] = (bone * bind[i]).topRows<3>();
      }
    benchmark::DoNotOptimize(palettes.back().data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSkinned * kBones);
}

} // namespace

// Wall-clock time is needed because the calling thread's CPU time would leave out the work done on
// the workers.
BENCHMARK(ModelVisibility)->Name("Kova/model_visibility_10k_4views")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinPalettes)->Name("Kova/skin_palettes_1000x32")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinPalettesEigen)->Name("Ref/skin_palettes_1000x32")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
