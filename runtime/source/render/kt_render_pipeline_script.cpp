// The pipeline document: one element per declaration, attributes checked as they are read.
#include "render/kt_render_pipeline_script.h"

#include "base/core/kt_log.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kMaxWords = 4;

// Up to max numbers separated by spaces; 87 for anything else.
KtErrorCode readNumbers(const char* text, float* out, uint32_t count, const char* what) {
  const char* at = text;
  for (uint32_t i = 0; i < count; ++i) {
    char* end = nullptr;
    errno = 0;
    out[i] = std::strtof(at, &end);
    KT_FAIL_IF(end == at || errno != 0, KtErr::kBadNumber, "pipeline script: bad number in %s \"%.40s\"", what, text);
    at = end;
  }
  while (*at == ' ') ++at;
  KT_FAIL_IF(*at != 0, KtErr::kBadNumber, "pipeline script: %s \"%.40s\" has more than %u numbers", what, text, count);
  return 0;
}

// An optional number attribute; absent keeps out.
KtErrorCode optionalNumber(const KtIXmlTreeNode* node, const char* name, float& out) {
  const char* text = node->getAttributeValue(name);
  return text == nullptr ? 0 : readNumbers(text, &out, 1, name);
}

KtErrorCode optionalWord(const KtIXmlTreeNode* node, const char* name, uint32_t& out) {
  const char* text = node->getAttributeValue(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 0);
  KT_FAIL_IF(end == text || *end != 0 || errno != 0 || value > 0xFFFFFFFFul || text[0] == '-', KtErr::kBadNumber,
             "pipeline script: bad %s \"%.40s\"", name, text);
  out = uint32_t(value);
  return 0;
}

// Splits a space-separated list into at most kMaxWords words of under 32 characters.
KtErrorCode splitWords(const char* text, char (&words)[kMaxWords][32], uint32_t& count, const char* what) {
  count = 0;
  while (text != nullptr && *text != 0) {
    while (*text == ' ') ++text;
    if (*text == 0) break;
    const char* end = text;
    while (*end != 0 && *end != ' ') ++end;
    const size_t length = size_t(end - text);
    KT_FAIL_IF(count == kMaxWords || length >= 32, KtErr::kOutOfDomain, "pipeline script: %s list \"%.40s\" too long",
               what, text);
    std::memcpy(words[count], text, length);
    words[count++][length] = 0;
    text = end;
  }
  return 0;
}

} // namespace

KtErrorCode KtRenderPipelineScript::run(const char* text, uint32_t size) {
  KtMemoryReadStream stream(text, size);
  KtXmlReader reader(&stream, m_pool, 768);
  KtXmlDocument document(m_pool, reader, 8192);
  if (KtErrorCode code = document.getLoadResult()) return KT_FAIL(KtErr::kMalformed, "pipeline script: no document (%d)", code);
  const KtIXmlTreeNode* root = document.getRootElement();
  KT_FAIL_IF(root == nullptr || std::strcmp(root->getName(), "pipeline") != 0, KtErr::kMalformed,
             "pipeline script: the root is not \"pipeline\"");
  for (const KtIXmlTreeNode* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    if (node->getNodeType() != KtIXmlTreeNode::kElement) continue;
    if (KtErrorCode code = element(node)) return code;
  }
  return 0;
}

KtErrorCode KtRenderPipelineScript::element(const KtIXmlTreeNode* node) {
  const char* kind = node->getName();
  const char* name = node->getAttributeValue("name");
  KT_FAIL_IF(name == nullptr || name[0] == 0, KtErr::kMalformed, "pipeline script: <%s> without a name", kind);
  if (std::strcmp(kind, "scope") == 0) {
    const KtErrorCode code = m_scopes.addScope(name);
    if (code != 0) KtLog::outputArgs("ENGINE", "pipeline script: scope '%s' not added (code %d)\n", name, code);
    return 0;
  }
  if (std::strcmp(kind, "condition") == 0) {
    uint32_t value = 0;
    if (KtErrorCode code = optionalWord(node, "value", value)) return code;
    if (m_pipeline.addCondition(name, value != 0 ? 1 : 0) == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: condition '%s' not added\n", name);
    return 0;
  }
  if (std::strcmp(kind, "sceneName") == 0) return m_pipeline.addSceneName(name);
  if (std::strcmp(kind, "camera") == 0) return camera(node, name);
  if (std::strcmp(kind, "target") == 0) return target(node, name);
  if (std::strcmp(kind, "targetSet") == 0) return targetSet(node, name);
  if (std::strcmp(kind, "scene") == 0) return scene(node, name);
  if (std::strcmp(kind, "postProcess") == 0) return postProcess(node, name);
  return KT_FAIL(KtErr::kOutOfDomain, "pipeline script: unknown element <%s>", kind);
}

// A chain and its named passes, each enabled until someone switches it.
KtErrorCode KtRenderPipelineScript::postProcess(const KtIXmlTreeNode* node, const char* name) {
  KtRenderPostProcessChain* chain = m_pipeline.addPostProcessChain(name);
  if (chain == nullptr) return 0;  // logged by the pipeline
  for (const KtIXmlTreeNode* pass = node->getFirstChild(); pass != nullptr; pass = pass->getNextSibling()) {
    if (pass->getNodeType() != KtIXmlTreeNode::kElement) continue;
    const char* passName = pass->getAttributeValue("name");
    KT_FAIL_IF(std::strcmp(pass->getName(), "pass") != 0 || passName == nullptr || passName[0] == 0, KtErr::kMalformed,
               "pipeline script: chain '%s' holds something other than a named <pass>", name);
    if (chain->addPass(passName) == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: pass '%s' of chain '%s' not added\n", passName, name);
  }
  return 0;
}

KtErrorCode KtRenderPipelineScript::camera(const KtIXmlTreeNode* node, const char* name) {
  KtRnPipelineCamera* camera = m_pipeline.addCamera(name);
  if (camera == nullptr) return 0;  // logged by the pipeline
  float fov = camera->fov, nearClip = camera->nearClip, farClip = camera->farClip, position[3] = {};
  KtErrorCode code = optionalNumber(node, "fov", fov);
  if (code == 0) code = optionalNumber(node, "near", nearClip);
  if (code == 0) code = optionalNumber(node, "far", farClip);
  if (const char* at = node->getAttributeValue("position"); at != nullptr && code == 0)
    code = readNumbers(at, position, 3, "position");
  uint32_t mirrored = 0;
  if (code == 0) code = optionalWord(node, "mirrored", mirrored);
  if (code != 0) return code;
  camera->setPerspective(fov, nearClip, farClip, 1.0f, mirrored != 0 ? 1 : 0);
  KtMatrix4 transform;
  transform.col[3] = {position[0], position[1], position[2], 1.0f};
  camera->setTransform(transform);
  return 0;
}

KtErrorCode KtRenderPipelineScript::target(const KtIXmlTreeNode* node, const char* name) {
  const char* kindText = node->getAttributeValue("kind");
  KtRenderPipelineTarget::Kind kind = KtRenderPipelineTarget::kNone;
  if (kindText != nullptr && std::strcmp(kindText, "2d") == 0) kind = KtRenderPipelineTarget::k2D;
  if (kindText != nullptr && std::strcmp(kindText, "depth") == 0) kind = KtRenderPipelineTarget::kDepth;
  KT_FAIL_IF(kind == KtRenderPipelineTarget::kNone, KtErr::kOutOfDomain, "pipeline script: target '%s' of unknown kind",
             name);
  uint32_t width = 0, height = 0;
  if (KtErrorCode code = optionalWord(node, "width", width)) return code;
  if (KtErrorCode code = optionalWord(node, "height", height)) return code;
  KT_FAIL_IF(width > 4096 || height > 4096, KtErr::kOutOfDomain, "pipeline script: target '%s' larger than 4096", name);
  KtRenderPipelineTarget* made = m_pipeline.addTarget(name, kind, int32_t(width), int32_t(height));
  if (made == nullptr) return 0;  // logged by the pipeline
  const char* symbol = node->getAttributeValue("shaderSymbol");
  if (symbol == nullptr) return 0;
  KT_FAIL_IF(std::strlen(symbol) >= sizeof(made->shaderSymbol), KtErr::kOutOfDomain,
             "pipeline script: shader symbol '%.40s' too long", symbol);
  std::strcpy(made->shaderSymbol, symbol);
  const char* scopeName = node->getAttributeValue("scope");
  KtRnScope* scope = m_scopes.findScope(scopeName != nullptr ? scopeName : KtRnParameterScopeManager::kDefaultScopeName);
  if (scope == nullptr) {
    KtLog::outputArgs("ENGINE", "pipeline script: target '%s' names no declared scope; published in the default\n", name);
    scope = m_scopes.defaultScope();
  }
  made->scope = scope != nullptr ? scope->index : 0;
  return m_scopes.declareShaderSymbol(symbol);
}

KtErrorCode KtRenderPipelineScript::targetSet(const KtIXmlTreeNode* node, const char* name) {
  uint32_t backBuffer = 0;
  if (KtErrorCode code = optionalWord(node, "backBuffer", backBuffer)) return code;
  KtRenderPipelineTarget* colour[4] = {};
  const char* keys[4] = {"colour0", "colour1", "colour2", "colour3"};
  for (int i = 0; i < 4; ++i) {
    const char* targetName = node->getAttributeValue(keys[i]);
    colour[i] = targetName != nullptr ? m_pipeline.findTarget(targetName) : nullptr;
    if (targetName != nullptr && colour[i] == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: target set '%s': no target '%s'\n", name, targetName);
  }
  const char* depthName = node->getAttributeValue("depth");
  KtRenderTargetSet* set = m_pipeline.addTargetSet(name, colour, depthName != nullptr ? m_pipeline.findTarget(depthName)
                                                                                     : nullptr, backBuffer != 0);
  if (set == nullptr) return 0;  // logged by the pipeline
  uint32_t restore = 0;
  float clearDepth = set->clearDepth;
  uint32_t stencil = 0;
  KtErrorCode code = optionalWord(node, "clearColour", set->clearColour);
  if (code == 0) code = optionalNumber(node, "clearDepth", clearDepth);
  if (code == 0) code = optionalWord(node, "clearStencil", stencil);
  if (code == 0) code = optionalWord(node, "restore", restore);
  if (code != 0) return code;
  set->clearDepth = clearDepth;
  set->clearStencil = int32_t(stencil);
  // bits 0-3 the colour targets, bit 4 depth and stencil
  for (int i = 0; i < 4; ++i) set->restoreColour[i] = (restore >> i) & 1u;
  set->restoreDepth = (restore >> 4) & 1u;
  return 0;
}

KtErrorCode KtRenderPipelineScript::scene(const KtIXmlTreeNode* node, const char* name) {
  // a scene declared by an earlier run only looks its cameras, targets and condition up again
  const int32_t known = m_pipeline.findScene(name);
  KtRenderPipelineScene* scene = known >= 0 ? m_pipeline.scene(uint32_t(known)) : m_pipeline.addScene(name);
  if (scene == nullptr) return 0;  // logged by the pipeline
  const auto lookUp = [&](const char* key, auto find) {
    const char* value = node->getAttributeValue(key);
    auto* found = value != nullptr ? find(value) : nullptr;
    if (value != nullptr && found == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: scene '%s': no %s '%s'\n", name, key, value);
    return found;
  };
  scene->camera = lookUp("camera", [&](const char* v) { return m_pipeline.findCamera(v); });
  scene->poi = lookUp("poi", [&](const char* v) { return m_pipeline.findCamera(v); });
  scene->targetSet = lookUp("targetSet", [&](const char* v) { return m_pipeline.findTargetSet(v); });
  scene->condition = lookUp("condition", [&](const char* v) { return m_pipeline.findCondition(v); });
  if (known >= 0) return 0;
  char words[kMaxWords][32];
  uint32_t count = 0;
  if (KtErrorCode code = splitWords(node->getAttributeValue("layers"), words, count, "layers")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    KtRenderPipelineLayer* layer = m_pipeline.declareLayer(words[i]);
    if (layer != nullptr) scene->layers[scene->layerCount++] = layer;
  }
  if (KtErrorCode code = splitWords(node->getAttributeValue("scopes"), words, count, "scopes")) return code;
  const char* names[kMaxWords];
  for (uint32_t i = 0; i < count; ++i) names[i] = words[i];
  scene->scopeSet = m_scopes.getScopeSet(names, count);
  if (KtErrorCode code = splitWords(node->getAttributeValue("sceneMask"), words, count, "sceneMask")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    if (m_pipeline.addSceneName(words[i]) == 0) scene->sceneMask |= m_pipeline.sceneMask(words[i]);
  }
  return sceneFlags(node, *scene);
}

KtErrorCode KtRenderPipelineScript::sceneFlags(const KtIXmlTreeNode* node, KtRenderPipelineScene& scene) {
  char words[kMaxWords][32];
  uint32_t count = 0;
  if (KtErrorCode code = splitWords(node->getAttributeValue("clear"), words, count, "clear")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    const char* word = words[i];
    if (std::strncmp(word, "colour", 6) == 0 && word[6] >= '0' && word[6] <= '3' && word[7] == 0)
      scene.clearColour[word[6] - '0'] = 1;
    else if (std::strcmp(word, "depth") == 0)
      scene.clearDepth = 1;
    else if (std::strcmp(word, "stencil") == 0)
      scene.clearStencil = 1;
    else
      return KT_FAIL(KtErr::kOutOfDomain, "pipeline script: scene '%s' clears unknown '%s'", scene.name, word);
  }
  uint32_t rebind = 0, end = 0;
  float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  KtErrorCode code = optionalWord(node, "rebind", rebind);
  if (code == 0) code = optionalWord(node, "end", end);
  if (code == 0) code = optionalWord(node, "scbSize", scene.scbSize);
  if (const char* text = node->getAttributeValue("viewport"); text != nullptr && code == 0)
    code = readNumbers(text, viewport, 4, "viewport");
  if (code != 0) return code;
  scene.rebind = rebind != 0 ? 1 : 0;
  scene.end = end != 0 ? 1 : 0;
  for (int i = 0; i < 4; ++i) scene.viewport.fraction[i] = viewport[i];
  if (const char* sort = node->getAttributeValue("sortMode")) scene.sortMode = m_pipeline.flagMask(sort);
  return 0;
}
