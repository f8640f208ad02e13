// The game's common node types: the stage, scene, screen and control base and the common
// control classes each get a pooled factory under their code while the UI system starts, and
// the names by which the UI system knows its main stage, main scene and HUD scene.
#pragma once

#include "base/core/kt_error.h"
#include "ui/framework/ui_page.h"

#include <cstdint>

class KtUIModule;

namespace UiControlRegistry {
// The stage, the main scene ("main", a name of its own) and the HUD scene (instance 0).
extern const UiPageName kMainStage;
extern const UiPageName kMainScene;
extern const UiPageName kHudScene;

// How many types registerControlTypes registers; the scene camera registers two more and the
// event-select page its seven when the UI starts.
inline constexpr uint32_t kCommonTypes = 56;
// Each type with no object reserved, in a fixed order; a type that cannot register is left
// without a factory and the next ones still register. The codes answered, in that order, go
// to results when given (kCommonTypes entries).
void registerControlTypes(KtUIModule& module, KtErrorCode* results = nullptr);
} // namespace UiControlRegistry
