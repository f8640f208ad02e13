// The physics materials of the game, read from a "MATERIALS" document into the world's
// material table, with extension blocks that game code registers behind every entry.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtPhysicsWorld;
struct KtPhysicsContact;
struct KtPhysicsMaterial;

// Reads the extension's own attributes of one "MATERIAL" element into its block.
using KtPhysicsMaterialParse = void (*)(void* block, const KtIXmlTreeNode* element);

// A material's contact rule (kept in its userWordA): may set bit 0 of contact.words[0] to drop
// the contact's physical response and may write a reference position into contact.reserved.
using KtPhysicsMaterialContactCallback = void (*)(KtPhysicsContact& contact);
// A material's second rule (kept in its userWordB), asked by the swept pass for each pair of its
// material: a non-zero answer drops the pair's swept contacts of the step.
using KtPhysicsMaterialFilterCallback = int32_t (*)(KtPhysicsContact& contact);

struct KtPhysicsMaterialExtension {
  uint32_t offset;  // from the start of the material entry
  KtPhysicsMaterialParse parse;
  uintptr_t userWord;
};

class KtPhysicsMaterialLibrary {
public:
  // The extension array is allocated when capacity > 0; getInitResult says whether it was.
  KtPhysicsMaterialLibrary(KtIAllocPool* allocator, KtPhysicsWorld* world, int32_t capacity);
  ~KtPhysicsMaterialLibrary();
  KtPhysicsMaterialLibrary(const KtPhysicsMaterialLibrary&) = delete;
  KtPhysicsMaterialLibrary& operator=(const KtPhysicsMaterialLibrary&) = delete;

  [[nodiscard]] KtErrorCode getInitResult() const { return m_initResult; }
  // The extension's index, or -1 after a load or when full.
  int32_t registerExtension(uint32_t size, KtPhysicsMaterialParse parse, uintptr_t userWord);
  // Fills the world's material table from the root element, once. A root other than
  // "MATERIALS" loads nothing (86, logged) and leaves the library loadable; a table set up
  // earlier too small for the document is refused (28, logged) the same way.
  [[nodiscard]] KtErrorCode load(const KtIXmlTreeNode* root);
  void setUserWordA(uint32_t name, uintptr_t value);
  void setUserWordB(uint32_t name, uintptr_t value);
  // The rules of every material tagged tag; a later call overwrites, null removes.
  void setMaterialContactCallback(uint32_t tag, KtPhysicsMaterialContactCallback callback);
  void setMaterialFilterCallback(uint32_t tag, KtPhysicsMaterialFilterCallback callback);
  // A material's rules; null for a null material or none set.
  static KtPhysicsMaterialContactCallback getContactCallback(const KtPhysicsMaterial* material);
  static KtPhysicsMaterialFilterCallback getFilterCallback(const KtPhysicsMaterial* material);

  bool isLoaded() const { return m_loaded != 0; }
  int32_t getCount() const { return m_count; }
  uint32_t getExtraSize() const { return m_extraSize; }
  const KtPhysicsMaterialExtension* getExtension(int32_t index) const;

private:
  void readMaterial(void* entry, const KtIXmlTreeNode* element) const;

  int32_t m_capacity = 0;
  int32_t m_count = 0;
  uint32_t m_extraSize = 0;
  KtPhysicsMaterialExtension* m_extensions = nullptr;
  uint8_t m_loaded = 0;
  KtIAllocPool* m_allocator;
  KtPhysicsWorld* m_world;
  KtErrorCode m_initResult = KtErr::kOk;
};
