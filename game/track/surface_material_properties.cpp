// Surface blocks read as the physics materials load, and the contact rules of karts, gates,
// traps and the projectile weapons.
#include "track/surface_material_properties.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "framework/kart_view.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_object.h"
#include "track/kart_gate_control.h"

#include <cstring>
#include <new>

namespace {
// Set together by registerWithPhysics. Every block lookup goes through both, and the contact rules
// are installed on this library.
KtPhysicsMaterialLibrary* s_library = nullptr;
int32_t s_slot = -1;

constexpr uint32_t tag(const char (&text)[5]) { return SurfaceMaterialProperties::tag(text); }
constexpr uint32_t kKart = tag("KART");
constexpr uint32_t kGate = tag("GATE");
constexpr uint32_t kTrap = tag("TRAP");
constexpr uint32_t kBouncy = tag("BNCE");

// The rules higher areas added, by tag.
struct AddedRule {
  // Entries below g_addedRuleCount are in use. A rule can be replaced in place but is not removed,
  // so the used entries have no gaps.
  uint32_t tag;
  SurfaceMaterialProperties::ContactRule rule;
};
constexpr uint32_t kMaxAddedRules = 8;
AddedRule g_addedRules[kMaxAddedRules] = {};
uint32_t g_addedRuleCount = 0;

// Only bit 0 is set, so the other bits of the word keep their values.
void suppress(KtPhysicsContact& contact) { contact.words[0] |= 1u; }
// A null material answers 0, which equals none of the four tags above.
uint32_t tagOf(const KtPhysicsMaterial* material) { return material != nullptr ? material->name : 0; }

// The component of type on the game object that owns geometry (its owner word), or null.
KtGameComponentHierarchy* ownerOf(const KtPhysicsGeometry* geometry) {
  // The cast is unchecked: the user data of a geometry that reaches these rules must be 0 or a
  // KtGameComponentHierarchy pointer.
  return geometry != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(geometry->getUserData()) : nullptr;
}

template <class T>
T* findOn(const KtPhysicsGeometry* geometry) {
  auto* object = ownerOf(geometry);
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}

// A missing or unreadable attribute leaves out as it was, so the default of the block stands:
// driveable stays 1 unless the XML says "false".
void readFlag(const KtIXmlTreeNode* e, const char* name, uint8_t& out) {
  bool value;
  if (e->getAttributeBool(name, value) == 0) out = value ? 1 : 0;  // only "true" and "false" count
}

void readWord(const KtIXmlTreeNode* e, const char* name, uint32_t& out) {
  uint32_t value;
  if (e->getAttributeUInt32(name, value) == 0) out = value;
}

} // namespace

void SurfaceMaterialProperties::registerWithPhysics(KtPhysicsMaterialLibrary* library) {
  s_library = library;
  s_slot = library != nullptr ? library->registerExtension(sizeof(SurfaceMaterialProperties), &initialiseMaterial,
                                                          reinterpret_cast<uintptr_t>(library))
                              : -1;
}

int32_t SurfaceMaterialProperties::getSlot() { return s_slot; }
KtPhysicsMaterialLibrary* SurfaceMaterialProperties::getLibrary() { return s_library; }

const SurfaceMaterialProperties* SurfaceMaterialProperties::get(const KtPhysicsMaterial* material) {
  // The offset is asked for on each lookup, as the library decides where in the material the block
  // lies.
  const KtPhysicsMaterialExtension* extension = s_library != nullptr ? s_library->getExtension(s_slot) : nullptr;
  if (material == nullptr || extension == nullptr) return nullptr;
  return reinterpret_cast<const SurfaceMaterialProperties*>(reinterpret_cast<const uint8_t*>(material) + extension->offset);
}

void SurfaceMaterialProperties::initialiseMaterial(void* block, const KtIXmlTreeNode* material) {
  // The storage comes raw from the library. Constructing in place runs the member defaults, and
  // the attributes read below only override them.
  auto* p = new (block) SurfaceMaterialProperties();
  if (const char* name = material->getAttributeValue("name")) {
    uint32_t word = 0;  // a shorter name leaves zero bytes, as a tag is made from memory
    // At most four bytes are copied: "BNCE_WALL" gives the same word as "BNCE", and "ICE" gives
    // three letters and a zero byte. The copy matches tag(), which puts the first letter in the
    // low byte, on a little-endian processor.
    memcpy(&word, name, strnlen(name, 4));
    p->nameTag = word;
  }
  p->bouncy = p->nameTag == kBouncy ? 1 : 0;
  if (const KtIXmlTreeNode* e = material->findChild("PROPERTIES")) {
    readFlag(e, "roughGround", p->roughGround);
    readFlag(e, "driveable", p->driveable);
    readFlag(e, "speedPad", p->speedPad);
    readFlag(e, "racingLine", p->racingLine);
    readFlag(e, "superSticky", p->superSticky);
    readFlag(e, "superBoost", p->superBoost);
    readFlag(e, "ice", p->ice);
    // The flag records that the attribute is present, so an empty effect name still sets it. The
    // name is bounded by the 16-byte field.
    if (const char* effect = e->getAttributeValue("kickupEffect")) {
      p->hasKickup = 1;
      KtString::copyBounded(p->kickupEffect, effect, sizeof(p->kickupEffect));
    }
    readWord(e, "audioSurfaceMaterial", p->audioSurfaceMaterial);
    readWord(e, "audioCollisionMaterial", p->audioCollisionMaterial);
  }
  KtLog::outputArgs("GAME",
                    "Surface %.4s: driveable %u rough %u speedPad %u racingLine %u sticky %u boost %u ice %u bouncy %u "
                    "kickup \"%s\" audio %u/%u\n",
                    reinterpret_cast<const char*>(&p->nameTag), p->driveable, p->roughGround, p->speedPad, p->racingLine,
                    p->superSticky, p->superBoost, p->ice, p->bouncy, p->kickupEffect, p->audioSurfaceMaterial,
                    p->audioCollisionMaterial);
  installContactRules(s_library);
}

// The order settles who wins a shared tag: an added rule for "KART" replaces onKartContact, while
// one for "GATE" is itself replaced by onGateContact. A null library is let through because
// addContactRule may run before registration; the rule then waits in the table.
void SurfaceMaterialProperties::installContactRules(KtPhysicsMaterialLibrary* library) {
  if (library == nullptr) return;
  library->setMaterialContactCallback(kKart, &onKartContact);
  for (uint32_t i = 0; i < g_addedRuleCount; ++i) library->setMaterialContactCallback(g_addedRules[i].tag, g_addedRules[i].rule);
  library->setMaterialContactCallback(kGate, &onGateContact);
  library->setMaterialFilterCallback(kGate, &onGateContactFilter);
}

bool SurfaceMaterialProperties::addContactRule(uint32_t tag, ContactRule rule) {
  uint32_t i = 0;
  while (i < g_addedRuleCount && g_addedRules[i].tag != tag) ++i;
  // The search ends at the count for a new tag, so 8 means a new tag and a full table. A known tag
  // stops earlier and can still be replaced when the table is full.
  if (i == kMaxAddedRules) return false;
  g_addedRules[i] = {tag, rule};
  if (i == g_addedRuleCount) ++g_addedRuleCount;
  // materials loaded before the rule came get it now
  installContactRules(s_library);
  return true;
}

// Two karts carry equal tags and return at once, so their contact keeps its response and gets no
// reference position. Otherwise the side tagged "KART" is the kart, and B is taken when A is not.
void SurfaceMaterialProperties::onKartContact(KtPhysicsContact& contact) {
  const uint32_t a = tagOf(contact.materialA);
  const uint32_t b = tagOf(contact.materialB);
  if (a == b) return;
  const KtPhysicsGeometry* kartGeometry = a == kKart ? contact.geometryA : contact.geometryB;
  if ((a == kKart ? b : a) == kTrap) suppress(contact);  // karts pass traps; the trap reacts itself
  // This also runs for a suppressed trap contact, so the position is there whether or not the
  // contact has a physical response.
  if (const KtPhysicsRigidBody* body = kartGeometry != nullptr ? kartGeometry->getBody() : nullptr)
    body->getPreviousPosition(contact.reserved);
}

namespace {
// The gate side's control told of a locally simulated kart on the kart side: its answer, 1 when
// the kart may pass. Karts simulated elsewhere are decided there, and pass here.
int32_t notifyGate(const KtPhysicsContact& contact, bool kartIsA) {
  const Kart* kart = KartView::on(ownerOf(kartIsA ? contact.geometryA : contact.geometryB));
  if (kart == nullptr || !KartView::get()->isLocal(*kart)) return 1;
  // A "GATE" surface whose object has no gate control holds nobody: the answer is 1.
  KartGateControl* gate = findOn<KartGateControl>(kartIsA ? contact.geometryB : contact.geometryA);
  return gate != nullptr ? gate->onKartContact(kart) : 1;
}

// 1 with kartIsA set when one side is "GATE" and the other "KART".
bool gatePair(const KtPhysicsContact& contact, bool& kartIsA) {
  const uint32_t a = tagOf(contact.materialA);
  const uint32_t b = tagOf(contact.materialB);
  // Equal tags go first, so gate against gate is refused; after that both sides must be one of the
  // two tags, which leaves exactly one gate and one kart. On false kartIsA is not written.
  if (a == b || (a != kGate && a != kKart) || (b != kGate && b != kKart)) return false;
  kartIsA = a == kKart;
  return true;
}
} // namespace

void SurfaceMaterialProperties::onGateContact(KtPhysicsContact& contact) {
  bool kartIsA = false;
  if (!gatePair(contact, kartIsA)) return;
  // a kart that may not pass meets the barrier
  if (notifyGate(contact, kartIsA) != 0) suppress(contact);
}

// The gate is told here but its answer is dropped: the filter returns 1 in every case, and
// onGateContact decides whether the kart is held. A gate's onKartContact can therefore be called
// from both places for one kart and must bear repeated calls.
int32_t SurfaceMaterialProperties::onGateContactFilter(KtPhysicsContact& contact) {
  bool kartIsA = false;
  if (gatePair(contact, kartIsA)) (void)notifyGate(contact, kartIsA);
  return 1;
}
