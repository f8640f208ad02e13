// The locale module: start-up loads, the language swap and the console command.
#include "world/locale/kt_locale_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_application_info.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "world/locale/kt_case_folding_table.h"
#include "world/locale/kt_language_table.h"

// Reads the language and case-folding files and holds the tables built from them. Control enters
// through resolveModules(), then initialise(), which collects pools and services and hands them to
// initialiseWith(); the console command comes in later. Both routes reach loadLanguageFile(),
// which reads a file with readWhole(), parses it into a new table and passes that to the table
// set. File buffers belong to m_fileHeap and the tables to m_heap, and memory must go back to the
// pool it came from.
KT_DEFINE_TYPE(KtLocaleModule, "LocaleModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtLocaleModule);

namespace {
// The position is the language index. Indexes 0 and 1 both mean "eng", which is why indexOfCode()
// starts at 1 and turns a match there into 0.
const char* const kLanguageCodes[] = {"eng", "eng", "fre", "ita", "ger", "spa", "jap", "rus", "pol", "bra", "chs", "cht", "kor"};
constexpr uint32_t kReadPriority = 2;
constexpr uint32_t kLocaleReadAlignment = 16;
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
} // namespace

KtLocaleModule::~KtLocaleModule() { (void)shutdown(); }

// An index outside the list gives an empty string, not null: 4 gives "ger", while -1 and 13 give
// "".
const char* KtLocaleModule::codeOfIndex(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0])) ? kLanguageCodes[index] : "";
}

// Case is ignored, so "FRE" gives 2. "eng" gives 0, and an unknown code gives -1.
int32_t KtLocaleModule::indexOfCode(const char* code) {
  for (int32_t i = 1; i < static_cast<int32_t>(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0])); ++i)
    if (KtString::compareNoCase(code, kLanguageCodes[i]) == 0) return i == 1 ? 0 : i;
  return -1;
}

KtErrorCode KtLocaleModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  // The type is checked before the cast below, since a module found by name alone could be of
  // another class.
  KT_FAIL_IF(module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo),
             KtErr::kInvalid, "LocaleModule: no \"Application\" module");
  m_application = static_cast<KtApplicationModule*>(module);
  return 0;
}

// Needs resolveModules() to have succeeded. It only gathers what initialiseWith() takes: a missing
// table pool is an error there, while missing storage just means that nothing can be read.
KtErrorCode KtLocaleModule::initialise() {
  KT_FAIL_IF(m_application == nullptr, KtErr::kMissingObject, "LocaleModule: not resolved");
  KtFixedString<1024> poolName;
  KtConfigStore* config = m_application->getConfigStore();
  // A missing key takes the default name.
  if (config == nullptr || config->getString("Localisation.pool", poolName, "VYR_LOCALISATION") != 0)
    KtString::copyBounded(poolName.data(), "VYR_LOCALISATION", 1024);
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* heap = maps != nullptr ? maps->findPool("UPDATE", poolName.c_str()) : nullptr;
  KtIAllocPool* fileHeap = maps != nullptr ? maps->findPool("APPLICATION", "VYR_DST_ASSET_SYSTEM") : nullptr;
  auto* storageSystem = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  KtApplicationInfo* info = KtApplicationInfo::get();
  return initialiseWith(heap, fileHeap, storageSystem != nullptr ? storageSystem->getStorageManager() : nullptr,
                        info != nullptr ? info->getLanguageIndex() : 0);
}

// Fails only when the table pool is missing or has no room for the two table objects. Unreadable
// files are tolerated, so the module can run without texts.
KtErrorCode KtLocaleModule::initialiseWith(KtIAllocPool* heap, KtIAllocPool* fileHeap, KtStorageManager* storage,
                                           int32_t languageIndex) {
  KT_FAIL_IF(heap == nullptr, KtErr::kNoMemory, "LocaleModule: no pool for its tables");
  m_heap = heap;
  // Without a file pool of their own, file buffers share the table pool; readWhole() and the
  // matching frees both go through m_fileHeap.
  m_fileHeap = fileHeap != nullptr ? fileHeap : heap;
  m_storage = storage;
  // Made before the file is read, so the table exists, though empty, when the read fails.
  m_caseFolding = ktPoolNew<KtCaseFoldingTable>(heap, heap);
  KT_FAIL_IF(m_caseFolding == nullptr, KtErr::kNoMemory, "LocaleModule: no room for the case folding");
  void* text = nullptr;
  uint32_t size = 0;
  // A missing folding file leaves the table empty: characters map to themselves.
  if (readWhole("system/ui_case_folding.txt", text, size) == 0) {
    const uint32_t records = m_caseFolding->parse(static_cast<const char*>(text), size);
    KtLog::outputArgs("ENGINE", "LocaleModule: %u case-folding records\n", records);
    ktPoolFree(m_fileHeap, text);
  }
  m_tables = ktPoolNew<KtLanguageTableSet>(heap, heap);
  KT_FAIL_IF(m_tables == nullptr, KtErr::kNoMemory, "LocaleModule: no room for the table set");
  m_languageIndex = languageIndex;
  // Index 5 leads to "localisation/language_spa.lng"; an index outside 0 to 12 falls back to
  // "eng".
  const char* code = languageIndex >= 0 && languageIndex <= 12 ? kLanguageCodes[languageIndex] : "eng";
  char path[1024];
  (void)KtString::format(path, sizeof(path), "localisation/language_%s.lng", code);
  if (KtErrorCode code2 = loadLanguageFile(path, true)) {
    // Lookups answer null; the run goes on, counted as refused.
    KtLog::warning("ENGINE", "LocaleModule: the language file %s did not load (code %d: %s)\n", path, code2, KtError::text(code2));
    (void)KtError::setLast(code2);
  }
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised()) {
    // the command is a debugging aid; the module works without it
    (void)console.registerCommand("changelanguage", "Swaps languages", "%^s<language>",
                                  KtConsoleHandler::fromMember(this, &KtLocaleModule::commandChangeLanguage),
                                  KtConsoleCompletion{});
  }
  return 0;
}

// Blocks the calling thread until the read ends. On success the caller owns data and must free it
// to m_fileHeap; on failure data stays null and size 0.
KtErrorCode KtLocaleModule::readWhole(const char* path, void*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  if (m_storage == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  m_storage->readFile(request, path, m_fileHeap, &buffer, 0, 0, kReadPriority, 0, kLocaleReadAlignment);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "LocaleModule: no request to read %s", path);
  // size has 32 bits, so a larger byte count is refused rather than cut. This case and a failed
  // read both come back as kNotFound.
  if (request->wait(kWaitForever) != 0 || request->getStatus() != 0 || request->getBytes() > 0xFFFFFFFFull) {
    // A read that fails may still have left a buffer, and the caller will not see it, so it is
    // freed here.
    if (buffer.data != nullptr) ktPoolFree(m_fileHeap, buffer.data);
    return KtError::setLast(KtErr::kNotFound);
  }
  data = buffer.data;
  size = static_cast<uint32_t>(request->getBytes());
  return 0;
}

// With replace the file becomes the sole table; without it the table joins those already there,
// after the others of priority 0.
KtErrorCode KtLocaleModule::loadLanguageFile(const char* path, bool replace) {
  KT_FAIL_IF(m_tables == nullptr || m_storage == nullptr, KtErr::kMissingObject, "LocaleModule: not initialised");
  void* data = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = readWhole(path, data, size)) return code;
  // Cleared only once the file has been read, so a missing file leaves the current language in
  // place. A file that reads but does not parse leaves the set empty.
  if (replace) m_tables->clear();
  // The set deletes its tables through its own allocator, so the table must be made from that same
  // pool.
  KtIAllocPool* pool = m_tables->allocator();
  KtLanguageTable* table = ktPoolNew<KtLanguageTable>(pool, pool);
  KtErrorCode code = table != nullptr ? table->load(data, size) : KtError::setLast(KtErr::kNoMemory);
  // Until add() is called the table is still ours to delete. After that the set owns it, even when
  // add() fails, so no second delete follows.
  if (code != 0 && table != nullptr) ktPoolDelete(pool, table);
  if (code == 0) code = m_tables->add(table, 0);
  // The table holds copies of its blobs, so the raw file can go whatever the outcome.
  if (data != nullptr) ktPoolFree(m_fileHeap, data);
  if (code == 0) KtLog::outputArgs("ENGINE", "LocaleModule: loaded %s\n", path);
  return code;
}

int KtLocaleModule::commandChangeLanguage(const KtConsoleArgs& args, const char*) {
  // Without an argument the command does nothing and reports success.
  if (args.count() == 0) return 0;
  char language[1024];
  KtString::copyBounded(language, KtConsoleSignature::stringArg(args[0]), sizeof(language));
  m_languageIndex = indexOfCode(language);
  char path[1024];
  // The argument goes into the path as typed.
  (void)KtString::format(path, sizeof(path), "localisation/language_%s.lng", language);
  // Takes the same route as start-up with replace set, so texts obtained earlier from the old
  // tables must not be used after a swap.
  const KtErrorCode code = loadLanguageFile(path, true);
  KtDebugConsole::instance().print(code == 0 ? "Language %s loaded\n" : "Language %s not loaded\n", language);
  return code;
}

// The pointers go back to null, so the call from the destructor finds nothing left to delete after
// an earlier shutdown. Deleting the set also deletes the language tables in it.
KtErrorCode KtLocaleModule::shutdown() {
  if (m_tables != nullptr) ktPoolDelete(m_heap, m_tables);
  m_tables = nullptr;
  if (m_caseFolding != nullptr) ktPoolDelete(m_heap, m_caseFolding);
  m_caseFolding = nullptr;
  return 0;
}
