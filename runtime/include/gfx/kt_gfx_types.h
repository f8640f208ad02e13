// The graphics device's descriptions, enumerations, statistics and result codes: the plain
// records callers fill to create objects, and the numbers the device understands.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// Plain records and numbers pass from callers to the device here; nothing in the records
// allocates, frees or counts references. A caller default-constructs a description, changes the
// fields it cares about and hands it over, so the member initialisers decide what an untouched
// field means. Object pointers inside descriptions are raw, and copying a description copies just
// the pointer. The enumerations are unscoped 32-bit values that convert freely to the uint32_t
// fields, so the compiler will not catch a value from the wrong group.
class KtGfxBackBuffer;
class KtGfxDepthStencilTarget;
class KtGfxIndexBuffer;
class KtGfxObject;
class KtGfxVertexBuffer;

namespace KtGfxCode {
// What the device answers for an operation it does not support.
inline constexpr KtErrorCode kUnsupported = KtErr::kNotAllowed;
} // namespace KtGfxCode

// Texture formats.
enum : uint32_t {
  kGfxFormatL8 = 0x1000,
  kGfxFormatBGRA8 = 0x1001,
  kGfxFormatRGBA5551 = 0x1003,
  kGfxFormatRGB565 = 0x1004,
  kGfxFormatBGRA8Alt = 0x100C,
  kGfxFormatPVRTC4 = 0x1010,
  kGfxFormatPVRTC2 = 0x1013,
  kGfxFormatRGBA4444 = 0x1014,
  kGfxFormatRGB10A2 = 0x2004,   // render targets; any other code is 8-bit RGBA
  kGfxFormatDepth16 = 0x5000,
  kGfxFormatDepth24Stencil8 = 0x5001,
  kGfxFormatMSAADepth16 = 0x6000,
  kGfxFormatMSAADepth24Stencil8 = 0x6001,
};

// Numbering starts at 1, so the 0 that addressU and addressV default to in the texture and sampler
// descriptions is none of these modes.
enum : uint32_t { kGfxAddressWrap = 1, kGfxAddressMirror = 2, kGfxAddressClamp = 3 };

// A triangle list takes 3 vertices per triangle, a strip n - 2 triangles from n vertices: 12
// vertices make 4 triangles as a list and 10 as a strip.
enum : uint32_t {
  kGfxPointList = 1,
  kGfxLineList = 2,
  kGfxLineStrip = 3,
  kGfxTriangleList = 4,
  kGfxTriangleStrip = 5,
};

// Same order as OpenGL's comparison functions, which run from GL_NEVER at 0x0200 to GL_ALWAYS at
// 0x0207, so value + 0x1FF gives the GL constant: LessEqual is 4 and GL_LEQUAL 0x0203. Reordering
// breaks that match.
enum : uint32_t {
  kGfxCompareNever = 1,
  kGfxCompareLess = 2,
  kGfxCompareEqual = 3,
  kGfxCompareLessEqual = 4,
  kGfxCompareGreater = 5,
  kGfxCompareNotEqual = 6,
  kGfxCompareGreaterEqual = 7,
  kGfxCompareAlways = 8,
};

// On an 8-bit stencil value of 255, IncrSat stays at 255 while IncrWrap goes to 0; the decrements
// do the same at 0.
enum : uint32_t {
  kGfxStencilKeep = 1,
  kGfxStencilZero = 2,
  kGfxStencilReplace = 3,
  kGfxStencilIncrSat = 4,
  kGfxStencilDecrSat = 5,
  kGfxStencilInvert = 6,
  kGfxStencilIncrWrap = 7,
  kGfxStencilDecrWrap = 8,
};

enum : uint32_t {
  kGfxBlendZero = 1,
  kGfxBlendOne = 2,
  kGfxBlendSrcColour = 3,
  kGfxBlendInvSrcColour = 4,
  kGfxBlendSrcAlpha = 5,
  kGfxBlendInvSrcAlpha = 6,
  kGfxBlendDstColour = 7,
  kGfxBlendInvDstColour = 8,
  kGfxBlendDstAlpha = 9,
  kGfxBlendInvDstAlpha = 10,
  kGfxBlendConstant = 11,
  kGfxBlendInvConstant = 12,
  kGfxBlendSrcAlphaSat = 13,
};

// Subtract is source minus destination, RevSubtract destination minus source. Min and Max ignore
// the blend factors in OpenGL.
enum : uint32_t { kGfxOpAdd = 1, kGfxOpSubtract = 2, kGfxOpRevSubtract = 3, kGfxOpMin = 4, kGfxOpMax = 5 };

enum : uint32_t { kGfxCullNone = 1, kGfxCullFront = 2, kGfxCullBack = 3 };

enum : uint32_t { kGfxFrontClockwise = 2, kGfxFrontCounterClockwise = 3 };

enum : uint32_t {
  kGfxSemanticPosition = 1,
  kGfxSemanticNormal = 2,
  kGfxSemanticTangent = 3,
  kGfxSemanticBinormal = 4,
  kGfxSemanticTexCoord = 5,
  kGfxSemanticColour = 6,
  kGfxSemanticBlendIndices = 7,
  kGfxSemanticBlendWeight = 8,
};

// Vertex formats: 1 four bytes, 2 four normalised bytes, 3/4 two/four shorts, 5/6 normalised,
// 7-10 one to four floats, 11 two floats, 12 four floats, 13 three floats.
enum : uint32_t {
  kGfxVertexNone = 0,
  kGfxVertexUByte4 = 1,
  kGfxVertexUByte4N = 2,
  kGfxVertexShort2 = 3,
  kGfxVertexShort4 = 4,
  kGfxVertexShort2N = 5,
  kGfxVertexShort4N = 6,
  kGfxVertexFloat1 = 7,
  kGfxVertexFloat2 = 8,
  kGfxVertexFloat3 = 9,
  kGfxVertexFloat4 = 10,
  // The last three codes do not follow component order: 11 has two floats, 12 four and 13 three.
  // The component count is value - 6 for 7 to 10 only.
  kGfxVertexFloat2B = 11,
  kGfxVertexFloat4B = 12,
  kGfxVertexFloat3B = 13,
};

// Separate bits, to be combined with |: colour and depth together are 0x11, all three 0x31.
enum : uint32_t { kGfxClearColour = 0x1, kGfxClearDepth = 0x10, kGfxClearStencil = 0x20 };

// The value times 2 is the index size in bytes.
enum : uint32_t { kGfxIndex16 = 1, kGfxIndex32 = 2 };

// Every description opens with two words callers set to 0; the device does not read them.
struct KtGfxDescHead {
  // As a base class, this takes the first place in aggregate initialisation: a braced list for a
  // derived description starts with the head, not with its width.
  uint32_t reserved0 = 0;
  uint32_t reserved1 = 0;
};

struct KtGfxTexture1DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t levelCount = 0;
  uint32_t format = 0;
  uint32_t word = 0;
};

struct KtGfxTexture2DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  // A 256 x 64 texture has 9 levels in its full chain, since the longer side sets the count: 256,
  // 128 and so on down to 1.
  uint32_t levelCount = 0;  // 0: the full chain down to 1 x 1
  uint32_t format = 0;
  uint32_t word = 0;
  uint32_t filter = 0;
  uint32_t addressU = 0;
  uint32_t addressV = 0;
  uint8_t byte = 0;
  uint8_t reduceForDevice = 0;
};

struct KtGfxTexture3DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t levelCount = 0;
  uint32_t format = 0;
  uint32_t word = 0;
};

struct KtGfxTextureCubeDesc : KtGfxDescHead {
  uint32_t edge = 0;
  uint32_t levelCount = 0;
  uint32_t format = 0;
  uint32_t word = 0;
};

struct KtGfxCPUTexture2DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levelCount = 0;
  // The format codes listed above all lie below bit 24 (0x1000000), so they pass this test.
  uint32_t format = 0;  // bit 24 clear: the device accepts the description
};

struct KtGfxRenderTarget2DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levelCount = 0;
  uint32_t format = 0;
  uint32_t word = 0;
};

struct KtGfxRenderTarget3DDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t format = 0;
};

struct KtGfxRenderTargetCubeDesc : KtGfxDescHead {
  uint32_t edge = 0;
  uint32_t words[3] = {};
};

struct KtGfxRenderTargetDepthDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
};

struct KtGfxDepthStencilTargetDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint32_t word = 0;
};

struct KtGfxMSAARenderTargetDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint32_t sampleCount = 0;
  uint32_t word = 0;
};

struct KtGfxMSAADepthStencilTargetDesc : KtGfxDescHead {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint32_t words[2] = {};
};

// Slots are typed as the root class because the render target kinds share no closer base; the
// compiler therefore accepts any graphics object here.
struct KtGfxRenderTargetSetupDesc : KtGfxDescHead {
  KtGfxObject* colour[4] = {};
  KtGfxObject* depth = nullptr;
  uint32_t word = 0;
  // The default 0 names no face, so a cube setup must set this.
  uint32_t cubeFace = 0;  // 1-6, cube setups only
};

struct KtGfxBackBufferSetupDesc : KtGfxDescHead {
  KtGfxBackBuffer* backBuffer = nullptr;
  KtGfxDepthStencilTarget* depth = nullptr;  // or null
  uint32_t word = 1;
};

// Has no KtGfxDescHead, unlike the setup descriptions: the first target pointer is at the very
// start.
struct KtGfxMultiRenderTargetDesc {
  KtGfxObject* targets[4] = {};
};

struct KtGfxVertexBufferDesc : KtGfxDescHead {
  uint32_t byteSize = 0;
  uint32_t flags = 0;  // bit 0: dynamic
};

// byteSize counts bytes, not indices: 600 bytes hold 300 16-bit indices or 150 32-bit ones.
struct KtGfxIndexBufferDesc : KtGfxDescHead {
  uint32_t byteSize = 0;
  uint32_t indexFormat = 0;  // 1: 16-bit, 2: 32-bit
  uint32_t flags = 0;        // bit 0: dynamic
};

// Initial contents: data when not null, else the holder's third word.
struct KtGfxInitialData {
  const void* const* holder = nullptr;
  uint32_t word = 0;
  const void* data = nullptr;

  // data wins when both are set. Otherwise holder must point to at least three pointers, as
  // holder[2] is read unchecked. With both null the result is null, so callers must be ready for
  // no contents.
  const void* bytes() const { return data != nullptr ? data : holder != nullptr ? holder[2] : nullptr; }
};

struct KtGfxMemoryRequirements {
  uint32_t size = 0;
  uint32_t alignment = 0;
};

struct KtGfxConstantEntry {
  const char* name = nullptr;
  // A 4 x 4 float matrix fills 4 registers, 64 bytes.
  uint32_t registerCount = 0;  // 16-byte registers
};

// Position, normal and one texture coordinate interleaved in one stream could use formats 9, 9 and
// 8 at byte offsets 0, 12 and 24, for a 32-byte vertex.
struct KtGfxVertexElement {
  uint32_t stream = 0;
  uint32_t semantic = 0;
  uint32_t semanticIndex = 0;
  uint32_t format = 0;
  uint32_t offset = 0;
  uint32_t word = 1;
};

struct KtGfxSamplerDesc {
  uint32_t filter = 0;
  uint32_t addressU = 0;
  uint32_t addressV = 0;
  uint32_t addressW = 0;
  uint32_t words[4] = {0, 1, 0, 1};
};

struct KtGfxRasteriserDesc {
  uint32_t fill = 2;
  uint32_t cullMode = kGfxCullNone;
  uint8_t scissorEnable = 0;
  uint8_t byte = 0;
  uint32_t words[2] = {};
};

struct KtGfxBlendDesc {
  uint8_t byte = 0;
  uint8_t separateAlpha = 0;
  uint8_t blendEnable = 0;
  // The defaults compute source x 1 + destination x 0, which is plain overwriting. Usual
  // transparency is SrcAlpha with InvSrcAlpha: alpha 0.25, source 1.0 and destination 0.2 give
  // 0.25 + 0.15 = 0.4.
  uint32_t source = kGfxBlendOne;
  uint32_t destination = kGfxBlendZero;
  uint32_t operation = kGfxOpAdd;
  uint32_t alphaSource = kGfxBlendOne;
  uint32_t alphaDestination = kGfxBlendZero;
  uint32_t alphaOperation = kGfxOpAdd;
  // 7 writes the colour and leaves the target's alpha as it was.
  uint32_t writeMask = 15;  // bits 0-3: red, green, blue, alpha
};

struct KtGfxDepthStencilDesc {
  uint8_t depthTest = 1;
  uint8_t depthWrite = 1;
  // LessEqual lets equal depths pass, so geometry drawn again at identical depth is not rejected.
  uint32_t depthCompare = kGfxCompareLessEqual;
  uint8_t stencilTest = 0;
  uint8_t byte = 0;  // not read
  uint8_t stencilWriteMask = 0;
  // Of the three outcomes, Fail applies when the stencil test fails, DepthFail when it passes but
  // the depth test fails, and Pass when both pass. With Keep throughout and compare Always, the
  // defaults reject nothing and leave the stencil unchanged.
  uint32_t frontFail = kGfxStencilKeep;
  uint32_t frontDepthFail = kGfxStencilKeep;
  uint32_t frontPass = kGfxStencilKeep;
  uint32_t frontCompare = kGfxCompareAlways;
  uint32_t backFail = kGfxStencilKeep;
  uint32_t backDepthFail = kGfxStencilKeep;
  uint32_t backPass = kGfxStencilKeep;
  uint32_t backCompare = kGfxCompareAlways;
};

struct KtGfxMapRequest {
  KtGfxObject* buffer = nullptr;
  uint32_t mapType = 4;  // write and discard
};

// Counters of the frame, read and reset by the debug pages.
struct KtGfxFrameStatistics {
  uint32_t drawCalls = 0;
  uint32_t primitives = 0;
  uint32_t counters[6] = {};
};

// Packed colours: red in bits 0-7 up to alpha in 24-31.
inline uint32_t ktGfxPackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // The casts come before the shifts because a uint8_t promotes to signed int, where an alpha of
  // 128 or more shifted by 24 would not fit. Example: (255, 128, 0, 255) gives 0xFF0080FF, which
  // lies in little-endian memory as the bytes r, g, b, a.
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
