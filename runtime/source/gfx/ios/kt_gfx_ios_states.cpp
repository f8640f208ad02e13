// Fixed-function state objects of the OpenGL ES device: shared between equal descriptions,
// counted, translated to GL once at creation; and the sampler states the device keeps but never applies.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {

// Codes 2 to 13 index the table from 0: 5 reads table[3], GL_SRC_ALPHA, and 13 reads the last
// entry. Any other code, 0 and 1 included, becomes GL_ZERO, so no code reads past the table.
GLenum blendFactor(uint32_t value) {
  static const GLenum table[] = {GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR,
                                 GL_SRC_ALPHA_SATURATE};
  return value >= 2 && value <= 13 ? table[value - 2] : GL_ZERO;
}

// The same offset of 2 applies: code 4 reads table[2], GL_MIN. Codes outside 2 to 5 fall back to
// plain addition.
GLenum blendOperation(uint32_t value) {
  static const GLenum table[] = {GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return value >= 2 && value <= 5 ? table[value - 2] : GL_FUNC_ADD;
}

// Code 4 gives GL_LEQUAL. A code outside 2 to 8, such as a zeroed field, gives GL_NEVER, and a
// depth test with that function rejects every fragment.
GLenum comparison(uint32_t value) {
  static const GLenum table[] = {GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return value >= 2 && value <= 8 ? table[value - 2] : GL_NEVER;
}

// Code 3 gives GL_REPLACE; a code outside 2 to 8 leaves the stencil value as it is.
GLenum stencilOperation(uint32_t value) {
  static const GLenum table[] = {GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return value >= 2 && value <= 8 ? table[value - 2] : GL_KEEP;
}

// Decides whether two descriptions may share one state. A field added to the description has to be
// tested here too, or createBlendState would hand back a state built from other settings. Flags
// are compared as raw values: 1 and 2 both enable blending yet do not match, which costs only an
// extra state.
bool sameBlend(const KtGfxBlendDesc& a, const KtGfxBlendDesc& b) {
  if (a.blendEnable != b.blendEnable || a.writeMask != b.writeMask) return false;
  // With blending off the factors do nothing.
  if (!a.blendEnable) return true;
  if (a.source != b.source || a.destination != b.destination || a.operation != b.operation) return false;
  if (a.separateAlpha != b.separateAlpha) return false;
  // The alpha fields count only with separateAlpha set. A state shared without it keeps the alpha
  // fields of the description that came first.
  return !a.separateAlpha || (a.alphaSource == b.alphaSource && a.alphaDestination == b.alphaDestination &&
                              a.alphaOperation == b.alphaOperation);
}

// Unlike sameBlend, this skips no field when a test is off: two descriptions without stencil test
// but with different frontFail codes get two states.
bool sameDepthStencil(const KtGfxDepthStencilDesc& a, const KtGfxDepthStencilDesc& b) {
  return a.depthTest == b.depthTest && a.depthWrite == b.depthWrite && a.depthCompare == b.depthCompare &&
         a.stencilTest == b.stencilTest && a.stencilWriteMask == b.stencilWriteMask && a.frontFail == b.frontFail &&
         a.frontDepthFail == b.frontDepthFail && a.frontPass == b.frontPass && a.frontCompare == b.frontCompare &&
         a.backFail == b.backFail && a.backDepthFail == b.backDepthFail && a.backPass == b.backPass &&
         a.backCompare == b.backCompare;
}

// A state that cannot be listed is still answered, unshared.
template <class T>
void list(KtVector<T*>& states, T* state) {
  // The caller still gets a working state, but later searches cannot find it, so an equal
  // description builds another one.
  if (states.append(state) != 0) KtLog::outputArgs("GFX", "state list full: state not shared\n");
}

} // namespace

// Sampler states are neither shared nor counted: each call makes a new object, which one
// destroySamplerState call frees.
KtGfxSamplerState* KtGfxIOS::createSamplerState(const KtGfxSamplerDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxSamplerStateIOS* state = ktPoolNew<KtGfxSamplerStateIOS>(m_allocator);
  if (state != nullptr) state->desc = *desc;
  return state;
}

KtErrorCode KtGfxIOS::destroySamplerState(KtGfxSamplerState* object) {
  ktPoolDelete(m_allocator, static_cast<KtGfxSamplerStateIOS*>(object));
  return 0;
}

KtGfxRasteriserState* KtGfxIOS::createRasteriserState(const KtGfxRasteriserDesc* desc) {
  if (desc == nullptr) return nullptr;
  // A match returns the existing pointer with one more reference, so each successful create needs
  // its own destroy. A new state has to start at one reference, because releaseShared frees it
  // when the count drops to 0.
  for (KtGfxRasteriserStateIOS* s : m_rasteriserStates) {
    if (s->desc.cullMode == desc->cullMode && s->desc.fill == desc->fill &&
        s->desc.scissorEnable == desc->scissorEnable) {
      ++s->references;
      return s;
    }
  }
  KtGfxRasteriserStateIOS* state = ktPoolNew<KtGfxRasteriserStateIOS>(m_allocator);
  if (state == nullptr) return nullptr;
  state->desc = *desc;
  list(m_rasteriserStates, state);
  return state;
}

KtGfxBlendState* KtGfxIOS::createBlendState(const KtGfxBlendDesc* desc) {
  if (desc == nullptr) return nullptr;
  for (KtGfxBlendStateIOS* s : m_blendStates) {
    if (sameBlend(s->desc, *desc)) {
      ++s->references;
      return s;
    }
  }
  KtGfxBlendStateIOS* state = ktPoolNew<KtGfxBlendStateIOS>(m_allocator);
  if (state == nullptr) return nullptr;
  // The description is kept beside the GL values because later calls compare against it, not
  // against the translated fields.
  state->desc = *desc;
  state->source = blendFactor(desc->source);
  state->destination = blendFactor(desc->destination);
  state->alphaSource = blendFactor(desc->alphaSource);
  state->alphaDestination = blendFactor(desc->alphaDestination);
  state->blendEnable = desc->blendEnable != 0;
  state->separateAlpha = desc->separateAlpha != 0;
  state->operation = blendOperation(desc->operation);
  state->alphaOperation = blendOperation(desc->alphaOperation);
  // Bit i of the mask drives entry i: a mask of 0x7 sets entries 0 to 2 to GL_TRUE and entry 3 to
  // GL_FALSE.
  for (int i = 0; i < 4; ++i) state->writes[i] = (desc->writeMask >> i) & 1u ? GL_TRUE : GL_FALSE;
  list(m_blendStates, state);
  return state;
}

KtGfxDepthStencilState* KtGfxIOS::createDepthStencilState(const KtGfxDepthStencilDesc* desc) {
  if (desc == nullptr) return nullptr;
  for (KtGfxDepthStencilStateIOS* s : m_depthStencilStates) {
    if (sameDepthStencil(s->desc, *desc)) {
      ++s->references;
      return s;
    }
  }
  KtGfxDepthStencilStateIOS* state = ktPoolNew<KtGfxDepthStencilStateIOS>(m_allocator);
  if (state == nullptr) return nullptr;
  state->desc = *desc;
  state->depthTest = desc->depthTest != 0;
  state->depthWrite = desc->depthWrite != 0;
  state->depthFunction = comparison(desc->depthCompare);
  state->stencilTest = desc->stencilTest != 0;
  // Only a flag is derived from the mask: 0x0F and 0xFF both give 1, though sameDepthStencil keeps
  // them as separate states.
  state->stencilWrite = desc->stencilWriteMask != 0 ? 1 : 0;
  state->front = {stencilOperation(desc->frontFail), stencilOperation(desc->frontDepthFail),
                  stencilOperation(desc->frontPass), comparison(desc->frontCompare)};
  state->back = {stencilOperation(desc->backFail), stencilOperation(desc->backDepthFail),
                 stencilOperation(desc->backPass), comparison(desc->backCompare)};
  list(m_depthStencilStates, state);
  return state;
}

// Drops one reference; the last one unlists and frees the state.
template <class T>
KtErrorCode KtGfxIOS::releaseShared(KtVector<T*>& states, T* state) {
  // After two equal creates the count is 2: the first destroy lowers it to 1 and returns here, the
  // second reaches 0 and goes on to free. Null counts as success.
  if (state == nullptr || --state->references != 0) return 0;
  uint32_t i = 0;
  while (i < states.count() && states[i] != state) ++i;
  if (i < states.count()) {
    // The entry has to go before the delete, or the next create would compare its description with
    // freed memory.
    states.remove(i);
  } else {
    (void)KtError::setLast(KtErr::kNotFound);  // an unshared state: freed all the same
  }
  ktPoolDelete(m_allocator, state);
  return 0;
}

KtErrorCode KtGfxIOS::destroyRasteriserState(KtGfxRasteriserState* object) {
  auto* state = static_cast<KtGfxRasteriserStateIOS*>(object);
  // A count of 1 means the release below frees the state, so the device's current pointer is
  // cleared first and cannot dangle. With more references left the state lives on and stays
  // current.
  if (state != nullptr && state->references == 1 && state == m_rasteriserState) m_rasteriserState = nullptr;
  return releaseShared(m_rasteriserStates, state);
}

KtErrorCode KtGfxIOS::destroyBlendState(KtGfxBlendState* object) {
  auto* state = static_cast<KtGfxBlendStateIOS*>(object);
  // The count is read before releaseShared lowers it; afterwards the state may already be gone.
  if (state != nullptr && state->references == 1 && state == m_blendState) m_blendState = nullptr;
  return releaseShared(m_blendStates, state);
}

KtErrorCode KtGfxIOS::destroyDepthStencilState(KtGfxDepthStencilState* object) {
  auto* state = static_cast<KtGfxDepthStencilStateIOS*>(object);
  if (state != nullptr && state->references == 1 && state == m_depthStencilState) m_depthStencilState = nullptr;
  return releaseShared(m_depthStencilStates, state);
}
