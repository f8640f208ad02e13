// The overlay page base's type record.
#include "overlays/overlay_page.h"

KT_DEFINE_TYPE(OverlayPage, "OverlayPage", &UiPage::s_typeInfo);
