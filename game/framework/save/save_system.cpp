// The save service's single instance.
#include "save_system.h"

namespace {
SaveSystem* g_saveSystem = nullptr;
} // namespace

SaveSystem* SaveSystem::get() { return g_saveSystem; }

SaveSystem::SaveSystem() { g_saveSystem = this; }

SaveSystem::~SaveSystem() {
  if (g_saveSystem == this) g_saveSystem = nullptr;
}
