// Text styles and fonts kept for the UI framework's host.
#include "ui/kt_ui_text_style_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstdio>
#include <cstring>

KtUITextStyleManager::KtUITextStyleManager(KtIUIServices* services, KtIAllocPool* uiPool, KtLocaleModule* locale)
    : m_services(services), m_pool(uiPool), m_locale(locale), m_styles(uiPool), m_fontDatabases(uiPool),
      m_fontMetadata(uiPool) {
  constexpr uint32_t kMax = KtVector<int>::kUnbounded;
  (void)m_styles.setCapacity(0, kMax);  // no memory until the first add
  (void)m_fontDatabases.setCapacity(0, kMax);
  (void)m_fontMetadata.setCapacity(0, kMax);
}

KtUITextStyleManager::~KtUITextStyleManager() {
  for (KtUITextStyle* style : m_styles) ktPoolDelete(m_pool, style);
}

KtUITextStyle* KtUITextStyleManager::createStyle(const char* name) {
  auto* style = ktPoolNew<KtUITextStyle>(m_pool);
  if (style == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for text style %s", name);
    return nullptr;
  }
  (void)KtString::copyBounded(style->name, name != nullptr ? name : "", sizeof(style->name));
  if (m_styles.append(style) != 0) {
    ktPoolDelete(m_pool, style);
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to register text style %s", name);
    return nullptr;
  }
  return style;
}

const KtUITextStyle* KtUITextStyleManager::findStyle(const char* name) const {
  for (uint32_t i = m_styles.count(); i-- > 0;)
    if (std::strcmp(m_styles[i]->name, name) == 0) return m_styles[i];
  return nullptr;
}

KtErrorCode KtUITextStyleManager::addName(KtVector<Name>& list, const char* prefix, char (&outName)[kNameSize]) {
  Name entry{};
  std::snprintf(entry.text, sizeof(entry.text), "%s_%u", prefix, m_nextFont++);
  KT_FAIL_IF(list.append(entry) != 0, KtErr::kNoMemory, "UI: no room for %s", entry.text);
  std::memcpy(outName, entry.text, sizeof(outName));
  return 0;
}

KtErrorCode KtUITextStyleManager::removeName(KtVector<Name>& list, const char* name) {
  for (uint32_t i = 0; i < list.count(); ++i)
    if (std::strcmp(list[i].text, name) == 0) {
      list.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtUITextStyleManager::loadFontDatabase(const void*, char (&outName)[kNameSize]) {
  return addName(m_fontDatabases, "fontdb", outName);
}
KtErrorCode KtUITextStyleManager::unloadFontDatabase(const char* name) { return removeName(m_fontDatabases, name); }
KtErrorCode KtUITextStyleManager::loadFontMetadata(const void*, char (&outName)[kNameSize]) {
  return addName(m_fontMetadata, "fontmeta", outName);
}
KtErrorCode KtUITextStyleManager::unloadFontMetadata(const char* name) { return removeName(m_fontMetadata, name); }
