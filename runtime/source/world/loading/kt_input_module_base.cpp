// Type record of the input module's world face.
#include "world/loading/kt_input_module_base.h"

KT_DEFINE_TYPE(KtInputModuleBase, "InputModuleBase", &KtModule::s_typeInfo);
