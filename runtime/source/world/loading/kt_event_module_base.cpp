// The event module's face for world saves.
#include "world/loading/kt_event_module_base.h"

KT_DEFINE_TYPE(KtEventModuleBase, "EventModuleBase", &KtModule::s_typeInfo);
