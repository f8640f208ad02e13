// op_title: the page title strip.
#include "overlays/op_title.h"

#include "base/text/kt_hash.h"
#include "ui/framework/ui_control.h"

OVERLAY_DEFINE_TYPE(OP_Title);

namespace {
const UiPageName kTitleChildren[1] = {{"title", KtHash::djb2("title")}};
} // namespace

OP_Title::OP_Title(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(1, m_controls, kTitleChildren);
}

void OP_Title::setTitle(const char* textKey) {
  m_key = textKey;
  if (m_controls[0] != nullptr) m_controls[0]->setText(textKey, true);
}

// The title shows while the overlay is on, as the timer's text does: the pages that set a title
// expect to see it.
void OP_Title::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (m_controls[0] != nullptr) m_controls[0]->setShown(1);
}

void OP_Title::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  if (m_controls[0] != nullptr) m_controls[0]->setShown(0);
}
