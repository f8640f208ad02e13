// Finding a module by its instance name when it is of the wanted class or derived from it.
#pragma once

#include "base/module/kt_module.h"
#include "base/module/kt_module_system.h"

// Null when no module has the name or it is of another class.
template <class Wanted>
Wanted* ktFindModule(KtModuleSystem* system, const char* name) {
  KtModule* module = system->findModule(name);
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &Wanted::s_typeInfo)) return nullptr;
  return static_cast<Wanted*>(module);
}
