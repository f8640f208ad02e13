// The game system that owns the look of the world: the rendering values in force for each
// view, blended as the viewed kart drives from one track-space volume into the next, the
// wet-weather and lightning transitions, the screen effects and the per-frame upload of the
// result to the "player1" shader-parameter scope and the "main_pp" post-process chain.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/debug/kt_debug_console.h"
#include "environment_load_steps.h"
#include "framework/message_system.h"
#include "game_subsystem.h"
#include "render/kt_rn_resource.h"
#include "track/environment/environment_screen_effects.h"
#include "track/environment/rendering_values.h"
#include "track/environment/scenery_components.h"
#include "track/environment/track_detail_zones.h"
#include "ui/common/ui_pause_blur.h"

#include <cstdint>

class KtViewportManagerModule;
class Entrant;
class EnvironmentParameterScope;
class EnvironmentRenderer;
class KtGfx;
class KtRenderer;
class KtRendererModule;
class KtIAllocPool;
class KtRenderParameterScope;
class KtRenderPipeline;
class PPDefinitionDatabaseEntry;
class Property_Rendering;
class TrackSpace;
class TrackSpaceSystem;
class TrackSpaceVolume;
class GameSubsystem;
struct KtRnPostProcessInstance;
struct KtRnBinding;
class KtRnResourceRegistry;
struct GameValueEntry;

struct EnvironmentView {
  int32_t state = -1;  // EnvironmentSystem::RenderingState, -1 until selected
  TrackSpaceVolume* volume = nullptr;
  const Property_Rendering* standardProperty = nullptr;
  const Property_Rendering* wetProperty = nullptr;
  const Property_Rendering* lightningProperty = nullptr;
  RenderingValues standard;  // smoothed
  RenderingValues wet;       // smoothed
  RenderingValues result;    // after the wet-weather mix, lightning and the screen effects
  KtVector4 colourControl = {1.0f, 1.0f, 0.0f, 0.0f};
  ScreenEffectView effects;
};

class EnvironmentSystem : public GameSubsystem, public EnvironmentLoadSteps, public UiPauseBlur {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum RenderingState : int32_t { kDefault, kFrontend, kGlobe, kPreRace, kRace, kPostRace, kPodium };
  static constexpr uint32_t kViews = 4;
  static constexpr uint16_t kNoStep = 0xFFFFu;
  static constexpr uint32_t kShaderParameterCount = 49;
  static constexpr uint32_t kMaxSceneryComponents = 4096;  // clouds, and crowds, each

  // GameModule's maker for "EnvironmentSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // "eRenderingStateDefault" ... "eRenderingStatePodium", else "eRenderingStateInvalid".
  static const char* stateName(int32_t state);

  EnvironmentSystem();
  ~EnvironmentSystem() override;

  // Takes the render pool and the renderer's pipeline and scope (12 without the pool), registers
  // the console commands and the race-flow messages, resets the values to the built-in defaults.
  [[nodiscard]] KtErrorCode initialise() override;
  // Reads the tweakables, speed levels, extra-bloom presets and the four fixed properties.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Registers the cloud and crowd component factories.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Releases the fixed properties and the factories.
  [[nodiscard]] KtErrorCode shutdown() override;

  // The clouds and crowds the update drives. Removing one not listed records 2 and changes nothing.
  [[nodiscard]] KtErrorCode addCloud(CloudComponent* cloud) { return m_clouds.append(cloud); }
  void removeCloud(CloudComponent* cloud);
  [[nodiscard]] KtErrorCode addCrowd(CrowdComponent* crowd) { return m_crowds.append(crowd); }
  void removeCrowd(CrowdComponent* crowd);
  uint32_t cloudCount() const { return m_clouds.count(); }
  uint32_t crowdCount() const { return m_crowds.count(); }
  const KtVector<CrowdComponent*>& crowdList() const { return m_crowds; }
  const CloudWeatherSettings& cloudSettings() const { return m_cloudSettings; }

  // What initialise finds in the game; fixtures set them directly. Any may be null.
  void setTrackSpaces(TrackSpaceSystem* system) { m_trackSpaces = system; }
  void setKartSystem(GameSubsystem* karts) { m_karts = karts; }
  void setUi(GameSubsystem* ui) { m_ui = ui; }
  void setMessageSystem(MessageSystem* bus);
  // The scope the upload writes; its parameters are found at once when it is named "player1".
  void setParameterScope(EnvironmentParameterScope* scope);
  void setPipeline(KtRenderPipeline* pipeline) { m_pipeline = pipeline; }
  // The viewports the update counts and mirrors (the game's viewport manager without).
  void setViewports(KtViewportManagerModule* viewports) { m_viewports = viewports; }
  // The real-time clock extra bloom runs on (GameClock's by default).
  void setRealTimeSource(double (*clock)()) { m_realTime = clock; }

  // Load steps the file groups call.
  void onRenderLoad() override;
  void onRenderUnload() override;
  void onRenderPostLoad() override;
  void setColourGrading(const char* trackName, uint64_t materialId) override;
  void onTrackLoaded(TrackSpace* space);
  void onTrackUnloaded();
  // The far-clip distances of the track's instance in ("far_clip_planes", "track_setting").
  void readFarClipSettings(const char* trackName) override;

  bool isFrontendState() const;
  void startPauseBlur() override;
  void endPauseBlur() override;
  void triggerPostProcess(const Entrant* entrant, const PPDefinitionDatabaseEntry* definition);
  void startWetWeather();
  void endWetWeather();
  // Only for the entrant shown in viewport 0; nothing for a null entrant.
  void startExtraBloom(const Entrant* entrant, int32_t preset, float duration);
  void stopExtraBloom(const Entrant* entrant, int32_t preset);

  // The property's sets into values, after writing the far clip for the viewport count.
  void evaluateRendering(RenderingValues& out, const Property_Rendering* property);
  void resetRenderingValues();
  void uploadShaderParameters(const RenderingValues& values, float wetWeather, float wetTrack, float dt, bool firstFrame);
  // The render frame's switches of the "main_pp" steps.
  void applyPostProcessChains();
  // The first entrant whose kart's entrant has bit viewport of its mask, or null.
  Entrant* findEntrantInViewport(uint32_t viewport) const;
  // View 0's entrant: viewport 0's, else (with viewports) the focus kart's entrant.
  const Entrant* viewedEntrant() const;

  // The sky, sun and rain renderer (null until initialise finds a renderer), and what its pass
  // drawer does with the device and the pass's view-projection.
  EnvironmentRenderer* renderer() const { return m_environmentRenderer; }
  void drawInPass(KtGfx* device, const KtMatrix4& viewProjection);

  const EnvironmentView& getView(uint32_t v) const { return m_views[v < kViews ? v : 0]; }
  EnvironmentView& view(uint32_t v) { return m_views[v < kViews ? v : 0]; }
  float getFarClip() const { return m_farClip; }
  const ExtraBloom& getExtraBloom() const { return m_extraBloom; }
  SpeedEffectTable& speedLevels() { return m_speedLevels; }
  KtRnPostProcessInstance* mainPostProcess() const;
  // The step index of name in "main_pp", kNoStep when absent.
  uint16_t findPostProcessStep(const char* name) const;

  // Written by the game each frame (players system, viewport layout) and by race modes and pages.
  uint32_t localPlayerCount = 1;
  uint32_t viewportCount = 1;
  bool mirrorMode = false;
  FrontendBlur frontendBlur;
  // Debug toggles ("ht", "dt", "dbtr") and the forced-rain flag ("rainyday").
  bool hdrEnabled = true;
  bool useDefaultSettings = false;
  bool showRenderingState = false;
  bool forcedRain = false;
  // Wet weather.
  float wetWeatherFactor = 0.0f;
  bool wetWeatherActive = false;
  float wetTrackFactor = 0.0f;
  bool wetTrackActive = false;
  bool rampingIn = false;
  bool rampingOut = false;
  float wetWeatherTransitionTime = 2.0f;
  float wetTrackInTime = 5.0f;
  float wetTrackOutTime = 8.0f;
  float blendSpeed = 0.6f;
  bool activated = false;
  bool firstFrameAfterReset = true;
  bool farClipValid = false;
  TrackDetailZones detailZones;
  const KtRnBinding* colourGrading = nullptr;  // the track's grading texture, null without one
  uint64_t colourGradingId = 0;
  // The grading texture: the first texture of the material colourGradingId names in registry;
  // null (logged) when that material is not loaded or has no texture: the grading stays neutral.
  void resolveColourGrading(KtRnResourceRegistry* registry);

private:
  void updateWetWeather(float dt);
  void updateView(uint32_t v, const Entrant* entrant, float dt);
  void selectAndEvaluate(EnvironmentView& view, const Entrant* entrant, RenderingValues targets[4], bool& inRace);
  void applyScreenEffects(EnvironmentView& view, const Entrant* entrant, float dt);
  void applyBlur(RenderingValues& values, float dt, KtVector4& hdr, KtVector4& colourControl);
  void drawRenderingState() const;
  void onScopeResolved(const char* name, KtRenderParameterScope* scope);
  void bindShaderParameters();
  void resolvePostProcessSteps();
  void registerConsoleCommands();
  void subscribeMessages();
  void unsubscribeMessages();
  void onRaceFlowReset(MessageRecord* record);
  void onRaceFlowInitialise(MessageRecord* record);
  int onToggleRain(const KtConsoleArgs& args, const char* line);
  int onToggleHdr(const KtConsoleArgs& args, const char* line);
  int onToggleDefaults(const KtConsoleArgs& args, const char* line);
  int onToggleRenderingState(const KtConsoleArgs& args, const char* line);
  int32_t applicationState() const;
  double now() const;
  void readFrontendLight();
  void readTweakables();
  void createRenderer(KtRendererModule* module, KtRenderer* renderer);
  void destroyRenderer();
  // The frame's wetness, players, sky values and shown kart to the renderer; the rain cells
  // once the track space is loaded.
  void feedRenderer(const Entrant* shown);

  KtIAllocPool* m_allocator = nullptr;
  TrackSpaceSystem* m_trackSpaces = nullptr;
  GameSubsystem* m_karts = nullptr;  // the kart system: its karts are read through KartView
  GameSubsystem* m_ui = nullptr;  // with no UI system the phase reads as a race
  MessageSystem* m_bus = nullptr;
  EnvironmentParameterScope* m_scope = nullptr;
  EnvironmentParameterScope* m_ownedScope = nullptr;
  KtRenderParameterScope* m_renderScope = nullptr;
  KtRenderPipeline* m_pipeline = nullptr;
  KtViewportManagerModule* m_viewports = nullptr;
  double (*m_realTime)() = nullptr;
  uint16_t m_handles[kShaderParameterCount];  // kNone until bound
  EnvironmentParameterScope* m_boundScope = nullptr;
  uint16_t m_steps[4] = {kNoStep, kNoStep, kNoStep, kNoStep};  // radial_blur, radial_blur2, fe_blur, fe_blur2
  KtRnBinding m_grading;  // what colourGrading points at once resolved
  bool m_stepsResolved = false;
  bool m_raceBlurOffForFrontend = false;  // the front end turned the race's radial blur steps off

  enum Fixed : uint32_t { kFixedDefault, kFixedFrontend, kFixedGlobe, kFixedPodium, kFixedCount };
  Property_Rendering* m_fixed[kFixedCount] = {};
  EnvironmentView m_views[kViews];
  RenderingValues m_dry;
  RenderingValues m_wet;
  SpeedEffectTable m_speedLevels;
  ExtraBloom m_extraBloom;
  float m_farClip = 4000.0f;
  const GameValueEntry* m_farClipEntries[3] = {};
  const GameValueEntry* m_lightningFlash = nullptr;
  const GameValueEntry* m_pauseBlur[8] = {};
  const GameValueEntry* m_frontendLights[3][6] = {};
  int32_t m_frontendLight = -1;
  KtVector4 m_feSunlight = {};
  KtVector4 m_feSunColour = {};
  KtVector4 m_feAmbient = {};
  MessageDelegate m_delegates[6];
  KtVector<CloudComponent*> m_clouds;
  KtVector<CrowdComponent*> m_crowds;
  CloudWeatherSettings m_cloudSettings;
  CloudComponentFactory m_cloudFactory{this};
  CrowdComponentFactory m_crowdFactory{nullptr, this};
  bool m_factoriesRegistered = false;
  bool m_commandsRegistered = false;
  EnvironmentRenderer* m_environmentRenderer = nullptr;
  KtRendererModule* m_rendererModule = nullptr;
  KtRenderer* m_renderCore = nullptr;
  bool m_materialsWanted = false;  // between the level's render load and unload
  bool m_materialsFailed = false;  // logged once, not tried again until the next load
  bool m_skyDrawn = false, m_rainDrawn = false;  // in the last frame: the first draw after none is logged
};
