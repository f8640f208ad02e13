// The flow module over a small module map: the "__StateMachine" script object, "FLOW" assets
// and shutdown with its factory gone.
#include "flow_fixture.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "logic/flow/kt_flow_module.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_system_module.h"
#include "storage/asset/kt_dst_asset_type_registry.h"

extern "C" {
#include <lua.h>
}

#include <memory>

namespace {

// Runs the flow module inside a small real module system, with its memory heaps and module list
// given as XML text. SetUp() brings up the memory map, then the module system, then the script
// module and last the flow module, whose script object the tests reach by running Lua text. State
// machine documents arrive either as "FLOW" assets through the registry or by a path given to the
// script object. The recording states are registered on the module's own machine, so documents can
// name Root, A, B and C. A separate test resolves a script module against several module lists.
constexpr const char* kMemoryMap =
    "<memorymap name=\"UPDATE\" align=\"16\"><HEAP name=\"VYR_SCRIPTING\" size=\"2M\"/>"
    "<HEAP name=\"VYR_FLOW\" size=\"64K\"/></memorymap>";
// The module names here are the ones SetUp() looks up with ktFindModule(), so both have to change
// together. Each module is also listed under the single-threaded update.
constexpr const char* kModuleMap =
    "<moduleSystem><contexts><context name=\"INGAME\"/></contexts><initialisation><modules>"
    "<module name=\"Application\" type=\"KtApplicationModule\" contextMask=\"ALWAYS\"/>"
    "<module name=\"GameObjectBuilder\" type=\"KtGameObjectBuilderModule\" contextMask=\"ALWAYS\"/>"
    "<module name=\"ScriptSystem\" type=\"KtScriptSystemModule\" contextMask=\"ALWAYS\"/>"
    "<module name=\"StateMachine\" type=\"KtFlowModule\" contextMask=\"ALWAYS\"/>"
    "</modules></initialisation><threads><singleThreadedUpdate><update module=\"Application\"/>"
    "<update module=\"GameObjectBuilder\"/><update module=\"ScriptSystem\"/><update module=\"StateMachine\"/>"
    "</singleThreadedUpdate>"
    "</threads></moduleSystem>";

class FlowModuleTest : public ::testing::Test {
public:
  void SetUp() override {
    FlowScript::get() = FlowScript();
    (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    ASSERT_EQ(maps.init(nullptr, 0), 0);
    KtMemoryReadStream mapStream(kMemoryMap, static_cast<uint32_t>(std::strlen(kMemoryMap)));
    KtXmlReader mapReader(&mapStream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(maps.loadMap(mapReader, 0, 1), 0);
    KtMemoryReadStream stream(kModuleMap, static_cast<uint32_t>(std::strlen(kModuleMap)));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    doc = std::make_unique<KtXmlDocument>(&KtMemorySystem::getDefault(), reader, 16384);
    ASSERT_EQ(system.parse(doc->getRootElement()), 0);
    ASSERT_EQ(system.start(nullptr), 0);
    // Given before script->initialise(), since the map is what holds the scripting heap.
    ktFindModule<KtApplicationModule>(&system, "Application")->setMemoryMapManager(&maps);
    script = ktFindModule<KtScriptSystemModule>(&system, "ScriptSystem");
    flow = ktFindModule<KtFlowModule>(&system, "StateMachine");
    ASSERT_NE(script, nullptr);
    ASSERT_NE(flow, nullptr);
    // The start above does not stand in for these calls: the tests resolve and initialise just
    // these two modules by hand. The script module goes first because __StateMachine has to be
    // placed in its Lua state.
    ASSERT_EQ(script->resolveModules(&system), 0);
    ASSERT_EQ(script->initialise(), 0);
    ASSERT_EQ(flow->resolveModules(&system), 0);
    // The heap is found by the map and heap names in kMemoryMap. The local registry passed here is
    // the one the module registers its "FLOW" type with.
    ASSERT_EQ(flow->initialiseWith(maps.findPool("UPDATE", "VYR_FLOW"), &registry), 0);
    ASSERT_NE(flow->getStateMachine(), nullptr);
    FlowTest::registerAll(*flow->getStateMachine());
  }
  void TearDown() override { (void)system.shutdown(); }

  KtErrorCode run(const char* text) { return script->getScriptContext()->runChunk(text, std::strlen(text), "test"); }
  KtDSTAsset* createFlowAsset(const char* document) {
    // The document travels as the info block, with no data block, and its length leaves out the
    // terminating zero. The cast only fits the buffer's non-const pointer.
    KtDSTDataBuffer info{const_cast<char*>(document), static_cast<uint32_t>(std::strlen(document))};
    return registry.createAsset(ktFourCC("FLOW"), &guid, nullptr, &info, nullptr);
  }
  std::string rootName() const {
    KtFlowState* root = flow->getStateMachine()->getRoot();
    return root != nullptr ? root->getName().c_str() : "";
  }

  // The map manager and the document are declared before the module system and so outlive it.
  KtMemoryMapManager maps;
  std::unique_ptr<KtXmlDocument> doc;
  KtModuleSystem system{&KtMemorySystem::getDefault()};
  KtDSTAssetTypeRegistry registry{&KtMemorySystem::getDefault()};
  KtScriptSystemModule* script = nullptr;
  KtFlowModule* flow = nullptr;
  KtAssetGuid guid{};
};

TEST_F(FlowModuleTest, TheScriptObjectOffersOnlyInitialiseSystem) {
  // Reading an unknown name gives nil without an error, while the first case below shows that
  // writing one fails the chunk.
  ASSERT_EQ(run("m = type(__StateMachine.initialiseSystem) other = __StateMachine.somethingElse "
                "mt = FlowSystem ~= nil"),
            0);
  lua_State* state = script->getScriptContext()->getState();
  lua_getglobal(state, "m");
  EXPECT_STREQ(lua_tostring(state, -1), "function");
  lua_getglobal(state, "other");
  EXPECT_TRUE(lua_isnil(state, -1));
  // Each lua_getglobal pushes one value; both are popped so the stack is as it was before the
  // cases run.
  lua_pop(state, 2);
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"__StateMachine.path = 'x'", "Property not found: path"},
      {"__StateMachine:initialiseSystem()", "string expected"},
      {"__StateMachine.initialiseSystem({}, 'x')", "FlowSystem expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KtCaptureLog log;
    EXPECT_EQ(run(c.text), KtErr::kCannotRun);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

TEST_F(FlowModuleTest, InitialiseSystemReturnsItsFailureToTheScript) {
  KtCaptureLog log;
  // The chunk itself runs without error: a load that fails is an ordinary return value for the
  // script and does not raise an error as the wrong calls do.
  ASSERT_EQ(run("code = __StateMachine:initialiseSystem('system/none.xml')"), 0);
  lua_State* state = script->getScriptContext()->getState();
  lua_getglobal(state, "code");
  EXPECT_EQ(lua_tonumber(state, -1), KtErr::kMissingObject) << "no storage system here";
  lua_pop(state, 1);
  EXPECT_TRUE(log.contains("nothing to read system/none.xml with")) << log.text();
}

TEST_F(FlowModuleTest, ASecondFlowAssetReplacesTheFirstAndAFailedOneMakesNoAsset) {
  KtDSTAsset* first = createFlowAsset("<state_machine><state name=\"A\"/></state_machine>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rootName(), "A");
  KtDSTAsset* second = createFlowAsset("<state_machine><state name=\"B\"/></state_machine>");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(rootName(), "B");
  // The first asset's machine content was already replaced by the second, so destroying it late
  // must not disturb the root now in place.
  registry.destroyAsset(ktFourCC("FLOW"), &guid, first);
  EXPECT_EQ(rootName(), "B") << "destroying an asset leaves the machine";
  KtCaptureLog log;
  EXPECT_EQ(createFlowAsset("<state_machine><state name=\"Nobody\"/></state_machine>"), nullptr);
  EXPECT_TRUE(log.contains("no state is registered as Nobody")) << log.text();
  registry.destroyAsset(ktFourCC("FLOW"), &guid, second);
}

TEST_F(FlowModuleTest, UpdateStepTicksTheMachineAndShutdownWithTheFactoryGoneAnswersThree) {
  KtDSTAsset* asset = createFlowAsset("<state_machine><state name=\"Root\"/></state_machine>");
  ASSERT_NE(asset, nullptr);
  // Destroyed while its type is still registered, since the registry is asked by type code. The
  // machine keeps its root, which the update then brings to the running phase in one step.
  registry.destroyAsset(ktFourCC("FLOW"), &guid, asset);
  KtFrameTime time;
  time.realDelta = 0.016;
  ASSERT_EQ(flow->updateStep(time), 0);
  EXPECT_EQ(flow->getStateMachine()->getRoot()->getPhase(), kFlowRunning);
  // Takes the factory away behind the module's back, so that shutdown has no entry left to
  // unregister. It then reports this and keeps the machine.
  ASSERT_EQ(registry.unregisterAssetType(registry.findFactory(ktFourCC("FLOW"))), 0);
  KtCaptureLog log;
  EXPECT_EQ(flow->shutdown(), KtErr::kNoSuchEntry);
  EXPECT_NE(flow->getStateMachine(), nullptr) << "the machine stays";
}

TEST_F(FlowModuleTest, TheFlowCodeTakenAnswersThirtySeven) {
  // A second module on the same registry: the fixture's own module has held the "FLOW" code since
  // SetUp().
  KtFlowModule other;
  ASSERT_EQ(other.resolveModules(&system), 0);
  KtCaptureLog log;
  EXPECT_EQ(other.initialiseWith(maps.findPool("UPDATE", "VYR_FLOW"), &registry), KtErr::kAlreadyStarted);
}

// The script system needs the application and the builder whose definitions take its "Script"
// factory; a missing or mistyped one is refused at resolution.
TEST(ScriptSystemResolution, ApplicationAndGameObjectBuilderAreRequiredOfTheirClasses) {
  // One module entry of a case, written into both the module list and the update list of that
  // case's XML.
  struct Module {
    const char* name;
    const char* type;
  };
  // The third case has a module with the right name but another class, and gets the same code and
  // message as a missing one. A null message means that the log is not checked.
  const struct {
    std::vector<Module> modules;
    KtErrorCode code;
    const char* logged;
  } cases[] = {
      {{{"Application", "KtApplicationModule"}, {"GameObjectBuilder", "KtGameObjectBuilderModule"}}, 0, nullptr},
      {{{"Application", "KtApplicationModule"}}, KtErr::kInvalid,
       "ScriptSystem: no \"GameObjectBuilder\" module of its class"},
      {{{"Application", "KtApplicationModule"}, {"GameObjectBuilder", "KtFlowModule"}}, KtErr::kInvalid,
       "ScriptSystem: no \"GameObjectBuilder\" module of its class"},
      {{{"GameObjectBuilder", "KtGameObjectBuilderModule"}}, KtErr::kInvalid, "ScriptSystem: no \"Application\" module"},
  };
  // Each case builds a whole module system of its own from text, so nothing found in one case can
  // be left over for the next.
  for (const auto& c : cases) {
    std::string modules, updates;
    for (const Module& m : c.modules) {
      modules += std::string("<module name=\"") + m.name + "\" type=\"" + m.type + "\" contextMask=\"ALWAYS\"/>";
      updates += std::string("<update module=\"") + m.name + "\"/>";
    }
    SCOPED_TRACE(modules);
    (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    const std::string text = "<moduleSystem><contexts><context name=\"INGAME\"/></contexts><initialisation><modules>" +
                             modules + "</modules></initialisation><threads><singleThreadedUpdate>" + updates +
                             "</singleThreadedUpdate></threads></moduleSystem>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    KtXmlDocument doc(&KtMemorySystem::getDefault(), reader, 16384);
    KtModuleSystem system(&KtMemorySystem::getDefault());
    ASSERT_EQ(system.parse(doc.getRootElement()), 0);
    ASSERT_EQ(system.start(nullptr), 0);
    // This module stands outside the system and is only resolved against it, which is why the list
    // in the XML need not name a script module.
    KtScriptSystemModule script;
    // Begins after the system has started, so the messages looked for come from the resolution.
    KtCaptureLog log;
    EXPECT_EQ(script.resolveModules(&system), c.code);
    if (c.logged != nullptr) EXPECT_TRUE(log.contains(c.logged)) << log.text();
    (void)system.shutdown();
  }
}

} // namespace
