// What the UI framework asks of its host: pools, the modules it works with and debug output.
#pragma once

#include <cstdint>

class KtCaseFoldingTable;
class KtDSTAssetManager;
class KtIAllocPool;
class KtIUIPropertyStore;
class KtInputSystem;
class KtLanguageTableSet;
class KtModuleSystem;
class KtPropertyStore;
class KtStorageSystem;
class KtUISystem;
class KtUITextStyleManager;

class KtIUIServices {
public:
  virtual ~KtIUIServices() = default;
  virtual KtIAllocPool* getUIPool() = 0;
  virtual KtIAllocPool* getStringPool() = 0;
  virtual KtIAllocPool* getRenderListPool() = 0;
  virtual KtIAllocPool* getAuxiliaryPool() = 0;
  virtual KtInputSystem* getInputSystem() = 0;
  virtual KtPropertyStore* getPropertyStore() = 0;
  // The store as the UI's data bindings reach it; null: bindings stay unbound.
  virtual KtIUIPropertyStore* getPropertyAccess() = 0;
  virtual KtUISystem* getUISystem() = 0;
  // The UI system of services, or null without services.
  static KtUISystem* systemOf(KtIUIServices* services) { return services != nullptr ? services->getUISystem() : nullptr; }
  virtual KtUITextStyleManager* getTextStyleManager() = 0;
  virtual KtModuleSystem* getModuleSystem() = 0;
  virtual KtLanguageTableSet* getStringTable() = 0;
  // The engine localiser: the text of a string id, or null when it has none.
  virtual const char* localise(const char* id) {
    (void)id;
    return nullptr;
  }
  virtual KtCaseFoldingTable* getCaseFolding() = 0;
  virtual KtDSTAssetManager* getAssetManager() = 0;
  virtual KtStorageSystem* getStorageSystem() = 0;
  virtual void debugPrint(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5))) = 0;
};
