// The game's block behind every physics material: what a surface is to the karts (driveable,
// rough, speed pad, racing line, sticky, ice, boost, bouncy, kick-up effect, sounds), read from
// the material's "PROPERTIES" element; and the contact rules installed on the tagged materials.
#pragma once

#include <cstdint>

class KtIXmlTreeNode;
class KtPhysicsMaterialLibrary;
struct KtPhysicsContact;
struct KtPhysicsMaterial;

struct SurfaceMaterialProperties {
  uint32_t nameTag = 0;  // the first four bytes of the material's name
  uint8_t roughGround = 0;
  uint8_t driveable = 1;
  uint8_t speedPad = 0;
  uint8_t racingLine = 0;
  uint8_t superSticky = 0;
  uint8_t superBoost = 0;
  uint8_t ice = 0;
  uint8_t hasKickup = 0;
  uint8_t bouncy = 0;  // the name begins with "BNCE"
  char kickupEffect[16] = {};
  uint32_t audioSurfaceMaterial = 0;
  uint32_t audioCollisionMaterial = 0;

  // The name tag of a four-letter name ("RMBL": a rumble strip).
  static constexpr uint32_t tag(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
  }
  // Reserves the block on every material of library before it loads; the slot is -1 when the
  // library has loaded already or has no room (every lookup then answers null).
  static void registerWithPhysics(KtPhysicsMaterialLibrary* library);
  // The material's block; null for a null material, before registration or with slot -1.
  static const SurfaceMaterialProperties* get(const KtPhysicsMaterial* material);
  static int32_t getSlot();
  static KtPhysicsMaterialLibrary* getLibrary();
  // Fills a block from a "MATERIAL" element, then (re)installs the contact rules.
  static void initialiseMaterial(void* block, const KtIXmlTreeNode* material);
  // Installs the rules on library's tagged materials (the same rules again overwrite).
  static void installContactRules(KtPhysicsMaterialLibrary* library);

  // A contact rule of the tagged materials. Bit 0 of contact.words[0] drops the physical
  // response; contact.reserved is the reference position.
  using ContactRule = void (*)(KtPhysicsContact& contact);
  // The rule of a tag of a higher area (the weapons'), installed with these rules from now on and
  // at once on the registered library; a tag given again takes the new rule. False, and nothing
  // kept, when the table is full.
  static bool addContactRule(uint32_t tag, ContactRule rule);

  static void onKartContact(KtPhysicsContact& contact);
  static void onGateContact(KtPhysicsContact& contact);
  static int32_t onGateContactFilter(KtPhysicsContact& contact);
};
