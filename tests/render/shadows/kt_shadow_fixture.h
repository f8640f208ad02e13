// Shadow tests' fixture: a pipeline on a counting pool, recording shadow services (shaders and
// parameters by name, device objects counted live) and a light source of fixed lights.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// Records what a shadow system asks of its services instead of drawing, so tests can read the
// calls back, and runs that system over a pipeline built with a null device. A test adds targets,
// sets and scenes through the fixture's helpers, then drives the system, which calls back into the
// fake services and the fake light source. Live counts go up on create and down on release, and
// the fixture's destructor expects them back at zero once everything is torn down.
class KtFakeShadowServices : public KtRnShadowServices {
public:
  void* acquireShader(const char* name) override {
    if (shaders.count(name) == 0) return nullptr;
    ++liveShaders;
    // The handle is the address of the string inside the set. Set nodes don't move, so it survives
    // later inserts and the same name gives the same pointer, but erasing a name that is still
    // held would leave it dangling.
    return const_cast<std::string*>(&*shaders.find(name));
  }
  void releaseShader(void*) override { --liveShaders; }
  int32_t findShaderParameter(void*, const char* name) override {
    looked.push_back(name);
    // The index is the running number of lookups over all shaders, not a register: asking for a, a
    // missing b, then c gives 1, -1, 3. Asking for one name twice gives two different indices.
    return missingShaderParameters.count(name) != 0 ? -1 : int32_t(looked.size());
  }
  void* createObject(ObjectKind kind, const uint32_t* words, uint32_t count) override {
    // Refusal comes before any recording, so a refused object is neither in made nor counted live.
    if (refuse == int32_t(kind)) return nullptr;
    // Null words record an empty list whatever count says; otherwise the words are copied.
    made.push_back({kind, std::vector<uint32_t>(words, words + (words != nullptr ? count : 0))});
    ++live;
    // The handle is the 1-based position in made, so it is never null and must not be
    // dereferenced; handle 3 is made[2].
    return reinterpret_cast<void*>(uintptr_t(made.size()));
  }
  void destroyObject(ObjectKind, void*) override { --live; }
  bool hasParameter(const char* name) override { return parameters.count(name) != 0; }
  void bindSampler(const char* name, void*) override { bound.push_back(name); }
  void drawQuad(const QuadPass& pass) override { draws.push_back(pass); }
  void drawFullScreen(const FullScreenPass& pass) override { fullScreen.push_back(pass); }

  struct Made {
    ObjectKind kind;
    std::vector<uint32_t> words;
  };
  std::set<std::string> shaders{"preFilterLinCopy", "preFilterGaussH", "preFilterGaussV", "shadow_mask"};
  // Empty by default, so hasParameter denies every name until a test adds it.
  std::set<std::string> parameters;
  std::set<std::string> missingShaderParameters;
  std::vector<std::string> looked, bound;
  std::vector<Made> made;
  std::vector<QuadPass> draws;
  std::vector<FullScreenPass> fullScreen;
  int32_t refuse = -1;  // the object kind the device refuses
  int32_t live = 0;
  int32_t liveShaders = 0;
};

class KtFakeLightSource : public KtRnShadowLightSource {
public:
  uint32_t queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum&, const KtMatrix4&, uint32_t,
                              uint32_t) override {
    uint32_t n = 0;
    // Lights beyond max are dropped, the rest keep their order: five lights with max 4 return 4.
    for (const KtRnVisibleLight& light : lights)
      if (n < max) out[n++] = light;
    return n;
  }
  std::vector<KtRnVisibleLight> lights;
};

class ShadowFixture : public ::testing::Test {
protected:
  ~ShadowFixture() override {
    // Members would otherwise die only after this body, too late for the checks below. The
    // pipeline was given the owner's pointer, so it goes before the owner.
    system.reset();
    pipeline.reset();
    owner.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every block back";
    EXPECT_EQ(services.live, 0) << "every device object destroyed";
    EXPECT_EQ(services.liveShaders, 0) << "every shader user dropped";
  }

  KtRenderTarget* target(const char* name, int32_t kind = KtRenderTarget::kDepthTexture, uint32_t w = 1024,
                         uint32_t h = 1024) {
    KtRenderTarget* made = pipeline->createRenderTarget(name);
    KtRenderPipeline::setRenderTargetDescription(made, kind, w, h, 1, 0, 1, 1, "", 0);
    return made;
  }
  KtRenderTargetSet* set(const char* name, KtRenderTarget* colour, KtRenderTarget* depth) {
    KtRenderTargetSet* made = pipeline->createRenderTargetSet(name);
    if (colour != nullptr) KtRenderPipeline::setSetColour(made, colour, 0, 0);
    if (depth != nullptr) KtRenderPipeline::setSetDepth(made, depth, 0);
    return made;
  }
  // Scenes that name the same camera share one object, which lets a map's scene and its receiver
  // meet through poi.
  KtRenderPipelineCamera* camera(const char* name) {
    KtRenderPipelineCamera* c = pipeline->findCamera(name);
    return c != nullptr ? c : pipeline->createCamera(name);
  }
  // Appends a scene to "msaa" with that camera, poi and flag mask.
  KtRenderPipelineScene* scene(const char* name, const char* cameraName, const char* poi, uint32_t flags,
                               KtRenderTargetSet* targets = nullptr) {
    KtRenderPipelineSceneList* list = pipeline->findSceneList("msaa");
    if (list == nullptr) list = pipeline->createSceneList("msaa");
    KtRenderPipelineScene* s = pipeline->createScene(name);
    KtRenderSceneDescription d;
    d.camera = camera(cameraName);
    d.poi = camera(poi);
    d.flagMask = flags;
    d.targetSet = targets;
    pipeline->setSceneDescription(s, d);
    // Scenes are appended, so the order of calls is the order in the list.
    KtRenderPipeline::insertSceneAfter(list, s, KtRenderPipeline::lastScene(list));
    return s;
  }
  static KtShadowMapSettings entry(uint32_t kind, uint32_t mapKind = 0, uint32_t preFilter = 0, uint32_t precision = 1,
                                   uint32_t w = 1024, uint32_t h = 1024) {
    KtShadowMapSettings m;
    m.kind = kind;
    m.mapKind = mapKind;
    m.preFilter = preFilter;
    m.precision = precision;
    m.width = w;
    m.height = h;
    m.parameters[0] = 40.0f;
    return m;
  }

  static constexpr uint32_t kReceiver = 1, kSetup = 2;
  // Declared ahead of its users: members are built in this order and destroyed in reverse, and the
  // owner, pipeline and system all take the pool's address.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRenderNameTables names;
  std::unique_ptr<KtRnPostProcessManager> owner = std::make_unique<KtRnPostProcessManager>(&pool);
  std::unique_ptr<KtRenderPipeline> pipeline =
      std::make_unique<KtRenderPipeline>(&pool, &pool, nullptr, 0u, 512u, &names, owner.get());
  KtFakeShadowServices services;
  KtFakeLightSource lights;
  // The initialiser runs during construction, so it may use only members declared above it; the
  // masks are set before a test body starts.
  std::unique_ptr<KtRnShadowSystem> system = [this] {
    auto made = std::make_unique<KtRnShadowSystem>(&pool, &services, &lights);
    made->setLayerMasks(kReceiver, kSetup);
    return made;
  }();
};
