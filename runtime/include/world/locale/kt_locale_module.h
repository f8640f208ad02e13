// The module "LocaleModule": the translated texts of the device's language and the UI's case
// folding, both read through the storage manager; "changelanguage" swaps the language.
#pragma once

#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"

#include <cstdint>

class KtApplicationModule;
class KtCaseFoldingTable;
class KtIAllocPool;
class KtLanguageTableSet;
class KtStorageManager;

class KtLocaleModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtLocaleModule() = default;
  ~KtLocaleModule() override;

  // "Application" (22 without it).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode shutdown() override;

  // Sets up without the application: tests hand in the pools, the storage manager and the index.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* heap, KtIAllocPool* fileHeap, KtStorageManager* storage,
                                           int32_t languageIndex);
  // Reads a ".lng" file; replace drops the loaded tables first. 2 when the file cannot be read,
  // 14 without a table set or storage manager, the table's code when it does not load.
  [[nodiscard]] KtErrorCode loadLanguageFile(const char* path, bool replace);
  KtLanguageTableSet* getTables() const { return m_tables; }
  KtCaseFoldingTable* getCaseFolding() const { return m_caseFolding; }
  int32_t getLanguageIndex() const { return m_languageIndex; }
  // The index of a three-letter code (any case), -1 for one the table lacks.
  static int32_t indexOfCode(const char* code);
  // The three-letter code of an index ("eng" for 0 and 1); "" outside the table.
  static const char* codeOfIndex(int32_t index);
  const char* getLanguageCode() const { return codeOfIndex(m_languageIndex); }
  int commandChangeLanguage(const KtConsoleArgs& args, const char* text);

private:
  // The whole file into a block of fileHeap (freed by the caller); 2 when it cannot be read.
  [[nodiscard]] KtErrorCode readWhole(const char* path, void*& data, uint32_t& size);

  KtApplicationModule* m_application = nullptr;
  KtLanguageTableSet* m_tables = nullptr;
  KtIAllocPool* m_heap = nullptr;
  KtIAllocPool* m_fileHeap = nullptr;
  KtCaseFoldingTable* m_caseFolding = nullptr;
  int32_t m_languageIndex = 0;
  KtStorageManager* m_storage = nullptr;
};
