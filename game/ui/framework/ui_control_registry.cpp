// The registrations of the game's common node types, in the order the UI packages expect.
#include "ui/framework/ui_control_registry.h"

#include "base/text/kt_hash.h"
#include "ui/controls/ui_common_controls.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_scene_nodes.h"
#include "world/ui/kt_ui_component_type.h"

namespace UiControlRegistry {
// Name and hash are built from the same literal and must change together, or a lookup by hash
// would miss the page. The stage and the scene called "main" share one hash.
const UiPageName kMainStage = {"main", KtHash::djb2("main")};
const UiPageName kMainScene = {"main", KtHash::djb2("main")};
const UiPageName kHudScene = {"hud", KtHash::djb2("hud")};

namespace {
template <class... T>
void registerAll(KtUIModule& module, KtErrorCode* results) {
  // Stops the build when a type is added to or taken from the list without changing kCommonTypes,
  // on which the loop below relies for its bound.
  static_assert(sizeof...(T) == kCommonTypes);
  // a braced list runs the registrations left to right
  const KtErrorCode codes[] = {module.registerComponentType<T>(0)...};
  // By now each type has been registered, as a failure does not stop those after it. A null
  // results drops the codes; otherwise it must have room for kCommonTypes entries.
  for (uint32_t i = 0; results != nullptr && i < kCommonTypes; ++i) results[i] = codes[i];
}
} // namespace

// The position in this list is also the index of the type's code in results: UiStage reports in
// results[0] and UiControl in results[3]. Inserting a type in the middle shifts the codes after
// it.
void registerControlTypes(KtUIModule& module, KtErrorCode* results) {
  registerAll<UiStage, UiScene, UiScreen, UiControl, UiControlString, UiControlStringAnim, UiControlStringMatrix,
              UiControlAnim, UiControlAnimPointer, UiControlAnimMatrix, UiControlHandle, UiControlHandleAnim,
              UiControlColour, UiControlColourMatrix, UiControlMatrix, UiControlMatrixPointer, UiControlNode,
              UiControlTexture, UiControlTextureAnim, UiControlPerk, UiControlSegments, UiControlChampionshipBadge,
              UiControlChampionshipBadgeSmall, UiControlLocationBadge, UiControlPlaylistBadge, UiControlButton,
              UiControlButtonDefault, UiControlButtonText, UiControlButtonPlain, UiControlButtonSmall,
              UiControlButtonStandard, UiControlButtonToggle, UiControlButtonOverride, UiControlButtonNode,
              UiControlButtonTexture, UiControlButtonTextureAnim, UiControlButtonPerk, UiControlButtonControls,
              UiControlButtonMultiIcon, UiControlButtonSlider, UiControlButtonSliderToggle, UiControlList,
              UiControlScroll, UiProgressBar, UiControlButtonDriver, UiControlButtonKart, UiControlButtonDriverName,
              UiControlButtonDriverSummary, UiControlDriverEnergyBar, UiControlGoalPill, UiControlGemBadge,
              UiControlVfxStarRadial, UiControlVfxStarBurst, UiControlVfxRaysSparkles, UiControlStarIcon,
              UiControlPlayerLevel>(module, results);
}
} // namespace UiControlRegistry
