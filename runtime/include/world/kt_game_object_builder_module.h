// The module "GameObjectBuilder": owns the game-object definitions (component factories and
// the template library) and reads and removes templates for the templates asset.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "world/kt_game_object_definitions.h"

class KtApplicationModule;
class KtDSTAssetManager;
class KtIXmlReader;

class KtGameObjectBuilderModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtGameObjectBuilderModule();
  ~KtGameObjectBuilderModule() override;

  // "Application" is required (22); "DebugDraw" is optional.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // The definitions in VYR_GAME_OBJECT_DEFS of map UPDATE (14 without it, 12 without room).
  KtErrorCode initialise() override;
  // Destroys the definitions; harmless when repeated or without initialise.
  KtErrorCode shutdown() override;

  // Without the application: definitions over pool, finding assets through assets (may be null).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtDSTAssetManager* assets);

  // Null before initialise and after shutdown: every later user then finds no definitions.
  KtGameObjectDefinitions* getDefinitions() const { return m_definitions; }

  // Begins reader, reads a "templates" document into the library (the names added go to
  // added) and ends the reader only when the read succeeded; the read's code.
  [[nodiscard]] KtErrorCode loadTemplatesXml(KtIXmlReader& reader, KtVector<KtTemplateName>& added);
  // The same from a compiled value package image.
  [[nodiscard]] KtErrorCode loadTemplatesPackage(void* image, uint32_t size, KtVector<KtTemplateName>& added);
  // Removes and destroys every template of the list; 0.
  KtErrorCode removeTemplates(KtVector<KtTemplateName>& names);

private:
  KtApplicationModule* m_application = nullptr;
  KtModule* m_debugDraw = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
};
