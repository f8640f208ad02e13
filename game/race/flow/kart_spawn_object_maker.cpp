// The kart spawner's property maps, built in a stack arena and handed to the object control.
#include "race/flow/kart_spawn_object_maker.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "weapons/spawning/race_object_control.h"
#include "ui/utils/utils_text.h"

#include <cstring>

namespace {
// Adds a container named name to root for values values; null (the code the thread's last
// error) when refused.
KtIValueContainer* addComponent(KtValueList& root, const char* name, uint32_t values = 1) {
  KtIValueContainer* out = nullptr;
  if (root.createContainer(values, 0, out) != 0) return nullptr;
  // The root takes the new container only when this succeeds, so a refused one is still ours and
  // has to be destroyed here.
  if (root.addContainer(KtShortName(name), out) != 0) {
    out->destroy();
    return nullptr;
  }
  return out;
}

KtErrorCode addValue(KtIValueContainer* into, const char* name, const char* type, const void* data) {
  // A null container is how a failed addComponent arrives, so the two calls can be nested and the
  // caller tests one code.
  KT_FAIL_IF(into == nullptr, KtErr::kNoMemory, "KartSpawnObjectMaker: no room for \"%s\"", name);
  KtValueRef value(*KtValueType::findByName(KtShortName(type)), const_cast<void*>(data));
  return into->addValueCopy(KtShortName(name), value);
}
} // namespace

uint32_t KartSpawnObjectMaker::make(const KartSpawnSystem::ObjectSpec& request) {
  if (m_control == nullptr) return 0;
  // The lowest empty slot is taken, so an id freed by destroy is handed out again and must not be
  // kept after that. Twelve racers of four objects fill the table exactly.
  uint32_t slot = 0;
  while (slot < kMaxObjects && m_objects[slot] != nullptr) ++slot;
  if (slot == kMaxObjects) {
    (void)KT_FAIL(KtErr::kNoMemory, "KartSpawnObjectMaker: no id left for %s", request.instanceName);
    return 0;
  }
  // The property map lives on the stack for this one call. If these 2048 bytes run out, the
  // refusal comes back as a code and no object is made.
  alignas(16) uint8_t scratch[2048];
  KtMemoryAllocOnly arena(scratch, sizeof(scratch), KtPoolParams("KartSpawnObjects"));
  KtWorldObjectHandle made = nullptr;
  {
    KtValueList root(&arena);
    KtErrorCode code = addValue(addComponent(root, "WorldObject"), "transform", "matrix4", request.transform);
    // A livery that names no model leaves the template's own.
    if (request.model != nullptr && request.model[0] != '\0') {
      const uint64_t model = Utils::md5NameHash(request.model);
      if (code == 0) code = addValue(addComponent(root, "Model"), "uri", "uint64", &model);
    }
    // spawnOne sets the racer just before it asks for the kart, so helmet, add-on and body skip
    // this block, as does a kart without an entrant.
    if (code == 0 && request.racer != nullptr) {
      // Eight values are reserved: three links to the driver's parts and five livery materials.
      // Another entry in either table needs a larger number here.
      KtIValueContainer* skin = addComponent(root, "KartSkinTest", 8);
      const struct {
        const char* name;
        uint32_t id;
      } links[] = {{"DriverBody", request.body}, {"DriverHelmet", request.helmet}, {"DriverHelmetAtt", request.helmetAddon}};
      for (const auto& link : links) {
        if (handleOf(link.id) == nullptr || code != 0) continue;  // only what was spawned
        const KtWorldObjectId id = m_control->getId(handleOf(link.id));
        code = addValue(skin, link.name, "worldobjectid", id.bytes);
      }
      const KartSpawnSystem::Racer* livery = request.livery;
      const struct {
        const char* name;
        const char* uri;
      } materials[] = {{"BodyMaterialURI", livery != nullptr ? livery->bodyMaterialUri : nullptr},
                       {"HelmetMaterialURI", livery != nullptr ? livery->helmetMaterialUri : nullptr},
                       {"NeckMaterialURI", livery != nullptr ? livery->neckMaterialUri : nullptr},
                       {"materialUri", livery != nullptr ? livery->kartMaterialUri : nullptr},
                       {"WheelMaterialURI", livery != nullptr ? livery->wheelMaterialUri : nullptr}};
      for (const auto& material : materials) {
        if (material.uri == nullptr || material.uri[0] == '\0' || code != 0) continue;
        const uint64_t id = Utils::md5NameHash(material.uri);
        code = addValue(skin, material.name, "uint64", &id);
      }
      // The property carries the entrant's address as a 64-bit number, not its contents.
      const uint64_t racer = reinterpret_cast<uintptr_t>(request.racer);
      if (code == 0) code = addValue(addComponent(root, "Kart"), "racerPointer", "uint64", &racer);
    }
    // The first failed value stops the later ones and ends here, so an object is never made from
    // half a map.
    if (code != 0) {
      KtLog::warning("GAME", "KartSpawnObjectMaker: %s gets no properties (code %d)\n", request.instanceName, code);
      return 0;
    }
    made = m_control->make(request.templateName, &root);
  }  // the list goes before its arena
  if (made == nullptr) return 0;  // logged by the control
  // The slot is filled only after a successful make, so a failure uses up no id. Ids are the slot
  // plus one, slot 0 giving id 1, which keeps 0 free to mean nothing.
  m_objects[slot] = made;
  return slot + 1;
}

void KartSpawnObjectMaker::destroy(uint32_t id) {
  KtWorldObjectHandle object = handleOf(id);
  // Id 0, an id out of range and one already destroyed all give null, so destroying twice does
  // nothing.
  if (object == nullptr) return;
  m_control->destroy(object);
  m_objects[id - 1] = nullptr;
}
