// The OpenGL ES device: KtGfx over the shell's ES 2 or ES 3 context. It shadows the GL state it
// sets, so that repeated binds cost nothing, and counts draw calls and primitives. With the null
// GL backend it is the device that draws nothing (tests, fuzz targets, `--gfx null`).
#pragma once

#include "base/containers/kt_vector.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "gfx/ios/kt_gl_calls.h"
#include "gfx/kt_gfx.h"

class KtGfxShell;
class KtIAllocPool;

// Receives presented frames read back from the device's screen (the frame dumper).
class KtGfxFrameSink {
public:
  virtual ~KtGfxFrameSink() = default;
  // Whether the frame about to be presented (counted from 0) is wanted; reading back costs a stall.
  virtual bool wantsFrame(uint64_t index) = 0;
  // RGBA rows, bottom row first.
  virtual void takeFrame(uint64_t index, const uint8_t* rgba, int32_t width, int32_t height) = 0;
};

// Objects come from the create calls and go back through the destroy call of the same kind. What
// the device lacks is answered inline in one of three ways: null from a create or map call,
// kUnsupported (1, no error recorded here), or kInvalid passed through KtError::setLast. A caller
// that checks the last error alone misses the first two.
class KtGfxIOS final : public KtGfx {
  KT_DECLARE_TYPE()

public:
  // Sizes m_units, so a unit number passed to the texture setters has a shadow entry only from 0
  // to 7.
  static constexpr uint32_t kTextureUnits = 8;
  static constexpr uint32_t kAttributes = 16;
  // Sizes m_backBuffers and is what getBackBufferCount answers, so back buffer indexes are 0 and
  // 1.
  static constexpr uint32_t kBackBuffers = 2;

  // Makes and initialises the device in allocator over the shell's context; null when the
  // allocation or a default state fails.
  static KtGfxIOS* create(KtIAllocPool* allocator, KtGfxShell& shell, const KtGlCalls::Backend& gl);
  // Null is accepted; answers 0.
  [[nodiscard]] static KtErrorCode destroy(KtGfxIOS* device);

  // Presents the external display's view (when there is one), then the device's; then hands the
  // device screen's pixels to the frame sink when it wants them.
  [[nodiscard]] KtErrorCode present();
  // Stores the flag and makes no GL call, so it can be set at any time and matters to later draws
  // only.
  void setDrawFirstPrimitiveOnly(bool on) { m_drawFirstPrimitiveOnly = on; }
  // drawWantedOnly: frames the sink does not want, unless one of the next two is wanted, issue
  // no draw calls (they are counted as drawn). For headless runs that keep only some frames: the
  // software rasteriser is most of a drawn frame's cost. The two frames before a wanted one are
  // drawn so that what carries from frame to frame has settled.
  void setFrameSink(KtGfxFrameSink* sink, bool drawWantedOnly = false);
  // Off: every binding reaches GL (the benchmark's reference for what shadowing saves).
  void setStateShadowing(bool on) { m_shadowing = on; }
  bool isEs3() const { return m_es3; }
  // The shadow of the GL state lives in this class. A binding made directly through this reference
  // leaves m_units, m_activeUnit and m_boundFramebuffer as they were, and a later bind through the
  // device may then be dropped as a repeat. Restore what you change, or call resetState
  // afterwards.
  KtGlCalls& gl() { return m_gl; }
  KtIAllocPool* allocator() const { return m_allocator; }
  uint64_t framesPresented() const { return m_framesPresented; }

  // Context operations.
  [[nodiscard]] KtErrorCode resetState() override;
  [[nodiscard]] KtErrorCode clear(uint32_t flags, const uint32_t* colour, float depth, int32_t stencil) override;
  [[nodiscard]] KtErrorCode draw(uint32_t firstVertex, uint32_t primitiveCount) override;
  [[nodiscard]] KtErrorCode drawIndexed(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex) override;
  [[nodiscard]] KtErrorCode drawInstanced(uint32_t firstVertex, uint32_t primitiveCount, uint32_t instanceCount) override;
  [[nodiscard]] KtErrorCode drawIndexedInstanced(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex,
                                   uint32_t instanceCount) override;
  [[nodiscard]] KtErrorCode setVertexBuffer(uint32_t stream, KtGfxVertexBuffer* buffer, uint32_t stride, uint32_t offset) override;
  [[nodiscard]] KtErrorCode setIndexBuffer(KtGfxIndexBuffer* buffer) override;
  [[nodiscard]] KtErrorCode setPrimitiveTopology(uint32_t topology) override;
  [[nodiscard]] KtErrorCode setRasteriserState(KtGfxRasteriserState* state) override;
  [[nodiscard]] KtErrorCode setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
  [[nodiscard]] KtErrorCode setScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  [[nodiscard]] KtErrorCode setBlendState(KtGfxBlendState* state, const uint32_t* blendColour) override;
  [[nodiscard]] KtErrorCode setDepthStencilState(KtGfxDepthStencilState* state, uint32_t stencilReference) override;
  [[nodiscard]] KtErrorCode setBoundVertexShader(KtGfxBoundVertexShader* shader) override;
  [[nodiscard]] KtErrorCode setVSConstantBlock(KtGfxVSConstantBlock* block, const void* data) override;
  [[nodiscard]] KtErrorCode setVSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) override;
  // The vertex stage refuses samplers, 1D and 3D textures as invalid calls and passes the code
  // through KtError::setLast. The pixel-stage counterparts below return 1 directly, so the same
  // mistake looks different depending on the stage.
  [[nodiscard]] KtErrorCode setVSSampler(int32_t, KtGfxSamplerState*) override { return KtError::setLast(KtErr::kInvalid); }
  [[nodiscard]] KtErrorCode setVSTexture1D(int32_t, KtGfxTexture1D*) override { return KtError::setLast(KtErr::kInvalid); }
  [[nodiscard]] KtErrorCode setVSTexture2D(int32_t unit, KtGfxTexture2D* texture) override;
  [[nodiscard]] KtErrorCode setVSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) override;
  [[nodiscard]] KtErrorCode setVSTexture3D(int32_t, KtGfxTexture3D*) override { return KtError::setLast(KtErr::kInvalid); }
  [[nodiscard]] KtErrorCode setPixelShader(KtGfxPixelShader* shader) override;
  [[nodiscard]] KtErrorCode setPSConstantBlock(KtGfxPSConstantBlock* block, const void* data) override;
  [[nodiscard]] KtErrorCode setPSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) override;
  // Sampling follows each texture's own settings: answers 1 and changes nothing.
  [[nodiscard]] KtErrorCode setPSSampler(int32_t, KtGfxSamplerState*) override { return KtGfxCode::kUnsupported; }
  // createTexture1D and createTexture3D answer null, so this device has no such texture to bind
  // here. The answer is non-zero and the unit keeps what it had.
  [[nodiscard]] KtErrorCode setPSTexture1D(int32_t, KtGfxTexture1D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode setPSTexture2D(int32_t unit, KtGfxTexture2D* texture) override;
  [[nodiscard]] KtErrorCode setPSTexture3D(int32_t, KtGfxTexture3D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode setPSTextureCube(int32_t unit, KtGfxTextureCube* texture) override;
  [[nodiscard]] KtErrorCode setPSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) override;
  // Changes no unit and answers 1, although 3D render targets have a create and destroy pair of
  // their own. Being able to hold such a target does not mean a pixel shader can sample it.
  [[nodiscard]] KtErrorCode setPSRenderTarget3D(int32_t, KtGfxRenderTarget3D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode setPSRenderTargetCube(int32_t unit, KtGfxRenderTargetCube* target) override;
  [[nodiscard]] KtErrorCode setPSRenderTargetDepth(int32_t unit, KtGfxRenderTargetDepth* target) override;
  // Depth targets get sampled storage: ES 3, or ES 2 with its depth-texture extension.
  bool hasDepthTextures() const { return m_features.depthTextures; }
  [[nodiscard]] KtErrorCode setFrontFace(uint32_t winding) override;
  [[nodiscard]] KtErrorCode reservedStateOperation() override { return KtError::setLast(KtErr::kInvalid); }
  [[nodiscard]] KtErrorCode setRenderTargetSetup(KtGfxRenderTargetSetup* setup, uint32_t resetState) override;
  [[nodiscard]] KtErrorCode discardRenderTarget() override;

  // Device operations.
  uint32_t getBackBufferCount() const override { return kBackBuffers; }
  KtGfxBackBuffer* getBackBuffer(uint32_t index) override;
  [[nodiscard]] KtErrorCode resolveToRenderTarget2D(KtGfxMSAARenderTarget* source, KtGfxRenderTarget2D* target,
                                      uint32_t flags) override;
  [[nodiscard]] KtErrorCode reservedResolveA() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode reservedResolveB() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode resolveToBackBuffer(KtGfxMSAARenderTarget* source, KtGfxBackBuffer* target) override;
  [[nodiscard]] KtErrorCode reservedDeviceOperationA() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode reservedDeviceOperationB() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode reservedDeviceOperationC() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode reservedDeviceOperationD() override { return KtGfxCode::kUnsupported; }

  // A value-initialised record, whatever the description says. For 1D and 3D textures it goes with
  // creation answering null; for cube textures and the render targets below, creation is a
  // separate question, so don't read an empty answer as a refusal.
  KtGfxMemoryRequirements getTexture1DRequirements(const KtGfxTexture1DDesc&) override { return {}; }
  KtGfxMemoryRequirements getTexture2DRequirements(const KtGfxTexture2DDesc& desc) override;
  KtGfxMemoryRequirements getTexture3DRequirements(const KtGfxTexture3DDesc&) override { return {}; }
  KtGfxMemoryRequirements getTextureCubeRequirements(const KtGfxTextureCubeDesc&) override { return {}; }
  // Counts 4 bytes a pixel without looking at the format: 64 x 32 gives 8192, with 128 as the
  // second value. A size here is no promise of an object, since createCPUTexture2D answers null.
  KtGfxMemoryRequirements getCPUTexture2DRequirements(const KtGfxCPUTexture2DDesc& desc) override {
    return {desc.width * desc.height * 4, 128};
  }
  KtGfxMemoryRequirements getRenderTarget2DRequirements(const KtGfxRenderTarget2DDesc&) override { return {}; }
  KtGfxMemoryRequirements getRenderTarget3DRequirements(const KtGfxRenderTarget3DDesc&) override { return {}; }
  KtGfxMemoryRequirements getRenderTargetCubeRequirements(const KtGfxRenderTargetCubeDesc&) override { return {}; }
  KtGfxMemoryRequirements getRenderTargetDepthRequirements(const KtGfxRenderTargetDepthDesc&) override { return {}; }
  KtGfxMemoryRequirements getDepthStencilTargetRequirements(const KtGfxDepthStencilTargetDesc&) override {
    return {};
  }
  KtGfxMemoryRequirements getMSAARenderTargetRequirements(const KtGfxMSAARenderTargetDesc&) override { return {}; }
  // The requested byte count is passed on unrounded, with 4 beside it: a request for 102 bytes
  // answers {102, 4}. Index buffers do the same.
  KtGfxMemoryRequirements getVertexBufferRequirements(const KtGfxVertexBufferDesc& desc) override {
    return {desc.byteSize, 4};
  }
  KtGfxMemoryRequirements getIndexBufferRequirements(const KtGfxIndexBufferDesc& desc) override {
    return {desc.byteSize, 4};
  }

  // 1 when bit 24 of the format-like word is clear, for the kinds that look at it; 0 otherwise.
  uint32_t checkTexture1DDesc(const KtGfxTexture1DDesc&) override { return 0; }
  uint32_t checkTexture2DDesc(const KtGfxTexture2DDesc&) override { return 0; }
  uint32_t checkTexture3DDesc(const KtGfxTexture3DDesc&) override { return 0; }
  uint32_t checkTextureCubeDesc(const KtGfxTextureCubeDesc&) override { return 0; }
  uint32_t checkCPUTexture2DDesc(const KtGfxCPUTexture2DDesc& desc) override { return bit24Clear(desc.format); }
  uint32_t checkRenderTarget2DDesc(const KtGfxRenderTarget2DDesc&) override { return 0; }
  uint32_t checkRenderTarget3DDesc(const KtGfxRenderTarget3DDesc&) override { return 0; }
  // This description is an array of words, so the word at index 1 is tested where the other kinds
  // have a named format field.
  uint32_t checkRenderTargetCubeDesc(const KtGfxRenderTargetCubeDesc& desc) override {
    return bit24Clear(desc.words[1]);
  }
  uint32_t checkRenderTargetDepthDesc(const KtGfxRenderTargetDepthDesc& desc) override {
    return bit24Clear(desc.format);
  }
  uint32_t checkDepthStencilTargetDesc(const KtGfxDepthStencilTargetDesc& desc) override {
    return bit24Clear(desc.format);
  }
  uint32_t checkMSAARenderTargetDesc(const KtGfxMSAARenderTargetDesc& desc) override {
    return bit24Clear(desc.format);
  }
  uint32_t checkMSAADepthStencilTargetDesc(const KtGfxMSAADepthStencilTargetDesc&) override { return 0; }
  uint32_t checkVertexBufferDesc(const KtGfxVertexBufferDesc&) override { return 0; }
  uint32_t checkIndexBufferDesc(const KtGfxIndexBufferDesc&) override { return 0; }

  // Null here comes without an error being recorded, so the pointer itself is what a caller has to
  // test.
  KtGfxTexture1D* createTexture1D(const KtGfxTexture1DDesc*, const KtGfxInitialData*) override { return nullptr; }
  KtGfxTexture2D* createTexture2D(const KtGfxTexture2DDesc* desc, const KtGfxInitialData* data) override;
  KtGfxTexture3D* createTexture3D(const KtGfxTexture3DDesc*, const KtGfxInitialData*) override { return nullptr; }
  KtGfxTextureCube* createTextureCube(const KtGfxTextureCubeDesc* desc, const KtGfxInitialData* data) override;
  KtGfxCPUTexture2D* createCPUTexture2D(const KtGfxCPUTexture2DDesc*, const KtGfxInitialData*) override {
    return nullptr;
  }
  KtGfxRenderTarget2D* createRenderTarget2D(const KtGfxRenderTarget2DDesc* desc) override;
  KtGfxRenderTarget3D* createRenderTarget3D(const KtGfxRenderTarget3DDesc* desc) override;
  KtGfxRenderTargetCube* createRenderTargetCube(const KtGfxRenderTargetCubeDesc* desc) override;
  KtGfxRenderTargetDepth* createRenderTargetDepth(const KtGfxRenderTargetDepthDesc* desc) override;
  KtGfxDepthStencilTarget* createDepthStencilTarget(const KtGfxDepthStencilTargetDesc* desc) override;
  KtGfxMSAARenderTarget* createMSAARenderTarget(const KtGfxMSAARenderTargetDesc* desc) override;
  KtGfxMSAADepthStencilTarget* createMSAADepthStencilTarget(const KtGfxMSAADepthStencilTargetDesc* desc) override;
  KtGfxRenderTargetSetup* createRenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) override;
  KtGfxRenderTargetSetup* createMultiRenderTargetSetup(const KtGfxMultiRenderTargetDesc* desc) override;
  KtGfxRenderTargetSetup* createMultiRenderTargetSetupWithDepth(const KtGfxRenderTargetSetupDesc* desc) override;
  KtGfxRenderTargetSetup* createRenderTargetSetupCube(const KtGfxRenderTargetSetupDesc* desc) override;
  KtGfxRenderTargetSetup* createMSAARenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) override;
  KtGfxRenderTargetSetup* createBackBufferSetup(const KtGfxBackBufferSetupDesc* desc) override;
  KtGfxVSConstantBlock* createVSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) override;
  KtGfxPSConstantBlock* createPSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) override;
  KtGfxVertexBuffer* createVertexBuffer(const KtGfxVertexBufferDesc* desc, const KtGfxInitialData* data) override;
  KtGfxIndexBuffer* createIndexBuffer(const KtGfxIndexBufferDesc* desc, const KtGfxInitialData* data) override;
  KtGfxVertexShader* createVertexShader(const char* source, uint32_t length) override;
  KtGfxPixelShader* createPixelShader(const char* source, uint32_t length) override;
  // The order is fixed by the arguments: a vertex shader first, then a layout made against that
  // shader, then createBoundVertexShader with both. The bound object is what setBoundVertexShader
  // takes; there is no call that binds a vertex shader or a layout alone.
  KtGfxVertexLayout* createVertexLayout(const KtGfxVertexElement* elements, uint32_t count,
                                        KtGfxVertexShader* shader) override;
  KtGfxBoundVertexShader* createBoundVertexShader(KtGfxVertexShader* shader, KtGfxVertexLayout* layout) override;
  KtGfxSamplerState* createSamplerState(const KtGfxSamplerDesc* desc) override;
  KtGfxRasteriserState* createRasteriserState(const KtGfxRasteriserDesc* desc) override;
  KtGfxBlendState* createBlendState(const KtGfxBlendDesc* desc) override;
  KtGfxDepthStencilState* createDepthStencilState(const KtGfxDepthStencilDesc* desc) override;

  // Kinds this device never creates answer KtGfxCode::kUnsupported.
  [[nodiscard]] KtErrorCode reservedDestroyOperation() override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode destroyTexture1D(KtGfxTexture1D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode destroyTexture2D(KtGfxTexture2D* object) override;
  [[nodiscard]] KtErrorCode destroyTexture3D(KtGfxTexture3D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode destroyTextureCube(KtGfxTextureCube* object) override;
  [[nodiscard]] KtErrorCode destroyCPUTexture2D(KtGfxCPUTexture2D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode destroyRenderTarget2D(KtGfxRenderTarget2D* object) override;
  [[nodiscard]] KtErrorCode destroyRenderTarget3D(KtGfxRenderTarget3D* object) override;
  [[nodiscard]] KtErrorCode destroyRenderTargetCube(KtGfxRenderTargetCube* object) override;
  [[nodiscard]] KtErrorCode destroyRenderTargetDepth(KtGfxRenderTargetDepth* object) override;
  [[nodiscard]] KtErrorCode destroyDepthStencilTarget(KtGfxDepthStencilTarget* object) override;
  [[nodiscard]] KtErrorCode destroyMSAARenderTarget(KtGfxMSAARenderTarget* object) override;
  [[nodiscard]] KtErrorCode destroyMSAADepthStencilTarget(KtGfxMSAADepthStencilTarget* object) override;
  [[nodiscard]] KtErrorCode destroyRenderTargetSetup(KtGfxRenderTargetSetup* object) override;
  [[nodiscard]] KtErrorCode destroyVSConstantBlock(KtGfxVSConstantBlock* object) override;
  [[nodiscard]] KtErrorCode destroyPSConstantBlock(KtGfxPSConstantBlock* object) override;
  [[nodiscard]] KtErrorCode destroyVertexBuffer(KtGfxVertexBuffer* object) override;
  [[nodiscard]] KtErrorCode destroyIndexBuffer(KtGfxIndexBuffer* object) override;
  [[nodiscard]] KtErrorCode destroyVertexShader(KtGfxVertexShader* object) override;
  [[nodiscard]] KtErrorCode destroyPixelShader(KtGfxPixelShader* object) override;
  [[nodiscard]] KtErrorCode destroyVertexLayout(KtGfxVertexLayout* object) override;
  [[nodiscard]] KtErrorCode destroyBoundVertexShader(KtGfxBoundVertexShader* object) override;
  [[nodiscard]] KtErrorCode destroySamplerState(KtGfxSamplerState* object) override;
  [[nodiscard]] KtErrorCode destroyRasteriserState(KtGfxRasteriserState* object) override;
  [[nodiscard]] KtErrorCode destroyBlendState(KtGfxBlendState* object) override;
  [[nodiscard]] KtErrorCode destroyDepthStencilState(KtGfxDepthStencilState* object) override;

  // Textures cannot be mapped on this device, so their contents have to be given as initial data
  // at creation. Vertex and index buffers are the two kinds that can be mapped.
  KtGfxMappedTexture1D* mapTexture1D(const KtGfxMapRequest*) override { return nullptr; }
  KtGfxMappedTexture2D* mapTexture2D(const KtGfxMapRequest*) override { return nullptr; }
  KtGfxMappedTexture3D* mapTexture3D(const KtGfxMapRequest*) override { return nullptr; }
  KtGfxMappedTextureCube* mapTextureCube(const KtGfxMapRequest*) override { return nullptr; }
  KtGfxMappedCPUTexture2D* mapCPUTexture2D(const KtGfxMapRequest*) override { return nullptr; }
  // A ninth outstanding mapping of one kind answers null.
  KtGfxMappedVertexBuffer* mapVertexBuffer(const KtGfxMapRequest* request) override;
  // Index mappings have their own pool, so eight vertex mappings still outstanding leave all eight
  // index mappings available.
  KtGfxMappedIndexBuffer* mapIndexBuffer(const KtGfxMapRequest* request) override;
  // No texture mapping is ever handed out, so there is nothing to take back; the answer is 1, not
  // the 22 a stray buffer mapping gets.
  [[nodiscard]] KtErrorCode unmapTexture1D(KtGfxMappedTexture1D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode unmapTexture2D(KtGfxMappedTexture2D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode unmapTexture3D(KtGfxMappedTexture3D*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode unmapTextureCube(KtGfxMappedTextureCube*) override { return KtGfxCode::kUnsupported; }
  [[nodiscard]] KtErrorCode unmapCPUTexture2D(KtGfxMappedCPUTexture2D*) override { return KtGfxCode::kUnsupported; }
  // 22 for a mapping that is not outstanding (unmapped already, or never handed out).
  [[nodiscard]] KtErrorCode unmapVertexBuffer(KtGfxMappedVertexBuffer* mapping) override;
  [[nodiscard]] KtErrorCode unmapIndexBuffer(KtGfxMappedIndexBuffer* mapping) override;

  // Hands out the device's live counters, not a snapshot. The pointer stays good for the device's
  // lifetime, but its numbers move with later draws and are overwritten by resetFrameStatistics,
  // so copy them before a reset.
  KtGfxFrameStatistics* getFrameStatistics() override { return &m_statistics; }
  [[nodiscard]] KtErrorCode resetFrameStatistics() override {
    m_statistics = KtGfxFrameStatistics{};
    return 0;
  }
  void setBrightness(float brightness) override;
  void setClient(void*) override {}

  // Construction cannot report a failure and is not enough by itself: the private initialise has
  // to follow. Use create, which does both and answers null when the second step fails.
  KtGfxIOS(KtIAllocPool* allocator, KtGfxShell& shell, const KtGlCalls::Backend& gl);
  ~KtGfxIOS() override;

  // Slots per shader stage: vertex and pixel blocks have separate arrays of this length.
  static constexpr uint32_t kConstantSlots = 32;
  static constexpr uint32_t kMappings = 8;

  // Bits per pixel of a texture format code; 0 outside the table.
  static uint32_t formatBits(uint32_t format);
  // Bytes of one level of that format.
  static uint64_t levelSize(uint32_t format, uint32_t width, uint32_t height);

private:
  // The shadow of one texture unit. GL keeps a 2D and a cube binding side by side in each unit, so
  // the name alone does not say which target it was bound to; a repeat is a match of both fields.
  // Name 0 is GL's own value for no texture object.
  struct TextureUnit {
    GLuint name = 0;
    bool cube = false;
  };
  // What the context offers, read once from its version and extension string.
  struct Features {
    // Everything starts as not offered, so before readFeatures has run the device behaves as on
    // the plainest context; hasDepthTextures, for one, answers false.
    bool bgra = false;
    bool discard = false;
    bool pipelines = false;
    float maxAnisotropy = 0.0f;
    bool depthTextures = false;  // ES 3, or ES 2's depth-texture extension
  };

  // The sense is inverted: a set bit answers 0. The mask is 1 << 24, so 0x01000005 gives 0 and
  // 0x00000005 gives 1.
  static uint32_t bit24Clear(uint32_t word) { return (word & 0x1000000u) == 0 ? 1u : 0u; }
  // create turns a failure here into null, so code that holds a device from create may rely on the
  // default states being there.
  [[nodiscard]] KtErrorCode initialise();
  void readFeatures();
  [[nodiscard]] KtErrorCode createDefaultStates();
  // Takes cube beside the name because a TextureUnit records both, and because GL needs the target
  // to bind to. unit is signed as in the public setters, so the valid range has to be held at both
  // ends, 0 and kTextureUnits - 1.
  [[nodiscard]] KtErrorCode bindUnit(int32_t unit, GLuint name, bool cube);
  void bindFramebuffer(GLuint framebuffer);
  // GL sets the compare function, reference and mask in one call. A change of the reference alone
  // therefore means issuing the state's functions again, which is why the reference travels beside
  // the state.
  void applyStencilFunctions(const KtGfxDepthStencilStateIOS& state, uint32_t reference);
  // GL counts window rows from the bottom, so a rectangle given by its top edge can be placed only
  // with the height of the target being drawn to.
  int32_t targetHeight() const;
  // A GL attribute pointer remembers the array buffer that was bound when it was set. Binding
  // another buffer later does not move attributes already set up, so they have to be set again
  // before the next draw.
  void setUpAttributes();
  // Attributes in place; false when the draw must be skipped.
  bool readyToDraw();
  // Decides once for a whole frame, so a frame is never half drawn. It has to look two frames
  // ahead: with frame 10 the only one wanted, frames 8, 9 and 10 are drawn and frame 7 is skipped.
  void updateSkipDraws();
  // True when this frame's draw calls go unissued: the draw is counted as if made.
  bool skipDraw(uint32_t primitiveCount);
  void refreshBackBuffer(KtGfxBackBufferIOS& record, VyrView* view);
  // GL fills a texture through a binding, so an upload displaces what the active unit held.
  // Without putting that texture back, the next draw would sample the uploaded one while m_units
  // still names the other.
  void restoreTexture2D();
  // GL may hand a deleted name out again. If unit 3 still shadowed a deleted texture 7 and a new
  // texture got the name 7, binding it would look like a repeat and be dropped, leaving the unit
  // without it. Every unit that holds the name has to let go of it.
  void forgetTexture(GLuint name, bool cube);
  void readBackFrame(VyrView& view);
  // One body for the blend, rasteriser and depth-stencil lists. The list comes by mutable
  // reference because releasing a state can change it; the state must belong to the list passed
  // with it.
  template <class T>
  [[nodiscard]] KtErrorCode releaseShared(KtVector<T*>& list, T* state);

  uint32_t levelDrop();
  bool formatUploadable(uint32_t format) const;
  // size is 32 bits while levelSize answers 64, so the result has to be checked before it is
  // narrowed: 65536 x 65536 at 32 bits a pixel is 2^34 bytes and would become 0.
  bool uploadLevel(GLenum target, GLint level, uint32_t format, uint32_t w, uint32_t h, const uint8_t* data,
                   uint32_t size);
  KtGfxRenderTargetSetupIOS* beginSetup(int32_t width, int32_t height, uint8_t flagA);
  // Takes the record beginSetup made and answers a record again; go on with the answer, not with
  // the pointer passed in.
  KtGfxRenderTargetSetupIOS* finishSetup(KtGfxRenderTargetSetupIOS* setup, bool stayBound);
  KtGfxRenderTargetSetupIOS* makeSizeOnlySetup(int32_t width, int32_t height);
  KtGfxRenderTargetSetup* createDepthOnlySetup(const KtGfxRenderTargetSetupDesc* desc);
  // Both sizes are given, so source and target can differ. ES 3 refuses that for a multisampled
  // source, whose two rectangles must be the same.
  void blitFramebuffers(GLuint from, GLuint to, GLint fromWidth, GLint fromHeight, GLint toWidth, GLint toHeight);

  // The slot array is an argument so that the same code serves m_vsBlocks and m_psBlocks, each
  // kConstantSlots long. A block has to be released with the array it was created in.
  KtGfxConstantBlockIOS* createConstantBlock(KtGfxConstantBlockIOS& block, KtGfxConstantBlockIOS** slots,
                                             const KtGfxConstantEntry* entries, uint32_t count);
  void releaseConstantBlock(KtGfxConstantBlockIOS& block, KtGfxConstantBlockIOS** slots);
  // Preamble and text come with lengths of their own, as GL accepts a source in several pieces;
  // they need not be joined first. GL never names a program 0, which leaves 0 free to mean
  // failure.
  GLuint buildProgram(GLenum kind, const char* preamble, uint32_t preambleLength, const char* text, uint32_t length);
  bool reflectUniforms(KtGfxShaderProgramIOS& shader, bool vertex);
  template <class Shader>
  Shader* createShader(KtVector<Shader*>& cache, bool vertex, const char* source, uint32_t length);
  void releaseShader(KtGfxShaderProgramIOS& shader);
  // Uniform values belong to the GL program, so constants set while another shader was bound are
  // missing from this one until pushed. The generation tells whether that happened: a new shader
  // holds 0 and the stage counters start at 1, so the first bind finds a difference and pushes.
  void pushConstants(KtGfxShaderProgramIOS& shader, uint32_t generation, bool vertex);
  void uploadConstant(GLuint program, const KtGfxUniformIOS& uniform, const void* data, GLsizei count);

  // Mapping in ES 3 needs a length, while the ES 2 extension maps the whole buffer; byteSize is
  // there for the first.
  void* mapBuffer(GLenum target, GLuint buffer, uint32_t byteSize);
  void unmapBuffer(GLenum target, GLuint buffer);
  // Compares addresses with the entries from freeCount to the end of the pool, so a stale pointer
  // can be tested without being read. With freeCount 5, entries 5, 6 and 7 are outstanding and a
  // mapping in entry 2 is not.
  template <class Mapping>
  bool isOutstanding(Mapping* const* pool, uint32_t freeCount, const Mapping* mapping) const;
  // The free entries must stay together at the front. With freeCount 5 and the mapping in entry 7,
  // entries 5 and 7 have to trade places before the count becomes 6; raising the count alone would
  // free entry 5, which is still in use.
  template <class Mapping>
  void returnMapping(Mapping** pool, uint32_t& freeCount, Mapping* mapping);
  [[nodiscard]] KtErrorCode createMappings();

  KtIAllocPool* m_allocator;
  // Held by reference, so the shell has to outlive the device.
  KtGfxShell& m_shell;
  KtGlCalls m_gl;
  // Part of the device itself, so these records live as long as it does and have no destroy call.
  KtGfxBackBufferIOS m_backBuffers[kBackBuffers];
  KtGfxIndexBufferIOS* m_indexBuffer = nullptr;
  // One buffer with one offset and one stride, not a set per stream: all attributes of a draw come
  // from it.
  KtGfxVertexBufferIOS* m_vertexBuffer = nullptr;
  uint32_t m_vertexOffset = 0;
  uint32_t m_stride = 0;
  // Kept beside m_drawMode, which is the same choice in GL's terms, so the two must change
  // together. Draws are given in primitives and GL wants vertices, which depends on the topology:
  // 10 triangles of a list are 30 vertices.
  uint32_t m_topology = kGfxTriangleList;
  GLenum m_drawMode = GL_TRIANGLES;
  // Null at first, so no bound shader matches the key and the first draw sets its attributes up.
  KtGfxBoundVertexShaderIOS* m_setUpShader = nullptr;  // attribute set-up key: shader and offset
  uint32_t m_setUpOffset = 0;
  KtGfxBoundVertexShaderIOS* m_boundVertexShader = nullptr;
  KtGfxPixelShaderIOS* m_pixelShader = nullptr;
  KtGfxRenderTargetSetupIOS* m_renderTargetSetup = nullptr;
  uint32_t m_enabledAttributes = 0;
  // A new GL context also starts with unit 0 active, so the shadow is right before the first
  // switch.
  uint32_t m_activeUnit = 0;
  TextureUnit m_units[kTextureUnits];
  KtGfxBlendStateIOS* m_blendState = nullptr;
  KtGfxRasteriserStateIOS* m_rasteriserState = nullptr;
  KtGfxDepthStencilStateIOS* m_depthStencilState = nullptr;
  // The word itself, not the pointer setBlendState is given, so the caller's colour need not
  // outlive the call.
  uint32_t m_blendColour = 0;
  uint32_t m_stencilReference = 0;
  // 0 cannot stand for unknown, as it is a real framebuffer name in GL. Starting from ~0 lets the
  // first bind through, whichever framebuffer it names.
  GLuint m_boundFramebuffer = ~0u;  // ~0: not known
  KtGfxBlendStateIOS* m_defaultBlend = nullptr;
  KtGfxRasteriserStateIOS* m_defaultRasteriser = nullptr;
  KtGfxDepthStencilStateIOS* m_defaultDepthStencil = nullptr;
  KtVector<KtGfxDepthStencilStateIOS*> m_depthStencilStates;
  KtVector<KtGfxBlendStateIOS*> m_blendStates;
  KtVector<KtGfxRasteriserStateIOS*> m_rasteriserStates;
  KtVector<KtGfxVertexShaderIOS*> m_vertexShaders;  // shared by source
  KtVector<KtGfxPixelShaderIOS*> m_pixelShaders;
  KtGfxConstantBlockIOS* m_vsBlocks[kConstantSlots] = {};
  KtGfxConstantBlockIOS* m_psBlocks[kConstantSlots] = {};
  // Start at 1, above every shader's 0: a shader's first bind always takes its values and units.
  uint32_t m_vsGeneration = 1;
  uint32_t m_psGeneration = 1;
  // A GL pipeline object joins separately linked vertex and pixel programs; 0 while there is none.
  GLuint m_pipeline = 0;
  // Free mappings are [0, free count); the outstanding ones above.
  KtGfxMappedVertexBufferIOS* m_vertexMappings[kMappings] = {};
  KtGfxMappedIndexBufferIOS* m_indexMappings[kMappings] = {};
  // Both counts start at 0, which reads as every mapping being outstanding, so none can be handed
  // out until createMappings has filled the pools.
  uint32_t m_freeVertexMappings = 0;
  uint32_t m_freeIndexMappings = 0;
  Features m_features;
  KtGfxFrameStatistics m_statistics;
  KtGfxFrameSink* m_frameSink = nullptr;
  // Kept with its size from one read-back to the next. A frame takes 4 bytes a pixel, so 640 x 960
  // needs 2457600, and a larger view needs a larger buffer before the pixels are read.
  uint8_t* m_readBack = nullptr;
  uint32_t m_readBackSize = 0;
  uint64_t m_framesPresented = 0;
  bool m_drawFirstPrimitiveOnly = false;
  // The caller's standing wish from setFrameSink; m_skipDraws below is what it comes to for the
  // current frame.
  bool m_drawWantedOnly = false;
  bool m_skipDraws = false;  // this frame's draw calls go unissued
  bool m_es3 = false;
  bool m_shadowing = true;
};
