// The library game objects are built from: component factories and named templates, read from
// template documents, and the building and destroying of a game object's component tree.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtDSTAssetManager;
class KtGameComponent;
class KtGameComponentFactory;
class KtGameComponentHierarchy;
class KtIAllocPool;
class KtIValueContainer;
class KtIXmlReader;
class KtValuePackage;
struct KtComponentInitContext;
struct KtTemplateValueStore;

// A template name as template assets keep them.
struct KtTemplateName {
  char text[32] = {};
};

struct KtComponentEntry {
  char name[16];
  KtGameComponentFactory* factory;
  uint32_t reserved;
  int16_t parentIndex;
  uint16_t childCount;
};

// One kind of game object: its components in pre-order (entry 0 the root) and their defaults.
struct KtGameObjectTemplate {
  explicit KtGameObjectTemplate(KtIAllocPool* pool) : components(pool) {}
  ~KtGameObjectTemplate();
  KtGameObjectTemplate(const KtGameObjectTemplate&) = delete;
  KtGameObjectTemplate& operator=(const KtGameObjectTemplate&) = delete;

  char name[32] = {};
  KtVector<KtComponentEntry> components;
  KtIValueContainer* defaults = nullptr;
  KtIAllocPool* pool = nullptr;
  // The values of a package's defaults, shared by the templates of that package.
  KtTemplateValueStore* valueStore = nullptr;
};

class KtGameObjectDefinitions {
public:
  static constexpr uint32_t kMaxTemplates = 65535;

  explicit KtGameObjectDefinitions(KtIAllocPool* allocator);
  ~KtGameObjectDefinitions();
  KtGameObjectDefinitions(const KtGameObjectDefinitions&) = delete;
  KtGameObjectDefinitions& operator=(const KtGameObjectDefinitions&) = delete;

  // Links factory at the head of the list (so the later of two equal type names wins).
  KtErrorCode registerComponentFactory(KtGameComponentFactory* factory, KtIAllocPool* owner);
  // Unlinks factory; 2 when it is not on the list.
  KtErrorCode unregisterComponentFactory(KtGameComponentFactory* factory);
  // The newest factory whose 16-byte type name equals typeName; null when none.
  KtGameComponentFactory* findComponentFactory(const char typeName[16]) const;
  uint32_t getComponentFactoryCount() const;

  // A "templates" document; the names of the templates added go to addedNames.
  [[nodiscard]] KtErrorCode readTemplatesXml(KtIXmlReader& reader, KtVector<KtTemplateName>& addedNames);
  // The same from a value package image of size bytes (read in place, never written). A template
  // that fails or whose name is taken is skipped; 0 once the package was accepted.
  [[nodiscard]] KtErrorCode readTemplatesPackage(void* packageImage, uint32_t size, KtVector<KtTemplateName>& addedNames);
  // Removes and destroys each named template; absent names are skipped. 0.
  KtErrorCode removeTemplates(const KtVector<KtTemplateName>& names);
  KtGameObjectTemplate* findTemplate(const char* name);

  // Builds the tree from def's template and initialises it; on failure nothing is left.
  [[nodiscard]] KtErrorCode createInstance(KtComponentInitContext& def, KtGameComponentHierarchy*& root);
  [[nodiscard]] KtErrorCode destroyInstance(KtGameComponent* root);

  void setAssetManager(KtDSTAssetManager* manager) { m_assetManager = manager; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  uint32_t getTemplateCount() { return m_templates.count(); }

private:
  KtErrorCode readTemplate(KtIXmlReader& reader, KtGameObjectTemplate*& out);
  KtErrorCode readPackageTemplate(const KtValuePackage& package, uint32_t item, KtTemplateValueStore* store,
                                  KtGameObjectTemplate*& out);
  KtErrorCode readPackageComponents(const KtValuePackage& package, uint32_t item, KtGameObjectTemplate& tmpl);
  KtErrorCode addTemplate(KtGameObjectTemplate* tmpl, KtVector<KtTemplateName>& addedNames);
  KtErrorCode readComponents(KtIXmlReader& reader, KtGameObjectTemplate& tmpl, int16_t parent, uint32_t depth);
  KtErrorCode buildSubtree(const KtGameObjectTemplate& tmpl, uint32_t entry, KtGameComponentHierarchy* parent,
                           uint32_t slot, KtGameComponent*& out);
  void destroyTemplate(KtGameObjectTemplate* tmpl);

  KtGameComponentFactory* m_factories = nullptr;
  KtHashMap<const char*, KtGameObjectTemplate*> m_templates;
  KtIAllocPool* m_allocator;
  KtDSTAssetManager* m_assetManager = nullptr;
};
