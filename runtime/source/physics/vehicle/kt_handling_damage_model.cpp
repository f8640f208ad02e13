// Reading the handling damage model sections, and loading ".hdm" files through storage.
#include "physics/vehicle/kt_handling_damage_model.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/sync/kt_waitable.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"

// Fills a handling damage model from an XML tree, and brings that tree in from a file through a
// replaceable loader. Control runs from loadFile through the loader to parseBytes, which builds
// the document, and then to parse, which copies attribute values into fields section by section. A
// missing section or attribute leaves its fields as they were, so a file can list just what it
// changes. The loaded buffer comes from the pool and goes back to it once parsing ends; the fields
// take plain floats, so none of them points into the text.
void KtDamageStrength::normaliseChances() {
  const float sum = chanceOfMinorDamage + chanceOfMajorDamage;
  // Both chances are divided by the sum taken before either changes, which keeps their ratio:
  // minor 0.9 and major 0.6 add up to 1.5 and become 0.6 and 0.4. A sum of 1 or less stays as it
  // is, and the rest up to 1 is the chance that an impact gets neither scale.
  if (sum > 1.0f) {
    chanceOfMinorDamage /= sum;
    chanceOfMajorDamage /= sum;
  }
}

namespace {
// Pairs an attribute name with the float it fills, so that a section's list can be written in
// place at the call.
struct Field {
  const char* name;
  float* value;
};

// The section's attributes that parse replace their fields; its strength child, when named.
void readSection(const KtIXmlTreeNode* root, const char* section, std::initializer_list<Field> fields,
                 const char* strengthName = nullptr, KtDamageStrength* strength = nullptr) {
  const KtIXmlTreeNode* e = root->findChild(section);
  if (e == nullptr) return;
  for (const Field& f : fields) {
    // The value goes to a local first, so a field changes only when the call reports 0.
    float value;
    if (e->getAttributeFloat(f.name, value) == 0) *f.value = value;
  }
  // Without a strength name, s is null and the return comes before strength is dereferenced, so a
  // caller may leave out both arguments.
  const KtIXmlTreeNode* s = strengthName != nullptr ? e->findChild(strengthName) : nullptr;
  if (s == nullptr) return;
  float value;
  if (s->getAttributeFloat("damageScale", value) == 0) strength->damageScale = value;
  if (s->getAttributeFloat("chanceOfMinorDamage", value) == 0) strength->chanceOfMinorDamage = value;
  if (s->getAttributeFloat("chanceOfMajorDamage", value) == 0) strength->chanceOfMajorDamage = value;
  // This has to follow the reads: a file may replace just one of the chances, and the sum must
  // then include the other, older one.
  strength->normaliseChances();
}

// Reads the file into a block from the pool and waits, without a time limit, until storage has
// finished. On success the caller owns the block and frees it to the same pool; on failure it gets
// null and a size of 0.
void* loadFromStorage(void* context, KtIAllocPool* pool, const char* path, uint32_t* size) {
  auto* storage = static_cast<KtStorageManager*>(context);
  *size = 0;
  if (storage == nullptr || pool == nullptr) return nullptr;
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  storage->readFile(request, path, pool, &buffer, 0, 0, 2, 0, 16);
  if (!request) return nullptr;
  const bool done = request->wait(KtWaitable::kForever) == 0 && request->getStatus() == 0;
  // The size result has 32 bits, so a longer file counts as failed instead of being cut. A failed
  // read may still have allocated its buffer, which is freed here because the caller, given null,
  // could not do it.
  if (!done || request->getBytes() > 0xffffffffull) {
    if (buffer.data != nullptr) ktPoolFree(pool, buffer.data);
    return nullptr;
  }
  *size = static_cast<uint32_t>(request->getBytes());
  return buffer.data;
}
} // namespace

// The storage pointer is kept as the loader's context and cast back in loadFromStorage, so the
// manager must outlive the loader's use. A null manager makes the load return null.
KtHandlingDamageFileLoader KtHandlingDamageFileLoader::fromStorage(KtStorageManager* storage) {
  KtHandlingDamageFileLoader loader;
  loader.load = loadFromStorage;
  loader.context = storage;
  return loader;
}

void KtHandlingDamageModel::parse(const KtIXmlTreeNode* root) {
  // Set ahead of the null test, so a null root still yields this value, while the wheel defaults
  // below need a root.
  general.terminalDamageSpeed = 80.0f;
  if (root == nullptr) return;
  // These defaults must come before the WHEEL section is read, which then replaces the ones it
  // names. Fields without a default here keep what they held, including values from an earlier
  // parse into the same object.
  wheel.damageToHaveFullEffect = 0.95f;
  wheel.damageMinEffect = 0.1f;
  wheel.damageScaleFromVisual = 27.0f;
  wheel.damageScaleFromVisualDisplacement = 0.45f;
  wheel.terminalDamagePercentage = 150.0f;
  auto& g = general;
  readSection(root, "GENERAL",
              {{"minCollisionAccToCauseDamage", &g.minCollisionAccToCauseDamage},
               {"maxCollisionAccToCauseDamage", &g.maxCollisionAccToCauseDamage},
               {"minLandAccToCauseDamage", &g.minLandAccToCauseDamage},
               {"maxLandAccToCauseDamage", &g.maxLandAccToCauseDamage},
               {"impactSphereRadius", &g.impactSphereRadius},
               {"majorDamageScale", &g.majorDamageScale},
               {"minorDamageScale", &g.minorDamageScale},
               {"terminalDamageSpeed", &g.terminalDamageSpeed}});
  readSection(root, "DRIVESHAFT",
              {{"damageToStartEffect", &driveShaft.damageToStartEffect}, {"maxPowerLossPercent", &driveShaft.maxPowerLossPercent}},
              "DRIVESHAFTSTRENGTH", &driveShaft.strength);
  readSection(root, "TURBO",
              {{"damageToStartEffect", &turbo.damageToStartEffect}, {"maxTurboLossPercent", &turbo.maxTurboLossPercent}},
              "TURBOSTRENGTH", &turbo.strength);
  readSection(root, "SUSPENSION",
              {{"damageToStartEffect", &suspension.damageToStartEffect},
               {"maxDamageSpringLoss", &suspension.maxDamageSpringLoss},
               {"maxWheelLockScale", &suspension.maxWheelLockScale}},
              "SUSPENSIONSTRENGTH", &suspension.strength);
  auto& w = wheel;
  readSection(root, "WHEEL",
              {{"damageToStartBaseEffect", &w.damageToStartBaseEffect},
               {"damageToHaveFullEffect", &w.damageToHaveFullEffect},
               {"damageMinEffect", &w.damageMinEffect},
               {"terminalDamagePercentage", &w.terminalDamagePercentage},
               {"damageScaleFromVisual", &w.damageScaleFromVisual},
               {"damageScaleFromVisualDisplacement", &w.damageScaleFromVisualDisplacement},
               {"maxRotationalResistance", &w.maxRotationalResistance},
               {"maxWobbleAngle", &w.maxWobbleAngle},
               {"maxMisalignAngle", &w.maxMisalignAngle},
               {"maxSteerWobbleScale", &w.maxSteerWobbleScale}},
              "WHEELSTRENGTH", &w.strength);
  // BRAKE passes no strength child: KtHandlingDamageState::step wears the brakes by force, using
  // the two force limits, and not by random impact draws.
  readSection(root, "BRAKE",
              {{"damageToStartEffect", &brake.damageToStartEffect},
               {"minForceToCauseDamage", &brake.minForceToCauseDamage},
               {"maxForceToCauseDamage", &brake.maxForceToCauseDamage},
               {"maxBrakeLossPercent", &brake.maxBrakeLossPercent}});
  readSection(root, "REARSPOILER", {{"rearGripPercentLoss", &rearSpoiler.rearGripPercentLoss}});
  // The attribute has the same name as one in RADIATOR but fills a different field; the section
  // name keeps the two apart.
  readSection(root, "FRONTSPOILER", {{"maxEngineTemperatureIncrease", &frontSpoiler.frontSpoilerTemperatureIncrease}});
  readSection(root, "RADIATOR",
              {{"damageToStartEffect", &radiator.damageToStartEffect},
               {"maxEngineTemperatureIncrease", &radiator.maxEngineTemperatureIncrease}},
              "RADIATORSTRENGTH", &radiator.strength);
  readSection(root, "ENGINE",
              {{"damageToStartBaseEffect", &engine.damageToStartBaseEffect},
               {"engineTemperatureIncreaseRate", &engine.engineTemperatureIncreaseRate},
               {"maxEnginePowerLoss", &engine.maxEnginePowerLoss},
               {"maxEngineCutoutScale", &engine.maxEngineCutoutScale},
               {"damageToStartCuttingOut", &engine.damageToStartCuttingOut}});
  readSection(root, "EXHAUST",
              {{"damageToStartEffect", &exhaust.damageToStartEffect}, {"maxPowerLossPercent", &exhaust.maxPowerLossPercent}},
              "EXHAUSTSTRENGTH", &exhaust.strength);
  readSection(root, "GEARBOX",
              {{"timeVulnerableAfterGearChange", &gearbox.timeVulnerableAfterGearChange},
               {"damagePerGearChange", &gearbox.damagePerGearChange},
               {"damageToStartEffect", &gearbox.damageToStartEffect},
               {"overrevvingDamageRate", &gearbox.overrevvingDamageRate},
               {"maxGearboxEffect", &gearbox.maxGearboxEffect}},
              "GEARBOXSTRENGTH", &gearbox.strength);
}

KtErrorCode KtHandlingDamageModel::parseBytes(const void* data, uint32_t size, KtIAllocPool* pool) {
  KT_FAIL_IF(data == nullptr || pool == nullptr, KtErr::kInvalid, "handling damage model: no data");
  KtMemoryReadStream stream(data, size);
  KtXmlReader reader(&stream, pool, 4096);
  KtXmlDocument document(pool, 4096);
  const KtErrorCode code = document.load(reader);
  // A load error and a document without a root both end here, ahead of parse, so a broken file
  // leaves the model as it was.
  KT_FAIL_IF(code != 0 || document.getRootElement() == nullptr, KtErr::kMalformed,
             "handling damage model: not an XML document (code %d)", code);
  parse(document.getRootElement());
  return KtErr::kOk;
}

KtErrorCode KtHandlingDamageModel::loadFile(KtIAllocPool* pool, const char* path, const KtHandlingDamageFileLoader& loader) {
  if (loader.load == nullptr) return KtError::setLast(KtErr::kNotFound);
  uint32_t size = 0;
  void* data = loader.load(loader.context, pool, path, &size);
  if (data == nullptr) return KtError::setLast(KtErr::kNotFound);
  const KtErrorCode code = parseBytes(data, size, pool);
  ktPoolFree(pool, data);
  // A file that was found but could not be parsed is logged here; one the loader did not deliver
  // has already returned kNotFound without this warning.
  if (code != 0) KtLog::warning("PHYSICS", "handling damage model %s not read (code %d)\n", path, code);
  return code;
}
