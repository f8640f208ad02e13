// Type record of the script host.
#include "base/module/kt_script_host_module.h"

KT_DEFINE_TYPE(KtScriptHostModule, "ScriptHost", &KtModule::s_typeInfo);
