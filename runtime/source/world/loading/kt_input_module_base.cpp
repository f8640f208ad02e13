// Type records of the input module's world face and of the event module.
#include "world/loading/kt_input_module_base.h"

#include "base/module/kt_module_factory_of.h"
#include "world/loading/kt_event_module.h"

KT_DEFINE_TYPE(KtInputModuleBase, "InputModuleBase", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtEventModule, "EventSystem", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtEventModule);
