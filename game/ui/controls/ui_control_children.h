// Child slots of composite controls: a table of child names, the slot a registering child's id
// names, and showing or handing values to a child only when it is bound.
#pragma once

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "ui/framework/ui_control.h"

#include <cstdint>

namespace ui_children {
// The slot of the name whose djb2 hash is id, -1 for none.
inline int32_t slotOf(const char* const* names, int32_t count, uint32_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (KtHash::djb2(names[i]) == id) return i;
  return -1;
}

// Binds child into its slot; the child takes the parent's page.
inline void bind(UiControl& parent, UiControl*& slot, UiControl* child) {
  slot = child;
  if (child != nullptr) child->setOwnerPage(parent.getOwnerPage());
}

inline void show(UiControl* child, bool shown) {
  if (child != nullptr) child->setShown(shown ? 1 : 0);
}

inline void frame(UiControl* child, float frame) {
  if (child != nullptr) child->setAnimationFrame(frame);
}

inline void alpha(UiControl* child, float alpha) {
  if (child != nullptr) child->setAlpha(alpha);
}

inline void layer(UiControl* child, int32_t layer) {
  if (child != nullptr) child->setDrawLayer(layer);
}

inline void text(UiControl* child, const char* key, bool localise = false) {
  if (child != nullptr) child->setText(key, localise);
}

inline void overrideName(UiControl* child, const char* name) {
  if (child != nullptr) child->setOverrideName(name);
}

// Packages are outside data: the first child missing from a loaded control is logged once.
inline bool allBound(UiControl* const* slots, const char* const* names, int32_t count, const char* owner, bool& logged) {
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i] != nullptr) continue;
    if (!logged) KtLog::warning("GAME", "%s: package lacks child \"%s\"; hidden\n", owner, names[i]);
    logged = true;
    return false;
  }
  return true;
}
} // namespace ui_children
