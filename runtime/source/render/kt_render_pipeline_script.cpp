// The pipeline document: one element per declaration, attributes checked as they are read.
#include "render/kt_render_pipeline_script.h"

#include "base/core/kt_log.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "gfx/kt_gfx_types.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_parameter_scope_manager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Reads a pipeline document and turns its elements, in document order, into calls on the pipeline
// and the scope manager. run parses the text and hands each child of the root to element, which
// picks the handler by tag name. Handlers read optional attributes over defaults, then find or
// create the record and fill it. A malformed attribute stops the whole run, with earlier records
// left in place, while a refusal by the pipeline is logged and skipped. Order matters: regions
// come before groups, and targets before the sets naming them. Building the device objects is left
// to the caller.
constexpr uint32_t kMaxWords = 4;

// Up to max numbers separated by spaces; 87 for anything else.
KtErrorCode readNumbers(const char* text, float* out, uint32_t count, const char* what) {
  const char* at = text;
  for (uint32_t i = 0; i < count; ++i) {
    char* end = nullptr;
    // strtof sets errno on overflow but does not clear it, so an old error would be taken for a
    // new one.
    errno = 0;
    out[i] = std::strtof(at, &end);
    // Exactly count numbers are needed. For "0 0 1" with count 4 the fourth read consumes nothing,
    // end equals at, and the text is refused. The numbers read before that have already been
    // written to out.
    KT_FAIL_IF(end == at || errno != 0, KtErr::kBadNumber, "pipeline script: bad number in %s \"%.40s\"", what, text);
    at = end;
  }
  while (*at == ' ') ++at;
  // Trailing spaces are accepted; anything else after the last number is an error rather than
  // ignored.
  KT_FAIL_IF(*at != 0, KtErr::kBadNumber, "pipeline script: %s \"%.40s\" has more than %u numbers", what, text, count);
  return 0;
}

// An optional number attribute; absent keeps out.
KtErrorCode optionalNumber(const KtIXmlTreeNode* node, const char* name, float& out) {
  const char* text = node->getAttributeValue(name);
  return text == nullptr ? 0 : readNumbers(text, &out, 1, name);
}

// Base 0 lets the script write 16 as "16", "0x10" or "020". An absent attribute keeps the default
// in out, and so does a bad one.
KtErrorCode optionalWord(const KtIXmlTreeNode* node, const char* name, uint32_t& out) {
  const char* text = node->getAttributeValue(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 0);
  // strtoul accepts a minus sign and wraps the value, hence the test of the first character. The
  // upper bound matters where unsigned long has 64 bits.
  KT_FAIL_IF(end == text || *end != 0 || errno != 0 || value > 0xFFFFFFFFul || text[0] == '-', KtErr::kBadNumber,
             "pipeline script: bad %s \"%.40s\"", name, text);
  out = uint32_t(value);
  return 0;
}

// Splits a space-separated list into at most kMaxWords words of under 32 characters.
KtErrorCode splitWords(const char* text, char (&words)[kMaxWords][32], uint32_t& count, const char* what) {
  // A missing attribute counts as an empty list: no words and no error.
  count = 0;
  while (text != nullptr && *text != 0) {
    while (*text == ' ') ++text;
    // Trailing spaces end the list here; without this test they would add an empty word.
    if (*text == 0) break;
    const char* end = text;
    while (*end != 0 && *end != ' ') ++end;
    const size_t length = size_t(end - text);
    // 31 characters leave room for the terminator. The test precedes the copy, so neither a fifth
    // word nor a long one can write outside the array.
    KT_FAIL_IF(count == kMaxWords || length >= 32, KtErr::kOutOfDomain, "pipeline script: %s list \"%.40s\" too long",
               what, text);
    std::memcpy(words[count], text, length);
    words[count++][length] = 0;
    text = end;
  }
  return 0;
}

// A record the script names before declaring it is made on the spot, with its defaults.
template <class R, class Find, class Create>
R* byReference(const char* name, Find find, Create create) {
  if (name == nullptr) return nullptr;
  // The result may still be null, because create can refuse or run out of memory.
  R* found = find(name);
  return found != nullptr ? found : create(name);
}

// The position is the sort value given to the scene, so FrontToBack is 2. Reordering the list
// would change what scripts mean.
const char* const kSortTypes[] = {"MaterialStandard", "BackToFront", "FrontToBack", "UIBackToFront2d", "UIBackToFront3d"};

// Ties the script's word to a target kind, so depth kinds get a depth format without the script
// asking for one.
struct TargetKind {
  const char* name;
  int32_t kind;
  uint32_t format;  // the device format when the script gives none
};
// Display targets have no word here: run has the pipeline make them, and a script cannot declare
// one.
const TargetKind kTargetKinds[] = {
    {"2d", KtRenderTarget::k2D, 0},
    {"volume", KtRenderTarget::kVolume, 0},
    {"depthTexture", KtRenderTarget::kDepthTexture, kGfxFormatDepth24Stencil8},
    {"cube", KtRenderTarget::kCube, 0},
    {"depth", KtRenderTarget::kDepthStencil, kGfxFormatDepth24Stencil8},
    {"msaa", KtRenderTarget::kMSAA, 0},
    {"msaaDepth", KtRenderTarget::kMSAADepthStencil, kGfxFormatMSAADepth24Stencil8},
};

} // namespace

// The first element that fails ends the run and its code is the result. The document's text
// belongs to locals of this method, so nothing may keep a pointer to an attribute after it
// returns.
KtErrorCode KtRenderPipelineScript::run(const char* text, uint32_t size) {
  KtMemoryReadStream stream(text, size);
  KtXmlReader reader(&stream, m_pool, 768);
  KtXmlDocument document(m_pool, reader, 8192);
  if (KtErrorCode code = document.getLoadResult()) return KT_FAIL(KtErr::kMalformed, "pipeline script: no document (%d)", code);
  const KtIXmlTreeNode* root = document.getRootElement();
  KT_FAIL_IF(root == nullptr || std::strcmp(root->getName(), "pipeline") != 0, KtErr::kMalformed,
             "pipeline script: the root is not \"pipeline\"");
  // Done before the elements are read, so that a target set can look up "backbuffer".
  m_pipeline.createDisplayTargets();
  for (const KtIXmlTreeNode* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    // Comments and text between the elements are passed over.
    if (node->getNodeType() != KtIXmlTreeNode::kElement) continue;
    if (KtErrorCode code = element(node)) return code;
  }
  return 0;
}

// Every element needs a name, whatever its kind. A tag that matches nothing is an error, so a
// misspelt declaration is not silently lost.
KtErrorCode KtRenderPipelineScript::element(const KtIXmlTreeNode* node) {
  const char* kind = node->getName();
  const char* name = node->getAttributeValue("name");
  KT_FAIL_IF(name == nullptr || name[0] == 0, KtErr::kMalformed, "pipeline script: <%s> without a name", kind);
  if (std::strcmp(kind, "scope") == 0) {
    // A scope that cannot be added is logged and the script goes on.
    const KtErrorCode code = m_scopes.addScope(name);
    if (code != 0) KtLog::outputArgs("ENGINE", "pipeline script: scope '%s' not added (code %d)\n", name, code);
    return 0;
  }
  if (std::strcmp(kind, "condition") == 0) {
    // A condition is enabled unless the script says value="0"; any other number is stored as 1.
    // One that a scene named earlier is found again here and updated.
    uint32_t value = 1;
    if (KtErrorCode code = optionalWord(node, "value", value)) return code;
    KtRenderPipelineCondition* condition = byReference<KtRenderPipelineCondition>(
        name, [&](const char* n) { return m_pipeline.findCondition(n); },
        [&](const char* n) { return m_pipeline.createCondition(n); });
    if (condition != nullptr) condition->enabled = value != 0 ? 1 : 0;
    return 0;  // a refusal was logged by the pipeline
  }
  if (std::strcmp(kind, "sceneName") == 0) {
    KT_FAIL_IF(m_pipeline.registerSceneName(name) < 0, KtErr::kNoRoom, "pipeline script: no room for scene name '%s'",
               name);
    return 0;
  }
  if (std::strcmp(kind, "camera") == 0) return camera(node, name);
  if (std::strcmp(kind, "viewport") == 0) return viewport(node, name);
  if (std::strcmp(kind, "region") == 0) return region(node, name);
  if (std::strcmp(kind, "group") == 0) return group(node, name);
  if (std::strcmp(kind, "layout") == 0) {
    // The group must have been declared earlier in the document; none is made on the spot here.
    KtRenderTargetLayoutGroup* found = m_pipeline.findLayoutGroup(name);
    KT_FAIL_IF(found == nullptr, KtErr::kNotFound, "pipeline script: no layout group '%s'", name);
    return m_pipeline.layoutGroup(found, 32, 32, 32, 32, 32);
  }
  if (std::strcmp(kind, "target") == 0) return target(node, name);
  if (std::strcmp(kind, "targetSet") == 0) return targetSet(node, name);
  if (std::strcmp(kind, "postProcess") == 0) return postProcess(node, name);
  if (std::strcmp(kind, "scene") == 0) return scene(node, name);
  return KT_FAIL(KtErr::kOutOfDomain, "pipeline script: unknown element <%s>", kind);
}

// A post-process and its description; the description's named passes (each enabled until someone
// switches it) go to the post-process service, which gives them to every instance of it.
KtErrorCode KtRenderPipelineScript::postProcess(const KtIXmlTreeNode* node, const char* name) {
  // the passes are checked before anything is made, so a refused element leaves no record
  for (const KtIXmlTreeNode* pass = node->getFirstChild(); pass != nullptr; pass = pass->getNextSibling()) {
    if (pass->getNodeType() != KtIXmlTreeNode::kElement) continue;
    const char* passName = pass->getAttributeValue("name");
    KT_FAIL_IF(std::strcmp(pass->getName(), "pass") != 0 || passName == nullptr || passName[0] == 0, KtErr::kMalformed,
               "pipeline script: post-process '%s' holds something other than a named <pass>", name);
  }
  // Creation refuses a name in use, so a second declaration is skipped together with its passes.
  KtRenderPipelinePostProcess* made = m_pipeline.createPostProcess(name);
  if (made == nullptr) return 0;  // logged by the pipeline
  const char* description = node->getAttributeValue("description");
  // The passes are filed under the description, not under the post-process. Without that attribute
  // its own name serves for both.
  if (description == nullptr) description = name;
  KtRnPostProcessManager* manager = m_pipeline.postProcessManager();
  for (const KtIXmlTreeNode* pass = node->getFirstChild(); pass != nullptr; pass = pass->getNextSibling()) {
    if (pass->getNodeType() != KtIXmlTreeNode::kElement) continue;
    const char* passName = pass->getAttributeValue("name");
    // A pass that cannot be added is logged and the remaining ones are still tried.
    if (manager == nullptr || manager->addDescriptionPass(description, passName) != 0)
      KtLog::outputArgs("ENGINE", "pipeline script: pass '%s' of post-process '%s' not added\n", passName, name);
  }
  // No mapping pairs come from the script, so the mapping stays empty.
  return m_pipeline.setPostProcessDescription(made, description, nullptr, 0);
}

// Declaring a camera again changes the existing record, including one that a scene created by
// naming it first.
KtErrorCode KtRenderPipelineScript::camera(const KtIXmlTreeNode* node, const char* name) {
  KtRenderPipelineCamera* camera = m_pipeline.findCamera(name);
  if (camera == nullptr) camera = m_pipeline.createCamera(name);
  if (camera == nullptr) return 0;  // logged by the pipeline
  // fov, near and far start from the camera's present values, but the position starts from the
  // origin. A camera made orthographic before has fov 0, so turning it into a perspective one
  // needs the fov attribute.
  float fov = camera->fov, nearClip = camera->near, farClip = camera->far, position[3] = {}, box[4] = {};
  // The first error is kept and the later reads are skipped. The camera is written only after the
  // attributes have been read without error.
  KtErrorCode code = optionalNumber(node, "fov", fov);
  if (code == 0) code = optionalNumber(node, "near", nearClip);
  if (code == 0) code = optionalNumber(node, "far", farClip);
  if (const char* at = node->getAttributeValue("position"); at != nullptr && code == 0)
    code = readNumbers(at, position, 3, "position");
  const char* ortho = node->getAttributeValue("ortho");
  if (ortho != nullptr && code == 0) code = readNumbers(ortho, box, 4, "ortho");
  uint32_t mirrored = 0;
  if (code == 0) code = optionalWord(node, "mirrored", mirrored);
  if (code != 0) return code;
  // A box makes the camera orthographic even when a fov is given. The four numbers are left, top,
  // right and bottom; mirrored is used by the perspective call alone.
  if (ortho != nullptr) {
    KtRenderPipeline::setOrthographic(camera, box[0], box[1], box[2], box[3], nearClip, farClip);
  } else if (KtErrorCode refused = KtRenderPipeline::setPerspective(camera, fov, nearClip, farClip, 1.0f,
                                                                    mirrored != 0 ? 1 : 0)) {
    return refused;  // logged
  }
  // Only the translation can be set from the script; the rest is the default matrix.
  KtMatrix4 world;
  world.col[3] = {position[0], position[1], position[2], 1.0f};
  KtRenderPipeline::setCameraWorldMatrix(camera, world);
  return 0;
}

KtErrorCode KtRenderPipelineScript::viewport(const KtIXmlTreeNode* node, const char* name) {
  KtRenderPipelineViewport* viewport = m_pipeline.findViewport(name);
  if (viewport == nullptr) viewport = m_pipeline.createViewport(name);
  if (viewport == nullptr) return 0;  // logged by the pipeline
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (const char* text = node->getAttributeValue("rect")) {
    if (KtErrorCode code = readNumbers(text, rect, 4, "rect")) return code;
  }
  // This call resets the pixel width, so it must stay ahead of the pixels attribute. Without a
  // rect the viewport covers the whole target.
  KtRenderPipeline::setViewportRect(viewport, rect[0], rect[1], rect[2], rect[3]);
  if (const char* text = node->getAttributeValue("pixels")) {
    float pixels[4] = {};
    if (KtErrorCode code = readNumbers(text, pixels, 4, "pixels")) return code;
    // The negated form also refuses NaN, which strtof accepts as text. The limits matter because
    // converting a float outside the range of uint32_t is undefined.
    for (float p : pixels)
      KT_FAIL_IF(!(p >= 0.0f && p <= 65536.0f), KtErr::kOutOfDomain, "pipeline script: viewport '%s' pixels", name);
    viewport->x = uint32_t(pixels[0]);
    viewport->y = uint32_t(pixels[1]);
    // A width of 0 leaves the viewport on its fractions, since updateScenePixelViewport looks at
    // this field to choose.
    viewport->pixelWidth = uint32_t(pixels[2]);
    viewport->pixelHeight = uint32_t(pixels[3]);
  }
  return 0;
}

KtErrorCode KtRenderPipelineScript::region(const KtIXmlTreeNode* node, const char* name) {
  KtRenderTargetLayoutRegion* region = m_pipeline.findLayoutRegion(name);
  if (region == nullptr) region = m_pipeline.createLayoutRegion(name);
  if (region == nullptr) return 0;  // logged by the pipeline
  // Unlike a camera's, these defaults do not come from the record: declaring a region again
  // without pixelSize sets it back to 4.
  uint32_t width = 0, height = 0, pixelSize = 4, budget = 0;
  KtErrorCode code = optionalWord(node, "width", width);
  if (code == 0) code = optionalWord(node, "height", height);
  if (code == 0) code = optionalWord(node, "pixelSize", pixelSize);
  if (code == 0) code = optionalWord(node, "budget", budget);
  if (code != 0) return code;
  // The limits keep the row length that finalise computes at 4096 * 16 = 65536 bytes or less.
  KT_FAIL_IF(width > 4096 || height > 4096 || pixelSize == 0 || pixelSize > 16, KtErr::kOutOfDomain,
             "pipeline script: region '%s' out of range", name);
  KtRenderPipeline::setRegionDescription(region, width, height, pixelSize, budget);
  return 0;
}

KtErrorCode KtRenderPipelineScript::group(const KtIXmlTreeNode* node, const char* name) {
  KtRenderTargetLayoutGroup* group = m_pipeline.findLayoutGroup(name);
  if (group == nullptr) group = m_pipeline.createLayoutGroup(name);
  if (group == nullptr) return 0;  // logged by the pipeline
  const char* regionName = node->getAttributeValue("region");
  KtRenderTargetLayoutRegion* region = regionName != nullptr ? m_pipeline.findLayoutRegion(regionName) : nullptr;
  // A missing region attribute and an unknown region name end up here alike, so a group never goes
  // on without a region.
  KT_FAIL_IF(region == nullptr, KtErr::kNotFound, "pipeline script: group '%s' names no declared region", name);
  uint32_t autoMode = 0, overlap = 0;
  KtErrorCode code = optionalWord(node, "autoMode", autoMode);
  if (code == 0) code = optionalWord(node, "overlap", overlap);
  if (code != 0) return code;
  KtRenderPipeline::setGroupDescription(group, region, uint8_t(autoMode != 0), uint8_t(overlap != 0));
  return 0;
}

KtErrorCode KtRenderPipelineScript::target(const KtIXmlTreeNode* node, const char* name) {
  const char* kindText = node->getAttributeValue("kind");
  const TargetKind* kind = nullptr;
  for (const TargetKind& k : kTargetKinds)
    if (kindText != nullptr && std::strcmp(kindText, k.name) == 0) kind = &k;
  KT_FAIL_IF(kind == nullptr, KtErr::kOutOfDomain, "pipeline script: target '%s' of unknown kind", name);
  // The format starts from the kind's entry and is replaced only if the script gives one, so
  // "depth" without a format still gets its depth format.
  uint32_t width = 0, height = 0, depth = 1, format = kind->format, samples = 1, mips = 1;
  KtErrorCode code = optionalWord(node, "width", width);
  if (code == 0) code = optionalWord(node, "height", height);
  if (code == 0) code = optionalWord(node, "depth", depth);
  if (code == 0) code = optionalWord(node, "format", format);
  if (code == 0) code = optionalWord(node, "samples", samples);
  if (code == 0) code = optionalWord(node, "mips", mips);
  if (code != 0) return code;
  KT_FAIL_IF(width > 4096 || height > 4096, KtErr::kOutOfDomain, "pipeline script: target '%s' larger than 4096", name);
  KT_FAIL_IF(depth > 64 || samples > 16 || mips > 16, KtErr::kOutOfDomain, "pipeline script: target '%s' out of range",
             name);
  const char* symbol = node->getAttributeValue("shaderSymbol");
  KT_FAIL_IF(symbol != nullptr && std::strlen(symbol) >= 32, KtErr::kOutOfDomain,
             "pipeline script: shader symbol '%.40s' too long", symbol);
  // The size and symbol checks come first so that a target refused by them leaves no new record
  // behind.
  KtRenderTarget* made = m_pipeline.findRenderTarget(name);
  if (made == nullptr) made = m_pipeline.createRenderTarget(name);
  if (made == nullptr) return 0;  // logged by the pipeline
  uint32_t scopeIndex = 0;
  if (symbol != nullptr) {
    const char* scopeName = node->getAttributeValue("scope");
    KtRnScope* scope = m_scopes.findScope(scopeName != nullptr ? scopeName : KtRnParameterScopeManager::kDefaultScopeName);
    // A wrong scope name is not an error: the symbol goes to the default scope, and index 0 is
    // used if even that is missing.
    if (scope == nullptr) {
      KtLog::outputArgs("ENGINE", "pipeline script: target '%s' names no declared scope; published in the default\n", name);
      scope = m_scopes.defaultScope();
    }
    scopeIndex = scope != nullptr ? scope->index : 0;
  }
  KtRenderPipeline::setRenderTargetDescription(made, kind->kind, width, height, depth, format, samples, mips, symbol,
                                               scopeIndex);
  // The group has to be declared before its targets. An unknown one stops the script, although the
  // target record exists by then.
  if (const char* groupName = node->getAttributeValue("group")) {
    KtRenderTargetLayoutGroup* group = m_pipeline.findLayoutGroup(groupName);
    KT_FAIL_IF(group == nullptr, KtErr::kNotFound, "pipeline script: target '%s' names no group '%s'", name, groupName);
    KtRenderPipeline::setRenderTargetPlacement(made, group, 0, 0);
  }
  // A shader symbol that cannot be declared fails the element and so ends the run.
  return symbol != nullptr ? m_scopes.declareShaderSymbol(symbol) : 0;
}

KtErrorCode KtRenderPipelineScript::targetSet(const KtIXmlTreeNode* node, const char* name) {
  uint32_t backBuffer = 0, restore = 0, stencil = 0, colour = 0;
  float clearDepth = 1.0f;
  KtErrorCode code = optionalWord(node, "backBuffer", backBuffer);
  if (code == 0) code = optionalWord(node, "clearColour", colour);
  if (code == 0) code = optionalNumber(node, "clearDepth", clearDepth);
  if (code == 0) code = optionalWord(node, "clearStencil", stencil);
  if (code == 0) code = optionalWord(node, "restore", restore);
  if (code != 0) return code;
  KtRenderTargetSet* set = m_pipeline.findRenderTargetSet(name);
  if (set == nullptr) set = m_pipeline.createRenderTargetSet(name);
  if (set == nullptr) return 0;  // logged by the pipeline
  // A name that finds nothing is logged and gives null, so the set is made without that target and
  // the script goes on.
  const auto lookUp = [&](const char* targetName) {
    KtRenderTarget* found = targetName != nullptr ? m_pipeline.findRenderTarget(targetName) : nullptr;
    if (targetName != nullptr && found == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: target set '%s': no target '%s'\n", name, targetName);
    return found;
  };
  // bits 0-3 the colour targets, bit 4 depth and stencil
  const char* keys[4] = {"colour0", "colour1", "colour2", "colour3"};
  for (uint32_t i = 0; i < 4; ++i) {
    // A nonzero backBuffer takes the first place whatever colour0 says. An absent key stores null,
    // which also empties the place when a set is declared again.
    const char* targetName = i == 0 && backBuffer != 0 ? "backbuffer" : node->getAttributeValue(keys[i]);
    // restore="0x11" sets bits 0 and 4, which marks the first colour target here and the depth
    // target below.
    KtRenderPipeline::setSetColour(set, lookUp(targetName), i, uint8_t((restore >> i) & 1u));
  }
  KtRenderPipeline::setSetDepth(set, lookUp(node->getAttributeValue("depth")), uint8_t((restore >> 4) & 1u));
  set->clearColour = colour;
  set->clearDepth = clearDepth;
  set->clearStencil = stencil;
  return 0;
}

// Collects a complete description first and creates the scene near the end, so a bad attribute
// leaves no half-filled scene. Cameras, conditions and other records made by name along the way do
// remain.
KtErrorCode KtRenderPipelineScript::scene(const KtIXmlTreeNode* node, const char* name) {
  KtRenderSceneDescription d;
  // The record type is taken from the return type of find; decltype does not run the call.
  const auto named = [&](const char* key, auto find, auto create) {
    return byReference<std::remove_pointer_t<decltype(find(""))>>(node->getAttributeValue(key), find, create);
  };
  d.camera = named("camera", [&](const char* v) { return m_pipeline.findCamera(v); },
                   [&](const char* v) { return m_pipeline.createCamera(v); });
  d.poi = named("poi", [&](const char* v) { return m_pipeline.findCamera(v); },
                [&](const char* v) { return m_pipeline.createCamera(v); });
  d.condition = named("condition", [&](const char* v) { return m_pipeline.findCondition(v); },
                      [&](const char* v) { return m_pipeline.createCondition(v); });
  d.callback = named("callback", [&](const char* v) { return m_pipeline.findCallback(v); },
                     [&](const char* v) { return m_pipeline.createCallback(v); });
  d.samplerContext = named("sampler", [&](const char* v) { return m_pipeline.findGlobalSamplerContext(v); },
                           [&](const char* v) { return m_pipeline.createGlobalSamplerContext(v); });
  // For records that are of no use with defaults, such as a target without a size. A missing one
  // is logged and left null instead of being made.
  const auto declared = [&](const char* key, auto find) {
    const char* value = node->getAttributeValue(key);
    auto* found = value != nullptr ? find(value) : nullptr;
    if (value != nullptr && found == nullptr)
      KtLog::outputArgs("ENGINE", "pipeline script: scene '%s': no %s '%s'\n", name, key, value);
    return found;
  };
  d.targetSet = declared("targetSet", [&](const char* v) { return m_pipeline.findRenderTargetSet(v); });
  d.resolveTarget = declared("resolve", [&](const char* v) { return m_pipeline.findRenderTarget(v); });
  d.viewport = declared("viewport", [&](const char* v) { return m_pipeline.findViewport(v); });
  char words[kMaxWords][32];
  uint32_t count = 0;
  if (KtErrorCode code = splitWords(node->getAttributeValue("layers"), words, count, "layers")) return code;
  KtRenderPipelineTechnique* techniques[kMaxWords] = {};
  for (uint32_t i = 0; i < count; ++i) {
    // The slot is filled first and counted only when it holds a technique, so a failed one is
    // overwritten by the next and the array has no gaps.
    techniques[d.techniqueCount] = m_pipeline.findTechnique(words[i]);
    if (techniques[d.techniqueCount] == nullptr) techniques[d.techniqueCount] = m_pipeline.createTechnique(words[i]);
    if (techniques[d.techniqueCount] != nullptr) ++d.techniqueCount;
  }
  // This points at a local array, which is enough because setSceneDescription copies the entries
  // before the method returns.
  d.techniques = techniques;
  if (KtErrorCode code = splitWords(node->getAttributeValue("scopes"), words, count, "scopes")) return code;
  const char* names[kMaxWords];
  // The names point into words, which the next splitWords overwrites, so getScopeSet must be
  // called before that.
  for (uint32_t i = 0; i < count; ++i) names[i] = words[i];
  d.scopeSet = m_scopes.getScopeSet(names, count);
  if (KtErrorCode code = splitWords(node->getAttributeValue("sceneMask"), words, count, "sceneMask")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bit = m_pipeline.sceneFlagBit(words[i]);
    if (bit == 0) KtLog::outputArgs("ENGINE", "pipeline script: scene '%s': no scene flag '%s'\n", name, words[i]);
    // An unknown flag has no bit and leaves the mask as it was.
    d.flagMask |= bit;
  }
  if (KtErrorCode code = splitWords(node->getAttributeValue("sceneNames"), words, count, "sceneNames")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    // A scene name is registered by being used, so no earlier sceneName element is needed. Index
    // 37 sets bit 5 of word 1. A name that finds no room is left out.
    const int32_t at = m_pipeline.registerSceneName(words[i]);
    if (at >= 0) d.sceneMask[at / 32] |= 1u << (at % 32);
  }
  if (KtErrorCode code = sceneSwitches(node, name, d)) return code;
  const char* listName = node->getAttributeValue("list");
  // Scenes that name no list go into the one called "msaa".
  if (listName == nullptr) listName = "msaa";
  KtRenderPipelineSceneList* list = m_pipeline.findSceneList(listName);
  if (list == nullptr) list = m_pipeline.createSceneList(listName);
  // Without a list no scene is made, as nothing could reach it by walking the lists.
  KtRenderPipelineScene* scene = list != nullptr ? m_pipeline.createScene(name) : nullptr;
  if (scene == nullptr) return 0;  // logged by the pipeline
  // Appending keeps the scenes of a list in document order. For an empty list lastScene gives null
  // and the scene becomes the first.
  KtRenderPipeline::insertSceneAfter(list, scene, KtRenderPipeline::lastScene(list));
  m_pipeline.setSceneDescription(scene, d);
  return 0;
}

// Fills the parts of the description that are plain switches and numbers. It runs before the scene
// is created, so its errors cost no record.
KtErrorCode KtRenderPipelineScript::sceneSwitches(const KtIXmlTreeNode* node, const char* name,
                                                  KtRenderSceneDescription& d) {
  char words[kMaxWords][32];
  uint32_t count = 0;
  std::memset(d.switches, 0, sizeof(d.switches));
  if (KtErrorCode code = splitWords(node->getAttributeValue("clear"), words, count, "clear")) return code;
  for (uint32_t i = 0; i < count; ++i) {
    const char* word = words[i];
    // The six matching letters guarantee that word[6] is inside the text. For a plain "colour" it
    // is the terminator and fails the range test; "colour2" sets switch 2.
    if (std::strncmp(word, "colour", 6) == 0 && word[6] >= '0' && word[6] <= '3' && word[7] == 0)
      d.switches[word[6] - '0'] = 1;
    else if (std::strcmp(word, "depth") == 0)
      d.switches[4] = 1;
    else if (std::strcmp(word, "stencil") == 0)
      d.switches[5] = 1;
    else
      return KT_FAIL(KtErr::kOutOfDomain, "pipeline script: scene '%s' clears unknown '%s'", name, word);
  }
  uint32_t rebind = 0, end = 0;
  KtErrorCode code = optionalWord(node, "rebind", rebind);
  if (code == 0) code = optionalWord(node, "end", end);
  // The description's own value serves as the default and is kept when the attribute is missing.
  if (code == 0) code = optionalWord(node, "scbSize", d.scbSize);
  if (code == 0) code = optionalWord(node, "userData", d.userData);
  if (code != 0) return code;
  d.switches[6] = rebind != 0 ? 1 : 0;
  d.switches[7] = end != 0 ? 1 : 0;
  if (const char* sort = node->getAttributeValue("sortMode")) {
    uint32_t type = 0;
    while (type < 5 && std::strcmp(kSortTypes[type], sort) != 0) ++type;
    // 5 is the length of kSortTypes and means that no entry matched; it must change with the list.
    // Without the attribute the description keeps its sort type.
    KT_FAIL_IF(type == 5, KtErr::kOutOfDomain, "pipeline script: scene '%s' sorts by unknown '%s'", name, sort);
    d.sortType = type;
  }
  return 0;
}
