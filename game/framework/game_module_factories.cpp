// The module factories of every engine and game module, registered at static initialisation
// in this order, under each module's full class name. "KtApplicationModule",
// "KtBootScriptModule", "KtWorldMessageDispatcherModule" and the world's modules
// ("KtPropertiesModule", "KtGameObjectBuilderModule", "KtWorldObjectModule",
// "KtWorldObjectControlModule", "KtWorldControlModule", "KtStreamingSystemModule", the renderer's,
// "KtAudioModule", "KtLocaleModule", the animation modules, the debug console, on-screen
// display and debug-draw modules, the presence, system-event and achievements modules, the video
// module), the developer tools' "KtDnetFileStreamerModule", the logic's "KtScriptSystemModule",
// "KtScriptEnvironmentModule", "KtFlowModule" and "KtInputSystemModule", the physics module
// with its seven stages, the vehicle module and the stand-in "KtEventModule" are registered by
// the engine beside their classes.
#include "base/module/kt_module_factory_of.h"
#include "game_module.h"
#include "game_render_module.h"
#include "kt_engine_module_stand_ins.h"

namespace {
KtModuleFactoryOf<KtFileLoadMonitorModule> g_fileLoadMonitor("KtFileLoadMonitorModule");
KtModuleFactoryOf<KtFileCacheMonitorModule> g_fileCacheMonitor("KtFileCacheMonitorModule");
KtModuleFactoryOf<KtFileCacheModule> g_fileCache("KtFileCacheModule");
KtModuleFactoryOf<KtUIModule> g_ui("KtUIModule");
KtModuleFactoryOf<KtUIRendererFenceModule> g_uiRendererFence("KtUIRendererFenceModule");
KtModuleFactoryOf<GameModule> g_gameModule("GameModule");
KtModuleFactoryOf<GameRenderModule> g_gameRenderModule("GameRenderModule");
} // namespace
