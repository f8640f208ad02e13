// The module type record and the factory list.
#include "base/module/kt_module.h"

#include <cstring>

KT_DEFINE_TYPE(KtModule, "Module", &KtOtiNullClass);

namespace {
// Constant-initialised, so factories registering from any translation unit find it ready.
KtModuleFactory* g_factoryHead = nullptr;
} // namespace

KtModuleFactory::KtModuleFactory(const char* name) : m_next(g_factoryHead), m_name(name) { g_factoryHead = this; }

KtModuleFactory* KtModuleFactory::find(const char* name) {
  if (name == nullptr) return nullptr;
  for (KtModuleFactory* f = g_factoryHead; f != nullptr; f = f->m_next) {
    if (f->m_name != nullptr && std::strcmp(f->m_name, name) == 0) return f;
  }
  return nullptr;
}

KtModuleFactory* KtModuleFactory::listHead() { return g_factoryHead; }
