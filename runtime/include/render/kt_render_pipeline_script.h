// Stand-in for the render-pipeline scripts: reads one XML document that declares parameter
// scopes and the pipeline's records (conditions, cameras, viewports, layout regions and groups,
// render targets, target sets, post-processes and scenes in their lists) and makes them in the
// pipeline and the parameter-scope manager before the scopes are built. The renderer module
// declares its pipeline with the Lua pipeline scripts; this reader is left to the renderer's
// own tests, which declare their small pipelines below the world.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtRenderPipeline;
class KtRnParameterScopeManager;

class KtRenderPipelineScript {
public:
  KtRenderPipelineScript(KtRenderPipeline& pipeline, KtRnParameterScopeManager& scopes, KtIAllocPool* pool)
      : m_pipeline(pipeline), m_scopes(scopes), m_pool(pool) {}

  // Root "pipeline"; the display targets are made first. 86 for malformed XML or a missing
  // name, 87 for a bad number, 33 for an unknown kind, clear target or sort, 2 for an undeclared
  // region or group, 12 for a group that cannot be laid out; each with a log line.
  // Declarations made before a fault stay.
  [[nodiscard]] KtErrorCode run(const char* text, uint32_t size);

private:
  KtErrorCode element(const KtIXmlTreeNode* node);
  KtErrorCode camera(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode viewport(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode region(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode group(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode target(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode targetSet(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode scene(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode postProcess(const KtIXmlTreeNode* node, const char* name);
  KtErrorCode sceneSwitches(const KtIXmlTreeNode* node, const char* name, struct KtRenderSceneDescription& d);

  KtRenderPipeline& m_pipeline;
  KtRnParameterScopeManager& m_scopes;
  KtIAllocPool* m_pool;
};
