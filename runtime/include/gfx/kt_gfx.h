// The graphics device: the immediate rendering context (state, binding, drawing, render-target
// selection) and the factory of every graphics object. Used from the render thread only.
#pragma once

#include "gfx/kt_gfx_object.h"

// Rendering operations, shared by the immediate and deferred contexts. Codes: 0 success, 22 a bad
// argument, 14 a missing object, KtGfxCode::kUnsupported what the device does not do.
class KtGfxContext : public KtGfxObject {
  // The operations work like a state machine: the set calls choose buffers, shaders and states,
  // and the draw calls use whatever is set at that moment. Each one answers a code marked
  // nodiscard, so a caller that drops it gets a warning.
  KT_DECLARE_TYPE()

public:
  // Default states, triangle lists, nothing bound.
  [[nodiscard]] virtual KtErrorCode resetState() = 0;
  // flags: kGfxClearColour, kGfxClearDepth, kGfxClearStencil; colour packed (red in bits 0-7).
  [[nodiscard]] virtual KtErrorCode clear(uint32_t flags, const uint32_t* colour, float depth, int32_t stencil) = 0;
  // Counts primitives and not vertices, so the number of vertices depends on the topology in
  // force. A primitiveCount of 2 reads 6 vertices as a triangle list but 4 as a triangle strip,
  // where each triangle after the first adds one vertex.
  [[nodiscard]] virtual KtErrorCode draw(uint32_t firstVertex, uint32_t primitiveCount) = 0;
  // 0 and nothing drawn without an index buffer; 22 for a non-zero base vertex.
  [[nodiscard]] virtual KtErrorCode drawIndexed(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex) = 0;
  // primitiveCount is per instance: 2 primitives and 10 instances make 20. The GL layer lists
  // DrawArrays and DrawElements but no instanced form, so callers should be ready for
  // KtGfxCode::kUnsupported.
  [[nodiscard]] virtual KtErrorCode drawInstanced(uint32_t firstVertex, uint32_t primitiveCount, uint32_t instanceCount) = 0;
  // Combines the arguments of drawIndexed and drawInstanced, and the same readiness for an
  // unsupported answer applies.
  [[nodiscard]] virtual KtErrorCode drawIndexedInstanced(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex,
                                           uint32_t instanceCount) = 0;
  // The stride comes from the bound vertex shader; stream and stride are not used.
  [[nodiscard]] virtual KtErrorCode setVertexBuffer(uint32_t stream, KtGfxVertexBuffer* buffer, uint32_t stride, uint32_t offset) = 0;
  // Bind a buffer before drawIndexed: without one that call still answers 0, so a forgotten bind
  // shows up as a missing object on screen and not as an error code.
  [[nodiscard]] virtual KtErrorCode setIndexBuffer(KtGfxIndexBuffer* buffer) = 0;
  // 22 outside kGfxPointList..kGfxTriangleStrip.
  [[nodiscard]] virtual KtErrorCode setPrimitiveTopology(uint32_t topology) = 0;
  // Set this after setRenderTargetSetup when that call is given resetState 1, because the reset
  // puts the default states back over it.
  [[nodiscard]] virtual KtErrorCode setRasteriserState(KtGfxRasteriserState* state) = 0;
  // Takes a corner and a size, whereas setScissorRect takes four edges: a box 200 wide and 100
  // high at 100, 50 is 100, 50, 200, 100 here and 100, 50, 300, 150 there. Selecting a render
  // target sets the viewport to the whole target, so a smaller one must be set afterwards.
  [[nodiscard]] virtual KtErrorCode setViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // A top-left rectangle; the device converts it to the target's bottom-left origin.
  [[nodiscard]] virtual KtErrorCode setScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // The constant colour is passed beside the state and not stored in it, so one state object can
  // serve draws with different colours. GL likewise sets it by a call of its own, BlendColor.
  [[nodiscard]] virtual KtErrorCode setBlendState(KtGfxBlendState* state, const uint32_t* blendColour) = 0;
  // The reference travels with the state because GL takes it in the same call as the compare
  // function and mask, StencilFuncSeparate. One state object can thus be used with several
  // reference values.
  [[nodiscard]] virtual KtErrorCode setDepthStencilState(KtGfxDepthStencilState* state, uint32_t stencilReference) = 0;
  // Supplies the stride for setVertexBuffer, so the layout of the vertex data changes with this
  // call even when the buffer stays the same. The object comes from createBoundVertexShader, which
  // joins a shader to a layout.
  [[nodiscard]] virtual KtErrorCode setBoundVertexShader(KtGfxBoundVertexShader* shader) = 0;
  // The block says which constants are meant and data holds their values, so one block can be set
  // again with new data for each draw.
  [[nodiscard]] virtual KtErrorCode setVSConstantBlock(KtGfxVSConstantBlock* block, const void* data) = 0;
  [[nodiscard]] virtual KtErrorCode setVSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) = 0;
  // The GL layer has TexParameteri but no sampler objects, so filter and wrap settings can only be
  // written to the texture itself. A texture used with two samplers in turn needs its parameters
  // written again at each change.
  [[nodiscard]] virtual KtErrorCode setVSSampler(int32_t unit, KtGfxSamplerState* sampler) = 0;
  // OpenGL ES has no one-dimensional texture target, so a device on it cannot map this directly to
  // a GL target.
  [[nodiscard]] virtual KtErrorCode setVSTexture1D(int32_t unit, KtGfxTexture1D* texture) = 0;
  [[nodiscard]] virtual KtErrorCode setVSTexture2D(int32_t unit, KtGfxTexture2D* texture) = 0;
  // Reads an earlier rendering as a texture. The target must not be the one being drawn into:
  // sampling a texture while rendering to it gives undefined results in GL.
  [[nodiscard]] virtual KtErrorCode setVSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) = 0;
  [[nodiscard]] virtual KtErrorCode setVSTexture3D(int32_t unit, KtGfxTexture3D* texture) = 0;
  // 14 for null.
  [[nodiscard]] virtual KtErrorCode setPixelShader(KtGfxPixelShader* shader) = 0;
  // The pixel stage has constants of its own; setting a block for the vertex stage does not stand
  // in for this call.
  [[nodiscard]] virtual KtErrorCode setPSConstantBlock(KtGfxPSConstantBlock* block, const void* data) = 0;
  [[nodiscard]] virtual KtErrorCode setPSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) = 0;
  // unit is signed here and in the texture calls. KtBlitter, for one, keeps its texture and
  // sampler units as int32_t members that start at -1.
  [[nodiscard]] virtual KtErrorCode setPSSampler(int32_t unit, KtGfxSamplerState* sampler) = 0;
  [[nodiscard]] virtual KtErrorCode setPSTexture1D(int32_t unit, KtGfxTexture1D* texture) = 0;
  [[nodiscard]] virtual KtErrorCode setPSTexture2D(int32_t unit, KtGfxTexture2D* texture) = 0;
  [[nodiscard]] virtual KtErrorCode setPSTexture3D(int32_t unit, KtGfxTexture3D* texture) = 0;
  // Cube textures, like 3D, cube and depth render targets, can be set for the pixel stage only;
  // the vertex stage has no matching call.
  [[nodiscard]] virtual KtErrorCode setPSTextureCube(int32_t unit, KtGfxTextureCube* texture) = 0;
  [[nodiscard]] virtual KtErrorCode setPSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) = 0;
  [[nodiscard]] virtual KtErrorCode setPSRenderTarget3D(int32_t unit, KtGfxRenderTarget3D* target) = 0;
  [[nodiscard]] virtual KtErrorCode setPSRenderTargetCube(int32_t unit, KtGfxRenderTargetCube* target) = 0;
  // Lets a shader read depth drawn earlier, as shadow mapping does. Select another target first,
  // for the same reason as with colour targets.
  [[nodiscard]] virtual KtErrorCode setPSRenderTargetDepth(int32_t unit, KtGfxRenderTargetDepth* target) = 0;
  // kGfxFrontClockwise or kGfxFrontCounterClockwise; 22 otherwise.
  [[nodiscard]] virtual KtErrorCode setFrontFace(uint32_t winding) = 0;
  // Kept for the operation table; no caller gives it a meaning.
  [[nodiscard]] virtual KtErrorCode reservedStateOperation() = 0;
  // resetState 1 also restores the default states; viewport and scissor cover the whole target.
  [[nodiscard]] virtual KtErrorCode setRenderTargetSetup(KtGfxRenderTargetSetup* setup, uint32_t resetState) = 0;
  // Gives up contents that nobody will read again. GL's InvalidateFramebuffer leaves the
  // attachments it names undefined, so a discard belongs after the last draw and never before a
  // later read of the same contents.
  [[nodiscard]] virtual KtErrorCode discardRenderTarget() = 0;
};

// A context that records for later submission; no device here creates one.
class KtGfxDeferredContext : public KtGfxContext {
  // Adds no operation and stays abstract, so a recording context would have to define every
  // operation of KtGfxContext.
  KT_DECLARE_TYPE()
};

// The device: the immediate context plus creation, destruction, mapping and the back buffers.
// Creation answers null on failure; every destroy accepts null.
class KtGfx : public KtGfxContext {
  // Since the device is itself a context, a KtGfx pointer can be passed wherever a KtGfxContext is
  // asked for, as in KtBlitter::flush.
  KT_DECLARE_TYPE()

public:
  // A count does not promise a screen behind each index, so a loop over the back buffers must
  // still test getBackBuffer for null.
  virtual uint32_t getBackBufferCount() const = 0;
  // Refreshed from its view; null for an index without a screen behind it.
  virtual KtGfxBackBuffer* getBackBuffer(uint32_t index) = 0;
  // Merges the samples of each pixel into one value, which is needed because setPSRenderTarget2D
  // takes the single-sample target and not the multisampled one. Resolve after the last draw into
  // source and before target is read, or the reader sees its earlier contents.
  [[nodiscard]] virtual KtErrorCode resolveToRenderTarget2D(KtGfxMSAARenderTarget* source, KtGfxRenderTarget2D* target,
                                              uint32_t flags) = 0;
  // The reserved operations are pure virtual like the rest, so a device class must define them too
  // before it can be instantiated.
  [[nodiscard]] virtual KtErrorCode reservedResolveA() = 0;
  [[nodiscard]] virtual KtErrorCode reservedResolveB() = 0;
  // Does the same for a picture that goes to the screen, so it has to come before the frame is
  // presented.
  [[nodiscard]] virtual KtErrorCode resolveToBackBuffer(KtGfxMSAARenderTarget* source, KtGfxBackBuffer* target) = 0;
  [[nodiscard]] virtual KtErrorCode reservedDeviceOperationA() = 0;
  [[nodiscard]] virtual KtErrorCode reservedDeviceOperationB() = 0;
  [[nodiscard]] virtual KtErrorCode reservedDeviceOperationC() = 0;
  [[nodiscard]] virtual KtErrorCode reservedDeviceOperationD() = 0;

  // The requirement queries take a description and no object, so memory can be planned before
  // anything is created.
  virtual KtGfxMemoryRequirements getTexture1DRequirements(const KtGfxTexture1DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getTexture2DRequirements(const KtGfxTexture2DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getTexture3DRequirements(const KtGfxTexture3DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getTextureCubeRequirements(const KtGfxTextureCubeDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getCPUTexture2DRequirements(const KtGfxCPUTexture2DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getRenderTarget2DRequirements(const KtGfxRenderTarget2DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getRenderTarget3DRequirements(const KtGfxRenderTarget3DDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getRenderTargetCubeRequirements(const KtGfxRenderTargetCubeDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getRenderTargetDepthRequirements(const KtGfxRenderTargetDepthDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getDepthStencilTargetRequirements(const KtGfxDepthStencilTargetDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getMSAARenderTargetRequirements(const KtGfxMSAARenderTargetDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getVertexBufferRequirements(const KtGfxVertexBufferDesc& desc) = 0;
  virtual KtGfxMemoryRequirements getIndexBufferRequirements(const KtGfxIndexBufferDesc& desc) = 0;

  // The checks answer a plain uint32_t and not a KtErrorCode, and they are not marked nodiscard,
  // so a dropped answer draws no warning.
  virtual uint32_t checkTexture1DDesc(const KtGfxTexture1DDesc& desc) = 0;
  virtual uint32_t checkTexture2DDesc(const KtGfxTexture2DDesc& desc) = 0;
  virtual uint32_t checkTexture3DDesc(const KtGfxTexture3DDesc& desc) = 0;
  virtual uint32_t checkTextureCubeDesc(const KtGfxTextureCubeDesc& desc) = 0;
  virtual uint32_t checkCPUTexture2DDesc(const KtGfxCPUTexture2DDesc& desc) = 0;
  virtual uint32_t checkRenderTarget2DDesc(const KtGfxRenderTarget2DDesc& desc) = 0;
  virtual uint32_t checkRenderTarget3DDesc(const KtGfxRenderTarget3DDesc& desc) = 0;
  virtual uint32_t checkRenderTargetCubeDesc(const KtGfxRenderTargetCubeDesc& desc) = 0;
  virtual uint32_t checkRenderTargetDepthDesc(const KtGfxRenderTargetDepthDesc& desc) = 0;
  virtual uint32_t checkDepthStencilTargetDesc(const KtGfxDepthStencilTargetDesc& desc) = 0;
  virtual uint32_t checkMSAARenderTargetDesc(const KtGfxMSAARenderTargetDesc& desc) = 0;
  // The multisampled depth-stencil target has this check and a create call, but no requirements
  // query beside the others.
  virtual uint32_t checkMSAADepthStencilTargetDesc(const KtGfxMSAADepthStencilTargetDesc& desc) = 0;
  virtual uint32_t checkVertexBufferDesc(const KtGfxVertexBufferDesc& desc) = 0;
  virtual uint32_t checkIndexBufferDesc(const KtGfxIndexBufferDesc& desc) = 0;

  // Failure shows only as null, with no code to tell why, so test the pointer before using it.
  virtual KtGfxTexture1D* createTexture1D(const KtGfxTexture1DDesc* desc, const KtGfxInitialData* data) = 0;
  virtual KtGfxTexture2D* createTexture2D(const KtGfxTexture2DDesc* desc, const KtGfxInitialData* data) = 0;
  virtual KtGfxTexture3D* createTexture3D(const KtGfxTexture3DDesc* desc, const KtGfxInitialData* data) = 0;
  virtual KtGfxTextureCube* createTextureCube(const KtGfxTextureCubeDesc* desc, const KtGfxInitialData* data) = 0;
  virtual KtGfxCPUTexture2D* createCPUTexture2D(const KtGfxCPUTexture2DDesc* desc, const KtGfxInitialData* data) = 0;
  // Targets take no initial data, unlike textures. Clear or fully draw one before reading it,
  // since GL leaves new storage undefined.
  virtual KtGfxRenderTarget2D* createRenderTarget2D(const KtGfxRenderTarget2DDesc* desc) = 0;
  virtual KtGfxRenderTarget3D* createRenderTarget3D(const KtGfxRenderTarget3DDesc* desc) = 0;
  virtual KtGfxRenderTargetCube* createRenderTargetCube(const KtGfxRenderTargetCubeDesc* desc) = 0;
  virtual KtGfxRenderTargetDepth* createRenderTargetDepth(const KtGfxRenderTargetDepthDesc* desc) = 0;
  virtual KtGfxDepthStencilTarget* createDepthStencilTarget(const KtGfxDepthStencilTargetDesc* desc) = 0;
  virtual KtGfxMSAARenderTarget* createMSAARenderTarget(const KtGfxMSAARenderTargetDesc* desc) = 0;
  virtual KtGfxMSAADepthStencilTarget* createMSAADepthStencilTarget(const KtGfxMSAADepthStencilTargetDesc* desc) = 0;
  // Groups the targets once so that setRenderTargetSetup can select them through a single pointer.
  // All six setup calls answer this same type, so one select call and one destroy call serve them
  // all.
  virtual KtGfxRenderTargetSetup* createRenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) = 0;
  virtual KtGfxRenderTargetSetup* createMultiRenderTargetSetup(const KtGfxMultiRenderTargetDesc* desc) = 0;
  virtual KtGfxRenderTargetSetup* createMultiRenderTargetSetupWithDepth(const KtGfxRenderTargetSetupDesc* desc) = 0;
  virtual KtGfxRenderTargetSetup* createRenderTargetSetupCube(const KtGfxRenderTargetSetupDesc* desc) = 0;
  virtual KtGfxRenderTargetSetup* createMSAARenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) = 0;
  virtual KtGfxRenderTargetSetup* createBackBufferSetup(const KtGfxBackBufferSetupDesc* desc) = 0;
  virtual KtGfxVSConstantBlock* createVSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) = 0;
  virtual KtGfxPSConstantBlock* createPSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) = 0;
  virtual KtGfxVertexBuffer* createVertexBuffer(const KtGfxVertexBufferDesc* desc, const KtGfxInitialData* data) = 0;
  virtual KtGfxIndexBuffer* createIndexBuffer(const KtGfxIndexBufferDesc* desc, const KtGfxInitialData* data) = 0;
  // The first of three steps: create the shader, then a layout from it, then the bound pair that
  // setBoundVertexShader takes. The pixel shader needs no such pair and is set directly.
  virtual KtGfxVertexShader* createVertexShader(const char* source, uint32_t length) = 0;
  virtual KtGfxPixelShader* createPixelShader(const char* source, uint32_t length) = 0;
  // Needs the shader as well as the elements, so the shader must exist first. KtBlitter keeps one
  // layout beside two vertex shaders and two bound pairs.
  virtual KtGfxVertexLayout* createVertexLayout(const KtGfxVertexElement* elements, uint32_t count,
                                                KtGfxVertexShader* shader) = 0;
  virtual KtGfxBoundVertexShader* createBoundVertexShader(KtGfxVertexShader* shader, KtGfxVertexLayout* layout) = 0;
  // The four state objects gather settings that are then set through one pointer; making them up
  // front, as KtBlitter does with its members, keeps creation out of the drawing path.
  virtual KtGfxSamplerState* createSamplerState(const KtGfxSamplerDesc* desc) = 0;
  virtual KtGfxRasteriserState* createRasteriserState(const KtGfxRasteriserDesc* desc) = 0;
  virtual KtGfxBlendState* createBlendState(const KtGfxBlendDesc* desc) = 0;
  virtual KtGfxDepthStencilState* createDepthStencilState(const KtGfxDepthStencilDesc* desc) = 0;

  [[nodiscard]] virtual KtErrorCode reservedDestroyOperation() = 0;
  // As null is accepted, an owner whose members start as null can release them all without tests,
  // even after a creation failed halfway.
  [[nodiscard]] virtual KtErrorCode destroyTexture1D(KtGfxTexture1D* object) = 0;
  // A texture given to KtBlitter::setTexture must live until the next flush, because the queued
  // run holds only a pointer to it.
  [[nodiscard]] virtual KtErrorCode destroyTexture2D(KtGfxTexture2D* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyTexture3D(KtGfxTexture3D* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyTextureCube(KtGfxTextureCube* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyCPUTexture2D(KtGfxCPUTexture2D* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyRenderTarget2D(KtGfxRenderTarget2D* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyRenderTarget3D(KtGfxRenderTarget3D* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyRenderTargetCube(KtGfxRenderTargetCube* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyRenderTargetDepth(KtGfxRenderTargetDepth* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyDepthStencilTarget(KtGfxDepthStencilTarget* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyMSAARenderTarget(KtGfxMSAARenderTarget* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyMSAADepthStencilTarget(KtGfxMSAADepthStencilTarget* object) = 0;
  // Takes the setups of all six create calls, back buffer and multisampled ones included.
  [[nodiscard]] virtual KtErrorCode destroyRenderTargetSetup(KtGfxRenderTargetSetup* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyVSConstantBlock(KtGfxVSConstantBlock* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyPSConstantBlock(KtGfxPSConstantBlock* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyVertexBuffer(KtGfxVertexBuffer* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyIndexBuffer(KtGfxIndexBuffer* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyVertexShader(KtGfxVertexShader* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyPixelShader(KtGfxPixelShader* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyVertexLayout(KtGfxVertexLayout* object) = 0;
  // Destroying the bound pair first, then its layout and shader, reverses the order of creation
  // and holds good whatever the pair keeps of them.
  [[nodiscard]] virtual KtErrorCode destroyBoundVertexShader(KtGfxBoundVertexShader* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroySamplerState(KtGfxSamplerState* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyRasteriserState(KtGfxRasteriserState* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyBlendState(KtGfxBlendState* object) = 0;
  [[nodiscard]] virtual KtErrorCode destroyDepthStencilState(KtGfxDepthStencilState* object) = 0;

  // All map calls share one request type but answer different mapping types, so the call chosen
  // has to match the kind of resource named in the request.
  virtual KtGfxMappedTexture1D* mapTexture1D(const KtGfxMapRequest* request) = 0;
  virtual KtGfxMappedTexture2D* mapTexture2D(const KtGfxMapRequest* request) = 0;
  virtual KtGfxMappedTexture3D* mapTexture3D(const KtGfxMapRequest* request) = 0;
  virtual KtGfxMappedTextureCube* mapTextureCube(const KtGfxMapRequest* request) = 0;
  virtual KtGfxMappedCPUTexture2D* mapCPUTexture2D(const KtGfxMapRequest* request) = 0;
  // Test for null before writing; KtBlitter::addQuads turns a failed mapping into code 14.
  // KtBlitter also alternates between two buffers, so it fills one while the other holds the quads
  // of the frame before.
  virtual KtGfxMappedVertexBuffer* mapVertexBuffer(const KtGfxMapRequest* request) = 0;
  virtual KtGfxMappedIndexBuffer* mapIndexBuffer(const KtGfxMapRequest* request) = 0;
  [[nodiscard]] virtual KtErrorCode unmapTexture1D(KtGfxMappedTexture1D* mapping) = 0;
  [[nodiscard]] virtual KtErrorCode unmapTexture2D(KtGfxMappedTexture2D* mapping) = 0;
  [[nodiscard]] virtual KtErrorCode unmapTexture3D(KtGfxMappedTexture3D* mapping) = 0;
  [[nodiscard]] virtual KtErrorCode unmapTextureCube(KtGfxMappedTextureCube* mapping) = 0;
  [[nodiscard]] virtual KtErrorCode unmapCPUTexture2D(KtGfxMappedCPUTexture2D* mapping) = 0;
  // Takes the mapping and not the buffer, so the caller must keep that pointer. Unmap before
  // drawing: GL refuses to draw from a buffer that is still mapped in the ordinary way.
  [[nodiscard]] virtual KtErrorCode unmapVertexBuffer(KtGfxMappedVertexBuffer* mapping) = 0;
  [[nodiscard]] virtual KtErrorCode unmapIndexBuffer(KtGfxMappedIndexBuffer* mapping) = 0;

  virtual KtGfxFrameStatistics* getFrameStatistics() = 0;
  // Read the figures through getFrameStatistics before this call if they are still wanted.
  [[nodiscard]] virtual KtErrorCode resetFrameStatistics() = 0;
  // Every attached screen.
  virtual void setBrightness(float brightness) = 0;
  // The pointer carries no type, so the caller and the device class must agree on what it points
  // to; a wrong type passes the compiler unnoticed.
  virtual void setClient(void* client) = 0;

  // Set where nothing will ever look at what this device draws (a program's null device):
  // draw batches whose only product is device commands may then be left unplayed.
  void setDiscardsDrawing(bool on) { m_discardsDrawing = on; }
  // To be asked before a batch is played. A batch that also changes anything beyond the device has
  // to run even when this answers true.
  bool discardsDrawing() const { return m_discardsDrawing; }

private:
  // Starts false, so drawing is played unless somebody states that it goes nowhere; true on a
  // device with a screen would lose parts of the picture.
  bool m_discardsDrawing = false;
};
