// The renderer module's console commands and debug options.
#include "world/render/kt_renderer_module.h"

#include "base/core/kt_string.h"
#include "base/debug/kt_console_signature.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_render_target_debug.h"

namespace {
constexpr const char* kDisplayChoices =
    "all|ambientLight|diffuseLight|specularLight|light|ambientMaterial|diffuseMaterial|specularMaterial|material|"
    "ambientMap|diffuseMap|specularMap|normalMap|ambientMapMipLevel|diffuseMapMipLevel|specularMapMipLevel|"
    "normalMapMipLevel|lodRanges";

// addBools reads these fields by name because addBool takes help and shaderGlobal before value, a
// different order from the rows below. The value field is the state the option starts in.
struct BoolOption {
  const char* name;
  const char* shaderGlobal;
  bool value;
  const char* help;
};

// The switches are spread over three tables because createDebugOptions adds an enum and two floats
// between them. Moving a row to another table therefore changes the order of registration. Only
// toggleParallelSubmission starts as true.
const BoolOption kBoolOptions[] = {
    {"toggleVram", "", false, "Toggle on/off vram display."},
    {"toggleSCBram", "", false, "Toggle on/off SCB memory display."},
    {"toggleObjects", "", false, "Toggle on/off Class pool stats."},
    {"togglePVSInfo", "", false, "Toggle on/off PVS display."},
    {"togglepvs", "", false, "Turn on/off PVS."},
    {"pvsInvert", "", false, "Invert PVS results"},
    {"blankOnNoPvs", "", false, "Draw nothing if PVS is not present"},
    {"toggleParallelSubmission", "", true, "Toggle on/off parallel submission mode."},
    {"toggleShadow", "g_debug_toggleShadow", false, "Toggle on/off shadow."},
    {"toggleKeyLight", "g_debug_toggleKeyLight", false, "Toggle on/off key light."},
    {"toggleLocalLights", "g_debug_toggleLocalLights", false, "Toggle on/off local lights."},
    {"toggleHDR", "g_debug_toggleHDR", false, "Toggle on/off HDR."},
    {"togglePostprocessing", "g_debug_togglePostprocessing", false, "Toggle on/off post processing."},
    {"toggleFog", "g_debug_toggleFog", false, "Toggle on/off fog."},
    {"toggleLightProbe", "g_debug_toggleLightProbe", false, "Toggle on/off light probe."},
    {"toggleLightProbeDisplay", "", false, "Toggle on/off light probe display."},
};

const BoolOption kLaterBoolOptions[] = {
    {"togglePFX", "", false, "Toggle on/off PFX debug info."},
    {"pfxWireframe", "", false, "Toggle on/off PFX wireframe rendering."},
};

const BoolOption kLastBoolOptions[] = {
    {"toggleTrack", "", false, "Toggle on/off Track rendering."},
    {"toggleSkinnedObjects", "", false, "Toggle on/off Skinned objects being rendered."},
    {"toggleForceMaxLOD", "", false, "Toggle on/off using max LOD only."},
    {"toggleForceMinLOD", "", false, "Toggle on/off using min LOD only."},
};

// The count must match the list, as nothing here marks its end. The result of addBool is dropped,
// so a new row needs a name that no other option uses.
void addBools(KtRnDebugOptions& options, const BoolOption* list, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    (void)options.addBool(list[i].name, list[i].help, list[i].shaderGlobal, list[i].value);  // fixed names: no clash
}
} // namespace

// Needs m_renderer to be set, since the options live in the renderer. The order of registration is
// 16 switches, display, lodGroupRange, 2 switches, cullingThreshold and 4 switches, 25 options in
// all.
void KtRendererModule::createDebugOptions() {
  KtRnDebugOptions& options = m_renderer->getDebugOptions();
  // The element count comes from dividing the sizes, which works only while the table is a real
  // array. Through a pointer the division would give a wrong count.
  addBools(options, kBoolOptions, sizeof(kBoolOptions) / sizeof(kBoolOptions[0]));
  // fixed names: neither a clash nor a full table can happen here
  (void)options.addEnum("display", "Display different lighting/material/miplevel components", "g_debug_display",
                        kDisplayChoices);
  (void)options.addFloat("lodGroupRange", "LOD group 0 range value.", 100.0f);
  addBools(options, kLaterBoolOptions, sizeof(kLaterBoolOptions) / sizeof(kLaterBoolOptions[0]));
  (void)options.addFloat("cullingThreshold", "Contribution culling threshold.", 6.0f);
  addBools(options, kLastBoolOptions, sizeof(kLastBoolOptions) / sizeof(kLastBoolOptions[0]));
}

// Does nothing until the console is initialised, so a call made too early leaves the commands
// unregistered. Each handler is bound to this module, which must stay alive and at the same
// address for as long as the console can run them.
void KtRendererModule::registerCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return;
  // All handlers share one member function type, so a command that needs no arguments still takes
  // them and leaves them unnamed. A new command needs a row here and a handler of this type.
  struct Command {
    const char* name;
    const char* help;
    const char* signature;
    int (KtRendererModule::*handler)(const KtConsoleArgs&, const char*);
  };
  // The ranges in the signatures mirror the limits in the handlers' helpers, so change both
  // together. The names listrt and listrts lead to the same handler.
  static const Command kCommands[] = {
      {"sl", "Select scene list.", "%/s<scene list>", &KtRendererModule::commandSceneList},
      {"dr", "Toggle debug rendering", "", &KtRendererModule::commandDebugRender},
      {"fsl", "Force Shader Lod, use -1 to disable", "%*d<shaderLOD[-1,4]>", &KtRendererModule::commandForceShaderLod},
      {"fsr", "Force Shader Lod Range. 0 for default range.", "%*d<shaderLOD[-1,3]> %f<Range>",
       &KtRendererModule::commandForceLodRange},
      {"dumpvram", "dumps the current VRAM usage to a CSV", "", &KtRendererModule::commandDumpVram},
      {"sd", "Toggle debug shadowing", "", &KtRendererModule::commandDebugShadow},
      {"dv",
       "Toggle debug view options. \n   Example (bool): \"dv toggleShadow\", or \"dv toggleShadow:false\"\n   "
       "Example (float): \"dv specularIntensity:1.0\"\n   Example (int): \"dv lightCount:3\"\n   Example (enum): "
       "\"dv displayLight:ambient\"",
       "%/s<option:value>", &KtRendererModule::commandDebugView},
      // bounds default to -1, so the bare command lists every bind
      {"listrt", "Display list off all render targets used in next frame.", "%*d<FROM eventId>=-1 %*d<TO eventId>=-1",
       &KtRendererModule::commandListRenderTargets},
      {"listrts", "Display list off all render targets used in next frame.",
       "%*d<FROM eventId>=-1 %*d<TO eventId>=-1", &KtRendererModule::commandListRenderTargets},
      {"viewrt", "Debug view render target. Rt Set Id: c0:0, c1:1, c2:2, c3:3, d:4",
       "%*d<eventId> %*d<rtSetId [0,4]>", &KtRendererModule::commandViewRenderTarget},
      {"clearrts", "Remove all debug RT targets from screen.", "", &KtRendererModule::commandClearRenderTargetViews},
      {"viewrtmode", "Change RT debug view mode.", "%*d<ModeId [0,2]>", &KtRendererModule::commandRenderTargetViewMode},
  };
  for (const Command& c : kCommands) {
    // a command is a debugging aid; the renderer works without it
    (void)console.registerCommand(c.name, c.help, c.signature, KtConsoleHandler::fromMember(this, c.handler),
                                  KtConsoleCompletion{});
  }
}

// Without an argument the current scene list stays as it is. Like the other handlers here it
// returns 0 even when it has ignored its input.
int KtRendererModule::commandSceneList(const KtConsoleArgs& args, const char*) {
  if (args.count() >= 1) setSceneList(KtConsoleSignature::stringArg(args[0]));
  return 0;
}

// The flag is flipped first so that the re-evaluation runs with the new state in place.
int KtRendererModule::commandDebugRender(const KtConsoleArgs&, const char*) {
  m_consoleDebugRender = !m_consoleDebugRender;
  reevaluateDebugDrawing();
  return 0;
}

// Values outside -1 to 4 are clamped, not refused: -5 becomes -1, which turns the forcing off, and
// 9 becomes 4. Without a renderer the call has no effect.
void KtRendererModule::forceShaderLod(int32_t lod) {
  if (m_renderer != nullptr) m_renderer->forcedShaderLod = lod < -1 ? -1 : (lod > 4 ? 4 : lod);
}

// The lod is an index into forcedLodRange, so a bad one is refused; clamping it would overwrite
// the range of another level. The range itself is clamped: -2 is stored as 0 and 2000000 as
// 1000000. Level 4, which forceShaderLod accepts, has no range here.
void KtRendererModule::forceLodRange(int32_t lod, float range) {
  if (lod < 0 || lod > 3 || m_renderer == nullptr) return;
  m_renderer->forcedLodRange[lod] = range < 0.0f ? 0.0f : (range > 1000000.0f ? 1000000.0f : range);
}

// The text is passed on whole, for example "toggleShadow:false", and the options object takes it
// apart.
void KtRendererModule::setDebugOption(const char* text) {
  if (m_renderer != nullptr) m_renderer->getDebugOptions().setFromText(text);
}

// Exactly one argument is needed; with any other count the forced level stays unchanged.
int KtRendererModule::commandForceShaderLod(const KtConsoleArgs& args, const char*) {
  if (args.count() == 1) forceShaderLod(KtConsoleSignature::intArg(args[0]));
  return 0;
}

// Level and range are set together or not at all. For example, "fsr 2 50" stores 50 for level 2,
// while "fsr 2" changes nothing.
int KtRendererModule::commandForceLodRange(const KtConsoleArgs& args, const char*) {
  if (args.count() == 2) forceLodRange(KtConsoleSignature::intArg(args[0]), KtConsoleSignature::floatArg(args[1]));
  return 0;
}

int KtRendererModule::commandDumpVram(const KtConsoleArgs&, const char*) { return 0; }

// Each call flips debugShadowing, but m_debugDrawing is set to true every time, so a second call
// turns the shadowing back and leaves debug drawing on.
int KtRendererModule::commandDebugShadow(const KtConsoleArgs&, const char*) {
  m_debugDrawing = true;
  if (m_renderer != nullptr) m_renderer->debugShadowing = !m_renderer->debugShadowing;
  return 0;
}

// Only the first argument is read, so one command changes one option.
int KtRendererModule::commandDebugView(const KtConsoleArgs& args, const char*) {
  if (args.count() >= 1) setDebugOption(KtConsoleSignature::stringArg(args[0]));
  return 0;
}

namespace {
// A missing argument reads as -1 (refused where -1 is out of range).
int32_t intOr(const KtConsoleArgs& args, uint32_t index) {
  // With "listrt 12", index 0 gives 12 and index 1 gives -1, which makes the end of the range the
  // default.
  return args.count() > index ? KtConsoleSignature::intArg(args[index]) : -1;
}
} // namespace

// The render-target commands print their own complaint; the console takes them as handled.
int KtRendererModule::commandListRenderTargets(const KtConsoleArgs& args, const char*) {
  // The renderer may have no render target debug object; the command then does nothing and still
  // returns 0. The other three render target handlers follow the same pattern.
  if (KtRnRenderTargetDebug* debug = m_renderer->getRenderTargetDebug())
    (void)debug->listRenderTargets(intOr(args, 0), intOr(args, 1));
  return 0;
}

int KtRendererModule::commandViewRenderTarget(const KtConsoleArgs& args, const char*) {
  // The first argument is the event id and the second the render target set, in the order of the
  // command's signature.
  if (KtRnRenderTargetDebug* debug = m_renderer->getRenderTargetDebug())
    (void)debug->viewRenderTarget(intOr(args, 0), intOr(args, 1));
  return 0;
}

int KtRendererModule::commandClearRenderTargetViews(const KtConsoleArgs&, const char*) {
  if (KtRnRenderTargetDebug* debug = m_renderer->getRenderTargetDebug()) debug->clearViews();
  return 0;
}

int KtRendererModule::commandRenderTargetViewMode(const KtConsoleArgs& args, const char*) {
  // The mode is not checked here. A bare "viewrtmode" passes -1 on to setViewMode.
  if (KtRnRenderTargetDebug* debug = m_renderer->getRenderTargetDebug()) (void)debug->setViewMode(intOr(args, 0));
  return 0;
}
