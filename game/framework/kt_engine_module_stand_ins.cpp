// Type records of the stand-in engine modules.
#include "kt_engine_module_stand_ins.h"


KT_DEFINE_TYPE(KtDebugDrawModule, "DebugDraw", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsVehicleModule, "PhysicsVehicle", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPresenceModule, "Presence", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDebugConsoleModule, "DebugConsole", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDebugOSDModule, "DebugOSD", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtVideoModule, "VideoModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtSystemEventsModule, "SystemEvents", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDnetFileStreamerModule, "DnetFileStreamer", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAchievementsModule, "Achievements", &KtModule::s_typeInfo);
