// Bounds of the locator point element.
#include "ui/kt_ui_simple_elements.h"

// Gives the element a zero-size box at its origin, rebuilt when dirty or in mode 1, then placed by
// its layout matrix and merged into box.
bool KtUIPointElement::computeBounds(const KtMatrix4&, KtBox& box, int32_t mode) {
  if (isBoundsDirty() || mode == 1) {
    const KtVector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    setBounds(KtBox{origin, origin}, mode == 1);
    clearBoundsDirty();
    setHasBounds(true);
  }
  KtBox placed;
  KtBox::transform(placed, KtBox{m_boundsMin, m_boundsMax}, getOwnLayoutMatrix(0));
  KtBox::merge(box, placed);
  return true;
}
