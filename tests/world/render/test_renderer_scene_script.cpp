// The pipeline script vocabulary: each declaration's record and defaults as a table of small
// scripts, the objects' errors, the format class tables, reloading, the shadow tables and the
// project's own scene_setup.lua; on the real device, the display globals.
#include "world/render/kt_renderer_scene_script.h"

#include "base/core/memory/kt_memory_system.h"
#include "gfx/gfx_fixture.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_renderer_settings.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/render/kt_renderer_script_host.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A pipeline with its name tables, parameter scopes and script host, the types registered.
struct ScriptedPipeline {
  // The Lua state's memory from scriptPool when given, else from pool with the records.
  explicit ScriptedPipeline(KtIAllocPool& pool, KtGfx* device = nullptr, KtIAllocPool* scriptPool = nullptr)
      : manager(&pool), parameters(&pool),
        pipeline(std::make_unique<KtRenderPipeline>(&pool, &pool, device, 0u, 512u, &names, &manager)),
        host(std::make_unique<KtRendererScriptHost>(scriptPool != nullptr ? scriptPool : &pool, nullptr)) {
    // Layers are registered before any script runs, so the technique cases can name 'a', 'b' and
    // 'x' and compare masks through names.getLayerMask.
    for (const char* layer : {"main", "depth", "a", "b", "x"}) (void)names.registerLayer(layer);
    script.setPipeline(pipeline.get());
    script.setParameterSystem(&parameters);
    // Display targets exist only with a device, and are made before the types are registered.
    // Without a device backbuffer.width and backbuffer.height read 0 until a test publishes a
    // size.
    if (device != nullptr) pipeline->createDisplayTargets();
    // A host whose Lua state could not be opened has no context. That becomes an error code here
    // instead of a null dereference, which the failing-allocation test below depends on.
    registered = host->getContext() != nullptr ? script.registerScriptTypes(*host->getContext(), device)
                                               : KtErr::kMissingObject;
  }
  // Order matters: the host goes first, while the pipeline its scripts declared into still exists,
  // then the graphics objects, then the records. The name tables and the manager, whose addresses
  // the pipeline was given, are destroyed after this body.
  ~ScriptedPipeline() {
    host.reset();
    pipeline->releaseGraphics();
    pipeline.reset();
  }
  // The length is passed along with the text. A result of 0 means the whole script ran; "test.lua"
  // is the chunk name handed to the host.
  KtErrorCode run(const std::string& text) { return host->runText(text.data(), uint32_t(text.size()), "test.lua"); }
  lua_State* state() const { return host->getContext()->getState(); }
  // The global expression's value as Lua prints it ("nil" for nil).
  std::string value(const std::string& expression) {
    // The expression is evaluated by a one-line script that leaves its text in the global __v:
    // "backbuffer.width" runs as "__v = tostring(backbuffer.width)". An expression that raises an
    // error gives "<error>", which equals none of the expected values.
    const std::string text = "__v = tostring(" + expression + ")";
    if (run(text) != 0) return "<error>";
    lua_getglobal(state(), "__v");
    // Copied into a std::string before the pop, because Lua guarantees the pointer only while the
    // value is on the stack.
    std::string out = lua_tostring(state(), -1);
    lua_pop(state(), 1);
    return out;
  }
  KtRenderPipelineScene* firstScene(const char* list) { return KtRenderPipeline::firstScene(pipeline->findSceneList(list)); }

  // Declaration order is construction order: the name tables, manager and scopes must precede the
  // pipeline, which takes pointers to the first two, and destruction runs the other way round.
  KtRenderNameTables names;
  KtRnPostProcessManager manager;
  KtRnParameterScopeManager parameters;
  std::unique_ptr<KtRenderPipeline> pipeline;
  std::unique_ptr<KtRendererScriptHost> host;
  KtRendererSceneScript script;
  // The constructor cannot return a code, so the result of registering the types is kept here.
  // Tests look at it before they run a script.
  KtErrorCode registered = 0;
};

// A Lua expression and the text tostring gives for it.
struct ExpectedValue {
  const char* expression;
  const char* value;
};

// Gives each test a pipeline without a device, all of it allocated from one counting pool, and
// checks after the test that every block went back.
class SceneScript : public ::testing::Test {
protected:
  void SetUp() override {
    scripted = std::make_unique<ScriptedPipeline>(pool);
    ASSERT_EQ(scripted->registered, 0);
  }
  void TearDown() override {
    // Destroyed here and not left to the fixture's destructor, because the count on the next line
    // has to be read after the records are freed and while the pool is still alive.
    scripted.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  // Declared before the pipeline that allocates from it, so that it is destroyed after it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<ScriptedPipeline> scripted;
};

TEST_F(SceneScript, EachDeclarationMakesItsRecordWithItsDefaults) {
  // One row of the table: the text shown when it fails, the script to run, and the check on the
  // records it made. The check also gets the ScriptedPipeline, for scene lists, scopes and layer
  // masks.
  struct Case {
    const char* what;
    const char* script;
    std::function<void(KtRenderPipeline&, ScriptedPipeline&)> check;
  };
  const Case cases[] = {
      {"camera0 twice keeps the first",
       "camera:declare{ name = 'camera0', perspective = { fov = 50, near = 1, far = 100 } }\n"
       "camera:declare{ name = 'camera0', perspective = { fov = 90, near = 2, far = 300 } }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // An ASSERT inside one of these lambdas leaves only the lambda; the loop below still goes
         // on to the next case.
         ASSERT_NE(p.findCamera("camera0"), nullptr);
         EXPECT_FLOAT_EQ(p.findCamera("camera0")->fov, 50.0f);
         EXPECT_FLOAT_EQ(p.findCamera("camera0")->far, 100.0f);
         EXPECT_EQ(p.cameraCount(), 1u);
       }},
      {"fov 200 keeps 175, zFarLimit 500 keeps far 500",
       "camera:declare{ name = 'c', perspective = { fov = 200, near = 1, far = 1000, zFarLimit = 500 } }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // Out-of-range values are limited, not refused: the run still returns 0. The far plane is
         // the smaller of far and zFarLimit, here 500 of 1000 and 500.
         EXPECT_FLOAT_EQ(p.findCamera("c")->fov, 175.0f);
         EXPECT_FLOAT_EQ(p.findCamera("c")->far, 500.0f);
       }},
      {"orthographic box", "camera:declare{ name = 'ui', orthographic = { left = -2, right = 2, top = 1, bottom = -1, far = 9 } }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         const KtRenderPipelineCamera* c = p.findCamera("ui");
         // A field of view of exactly 0 marks an orthographic camera; the box edges then describe
         // the view. The project script's uiOrthoCamera is recognised the same way.
         EXPECT_EQ(c->fov, 0.0f);
         EXPECT_FLOAT_EQ(c->left, -2.0f);
         EXPECT_FLOAT_EQ(c->right, 2.0f);
         EXPECT_FLOAT_EQ(c->top, 1.0f);
         EXPECT_FLOAT_EQ(c->far, 9.0f);
       }},
      {"a target without mipCount and format", "renderTarget:declare{ name = 't', width = 64, height = 32 }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         const KtRenderTarget* t = p.findRenderTarget("t");
         // Without a mipCount the target has one level, and without a format it is a 2D target of
         // format 0x2000.
         EXPECT_EQ(t->mipCount, 1u);
         EXPECT_EQ(t->kind, KtRenderTarget::k2D);
         EXPECT_EQ(t->format, 0x2000u);
         EXPECT_EQ(t->width, 64u);
       }},
      {"a depth target from its class table", "renderTarget:declare{ name = 'd', width = 8, height = 8, format = DepthStencilTarget.D24S8 }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // The script passes a row number, 27 for DepthStencilTarget.D24S8, not a device format.
         // The row decides both the kind of the target and the format kept in the record, 0x5001.
         EXPECT_EQ(p.findRenderTarget("d")->kind, KtRenderTarget::kDepthStencil);
         EXPECT_EQ(p.findRenderTarget("d")->format, 0x5001u);
       }},
      {"pixel size from the pitch, else 4",
       "renderTargetLayoutRegion:declare{ name = 'r1', width = 1024, pitch = 4096 }\n"
       "renderTargetLayoutRegion:declare{ name = 'r2', width = 1024, pitch = 2048 }\n"
       "renderTargetLayoutRegion:declare{ name = 'r3', width = 1024 }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // The pixel size is pitch divided by width: 4096 / 1024 = 4 and 2048 / 1024 = 2. With no
         // pitch there is nothing to divide, and 4 is assumed.
         EXPECT_EQ(p.findLayoutRegion("r1")->pixelSize, 4u);
         EXPECT_EQ(p.findLayoutRegion("r2")->pixelSize, 2u);
         EXPECT_EQ(p.findLayoutRegion("r3")->pixelSize, 4u);
       }},
      {"a group places its members",
       "renderTargetLayoutRegion:declare{ name = 'r', width = 256, height = 256 }\n"
       "renderTarget:declare{ name = 'a', width = 32, height = 32 }\n"
       "renderTargetLayoutGroup:list{ name = 'g', region = 'r', overlap = true, { target = 'a', left = 64, top = 96 },"
       " { target = 'nobody' } }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         const KtRenderTarget* a = p.findRenderTarget("a");
         // Group members are looked up by name, so a target must be declared before the group that
         // places it. The unknown 'nobody' is passed over without failing the script.
         EXPECT_EQ(a->group, p.findLayoutGroup("g"));
         EXPECT_EQ(a->left, 64);
         EXPECT_EQ(a->top, 96);
         EXPECT_EQ(p.findLayoutGroup("g")->region, p.findLayoutRegion("r"));
         EXPECT_EQ(p.findLayoutGroup("g")->overlap, 1);
       }},
      {"a set attaches its targets and clears",
       "renderTarget:declare{ name = 'c', width = 16, height = 8 }\n"
       "renderTarget:declare{ name = 'z', width = 16, height = 8, format = DepthStencilTarget.D16 }\n"
       "renderTargetSet:declare{ name = 's', colour0 = 'c', depth = 'z', colour1 = 'unknown', restoreDepth = true,"
       " clearColour = 0xff604020, clearDepth = 0.5, clearStencil = 3 }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // Attachments are resolved by name too. The unknown 'colour1' leaves its slot null and
         // the script still succeeds; the set takes its width, 16, from its targets.
         const KtRenderTargetSet* s = p.findRenderTargetSet("s");
         EXPECT_EQ(s->colour[0], p.findRenderTarget("c"));
         EXPECT_EQ(s->colour[1], nullptr);
         EXPECT_EQ(s->depth, p.findRenderTarget("z"));
         EXPECT_EQ(s->restoreDepth, 1);
         EXPECT_EQ(s->clearColour, 0xff604020u);
         EXPECT_FLOAT_EQ(s->clearDepth, 0.5f);
         EXPECT_EQ(s->clearStencil, 3u);
         EXPECT_EQ(s->width, 16u);
       }},
      {"viewport edges or size",
       "viewport:declare{ name = 'v1', left = 0.25, top = 0, right = 0.75, bottom = 0.5 }\n"
       "viewport:declare{ name = 'v2', left = 0.5, top = 0.5, width = 0.25, height = 0.5 }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // Given edges, the size is their difference: 0.75 - 0.25 = 0.5 wide and 0.5 - 0 = 0.5
         // high. Given a width and height, as for v2, those are kept as they are.
         EXPECT_FLOAT_EQ(p.findViewport("v1")->width, 0.5f);
         EXPECT_FLOAT_EQ(p.findViewport("v1")->height, 0.5f);
         EXPECT_FLOAT_EQ(p.findViewport("v2")->width, 0.25f);
         EXPECT_FLOAT_EQ(p.findViewport("v2")->left, 0.5f);
       }},
      {"a post-process keeps its description and mapping",
       "postProcess:declare{ name = 'pp', description = 'bloom', mapping = { src = 'sceneColour' } }\n"
       "postProcess:declare{ name = 'pp', description = 'other' }",
       [](KtRenderPipeline& p, ScriptedPipeline&) {
         // The second declaration of 'pp' succeeds but changes nothing, as with cameras: the
         // description stays 'bloom' and the mapping keeps its single pair.
         const KtRenderPipelinePostProcess* pp = p.findPostProcess("pp");
         EXPECT_STREQ(pp->description.c_str(), "bloom");
         ASSERT_EQ(pp->mappingCount, 1u);
         EXPECT_STREQ(pp->mapping[0].key, "src");
         EXPECT_STREQ(pp->mapping[0].value, "sceneColour");
       }},
      {"an empty scene table declares nothing; a name alone takes the defaults",
       "scene:list{ name = 'l', {}, { name = 'only' } }",
       [](KtRenderPipeline& p, ScriptedPipeline& s) {
         // The {} entry leaves no gap in the chain, so 'only' is both the first and the last
         // scene. The viewport 'fullscreen' is found although no script declared it.
         KtRenderPipelineScene* scene = s.firstScene("l");
         ASSERT_NE(scene, nullptr);
         EXPECT_STREQ(scene->name.c_str(), "only");
         EXPECT_EQ(scene->next, nullptr);
         EXPECT_EQ(scene->camera, nullptr);
         EXPECT_EQ(scene->condition, nullptr);
         EXPECT_EQ(scene->viewport, p.findViewport("fullscreen"));
         EXPECT_EQ(scene->sortMode, 0u);
       }},
      {"techniques replace technique; an empty list gives no layer",
       "scene:list{ name = 'l', { name = 's1', technique = 'x', techniques = { 'a', 'b' } },"
       " { name = 's2', technique = 'x', techniques = {} } }",
       [](KtRenderPipeline&, ScriptedPipeline& s) {
         // The list wins whenever it is present, even when empty: s1 gets 'a' and 'b' in the order
         // written and not 'x', and s2 gets no layer instead of falling back to 'x'.
         KtRenderPipelineScene* s1 = s.firstScene("l");
         ASSERT_EQ(s1->layerCount, 2u);
         EXPECT_STREQ(s1->layers[0]->name.c_str(), "a");
         EXPECT_STREQ(s1->layers[1]->name.c_str(), "b");
         EXPECT_EQ(s1->layers[1]->mask, s.names.getLayerMask("b"));
         EXPECT_EQ(s1->next->layerCount, 0u);
       }},
      {"sort types: BackToFrontFast reads 0",
       "scene:list{ name = 'l', { name = 'a', sortType = 'FrontToBack' }, { name = 'b', sortType = 'BackToFrontFast' } }",
       [](KtRenderPipeline&, ScriptedPipeline& s) {
         // FrontToBack is stored as 2. BackToFrontFast is stored as 0, the same value a scene
         // without a sortType has.
         EXPECT_EQ(s.firstScene("l")->sortMode, 2u);
         EXPECT_EQ(s.firstScene("l")->next->sortMode, 0u);
       }},
      {"groups, references, flags and switches",
       "scene:list{ name = 'l', { { name = 'g1', camera = 'cam', condition = 'cond', flags = { 'MAIN_SCENE', 'nope' } },"
       " { name = 'g2', enableClear = false, enableEnd = false } }, { name = 'after', enableClearDepthStencil = false } }\n"
       "scene:list{ name = 'l', { name = 'second' } }",
       [](KtRenderPipeline& p, ScriptedPipeline& s) {
         // A nested table of scenes is a group. Groups are flattened into the list's single chain
         // in the order written, so the walk here is g1, g2, after.
         KtRenderPipelineScene* g1 = s.firstScene("l");
         ASSERT_NE(g1, nullptr);
         EXPECT_EQ(g1->camera, p.findCamera("cam"));
         // With no point of interest given, poi is the scene's own camera.
         EXPECT_EQ(g1->poi, g1->camera);
         EXPECT_EQ(g1->condition, p.findCondition("cond"));
         // The mask equals the MAIN_SCENE bit exactly, so the unknown flag 'nope' added no bit and
         // did not fail the script.
         EXPECT_EQ(g1->sceneMask, p.sceneFlagBit("MAIN_SCENE"));
         KtRenderPipelineScene* g2 = g1->next;
         // enableClear = false switches off the colour, depth and stencil clears together, and the
         // sum checks all three at once. The rebind switch is independent and stays on.
         EXPECT_EQ(g2->clearColour[0] + g2->clearDepth + g2->clearStencil, 0);
         EXPECT_EQ(g2->end, 0);
         EXPECT_EQ(g2->rebind, 1);
         KtRenderPipelineScene* after = g2->next;
         EXPECT_STREQ(after->name.c_str(), "after");
         // enableClearDepthStencil = false is the narrower switch: the colour clear stays on.
         EXPECT_EQ(after->clearColour[0], 1);
         EXPECT_EQ(after->clearDepth, 0);
         EXPECT_EQ(after->next, nullptr) << "the second list of that name is refused";
         EXPECT_NE(g1->groupMask[0], g2->groupMask[0]) << "each scene name its own bit";
       }},
      {"further scene names: the scene answers to each as well as to its own",
       "scene:list{ name = 'l', { name = 'main', sceneNames = { 'PLAYER_1', 'PLAYER_2' } }, { name = 'other' } }",
       [](KtRenderPipeline& p, ScriptedPipeline& s) {
         KtRenderPipelineScene* main = s.firstScene("l");
         ASSERT_NE(main, nullptr);
         // The expected mask is the union of the bits for the scene's own name and its two further
         // names. PLAYER_2 is checked to be non-zero first, because an empty bit would let the
         // comparison pass without showing anything.
         const uint32_t names = p.sceneMask("main") | p.sceneMask("PLAYER_1") | p.sceneMask("PLAYER_2");
         EXPECT_NE(p.sceneMask("PLAYER_2"), 0u);
         EXPECT_EQ(main->groupMask[0], names);
         EXPECT_EQ(main->next->groupMask[0], p.sceneMask("other"));
       }},
      {"scopes and scope sets",
       "scope:declare{ name = 'Player1' }\nscene:list{ name = 'l', { name = 's', scopes = { 'Player1' } } }",
       [](KtRenderPipeline&, ScriptedPipeline& s) {
         // Declaring a scope puts it in the parameter scope manager, and a scene that lists scopes
         // gets a scope set.
         EXPECT_NE(s.parameters.findScope("Player1"), nullptr);
         EXPECT_NE(s.firstScene("l")->scopeSet, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty pipeline. Cases reuse names such as 'l', 'a' and 'c', and
    // since the first record or list of a name is kept, leftovers from an earlier case would hide
    // the new ones. The new pipeline is built before the old one is destroyed, so for a moment
    // both live in the pool.
    scripted = std::make_unique<ScriptedPipeline>(pool);
    KtCaptureLog log;
    ASSERT_EQ(scripted->run(c.script), 0) << log.text();
    c.check(*scripted->pipeline, *scripted);
  }
}

TEST_F(SceneScript, ScriptObjectsRefuseWhatTheyDoNotKnow) {
  // Covers writing an unknown property, calling a method with another object as self, a wrong
  // argument type, a scene entry that is no table, a size beyond the limit and a format number
  // without a row.
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"renderTarget.width = 3", "Property not found: width"},
      {"renderTarget.declare(camera, {})", "RnSnScRT expected, got userdata"},
      {"camera:declare('camera0')", "table expected, got string"},
      {"scene:list{ name = 'l', 'not a table' }", "table expected, got string"},
      {"renderTarget:declare{ name = 'huge', width = 1e9, height = 4 }", "larger than"},
      {"renderTarget:declare{ name = 'row', format = 35 }", "no format row 35"},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    // All cases share one Lua state, so an error must also leave the host able to run the next
    // script.
    EXPECT_EQ(scripted->run(c.script), KtErr::kCannotRun) << c.script;
    EXPECT_TRUE(log.contains(c.message)) << c.script << ": " << log.text();
  }
  // Reading an unknown property gives nil, while writing one is an error as the first case shows.
  // Methods are reached by the same kind of lookup and come back as functions.
  EXPECT_EQ(scripted->value("renderTarget.width"), "nil");
  EXPECT_EQ(scripted->value("type(renderTarget.declare)"), "function");
  // Without a device no display targets are made, so any count above 0 would come from a
  // declaration that failed halfway.
  EXPECT_EQ(scripted->pipeline->renderTargetCount(), 0u) << "a refused declaration makes nothing";
}

TEST_F(SceneScript, TheClassTablesHoldTheRowsTheDeviceMakes) {
  // The classes share one row numbering, from 0 in RenderTarget2D to 33 in MSAADepthStencilTarget
  // here, so a row number alone also tells the class. A format this platform does not offer reads
  // nil instead of a row.
  const ExpectedValue cases[] = {
      {"RenderTarget2D.R8G8B8A8", "0"},
      {"RenderTarget2D.R32G32B32A32_FLOAT", "4"},  // not the other platform's row 5
      {"RenderTarget2D.X360_R32G32B32A32_FLOAT", "nil"},
      {"RenderTarget2D.DX11_R16_FLOAT", "nil"},
      {"RenderTargetDepth.D24", "19"},
      {"RenderTargetDepth.EX_D16", "nil"},
      {"RenderTargetCube.R16G16B16A16_FLOAT", "24"},
      {"DepthStencilTarget.D24S8", "27"},
      {"MSAARenderTarget.R8G8B8A8", "28"},
      {"MSAADepthStencilTarget.D16", "33"},
      {"platform.ios", "true"},
      {"platform.win", "false"},
      {"type(platform.device)", "string"},
      {"type(RnSnScRT)", "table"},
      {"backbuffer.width", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(scripted->value(c.expression), c.value) << c.expression;
  EXPECT_EQ(KtRenderTargetFormatTable::findRow(0x20002000), 5);
}

TEST_F(SceneScript, ASecondRunWhileReloadingResizesInPlaceAndAddsNoSceneList) {
  // Every size is computed from the backbuffer globals, so a rerun at another display size gives
  // different numbers. At 200x100: target width 200 / 2 = 100, viewport 200 / 1000 = 0.2, field of
  // view 40 + 200 / 100 = 42.
  const std::string text =
      "renderTarget:declare{ name = 'half', width = backbuffer.width / 2, height = backbuffer.height / 2 }\n"
      "renderTargetSet:declare{ name = 'halfSet', colour0 = 'half' }\n"
      "viewport:declare{ name = 'v', right = backbuffer.width / 1000, bottom = 1 }\n"
      "camera:declare{ name = 'camera0', perspective = { fov = 40 + backbuffer.width / 100, near = 1, far = 10 } }\n"
      "globalSamplerContext:declare{ name = 'gsc' }\n"
      "scene:list{ name = 'msaa', { name = 'main', camera = 'camera0', renderTargetSet = 'halfSet' } }";
  // The size must be published before the script runs, because the expressions read it while the
  // declarations execute.
  ASSERT_EQ(scripted->script.publishDisplaySize(*scripted->host->getContext(), 0, 200, 100), 0);
  ASSERT_EQ(scripted->run(text), 0);
  KtRenderPipeline& p = *scripted->pipeline;
  KtRenderTarget* half = p.findRenderTarget("half");
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->width, 100u);
  const uint32_t scenes = p.sceneCount();
  ASSERT_EQ(scripted->script.publishDisplaySize(*scripted->host->getContext(), 0, 800, 600), 0);
  // In this mode a known name updates its target, set or viewport in place. Outside it the first
  // declaration of a name is kept, so the new size has to be published and the mode set before the
  // rerun.
  scripted->script.setReloading(true);
  KtCaptureLog log;
  ASSERT_EQ(scripted->run(text), 0);
  // The address must not change: target sets hold pointers to their targets, and a new record
  // would leave them on the old one.
  EXPECT_EQ(p.findRenderTarget("half"), half) << "the same record";
  EXPECT_EQ(half->width, 400u);
  EXPECT_EQ(half->height, 300u);
  // The set's size follows its resized target, 800 / 2 = 400, and not the size it had when first
  // declared.
  EXPECT_EQ(p.findRenderTargetSet("halfSet")->width, 400u);
  EXPECT_FLOAT_EQ(p.findViewport("v")->width, 0.8f);
  // Declaring the camera again would have given 40 + 800 / 100 = 48; the first run's 42 stays.
  EXPECT_FLOAT_EQ(p.findCamera("camera0")->fov, 42.0f) << "cameras are not declared again";
  EXPECT_EQ(p.sceneCount(), scenes);
  EXPECT_EQ(scripted->value("backbuffer.height"), "600");
  EXPECT_FALSE(log.contains("22")) << log.text();
}

TEST_F(SceneScript, TheShadowTablesComeFromTheDescription) {
  // A null description is accepted: the call returns 0 and the globals stay nil, which lets a
  // script test for shadows.
  EXPECT_EQ(scripted->script.publishShadowSetup(*scripted->host->getContext(), nullptr), 0);
  EXPECT_EQ(scripted->value("systemShadowSetupTable"), "nil") << "no description, no tables";
  KtRnShadowScriptDescription shadows;
  // maps[0] is left not valid, so its place in the Lua table is nil. C++ index i becomes Lua index
  // i + 1: maps[1] is read as systemShadowMapTable[2].
  shadows.maps[1].valid = 1;
  std::strcpy(shadows.maps[1].name, "shadowCascade1");
  shadows.maps[1].width = 512;
  shadows.maps[1].format = 0x5001;
  shadows.maps[1].isDepth = 1;
  shadows.maps[1].preFiltered = 1;
  // No row has this format, and for the pre-filter format that is published as -1.
  shadows.maps[1].preFilFormat = 0x1234;
  shadows.maps[2].valid = 1;
  // An unknown map format falls back to 12288, which is 0x3000, and the map then reads as a depth
  // target although isDepth is not set here. No pre-filter was asked for, so preFilWidth is nil.
  shadows.maps[2].format = 0x9999;
  std::strcpy(shadows.intermediates[0].name, "inter");
  shadows.intermediates[0].format = 0x2001;
  std::strcpy(shadows.intermediates[3].name, "unknown");
  // An unknown intermediate format is published as 8193, which is 0x2001. The known 0x2001 of
  // intermediates[0] is published as its row, 3.
  shadows.intermediates[3].format = 0x7777;
  shadows.cascadeCount = 3;
  ASSERT_EQ(scripted->script.publishShadowSetup(*scripted->host->getContext(), &shadows), 0);
  // The last row compares two tables, which Lua does by identity: the set-up table refers to the
  // very same map table and not to a copy.
  const ExpectedValue cases[] = {
      {"systemShadowMapTable[1]", "nil"},
      {"systemShadowMapTable[2].name", "shadowCascade1"},
      {"systemShadowMapTable[2].rtFormat", "27"},
      {"systemShadowMapTable[2].isDepthFormatRT", "true"},
      {"systemShadowMapTable[2].preFilRtFormat", "-1"},
      {"systemShadowMapTable[3].rtFormat", "12288"},
      {"systemShadowMapTable[3].isDepthFormatRT", "true"},
      {"systemShadowMapTable[3].preFilWidth", "nil"},
      {"systemShadowPreFilterInterRtTable[1].rtFormat", "3"},
      {"systemShadowPreFilterInterRtTable[4].rtFormat", "8193"},
      {"systemShadowSetupTable.numberOfCasades", "3"},
      {"systemShadowSetupTable.preFilterRTPostfix", "_preFil"},
      {"systemShadowSetupTable.shadowMapTable == systemShadowMapTable", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(scripted->value(c.expression), c.value) << c.expression;
}

// A file that cannot be opened gives an empty string, and an empty script would run without error,
// so a caller should check the text before relying on the result.
std::string projectScript() {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/renderer_scripts/scene_setup.lua");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(SceneScript, TheProjectsSceneSetupDeclaresThePipeline) {
  const std::string text = projectScript();
  ASSERT_FALSE(text.empty());
  KtCaptureLog log;
  ASSERT_EQ(scripted->run(text), 0) << log.text();
  KtRenderPipeline& p = *scripted->pipeline;
  for (const char* camera : {"camera0", "camera1", "camera2", "camera3", "camera0Ex", "cameraRefl", "uiOrthoCamera"})
    EXPECT_NE(p.findCamera(camera), nullptr) << camera;
  EXPECT_EQ(p.findCamera("uiOrthoCamera")->fov, 0.0f) << "orthographic";
  EXPECT_NE(p.findLayoutRegion("offscreen"), nullptr);
  EXPECT_NE(p.findLayoutGroup("passes"), nullptr);
  EXPECT_EQ(p.findRenderTarget("reflColour")->group, p.findLayoutGroup("passes"));
  EXPECT_EQ(p.findRenderTargetSet("reflection")->depth, p.findRenderTarget("reflDepth"));
  EXPECT_NE(p.findRenderTargetSet("screen"), nullptr);
  EXPECT_NE(p.findViewport("full"), nullptr);
  EXPECT_NE(p.findPostProcess("post_process"), nullptr);
  EXPECT_NE(p.findPostProcess("main_pp"), nullptr);
  // the environment writes its values into "player1"
  EXPECT_NE(scripted->parameters.findScope("player1"), nullptr);
  std::string names;
  // Names are joined in chain order, which is drawing order, with a space after each; that is why
  // the expected text ends in a space.
  for (KtRenderPipelineScene* s = scripted->firstScene("msaa"); s != nullptr; s = s->next) names += s->name.c_str() + std::string(" ");
  // the race draws off-screen; the post-process "main_pp" brings it to the screen, the UI over it
  EXPECT_EQ(names, "reflection MAIN_SCENE main_pp ui_osd ");
  // The drawn scenes' draw-call buffers come from VYR_SCB (1M), with the scenes' set-up buffers:
  // with two of the default size (800K) the main scene got none and kova drew nothing. The sample
  // keeps them within half the heap.
  uint32_t buffers = 0;
  // Scenes with a callback are left out of the sum, and an scbSize of 0 counts as the default
  // size. Two scenes at the default 800K would need 1600K, far over the 512K allowed here.
  for (KtRenderPipelineScene* s = scripted->firstScene("msaa"); s != nullptr; s = s->next)
    if (s->callback == nullptr) buffers += s->scbSize != 0 ? s->scbSize : KtRendererSettings{}.defaultSCBDrawcallMemorySize;
  EXPECT_LE(buffers, 512u * 1024u);
  // the first player's models are drawn in the main scene
  EXPECT_NE(scripted->firstScene("msaa")->next->groupMask[0] & p.sceneMask("PLAYER_1"), 0u);
  EXPECT_EQ(p.findRenderTargetSet("scene")->colour[0], p.findRenderTarget("sceneColour"));
  // Without this the rerun's scene list would be refused as a second list of the same name. In
  // reload mode it is skipped, and the count stays at the four scenes named above.
  scripted->script.setReloading(true);
  EXPECT_EQ(scripted->run(text), 0) << "the rerun of a display change";
  EXPECT_EQ(p.sceneCount(), 4u);
}

TEST_F(SceneScript, TheProjectsSceneSetupDeclaresTheDescribedShadowMaps) {
  KtRnShadowSystem system(&pool, nullptr, nullptr);
  KtShadowSettings settings;
  // Two cascades that take different routes: map 0 is left at its default kind and is sampled from
  // its depth target, map 1 is linear with a pre-filter and so needs a colour target and a blurred
  // copy.
  settings.maps[0].kind = settings.maps[1].kind = KtShadowMapSettings::kCascade;
  settings.maps[1].mapKind = KtShadowMapSettings::kLinear;
  settings.maps[1].preFilter = 1;
  settings.mask = 1;
  ASSERT_EQ(system.setSettings(settings), 0);
  // The description comes from a real shadow system's descriptors, so this test also ties the
  // names the system produces to those the project script expects.
  KtRnShadowScriptDescription shadows;
  shadows.describe(system.descriptors());
  // Published before the project script runs, since the script builds its shadow scenes from these
  // tables. The previous test runs it without them and gets only four scenes.
  ASSERT_EQ(scripted->script.publishShadowSetup(*scripted->host->getContext(), &shadows), 0);
  KtCaptureLog log;
  ASSERT_EQ(scripted->run(projectScript()), 0) << log.text();
  KtRenderPipeline& p = *scripted->pipeline;
  std::string names;
  for (KtRenderPipelineScene* s = scripted->firstScene("msaa"); s != nullptr; s = s->next) names += s->name.c_str() + std::string(" ");
  EXPECT_EQ(names,
            "reflection shadowCascade0 shadowCascade1 shadowPreFilter shadowSetup shadowMask MAIN_SCENE main_pp ui_osd ")
      << "the maps and their blur, then the depth pass and the mask, before the main scene that reads it";
  // the renderer binds its shadow callbacks by these names; the mask reads the depth pass's depth
  const auto scene = [&](const char* name) {
    // Walks the chain by name and returns null when no scene matches, so callers assert on the
    // result before following it.
    KtRenderPipelineScene* s = scripted->firstScene("msaa");
    while (s != nullptr && std::strcmp(s->name.c_str(), name) != 0) s = s->next;
    return s;
  };
  KtRenderPipelineScene* setup = scene("shadowSetup");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->sceneMask, p.sceneFlagBit("G_BUFFER")) << "the shadow system's set-up scene";
  EXPECT_EQ(setup->camera, p.findCamera("camera0"));
  ASSERT_NE(setup->targetSet, nullptr);
  EXPECT_EQ(KtRenderPipeline::getSetDepth(setup->targetSet), p.findRenderTarget("sceneDepth"));
  EXPECT_EQ(setup->targetSet->colour[0], nullptr) << "depth only";
  KtRenderPipelineScene* mask = scene("shadowMask");
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(mask->callback, nullptr);
  EXPECT_STREQ(mask->callback->name.c_str(), "shadowMask");
  EXPECT_EQ(mask->camera, p.findCamera("camera0"));
  ASSERT_NE(scene("shadowPreFilter"), nullptr);
  EXPECT_STREQ(scene("shadowPreFilter")->callback->name.c_str(), "shadowPreFilter");
  EXPECT_EQ(p.findRenderTarget("sceneDepth")->kind, KtRenderTarget::kDepthTexture);
  EXPECT_STREQ(p.findRenderTarget("shadowMask")->shaderSymbol.c_str(), "s_shadowMask");
  EXPECT_EQ(p.findRenderTargetSet("shadowMask_rtSet")->colour[0], p.findRenderTarget("shadowMask"));
  const KtRenderTarget* depth = p.findRenderTarget("shadowCascade0_depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->format, KtShadowFormat::kD24Compare);
  EXPECT_STREQ(depth->shaderSymbol.c_str(), "s_shadowCascade0");
  EXPECT_EQ(p.findRenderTargetSet("shadowCascade0_rtSet")->depth, depth);
  EXPECT_NE(p.findRenderTargetSet("shadowCascade1_rtSet")->colour[0], nullptr);
  // The shader symbol belongs to whichever target is finally sampled: for the pre-filtered map 1
  // that is the blurred target, for map 0 the depth target itself.
  EXPECT_STREQ(p.findRenderTarget("shadowCascade1_preFil")->shaderSymbol.c_str(), "s_shadowCascade1");
  EXPECT_NE(p.findRenderTargetSet("shadowCascade1_preFil_rtSet"), nullptr);
  EXPECT_EQ(p.findRenderTarget("shadowInterm2_preFil")->width, 256u);
  EXPECT_NE(p.findRenderTargetSet("shadowInterm1_preFil_rtSet"), nullptr);
  // The second scene is shadowCascade0. It is drawn with the light's camera while its point of
  // interest stays the player's camera0, so here camera and poi differ.
  EXPECT_EQ(scripted->firstScene("msaa")->next->camera, p.findCamera("shadowCamera0"));
  EXPECT_EQ(scripted->firstScene("msaa")->next->poi, p.findCamera("camera0"));
}

// Every allocation of the Lua state while opening, registering the types and running the
// project's script refused in turn: an error code, never a crash, and the pool back to zero.
TEST(SceneScriptMemory, EachFailingAllocationEndsWithACode) {
  const std::string text = projectScript();
  // The records use their own pool that refuses nothing, so a failure injected below can only hit
  // the Lua state's memory.
  KtFailingPool records(KtMemorySystem::getDefault());
  int64_t n = 0;
  // The step is 1 up to 16 and then grows with n: 2 from 16, 11 at 160. The early allocations are
  // each tried, the later ones sampled, which keeps the number of full runs small.
  for (;; n += 1 + n / 16) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    KtErrorCode code = 0;
    {
      KtCaptureLog log;
      ScriptedPipeline scripted(records, nullptr, &pool);
      code = scripted.registered;
      // The script runs only after the types were registered, because a failed start may have left
      // a host without a context.
      if (code == 0) code = scripted.run(text);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n;
    // No refusal was injected, so the whole run needed no allocation at position n. It must then
    // succeed, and larger values of n would change nothing.
    if (!pool.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_NE(code, 0) << "allocation " << n;
  }
  // Guards against a loop that ends at once: leaving by break skips the increment, so n is the
  // first tried position that the run never reached.
  EXPECT_GT(n, 50);
  EXPECT_EQ(records.liveBlocks(), 0u);
}

// A suite name of its own for the shared device fixture, so the instantiation at the end applies
// only to the tests here.
class SceneScriptDevice : public GfxDevice {};

TEST_P(SceneScriptDevice, TheDisplayGlobalsComeFromTheDevice) {
  KtFailingPool records(KtMemorySystem::getDefault());
  {
    ScriptedPipeline scripted(records, device);
    ASSERT_EQ(scripted.registered, 0);
    // No test code publishes a size here: the globals are filled from the device given when the
    // types were registered.
    EXPECT_EQ(scripted.value("backbuffer.width"), std::to_string(kWidth));
    EXPECT_EQ(scripted.value("backbuffer.height"), std::to_string(kHeight));
    EXPECT_EQ(scripted.value("backbuffer2.width"), "0") << "one display";
    EXPECT_EQ(scripted.value("backbuffer2.height"), "0");
    ASSERT_EQ(scripted.run(projectScript()), 0);
    // Finalising comes after all declarations; afterwards the reflection set must have its device
    // set-up.
    ASSERT_EQ(scripted.pipeline->finalise(), 0);
    EXPECT_NE(scripted.pipeline->findRenderTargetSet("reflection")->setup, nullptr);
  }
  EXPECT_EQ(records.liveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Es, SceneScriptDevice, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
