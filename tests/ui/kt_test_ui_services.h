// The UI host as the UI pieces' tests need it: a UI pool and a string pool, nothing else.
#pragma once

#include "ui/kt_ui_services.h"

class KtTestUIServices final : public KtIUIServices {
public:
  explicit KtTestUIServices(KtIAllocPool* uiPool, KtIAllocPool* stringPool = nullptr)
      : m_ui(uiPool), m_string(stringPool) {}
  KtIAllocPool* getUIPool() override { return m_ui; }
  KtIAllocPool* getStringPool() override { return m_string; }
  KtIAllocPool* getRenderListPool() override { return m_ui; }
  KtIAllocPool* getAuxiliaryPool() override { return m_ui; }
  KtInputSystem* getInputSystem() override { return nullptr; }
  KtPropertyStore* getPropertyStore() override { return nullptr; }
  KtIUIPropertyStore* getPropertyAccess() override { return properties; }
  KtUISystem* getUISystem() override { return system; }
  KtUITextStyleManager* getTextStyleManager() override { return styles; }
  KtModuleSystem* getModuleSystem() override { return nullptr; }
  KtLanguageTableSet* getStringTable() override { return nullptr; }
  KtCaseFoldingTable* getCaseFolding() override { return nullptr; }
  KtDSTAssetManager* getAssetManager() override { return nullptr; }
  KtStorageSystem* getStorageSystem() override { return nullptr; }
  void debugPrint(float, float, const char*, ...) override {}
  const char* localise(const char* id) override { return strings != nullptr ? strings(id) : nullptr; }

  KtIUIPropertyStore* properties = nullptr;  // a test's store, when it has one
  KtUISystem* system = nullptr;
  KtUITextStyleManager* styles = nullptr;
  const char* (*strings)(const char* id) = nullptr;  // a test's localiser  // a test's text styles and fonts, when it has them

private:
  KtIAllocPool* m_ui;
  KtIAllocPool* m_string;
};
