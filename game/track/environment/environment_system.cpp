// The environment system: life cycle, the views' property selection and blending, wet
// weather, lightning, far clip, console commands, race-flow messages and the state display.
#include "track/environment/environment_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "track/environment/crowd_system.h"
#include "game_clock.h"
#include "game_module.h"
#include "game_services.h"
#include "game_stand_in_systems.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"
#include "render/kt_render_parameter_scope.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "track/environment/environment_parameter_scope.h"
#include "track/environment/environment_renderer.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space.h"
#include "track/track_space_property.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_renderer_module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KT_DEFINE_TYPE(EnvironmentSystem, "EnvironmentSystem", &GameSubsystem::s_typeInfo);

namespace {

// The position in this list picks the delegate: setMessageSystem subscribes entry i with
// m_delegates[i], and the constructor gives slot 0 its own handler. Reordering the names, or
// adding one without changing the loop bound of 6, would pair events with the wrong callbacks.
const char* const kRaceFlowEvents[] = {"RACE_FLOW_INITIALISE", "RACE_FLOW_UNINITIALISE", "RACE_FLOW_FINISHED",
                                       "RACE_FLOW_RESTART",    "RACE_FLOW_PODIUM_BEGIN", "RACE_FLOW_PODIUM_END"};

// readFrontendLight reads the fields by index: 0 to 2 are the direction angles, 3 the sun colour,
// 4 the sun scale and 5 the ambient colour. The order here must stay in step with it.
const char* const kFrontendLightFields[] = {"dirx", "diry", "dirz", "sunc", "suns", "amb"};
const char* const kPauseBlurKeys[] = {
    "ui.mp_pause.blurSettings.contrast",     "ui.mp_pause.blurSettings.saturation",
    "ui.mp_pause.blurSettings.brightness",   "ui.mp_pause.blurSettings.apertureIn",
    "ui.mp_pause.blurSettings.apertureOut",  "ui.mp_pause.blurSettings.radialScale",
    "ui.mp_pause.blurSettings.radialScale2", "ui.mp_pause.blurSettings.radialIntensity"};

// The key's value when the database has the key, else fallback.
float guarded(const char* key, float fallback) {
  const GameValueDatabase* values = GameValueDatabase::instance();
  return values != nullptr && values->hasValue(key) ? EnvironmentValue::number(values->lookup(key)) : fallback;
}

// Near either end one input is copied whole, so a finished transition equals its target exactly. A
// factor of 0.9995 gives b itself, while 0.5 goes through blend.
void mixInto(RenderingValues& out, const RenderingValues& a, const RenderingValues& b, float f) {
  if (f <= 0.0f) out = a;
  else if (f >= 0.999f) out = b;
  else RenderingValues::blend(out, a, b, f);
}

} // namespace

GameSubsystem* EnvironmentSystem::make(KtIAllocPool* heap) { return ktPoolNew<EnvironmentSystem>(heap); }

const char* EnvironmentSystem::stateName(int32_t state) {
  // The names are indexed by the state value, so they must follow the order of the state constants
  // up to kPodium. Values outside the range, such as the -1 that updateView sets before a state is
  // chosen, give the invalid name.
  static const char* const kNames[] = {"eRenderingStateDefault", "eRenderingStateFrontend", "eRenderingStateGlobe",
                                       "eRenderingStatePreRace", "eRenderingStateRace",     "eRenderingStatePostRace",
                                       "eRenderingStatePodium"};
  return state >= 0 && state <= kPodium ? kNames[state] : "eRenderingStateInvalid";
}

EnvironmentSystem::EnvironmentSystem()
    : m_dry(RenderingValues::dry()), m_wet(RenderingValues::wet()), m_clouds(&KtMemorySystem::getDefault()),
      m_crowds(&KtMemorySystem::getDefault()) {
  m_realTime = &GameClock::getRealTime;
  (void)m_clouds.setCapacity(0, kMaxSceneryComponents);
  (void)m_crowds.setCapacity(0, kMaxSceneryComponents);
  // Every slot first gets the reset handler, then slot 0, the initialise event, is overridden on
  // the next line. Swapping the two steps would lose the override.
  for (MessageDelegate& delegate : m_delegates) delegate.callback = MessageDelegate::Callback::fromMember(this, &EnvironmentSystem::onRaceFlowReset);
  m_delegates[0].callback = MessageDelegate::Callback::fromMember(this, &EnvironmentSystem::onRaceFlowInitialise);
  bindShaderParameters();  // no scope yet: every handle empty
  resetRenderingValues();
}

EnvironmentSystem::~EnvironmentSystem() {
  // Taken off the bus first, since the bus has been handed pointers to delegates that live inside
  // this object.
  unsubscribeMessages();
  (void)shutdown();
  // The owned scope was built on top of m_renderScope, so it is deleted before the scope it was
  // given.
  ktPoolDelete(m_allocator, m_ownedScope);
  ktPoolDelete(m_allocator, m_renderScope);
  KtLog::outputArgs("GAME", "EnvironmentSystem: unloading data\n");
}

// Finds the render pool, caches the neighbouring systems and builds what needs a renderer. Without
// a renderer the pipeline and scope steps are skipped and the call still succeeds. Tweakable
// values are not read here but in activate, and update does nothing until that has run.
KtErrorCode EnvironmentSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_allocator = maps != nullptr ? maps->findPool("RENDER", "VYR_RENDERER") : nullptr;
  // The unguarded uses of owner below rest on this check: a null owner leaves application, maps
  // and the pool null in turn, so a pool that was found proves there is an owner.
  KT_FAIL_IF(m_allocator == nullptr, KtErr::kNoMemory, "EnvironmentSystem: no pool VYR_RENDERER in RENDER");
  // The cast yields null when the system is of another type, which is why activate tests
  // m_trackSpaces before using its heap.
  m_trackSpaces = dynamic_cast<TrackSpaceSystem*>(owner->getTrackSpaceSystem());
  m_karts = owner->getKartSystem();
  m_ui = owner->getUiSystem();
  KtRendererModule* module = owner->getKtRendererModule();
  if (KtRenderer* renderer = module != nullptr ? module->getRenderer() : nullptr) {
    m_pipeline = renderer->getPipeline();
    detailZones.initialise(&renderer->qualitySettings(), m_pipeline);
    createRenderer(module, renderer);
    if (KtRnCommandChannel* channel = KtRenderer::commandChannel()) {
      // The scope reports back through onScopeResolved, which binds the shader parameters again.
      // Until then the handles are those the constructor bound without a scope.
      m_renderScope = ktPoolNew<KtRenderParameterScope>(
          m_allocator, channel, "player1",
          KtRnScopeResolved::fromMember(this, &EnvironmentSystem::onScopeResolved));
      m_ownedScope = m_renderScope != nullptr ? ktPoolNew<EnvironmentRenderScope>(m_allocator, m_renderScope, "player1") : nullptr;
      m_scope = m_ownedScope;
    }
  }
  registerConsoleCommands();
  setMessageSystem(owner->getMessageSystem());
  resolvePostProcessSteps();
  firstFrameAfterReset = true;
  // Leaves view 0 on the built-in dry and wet blocks until the first update evaluates real
  // properties.
  resetRenderingValues();
  for (Property_Rendering*& fixed : m_fixed) fixed = ktPoolNew<Property_Rendering>(m_allocator, m_trackSpaces);
  return 0;
}

void EnvironmentSystem::onScopeResolved(const char* name, KtRenderParameterScope*) {
  (void)name;
  bindShaderParameters();
}

// Reads the game values that initialise leaves alone and sets the flag that lets update run.
// Calling it again reads them again and keeps any fixed property that already exists.
void EnvironmentSystem::activate() {
  activated = true;
  readTweakables();
  detailZones.readTweakables();
  m_cloudSettings.read();
  m_speedLevels.read();
  // Each row holds the two names passed to acquireAll for one fixed property. Row order must match
  // the kFixed indices, because selectAndEvaluate picks from m_fixed by those constants.
  static const char* const kFixed[kFixedCount][2] = {{"track_space", "track_default"},
                                                     {"track_space_frontend", "track_frontend"},
                                                     {"track_space_frontend_globe", "track_globe"},
                                                     {"track_space_podium", "track_podium"}};
  for (uint32_t i = 0; i < kFixedCount; ++i) {
    // Makes up for properties that initialise did not create. Without a render pool the track
    // space heap is used, and shutdown makes the same choice when it deletes them.
    if (m_fixed[i] == nullptr && m_trackSpaces != nullptr)
      m_fixed[i] = ktPoolNew<Property_Rendering>(m_allocator != nullptr ? m_allocator : m_trackSpaces->getTrackSpaceHeap(), m_trackSpaces);
    if (m_fixed[i] != nullptr) m_fixed[i]->acquireAll(kFixed[i][0], kFixed[i][1]);
  }
  m_extraBloom.read();
  if (m_environmentRenderer != nullptr) m_environmentRenderer->readRainSettings();
}

// Light, flash and blur settings are kept as database entries and turned into numbers where they
// are used; the blend speed and the wet times are turned into numbers here.
void EnvironmentSystem::readTweakables() {
  m_lightningFlash = GameValueDatabase::findValue("track_space.Lightning Flash");
  for (uint32_t s = 0; s < 3; ++s) {
    for (uint32_t f = 0; f < 6; ++f) {
      char key[96];
      // Three setups of six fields give eighteen keys, from fe_character.lightsetup_0.dirx to
      // fe_character.lightsetup_2.amb.
      std::snprintf(key, sizeof(key), "fe_character.lightsetup_%u.%s", s, kFrontendLightFields[f]);
      m_frontendLights[s][f] = GameValueDatabase::findValue(key);
    }
  }
  // Selects the third light setup for readFrontendLight. The value indexes m_frontendLights, so it
  // must stay below 3; a negative one turns the light reading off.
  m_frontendLight = 2;
  for (uint32_t i = 0; i < 8; ++i) m_pauseBlur[i] = GameValueDatabase::findValue(kPauseBlurKeys[i]);
  // Taken only when the key exists: an absent blend speed read as 0 froze a race on the defaults.
  blendSpeed = guarded("track_space.Parameters Blend Speed", blendSpeed);
  // The current value is passed as the fallback, so a missing key keeps what the member already
  // holds. These times are divisors in ramp.
  wetWeatherTransitionTime = guarded("track_space.Wet weather transition time", wetWeatherTransitionTime);
  wetTrackInTime = guarded("track_space.Wet track IN time", wetTrackInTime);
  wetTrackOutTime = guarded("track_space.Wet track OUT time", wetTrackOutTime);
}

// Registers the cloud and crowd factories with the object builder. With no definitions or no pool
// it returns 0 and leaves the flag clear, so a later call can still register them; once the flag
// is set, further calls do nothing.
KtErrorCode EnvironmentSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  if (definitions == nullptr || m_allocator == nullptr || m_factoriesRegistered) return 0;
  GameSubsystem* crowds = owner->getCrowdSystem();
  // The static_cast is only valid after the type check. A subsystem of another type leaves the
  // factory with a null crowd system.
  m_crowdFactory.crowds = crowds != nullptr && KtObjectTypeInfo::isA(crowds->getType(), &CrowdSystem::s_typeInfo)
                              ? static_cast<CrowdSystem*>(crowds)
                              : nullptr;
  const KtErrorCode first = definitions->registerComponentFactory(&m_cloudFactory, m_allocator);
  const KtErrorCode second = definitions->registerComponentFactory(&m_crowdFactory, m_allocator);
  m_factoriesRegistered = first == 0 || second == 0;
  // When both registrations fail, the second error is the one returned.
  return second != 0 ? second : first;
}

namespace {

// Drops the first entry equal to item and stops, so a duplicate would stay listed. An item that
// isn't found is reported as an error and the list is left as it was.
template <class T>
void removeListed(KtVector<T*>& list, T* item, const char* what) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] != item) continue;
    list.remove(i);
    // The second argument repeats the limit set in the constructor, so the list can fill up to the
    // same maximum again.
    if (list.count() == 0) (void)list.setCapacity(0, EnvironmentSystem::kMaxSceneryComponents);  // frees the storage
    return;
  }
  KtError::failAt(__FILE__, __LINE__, KtErr::kNotFound, "EnvironmentSystem: %s not listed", what);
}

} // namespace

void EnvironmentSystem::removeCloud(CloudComponent* cloud) { removeListed(m_clouds, cloud, "cloud"); }
void EnvironmentSystem::removeCrowd(CrowdComponent* crowd) { removeListed(m_crowds, crowd, "crowd"); }

// Undoes postInitialise, the fixed properties and the renderer. The destructor calls it too, so it
// may run twice: the flag and pointers are cleared as it goes, and the second pass finds nothing
// left to unregister or delete.
KtErrorCode EnvironmentSystem::shutdown() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  if (m_factoriesRegistered && definitions != nullptr) {
    (void)definitions->unregisterComponentFactory(&m_cloudFactory);
    (void)definitions->unregisterComponentFactory(&m_crowdFactory);
  }
  m_factoriesRegistered = false;
  for (uint32_t i = kFixedCount; i-- > 0;) {
    // Must name the pool the property came from. With no m_allocator, the property can only have
    // been made by activate from the track space heap, so m_trackSpaces is not null here.
    if (m_fixed[i] != nullptr) ktPoolDelete(m_allocator != nullptr ? m_allocator : m_trackSpaces->getTrackSpaceHeap(), m_fixed[i]);
    m_fixed[i] = nullptr;
  }
  destroyRenderer();
  m_pipeline = nullptr;
  return 0;
}

// Moves the delegates to another bus; null only detaches them. A subscription that fails is
// reported and the loop goes on, so the other events still arrive.
void EnvironmentSystem::setMessageSystem(MessageSystem* bus) {
  // Has to come before m_bus is replaced, because it unsubscribes from the bus that m_bus still
  // points to.
  unsubscribeMessages();
  m_bus = bus;
  if (m_bus == nullptr) return;
  for (uint32_t i = 0; i < 6; ++i)
    if (KtErrorCode code = m_bus->subscribe(kRaceFlowEvents[i], &m_delegates[i]))
      (void)KT_FAIL(code, "EnvironmentSystem: cannot subscribe to %s", kRaceFlowEvents[i]);
}

void EnvironmentSystem::unsubscribeMessages() {
  if (m_bus == nullptr) return;
  // A delegate with a zero hash is passed over, as there is no event to take it off.
  for (MessageDelegate& delegate : m_delegates)
    if (delegate.hash != 0) m_bus->unsubscribe(delegate.hash, &delegate);
  m_bus = nullptr;
}

void EnvironmentSystem::onRaceFlowInitialise(MessageRecord*) {
  (void)detailZones.loadForRace();
}

void EnvironmentSystem::onRaceFlowReset(MessageRecord* record) {
  // Only "finished" and "restart" reset; the other subscriptions carry no work.
  if (record == nullptr || (record->hash != MessageSystem::hashName("RACE_FLOW_FINISHED") &&
                            record->hash != MessageSystem::hashName("RACE_FLOW_RESTART")))
    return;
  // Stops the bloom and puts view 0 back on the built-in blocks without easing. The wet weather
  // flags and factors are not touched, so rain carries on across a restart.
  m_extraBloom.resetToOff(now());
  m_views[0].standard = m_dry;
  m_views[0].wet = m_wet;
  m_views[0].effects.clear();
}

void EnvironmentSystem::registerConsoleCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  // Leaves the flag clear while the console is not ready, so a later call can register the
  // commands. After one pass the flag is set even if a command was refused, and that command is
  // not tried again.
  if (m_commandsRegistered || !console.isInitialised()) return;
  struct Command {
    const char* name;
    const char* help;
    int (EnvironmentSystem::*handler)(const KtConsoleArgs&, const char*);
  };
  static const Command kCommands[] = {{"rainyday", "Toggle forced rain effect.", &EnvironmentSystem::onToggleRain},
                                      {"ht", "Toggle HDR.", &EnvironmentSystem::onToggleHdr},
                                      {"dt", "Toggle Default settings.", &EnvironmentSystem::onToggleDefaults},
                                      {"dbtr", "Toggle Rendering State Display", &EnvironmentSystem::onToggleRenderingState}};
  for (const Command& c : kCommands) {
    // The handler is bound to this object, so a registered command acts on this instance's flags.
    const KtConsoleHandler handler = KtConsoleHandler::fromMember(this, c.handler);
    if (KtErrorCode code = console.registerCommand(c.name, c.help, "", handler, KtConsoleCompletion{}))
      (void)KT_FAIL(code, "EnvironmentSystem: cannot register %s", c.name);
  }
  m_commandsRegistered = true;
}

namespace {
// Flips the flag and logs its new value: a flag that was off is reported as on.
int toggle(bool& flag, const char* what) {
  flag = !flag;
  KtLog::outputArgs("GAME", "EnvironmentSystem: %s %s\n", what, flag ? "on" : "off");
  return 0;
}
} // namespace

int EnvironmentSystem::onToggleRain(const KtConsoleArgs&, const char*) { return toggle(forcedRain, "forced rain"); }
int EnvironmentSystem::onToggleHdr(const KtConsoleArgs&, const char*) { return toggle(hdrEnabled, "HDR"); }
int EnvironmentSystem::onToggleDefaults(const KtConsoleArgs&, const char*) {
  return toggle(useDefaultSettings, "default settings");
}
int EnvironmentSystem::onToggleRenderingState(const KtConsoleArgs&, const char*) {
  return toggle(showRenderingState, "rendering state display");
}

// Without a UI system the result is 3, which the tests in this code treat as racing. Phases 0 and
// 1 count as the frontend and 2 as the globe.
int32_t EnvironmentSystem::applicationState() const { return m_ui != nullptr ? UiFlow::instance().phase : 3; }
bool EnvironmentSystem::isFrontendState() const { return applicationState() < 2; }

// In the frontend the blur gets a target to move towards. Elsewhere only the active flag is set
// and the target keeps its last value.
void EnvironmentSystem::startPauseBlur() {
  frontendBlur.active = true;
  if (isFrontendState()) frontendBlur.target = 1.0f;
}

void EnvironmentSystem::endPauseBlur() {
  // In the frontend only the target drops to 0 and active stays set, which leaves room for the
  // blur to fade. Elsewhere it is switched off at once.
  if (isFrontendState()) frontendBlur.target = 0.0f;
  else frontendBlur.active = false;
}
double EnvironmentSystem::now() const { return m_realTime != nullptr ? m_realTime() : 0.0; }

// Returns the first entrant whose mask has the viewport's bit: viewport 2 is tested with 1u << 2,
// which is 4. The limit of 32 matters because shifting a 32-bit value by 32 or more is undefined.
Entrant* EnvironmentSystem::findEntrantInViewport(uint32_t viewport) const {
  if (m_karts == nullptr || viewport >= 32) return nullptr;
  for (int32_t i = 0; i < KartView::count(); ++i) {
    Kart* kart = KartView::at(i);
    Entrant* entrant = kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr;
    if (entrant != nullptr && (entrant->viewportMask & (1u << viewport)) != 0) return entrant;
  }
  return nullptr;
}

// Prefers the entrant shown in viewport 0 and falls back on the focus kart. It reads
// viewportCount, so update refreshes that count before calling it.
const Entrant* EnvironmentSystem::viewedEntrant() const {
  if (const Entrant* shown = findEntrantInViewport(0)) return shown;
  if (viewportCount == 0) return nullptr;
  // Nobody is shown in viewport 0: the kart the game looks at, else the viewport again.
  const KartView* view = m_karts != nullptr ? KartView::get() : nullptr;
  const Kart* focus = view != nullptr ? view->focusKart() : nullptr;
  // A focus kart need not have an entrant, so the lookup is tested before its result is returned.
  if (focus != nullptr && view->entrantOf(*focus) != nullptr) return view->entrantOf(*focus);
  return findEntrantInViewport(0);
}

void EnvironmentSystem::triggerPostProcess(const Entrant* entrant, const PPDefinitionDatabaseEntry* definition) {
  // Bit 0 stands for viewport 0, the one view that is driven. Effects for entrants shown elsewhere
  // are dropped, not queued.
  if (entrant == nullptr || (entrant->viewportMask & 1u) == 0) return;
  m_views[0].effects.triggered = definition;
  // Starts the effect from the beginning, even when another one was still playing.
  m_views[0].effects.elapsed = 0.0f;
}

// Both active flags must be set as well as the direction, since ramp forces the factor of an
// inactive ramp to 0. Starting again during a ramp-out climbs from the factor reached so far, not
// from 0.
void EnvironmentSystem::startWetWeather() {
  wetWeatherActive = wetTrackActive = rampingIn = true;
  rampingOut = false;
  for (CloudComponent* cloud : m_clouds) cloud->restartTransition();
}

// Leaves the active flags set. ramp clears each one when its factor is back at 0, so the track can
// still be drying after the weather has cleared, or the other way round.
void EnvironmentSystem::endWetWeather() {
  rampingIn = false;
  rampingOut = true;
  for (CloudComponent* cloud : m_clouds) cloud->restartTransition();
}

// Extra bloom is for the entrant on screen: the one shown in viewport 0.
void EnvironmentSystem::startExtraBloom(const Entrant* entrant, int32_t preset, float duration) {
  if (entrant == nullptr || (entrant->viewportMask & 1u) == 0) return;
  m_extraBloom.start(preset, duration, now());
}

void EnvironmentSystem::stopExtraBloom(const Entrant* entrant, int32_t preset) {
  if (entrant == nullptr || (entrant->viewportMask & 1u) == 0) return;
  m_extraBloom.stop(preset, now());
}

// Marks the materials as wanted and clears the earlier failure, so that they can be tried again
// after a reload.
void EnvironmentSystem::onRenderLoad() {
  resetRenderingValues();
  if (enabled == 0) KtLog::outputArgs("GAME", "EnvironmentSystem: render load, update enabled\n");
  enabled = 1;
  // made on the render side at the next pass, where the device is
  m_materialsWanted = true;
  m_materialsFailed = false;
}

void EnvironmentSystem::onRenderUnload() {
  m_materialsWanted = false;
  if (m_environmentRenderer != nullptr) m_environmentRenderer->releaseMaterials();
}

void EnvironmentSystem::onRenderPostLoad() {
  KtRendererModule* module = owner != nullptr ? owner->getKtRendererModule() : nullptr;
  resolveColourGrading(module != nullptr ? module->getResourceRegistry() : nullptr);
}

// Looks up the material for colourGradingId and publishes its first texture through colourGrading.
// The pointer is cleared first, so an early return leaves no grading from the previous track in
// place.
void EnvironmentSystem::resolveColourGrading(KtRnResourceRegistry* registry) {
  colourGrading = nullptr;
  if (colourGradingId == 0) return;
  KtRnResource* found = registry != nullptr ? registry->findById(colourGradingId) : nullptr;
  // The types are compared for equality, so a resource of a derived type is refused too. The cast
  // below relies on this test.
  if (found == nullptr || found->getType() != &KtRnMaterialResource::s_typeInfo) {
    KtLog::outputArgs("GAME", "EnvironmentSystem: no colour-grading material %016llx; the grading stays neutral\n",
                      static_cast<unsigned long long>(colourGradingId));
    return;
  }
  const KtRnMaterialParameterBlock& block = static_cast<KtRnMaterialResource*>(found)->getParameterBlock();
  if (block.textures == nullptr || block.textureCount == 0) {
    KtLog::outputArgs("GAME", "EnvironmentSystem: the colour-grading material %016llx has no texture\n",
                      static_cast<unsigned long long>(colourGradingId));
    return;
  }
  m_grading.kind = block.textures[0].kind;
  m_grading.object = block.textures[0].texture;
  // Points at a member of this object, which the next successful call overwrites in place.
  colourGrading = &m_grading;
}

void EnvironmentSystem::setColourGrading(const char* trackName, uint64_t materialId) {
  (void)trackName;
  // Only records the id. The material is looked up when onRenderPostLoad next runs, so the id must
  // be set before that; 0 means no grading.
  colourGradingId = materialId;
}

void EnvironmentSystem::onTrackLoaded(TrackSpace*) {
  resetRenderingValues();
  firstFrameAfterReset = true;
  m_extraBloom.resetToOff(now());
}

void EnvironmentSystem::onTrackUnloaded() {
  colourGrading = nullptr;
  if (m_environmentRenderer != nullptr) m_environmentRenderer->freeRainMeshes();
  KtLog::outputArgs("GAME", "EnvironmentSystem: unloading data\n");
  m_extraBloom.resetToOff(now());
}

// Looks for the track's far clip entries, one per split-screen layout. The result is all or
// nothing: farClipValid ends up true only when the track and all three fields were found.
void EnvironmentSystem::readFarClipSettings(const char* trackName) {
  farClipValid = false;
  const GameValueDatabase* database = GameValueDatabase::instance();
  if (!GameValueDatabase::isReady() || database == nullptr || trackName == nullptr) return;
  GameValueCollection collection(database, "far_clip_planes", "track_setting");
  uint8_t found = 0;
  const GameValueCollection instance = collection.findInstanceByName(trackName, &found);
  if (found == 0) return;
  static const char* const kFields[] = {"far_clip_1p_ios", "far_clip_2p_ios", "far_clip_4p_ios"};
  farClipValid = true;
  // The assignment stands before the && so that each entry is stored even after an earlier one was
  // missing. With the operands swapped, a miss would leave old pointers in the later slots.
  for (uint32_t i = 0; i < 3; ++i) farClipValid = (m_farClipEntries[i] = instance.findField(kFields[i])) != nullptr && farClipValid;
}

// Fills out from the property and, along the way, refreshes the far clip and camera0.
void EnvironmentSystem::evaluateRendering(RenderingValues& out, const Property_Rendering* property) {
  const uint32_t count = farClipValid ? viewportCount : 0;
  m_farClip = 4000.0f;
  // One viewport uses entry 0, two use entry 1, and three or four share entry 2. With invalid
  // settings count is 0 and the default of 4000 stays.
  if (count >= 1 && count <= 4) m_farClip = EnvironmentValue::number(m_farClipEntries[count >= 3 ? 2 : count - 1]);
  if (m_pipeline != nullptr)
    // The detail zones' far clip, when lower, is a ceiling on the viewport count's.
    if (KtRenderPipelineCamera* camera = m_pipeline->findCamera("camera0")) camera->far = std::min(m_farClip, camera->farMax);
  RenderingValues::evaluate(out, property);
}

// Puts view 0 back on the built-in blocks and drops its property pointers. view.result is not
// touched; the next updateView rebuilds it.
void EnvironmentSystem::resetRenderingValues() {
  m_dry = RenderingValues::dry();
  m_wet = RenderingValues::wet();
  EnvironmentView& view = m_views[0];
  view.standard = m_dry;
  view.wet = m_wet;
  view.standardProperty = view.wetProperty = view.lightningProperty = nullptr;
  frontendBlur.active = false;
  view.colourControl = {1.0f, 1.0f, 0.0f, 0.0f};
  view.effects.clear();
}

namespace {
// One factor's ramp: up over inTime while ramping in, down over outTime while ramping out,
// the active flag cleared once it is back at 0.
void ramp(float& factor, bool& active, bool in, bool out, float inTime, float outTime, float dt) {
  // An active factor with neither direction set keeps its value. With dt 0.02 and inTime 4, each
  // call adds 0.005, so a full rise takes about 200 calls, and min holds it at 1 from then on.
  if (!active) {
    factor = 0.0f;
  } else if (in) {
    factor = std::min(1.0f, factor + dt / inTime);
  } else if (out) {
    factor -= dt / outTime;
    if (factor <= 0.0f) factor = 0.0f, active = false;
  }
}
} // namespace

void EnvironmentSystem::updateWetWeather(float dt) {
  ramp(wetWeatherFactor, wetWeatherActive, rampingIn, rampingOut, wetWeatherTransitionTime, wetWeatherTransitionTime, dt);
  // Weather and track share the directions but not the times, so one can reach its end before the
  // other.
  ramp(wetTrackFactor, wetTrackActive, rampingIn, rampingOut, wetTrackInTime, wetTrackOutTime, dt);
}

// The order matters: the viewport count comes before the choice of entrant, the wet factors before
// the clouds and the view that read them, and the first-frame flag is cleared after updateView has
// passed it on.
KtErrorCode EnvironmentSystem::update(float dt) {
  if (!activated) return 0;
  KtViewportManagerModule* viewports =
      m_viewports != nullptr ? m_viewports : owner != nullptr ? owner->getKtViewportManagerModule() : nullptr;
  if (viewports != nullptr) viewportCount = viewports->getViewportCount();
  const Entrant* shown = viewedEntrant();
  detailZones.update(dt, shown != nullptr ? shown->kart : nullptr);
  readFrontendLight();
  // Tried again on each update until the steps are resolved, so a failure in initialise is not
  // final.
  if (!m_stepsResolved) resolvePostProcessSteps();
  updateWetWeather(dt);
  for (CloudComponent* cloud : m_clouds) cloud->update(m_cloudSettings, wetWeatherFactor);
  for (CrowdComponent* crowd : m_crowds) crowd->update(dt);
  // Only view 0 is driven; split screens show its values in every viewport.
  updateView(0, shown, dt);
  // Mirror mode reaches viewport 0 only while it has a kart to show; otherwise the flag keeps its
  // last value.
  if (shown != nullptr && shown->kart != nullptr && viewports != nullptr && viewports->getViewportCount() > 0)
    viewports->getViewport(0)->projectionFlag = mirrorMode ? 1 : 0;
  feedRenderer(shown);
  firstFrameAfterReset = false;
  drawRenderingState();
  return 0;
}

void EnvironmentSystem::readFrontendLight() {
  if (m_frontendLight < 0) return;
  // The globe phase always takes the third setup, whatever m_frontendLight says.
  const int32_t setup = applicationState() == 2 ? 2 : m_frontendLight;
  const GameValueEntry* const* f = m_frontendLights[setup];
  KtMatrix4 rotation;
  KtMatrix4::makeRotationFromEuler(rotation, {EnvironmentValue::number(f[0]), EnvironmentValue::number(f[1]),
                                              EnvironmentValue::number(f[2]), 0.0f});
  // Elements (0, 2), (1, 2), (2, 2): the third column, across the three axis groups.
  m_feSunlight = {rotation.col[0].z, rotation.col[1].z, rotation.col[2].z, 1.0f};
  const float sunScale = EnvironmentValue::number(f[4]);
  const KtVector4 sun = EnvironmentValue::colour(f[3]);
  const KtVector4 ambient = EnvironmentValue::colour(f[5]);
  // The sun scale travels in w, both here and in the ambient colour below, and the colours
  // themselves are left unscaled.
  m_feSunColour = {sun.x, sun.y, sun.z, sunScale};
  m_feAmbient = {ambient.x, ambient.y, ambient.z, sunScale};
}

// Builds the frame's values in layers: choose the targets, ease the dry and wet states towards
// them, mix the two by wetness, then add screen effects and lightning. The later layers change
// only view.result, so they don't build up in the eased states from one frame to the next.
void EnvironmentSystem::updateView(uint32_t v, const Entrant* entrant, float dt) {
  EnvironmentView& view = m_views[v];
  view.colourControl = {1.0f, 1.0f, 0.0f, 0.0f};
  view.state = -1;
  view.volume = nullptr;
  // Standard, wet weather and two lightning targets: from the dry, wet, dry and wet blocks.
  RenderingValues targets[4] = {m_dry, m_wet, m_dry, m_wet};
  bool raceWithKart = false;
  selectAndEvaluate(view, entrant, targets, raceWithKart);
  // Easing applies only in a race with a kart; menus and the globe switch at once. With blendSpeed
  // 2 and dt 0.02, k is 0.04, so 4 percent of the remaining gap closes this frame. The clamp keeps
  // a long frame from overshooting.
  const float k = raceWithKart ? std::clamp(blendSpeed * dt, 0.0f, 1.0f) : 1.0f;
  if (k > 0.999f) {
    view.standard = targets[0];
    view.wet = targets[1];
  } else {
    RenderingValues::blend(view.standard, view.standard, targets[0], k);
    RenderingValues::blend(view.wet, view.wet, targets[1], k);
  }
  mixInto(view.result, view.standard, view.wet, wetWeatherFactor);
  applyScreenEffects(view, entrant, dt);
  float uploadWetness = wetWeatherFactor;
  // The flash plays once, over the first half of the dry-to-wet ramp.
  if (wetWeatherActive && !rampingOut) {
    // Doubling the factor plays the whole curve by the time it reaches 0.5: 0.25 samples the curve
    // at 0.5, and anything from 0.5 up samples its end.
    const float flash = EnvironmentValue::curve(m_lightningFlash, std::clamp(2.0f * wetWeatherFactor, 0.0f, 1.0f));
    if (flash != 0.0f) RenderingValues::blend(view.result, view.result, targets[2], flash);
    view.effects.applyTriggered(view.result);
    // The shader gets full wetness as soon as the rain starts, even at a factor of 0.1. While
    // ramping out it gets the falling factor instead.
    uploadWetness = 1.0f;
  }
  uploadShaderParameters(view.result, uploadWetness, wetTrackFactor, dt, firstFrameAfterReset);
  view.colourControl = {1.0f, 1.0f, 0.0f, 0.0f};
}

// Relies on updateView having set state to -1 and filled the targets with built-in blocks.
// Frontend and globe are tested before useDefaultSettings, so that toggle has an effect only
// outside them.
void EnvironmentSystem::selectAndEvaluate(EnvironmentView& view, const Entrant* entrant, RenderingValues targets[4],
                                          bool& raceWithKart) {
  const int32_t app = applicationState();
  const Property_Rendering* fixed = nullptr;
  if (app == 2) view.state = kGlobe, fixed = m_fixed[kFixedGlobe];
  else if (app < 2) view.state = kFrontend, fixed = m_fixed[kFixedFrontend];
  else if (useDefaultSettings) view.state = kDefault, fixed = m_fixed[kFixedDefault];
  if (view.state != -1) {
    view.standardProperty = view.wetProperty = view.lightningProperty = fixed;
  } else {
    const Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
    // Set before the volume is looked up, so a kart without a volume eases back to the defaults
    // instead of jumping to them.
    raceWithKart = kart != nullptr;
    TrackSpaceVolume* volume = kart != nullptr ? KartView::get()->artVolumeOf(*kart) : nullptr;
    if (volume == nullptr) return;  // the targets stay at the built-in defaults
    view.state = kRace;
    view.volume = volume;
    // The index passed to the volume selects the set: 0 for standard, 1 for wet weather and 2 for
    // lightning.
    view.standardProperty = volume->findRenderingProperty(0);
    view.wetProperty = volume->findRenderingProperty(1);
    view.lightningProperty = volume->findRenderingProperty(2);
  }
  evaluateRendering(targets[0], view.standardProperty);
  evaluateRendering(targets[1], view.wetProperty);
  evaluateRendering(targets[2], view.lightningProperty);
  evaluateRendering(targets[3], view.lightningProperty);
}

void EnvironmentSystem::applyScreenEffects(EnvironmentView& view, const Entrant* entrant, float dt) {
  const Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
  // Without a kart, or with a nonzero chrome score, the first speed level is used whatever the
  // velocity.
  if (kart == nullptr || entrant->score.chrome != 0) {
    view.effects.speed = m_speedLevels.levels[0][0];
  } else {
    const KtVector4& v = KartView::get()->velocityOf(*kart);
    // The length of the full velocity, vertical part included: (3, 4, 0) gives 5.
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    view.effects.speed = m_speedLevels.evaluate(speed, KartView::get()->classBlendOf(*kart));
  }
  view.effects.speed.applyTo(view.result);
  view.effects.advanceTriggered(view.result, dt);
}

void EnvironmentSystem::drawRenderingState() const {
  if (!showRenderingState || !GameValueDatabase::isReady()) return;
  const int32_t app = applicationState();
  char line[256];
  float y = 0.9f;
  // Captures line and y by reference, so each call prints the text just formatted and then moves
  // down 0.04. The seven lines run from 0.90 to 0.66, and each one is logged as well on every
  // frame the display is on.
  auto emit = [&]() {
    Utils::debugDrawText(line, 0.05f, y, 0xffffffffu);
    KtLog::outputArgs("GAME", "environment: %s\n", line);
    y -= 0.04f;
  };
  std::snprintf(line, sizeof(line), "d%df%dg%dpre%dpost%dpodium%d", useDefaultSettings ? 1 : 0, app < 2 ? 1 : 0,
                app == 2 ? 1 : 0, 0, 0, 0);
  emit();
  const EnvironmentView& view = m_views[0];
  char volume[96] = "no_volume";
  if (view.volume != nullptr)
  {
    static const char* const kRouteNames[] = {"main", "pit", "shortcut"};
    const int32_t type = view.volume->list->type;
    // A volume with id 12 in pit list 1 reads pit_1_v12. A type outside 0 to 2 prints as unknown
    // instead of indexing past the names.
    std::snprintf(volume, sizeof(volume), "%s_%u_v%d", type >= 0 && type <= 2 ? kRouteNames[type] : "unknown",
                  view.volume->list->index, static_cast<int32_t>(view.volume->id));
  }
  std::snprintf(line, sizeof(line), "p%d %s %s", 0, stateName(view.state), volume);
  emit();
  const Property_Rendering* properties[3] = {view.standardProperty, view.wetProperty, view.lightningProperty};
  const RenderingValues& shown = view.result;
  std::snprintf(line, sizeof(line), "radial blur %.2f step %.2f from %.2f to %.2f", static_cast<double>(shown.radialIntensity.x),
                static_cast<double>(shown.radialRadiusScale.x), static_cast<double>(shown.radialAperture.x),
                static_cast<double>(shown.radialAperture.y));
  emit();
  // The blended values the sets move: a change of volume shows as these easing to the new sets'.
  std::snprintf(line, sizeof(line), "fog %.3f %.3f %.3f light %.3f %.3f %.3f", static_cast<double>(shown.fogSimpleColour.x),
                static_cast<double>(shown.fogSimpleColour.y), static_cast<double>(shown.fogSimpleColour.z),
                static_cast<double>(shown.lightColour.x), static_cast<double>(shown.lightColour.y),
                static_cast<double>(shown.lightColour.z));
  emit();
  for (const Property_Rendering* property : properties) {
    // Starts each name as a dash, so a missing property or an empty set still fills its column and
    // the five positions keep their meaning.
    const char* names[Property_Rendering::kSetCount] = {"-", "-", "-", "-", "-"};
    for (uint32_t i = 0; property != nullptr && i < Property_Rendering::kSetCount; ++i)
      if (property->sets[i] != nullptr) names[i] = property->sets[i]->instance;
    std::snprintf(line, sizeof(line), "%s %s %s %s %s", names[0], names[1], names[2], names[3], names[4]);
    emit();
  }
}
