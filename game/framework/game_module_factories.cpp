// The module factories of every engine and game module, registered at static initialisation
// in this order, under each module's full class name. "KtApplicationModule",
// "KtBootScriptModule", "KtWorldMessageDispatcherModule" and the world's modules
// ("KtPropertiesModule", "KtGameObjectBuilderModule", "KtWorldObjectModule",
// "KtWorldObjectControlModule", "KtWorldControlModule", "KtStreamingSystemModule", the renderer's,
// "KtAudioModule", "KtLocaleModule", the animation modules), the logic's "KtScriptSystemModule",
// "KtScriptEnvironmentModule", "KtFlowModule" and "KtInputSystemModule", the physics module
// with its seven stages and the stand-in "KtEventModule" are registered by the engine beside
// their classes.
#include "base/module/kt_module_factory_of.h"
#include "game_module.h"
#include "game_render_module.h"
#include "kt_engine_module_stand_ins.h"

namespace {
KtModuleFactoryOf<KtFileLoadMonitorModule> g_fileLoadMonitor("KtFileLoadMonitorModule");
KtModuleFactoryOf<KtFileCacheMonitorModule> g_fileCacheMonitor("KtFileCacheMonitorModule");
KtModuleFactoryOf<KtDebugDrawModule> g_debugDraw("KtDebugDrawModule");
KtModuleFactoryOf<KtPhysicsVehicleModule> g_physicsVehicle("KtPhysicsVehicleModule");
KtModuleFactoryOf<KtFileCacheModule> g_fileCache("KtFileCacheModule");
KtModuleFactoryOf<KtPresenceModule> g_presence("KtPresenceModule");
KtModuleFactoryOf<KtDebugConsoleModule> g_debugConsole("KtDebugConsoleModule");
KtModuleFactoryOf<KtDebugOSDModule> g_debugOsd("KtDebugOSDModule");
KtModuleFactoryOf<KtVideoModule> g_video("KtVideoModule");
KtModuleFactoryOf<KtSystemEventsModule> g_systemEvents("KtSystemEventsModule");
KtModuleFactoryOf<KtUIModule> g_ui("KtUIModule");
KtModuleFactoryOf<KtUIRendererFenceModule> g_uiRendererFence("KtUIRendererFenceModule");
KtModuleFactoryOf<KtDnetFileStreamerModule> g_dnetFileStreamer("KtDnetFileStreamerModule");
KtModuleFactoryOf<KtAchievementsModule> g_achievements("KtAchievementsModule");
KtModuleFactoryOf<GameModule> g_gameModule("GameModule");
KtModuleFactoryOf<GameRenderModule> g_gameRenderModule("GameRenderModule");
} // namespace
