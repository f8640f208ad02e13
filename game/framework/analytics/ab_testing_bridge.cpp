// The A/B-test resources: parsed with the bounded JSON reader, applied member by member.
#include "ab_testing_bridge.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/text/kt_json_reader.h"
#include "framework/gamevalues/game_value_database.h"
#include "platform/host/kt_service_bridge.h"

namespace {
// Takes the text of the A/B-test resources from the service bridge, parses it and writes each
// usable change into the game value database, then tells the database it is done. install connects
// the listener and, when the config names one, a resources file; the text then comes in through
// onResources.
void resourcesListener(void*, const char* text) { ABTestingBridge::onResources(text); }
} // namespace

void ABTestingBridge::install(KtServiceBridge& bridge, KtConfigStore* config) {
  bridge.setABResourcesListener(&resourcesListener, nullptr);
  char path[512] = {};
  KtStringRef ref(path, sizeof(path));
  if (config != nullptr && config->getString(kResourcesKey, ref, "") == 0) bridge.setABResourcesFile(path);
}

void ABTestingBridge::onResources(const char* text) {
  (void)onResources(GameValueDatabase::instance(), text, KtString::length(text));
}

uint32_t ABTestingBridge::onResources(GameValueDatabase* database, const char* text, size_t length) {
  // The one path that does not call onAbTestValuesApplied, as there is no database to tell.
  if (database == nullptr) return 0;
  uint32_t applied = 0;
  KtJsonReader json;
  if (text != nullptr && json.parse(text, length) == 0) applied = applyResources(*database, json);
  else KtLog::warning("GAME", "ABTesting: resources are no JSON; nothing applied\n");
  KtLog::outputArgs("GAME", "ABTesting: %u values applied\n", applied);
  database->onAbTestValuesApplied();  // done whatever was applied, so the game never waits on it
  return applied;
}

// Expects an array of tests: [{"diff": {"speed": {"new": "3"}}}] sets the key speed from the text
// 3 and counts 1. A test without a "diff" object is skipped and the rest still applied.
uint32_t ABTestingBridge::applyResources(GameValueDatabase& database, const KtJsonReader& json) {
  const KtJsonValue* root = json.root();
  if (root == nullptr || root->kind != KtJsonValue::kArray) return 0;
  uint32_t applied = 0;
  for (const KtJsonValue* test = json.firstChild(*root); test != nullptr; test = json.next(*test)) {
    const KtJsonValue* diff = json.member(*test, "diff");
    if (diff == nullptr || diff->kind != KtJsonValue::kObject) continue;
    for (const KtJsonValue* change = json.firstChild(*diff); change != nullptr; change = json.next(*change)) {
      const KtJsonValue* value = json.member(*change, "new");
      // Only strings pass, so a "new" given as the number 3 is skipped without a log line.
      if (value == nullptr || value->kind != KtJsonValue::kString) continue;
      // A refused key does not stop the others; a key set by two tests counts twice.
      if (database.setValueFromString(json.key(*change), json.text(*value), GameValueDatabase::kAbTest) == 0) ++applied;
      else KtLog::warning("GAME", "ABTesting: cannot set %s\n", json.key(*change));
    }
  }
  return applied;
}
