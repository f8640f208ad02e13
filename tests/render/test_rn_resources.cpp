// Render resources and their registry on the real device: blobs of every kind made, found,
// bound, destroyed at once or deferred; staging cuts; and the fault tables of the blob readers.
#include "base/core/memory/kt_memory_heap.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_gfx_object.h"
#include "kt_render_buffer_builder.h"
#include "kt_texture_builder.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "support/kt_capture_log.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first whatever the machine's byte order: 0x0215 becomes 15 02 00 00.
void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Lays out a blob as the four-byte kind key, the four-byte header size and the header. A
// claimedSize of 0 or more replaces the true size, so a test can announce 4096 bytes and supply
// 32.
Bytes blobOf(const char (&code)[3], const Bytes& header, int32_t claimedSize = -1) {
  Bytes blob;
  put32(blob, ktRnResourceKindKey(ktRnResourceCode(code)));
  put32(blob, claimedSize < 0 ? uint32_t(header.size()) : uint32_t(claimedSize));
  blob.insert(blob.end(), header.begin(), header.end());
  return blob;
}

// Builds the header through the tools' texture writer; the defaults are a zero flag word and
// four-byte BGRA texels, on which the byte counts in the tests depend.
Bytes textureHeader(uint32_t dimension, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                    uint16_t flags = 0, uint32_t format = kGfxFormatBGRA8) {
  KtTextureSource t;
  t.dimension = dimension, t.format = format, t.width = width, t.height = height, t.depth = depth;
  t.levels = levels, t.flags = flags;
  return t.header();
}

constexpr const char* kVertexCode =
    "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = a_position; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
// Samples s_diffuse and nothing else, so of the two samplers listed in ShaderParts this is the one
// the shader resource may keep.
constexpr const char* kPixelCode =
    "precision mediump float;\nuniform sampler2D s_diffuse;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(s_diffuse, v_uv); }\n";

// The defaults describe a complete shader; a test clears single parts to get an anonymous,
// stateless or broken one.
struct ShaderParts {
  std::string name = "lit";
  std::string vertex = kVertexCode;
  std::string pixel = kPixelCode;
  std::vector<std::string> samplers = {"s_diffuse", "s_unused"};
  bool rasteriser = true;
  bool depthStencil = true;
  bool blend = true;
};

// Writes shader data by hand: name at 8, vertex size at 40, offset of the pixel block at 44,
// vertex code from 48. With 100 bytes of vertex code the pixel block starts at 148, its two size
// words stand at 196 and its code at 204. States and samplers follow. The tests for malformed data
// patch bytes at these positions, so a change of layout must be carried over to them.
Bytes shaderData(const ShaderParts& parts) {
  Bytes d(8, 0);
  char name[32] = {};
  // Copies at most 31 characters into a zeroed array of 32, so the name always ends in a zero.
  std::strncpy(name, parts.name.c_str(), 31);
  d.insert(d.end(), name, name + 32);
  put32(d, uint32_t(parts.vertex.size()));
  const uint32_t pixelBlock = uint32_t(48 + parts.vertex.size());
  put32(d, pixelBlock);
  d.insert(d.end(), parts.vertex.begin(), parts.vertex.end());
  d.resize(d.size() + 48, 0);
  put32(d, uint32_t(parts.pixel.size()));
  put32(d, uint32_t(parts.pixel.size()));  // the states follow the code
  d.insert(d.end(), parts.pixel.begin(), parts.pixel.end());
  // Each state group is led by a word of 1 or 0, and after a 0 none of its words are written; the
  // reader must not expect them.
  put32(d, parts.rasteriser);
  if (parts.rasteriser)
    for (uint32_t w : {2u, uint32_t(kGfxCullBack), 0u, 0u, 0u, 0u}) put32(d, w);
  put32(d, parts.depthStencil);
  if (parts.depthStencil) {
    for (uint32_t w : {1u, 1u, uint32_t(kGfxCompareLess), 0u, 0xFFu, 0xFFu}) put32(d, w);
    // Two groups of four words, each with three keep operations and then an always comparison.
    for (int i = 0; i < 8; ++i) put32(d, i % 4 == 3 ? uint32_t(kGfxCompareAlways) : uint32_t(kGfxStencilKeep));
    put32(d, 7);  // stencil reference
  }
  put32(d, parts.blend);
  if (parts.blend) {
    for (uint32_t w : {0u, 0u, 1u, uint32_t(kGfxBlendSrcAlpha), uint32_t(kGfxBlendInvSrcAlpha), uint32_t(kGfxOpAdd),
                       uint32_t(kGfxBlendOne), uint32_t(kGfxBlendZero), uint32_t(kGfxOpAdd), 15u})
      put32(d, w);
    put32(d, 0x80402010u);  // blend colour
  }
  // Each record that follows is 64 bytes: a 32-byte name and eight words. The case with too many
  // samplers counts back from the end by this size.
  put32(d, uint32_t(parts.samplers.size()));
  for (const std::string& sampler : parts.samplers) {
    char samplerName[32] = {};
    std::strncpy(samplerName, sampler.c_str(), 31);
    d.insert(d.end(), samplerName, samplerName + 32);
    for (uint32_t w : {2u, 1u, 1u, 1u, 0u, 1u, 0u, 1u}) put32(d, w);
  }
  return d;
}

// A kind that refuses every blob but counts the attempts, so a test can tell a refusal by the kind
// from a blob that never reached one.
struct TestKind : KtRnResourceKind {
  explicit TestKind(const char (&text)[3]) : code(ktRnResourceCode(text)) {}
  KtRnResource* create(const KtRnCreationContext&) override {
    ++calls;
    return nullptr;
  }
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* out) const override { *out = code; }
  uint32_t getStagingMode() const override { return 1; }
  uint16_t code;
  int calls = 0;
};

class RnResources : public GfxDevice {
protected:
  static constexpr uint32_t kStagingBytes = 0x80000;

  void SetUp() override {
    GfxDevice::SetUp();
    // aligned_alloc wants a size that is a multiple of the alignment: 0x80000 is four times
    // 0x20000.
    stagingBuffer = std::aligned_alloc(0x20000, kStagingBytes);
    staging = std::make_unique<KtMemoryHeap>(stagingBuffer, kStagingBytes, KtPoolParams("resource staging"));
    // The registry gets the staging heap by plain pointer, so the heap has to outlive it; TearDown
    // keeps to that order.
    registry = std::make_unique<KtRnResourceRegistry>(&general, &general, staging.get(), device);
    ASSERT_TRUE(registry->hasStaging());
    set = std::make_unique<KtRnResourceSet>(&general, limits);
    ASSERT_EQ(set->registerAll(*registry), 0);
  }
  void TearDown() override {
    // The kinds are taken out while registry and set both exist. The registry goes next, then the
    // set with its pools, then the staging heap and at last the buffer under it. The count of live
    // blocks is read only when all users of the general pool are gone.
    set->unregisterAll(*registry);
    registry.reset();
    set.reset();
    staging.reset();
    std::free(stagingBuffer);
    EXPECT_EQ(general.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }

  // Stages data (when any) and makes the blob's resource over it.
  KtErrorCode make(const Bytes& blob, const Bytes& data, uint64_t id, uint32_t alignment = 4096,
                   void** staged = nullptr) {
    KtRnResourceBlob b{blob.data(), uint32_t(blob.size())};
    // Without data nothing is staged, and the registry gets a null pointer and size 0.
    if (data.empty()) return registry->createResource(nullptr, 0, b, id, nullptr, true);
    void* block = registry->allocateStagingBlock(uint32_t(data.size()), alignment);
    // Handed out before creation, because a refused blob may leave the block staged and the caller
    // then has to free it.
    if (staged != nullptr) *staged = block;
    if (block == nullptr) return KtErr::kNoMemory;
    std::memcpy(block, data.data(), data.size());
    return registry->createResource(block, uint32_t(data.size()), b, id, nullptr, true);
  }

  uint32_t slotsUsed() {
    // The texture pools are numbered by dimension, 1 to 4, with 4 for cubes. Buffer pools are not
    // counted here.
    uint32_t used = 0;
    for (uint32_t d = 1; d <= 4; ++d) used += set->textures().pool(d).usedSlots();
    return used + set->shaders().pool().usedSlots();
  }

  KtFailingPool general{KtMemorySystem::getDefault()};
  KtRnResourceLimits limits;
  void* stagingBuffer = nullptr;
  std::unique_ptr<KtMemoryHeap> staging;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceSet> set;
};

// 64 + 16 + 4 = 84 bytes, just enough for three levels of a 4 x 4 texture.
const Bytes kTexels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x7f);  // 4 x 4 BGRA with its two smaller levels

} // namespace

TEST_P(RnResources, TwoDimensionalFlagWordSetsModesAndSwitches) {
  // 0x0215 has four bits set, and the checks below account for all of them: two make filter 5, one
  // addressU 1 and one the second switch. A shifted field would therefore show up in at least one
  // value.
  ASSERT_EQ(make(blobOf("TX", textureHeader(2, 4, 4, 0, 3, 0x0215)), kTexels, 0x100), 0);
  auto* texture = static_cast<KtRnTextureResource*>(registry->findById(0x100));
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(texture->getType(), &KtRnTexture2DResource::s_typeInfo));
  const auto* desc = static_cast<const KtGfxTexture2DDesc*>(texture->getGfxObject()->getDesc());
  EXPECT_EQ(desc->filter, 5u);
  EXPECT_EQ(desc->addressU, 1u);
  EXPECT_EQ(desc->addressV, 0u);
  EXPECT_EQ(desc->byte, 0u) << "first switch off";
  EXPECT_EQ(desc->reduceForDevice, 1u) << "second switch on";
  KtRnBinding binding;
  texture->getBinding(&binding);
  EXPECT_EQ(binding.kind, 2u);
  EXPECT_EQ(registry->destroyResource(0x100), 0);
  EXPECT_EQ(registry->findById(0x100), nullptr);
  EXPECT_EQ(slotsUsed(), 0u);
}

TEST_P(RnResources, EveryTextureDimensionHasItsClassAndBindingKind) {
  // OpenGL ES has no 1D or 3D textures: the device refuses them, and so does the kind (88)
  struct Case {
    uint32_t dimension, width, height, depth, kind;
    const KtObjectTypeInfo* type;
    KtErrorCode code;
  };
  // The kind number equals the dimension in each row. The 256 bytes of data cover the largest of
  // these textures, so the 1D and 3D rows are not refused for want of data.
  const Case cases[] = {{1, 16, 0, 0, 1, &KtRnTexture1DResource::s_typeInfo, 88},
                        {2, 2, 2, 0, 2, &KtRnTexture2DResource::s_typeInfo, 0},
                        {3, 2, 2, 2, 3, &KtRnTexture3DResource::s_typeInfo, 88},
                        {4, 2, 0, 0, 4, &KtRnTextureCubeResource::s_typeInfo, 0}};
  uint64_t id = 1;
  for (const Case& c : cases) {
    KtCaptureLog log;
    ASSERT_EQ(make(blobOf("TX", textureHeader(c.dimension, c.width, c.height, c.depth, 1)), Bytes(256, 1), id), c.code)
        << c.dimension << log.text();
    // Holds for the refused rows too: the staged block is given back whether or not a texture was
    // made.
    EXPECT_EQ(registry->stagingSlotsUsed(), 0u);
    // The id is not advanced on a refusal, since nothing was registered under it and the next row
    // can take it.
    if (c.code != 0) continue;
    auto* texture = static_cast<KtRnTextureResource*>(registry->findById(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getType(), c.type);
    EXPECT_EQ(texture->bindingKind(), c.kind);
    EXPECT_EQ(registry->destroyResource(id++), 0);
  }
  EXPECT_EQ(slotsUsed(), 0u);
}

TEST_P(RnResources, MalformedBlobsAreRefusedAndLeaveNothingBehind) {
  // A texture header is exactly 32 bytes; this one is a byte too long, and the table also tries
  // one a byte too short.
  Bytes header33 = textureHeader(2, 4, 4, 0, 1);
  header33.push_back(0);
  Bytes shortVb(19, 0);
  Bytes vbStreamsPastHeader(20, 0);
  vbStreamsPastHeader[12] = 2;  // two stream records the header does not hold
  Bytes vbSecondPastData(20, 0);
  vbSecondPastData[14] = 1;
  put32(vbSecondPastData, 8);
  put32(vbSecondPastData, 100);  // 100 bytes at 8 of a 64-byte block
  // Claims 65 bytes of indices against 64 bytes of data, the smallest possible overrun.
  Bytes ibTooLarge(8, 0);
  put32(ibTooLarge, 65);
  put32(ibTooLarge, kGfxIndex16);
  ShaderParts noVertex;
  noVertex.vertex.clear();
  Bytes shaderTruncated = shaderData(ShaderParts{});
  // The missing 10 bytes fall in the last sampler record, so everything before it still reads
  // well.
  shaderTruncated.resize(shaderTruncated.size() - 10);
  Bytes shaderPixelPastEnd = shaderData(ShaderParts{});
  // Patches the low half of the pixel block's offset to 0xFFFF, far beyond the end of this short
  // shader.
  shaderPixelPastEnd[44] = 0xff, shaderPixelPastEnd[45] = 0xff;
  Bytes shaderManySamplers = shaderData(ShaderParts{});
  // Two records of 64 bytes end the data and the four-byte count stands before them, from size -
  // 132. Setting the byte at size - 130 turns the count 2 into 0x7F0002.
  shaderManySamplers[shaderManySamplers.size() - 2 * 64 - 2] = 0x7f;  // the sampler count's high byte
  Bytes unknownKind = blobOf("TX", textureHeader(2, 4, 4, 0, 1));
  // Changes the first letter of the kind key and leaves the rest of the blob well formed, so only
  // the search for a kind can fail.
  unknownKind[0] = 'Z';
  struct Case {
    const char* what;
    Bytes blob;
    Bytes data;
    KtErrorCode code;
  };
  // Some sums behind the rows: one 64 x 64 level needs 16384 bytes and six cube faces of three
  // levels need 6 * 84 = 504, while kTexels holds 84. The header that claims 4096 bytes has 32.
  const Case cases[] = {
      {"33-byte texture header", blobOf("TX", header33), kTexels, 79},
      {"31-byte texture header", blobOf("TX", Bytes(31, 0)), kTexels, 79},
      {"dimension 0", blobOf("TX", textureHeader(0, 4, 4, 0, 1)), kTexels, 79},
      {"dimension 5", blobOf("TX", textureHeader(5, 4, 4, 0, 1)), kTexels, 79},
      {"levels past the data", blobOf("TX", textureHeader(2, 64, 64, 0, 1)), kTexels, 79},
      {"cube faces past the data", blobOf("TX", textureHeader(4, 4, 0, 0, 3)), kTexels, 79},
      {"17 levels", blobOf("TX", textureHeader(2, 1, 1, 0, 17)), kTexels, 79},
      {"header past the blob", blobOf("TX", textureHeader(2, 4, 4, 0, 1), 4096), kTexels, 79},
      {"kind of no handler", unknownKind, kTexels, 79},
      {"blob of 3 bytes", Bytes{'T', 'X', 0x49}, kTexels, 79},
      {"index header of 15 bytes", blobOf("IB", Bytes(15, 0)), Bytes(64, 0), 79},
      {"index buffer past its data", blobOf("IB", ibTooLarge), Bytes(64, 0), 79},
      {"vertex header of 19 bytes", blobOf("VB", shortVb), Bytes(64, 0), 79},
      {"stream records past the header", blobOf("VB", vbStreamsPastHeader), Bytes(64, 0), 79},
      {"second buffer past the data", blobOf("VB", vbSecondPastData), Bytes(64, 0), 79},
      {"shader without vertex code", blobOf("SH", {}), shaderData(noVertex), 88},
      {"shader cut short", blobOf("SH", {}), shaderTruncated, 79},
      {"pixel block past the end", blobOf("SH", {}), shaderPixelPastEnd, 79},
      {"sampler count past the end", blobOf("SH", {}), shaderManySamplers, 79},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    void* staged = nullptr;
    EXPECT_EQ(make(c.blob, c.data, 7, 16, &staged), c.code) << c.what;
    // Each refusal also has to say something in the log; a bare error code is not enough.
    EXPECT_FALSE(log.text().empty()) << c.what;
    EXPECT_EQ(registry->findById(7), nullptr) << c.what;
    EXPECT_EQ(registry->resourceCount(), 0u) << c.what;
    // a blob of no known kind never takes its data; a kind's refusal frees it all the same
    const std::string what = c.what;
    const bool kindKnown = what != "kind of no handler" && what != "blob of 3 bytes";
    EXPECT_EQ(registry->stagingSlotsUsed(), kindKnown ? 0u : 1u) << c.what;
    // Needed for the two blobs without a known kind. In the other cases the slot is already empty,
    // and an address that starts no staged block changes nothing.
    registry->freeStagingBlock(staged);
  }
  EXPECT_EQ(slotsUsed(), 0u);
}

TEST_P(RnResources, ShaderKeepsTheSamplersItsStagesUseAndIsFoundByName) {
  ASSERT_EQ(make(blobOf("SH", {}), shaderData(ShaderParts{}), 0x200, 16), 0);
  auto* shader = static_cast<KtRnShaderResource*>(registry->findByName("lit"));
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(registry->findById(0x200), shader);
  EXPECT_STREQ(shader->getName(), "lit");
  ASSERT_EQ(shader->samplerCount(), 1u) << "s_unused is in neither stage";
  // The register comes from looking the name up in the compiled pixel shader, not from a number in
  // the data.
  EXPECT_EQ(shader->samplers()[0].shaderRegister, shader->pixelShader->findSampler("s_diffuse"));
  EXPECT_NE(shader->rasteriser, nullptr);
  EXPECT_NE(shader->depthStencil, nullptr);
  EXPECT_NE(shader->blend, nullptr);
  // These two values come from the words that close the depth-stencil and blend groups in
  // shaderData.
  EXPECT_EQ(shader->stencilReference, 7u);
  EXPECT_EQ(shader->blendColour, 0x80402010u);
  ShaderParts anonymous;
  anonymous.name.clear();
  // With all three switches off the data holds three zero words where the states would be, and
  // must still load.
  anonymous.rasteriser = anonymous.depthStencil = anonymous.blend = false;
  ASSERT_EQ(make(blobOf("SH", {}), shaderData(anonymous), 0x201, 16), 0);
  EXPECT_EQ(registry->namedCount(), 1u) << "an anonymous shader is known by its id";
  // Two separate refusals with the same code: here the name is taken while the id is free, on the
  // next line the id is taken while the name is free.
  EXPECT_EQ(registry->addNamed(0x202, shader, "lit"), 22);
  EXPECT_EQ(registry->addNamed(0x201, shader, "other"), 22);
  EXPECT_EQ(registry->destroyResource(0x200), 0);
  // Destroying by id must remove the name entry as well, or the lookup would return a dead
  // pointer.
  EXPECT_EQ(registry->findByName("lit"), nullptr);
  EXPECT_EQ(registry->destroyResource(0x201), 0);
  // The shader had no users and went at once, so the id is now unknown and a second request is an
  // error.
  EXPECT_EQ(registry->destroyResource(0x201), 22);
}

TEST_P(RnResources, BuffersOnTheDeviceAndInSystemMemory) {
  // An index header is 16 bytes: eight zero bytes, the size and the format. The size of 32 uses
  // just half of the 64 bytes staged.
  Bytes ib(8, 0);
  put32(ib, 32);
  put32(ib, kGfxIndex16);
  ASSERT_EQ(make(blobOf("IB", ib), Bytes(64, 3), 1, 16), 0);
  EXPECT_NE(static_cast<KtRnIndexBufferResource*>(registry->findById(1))->getBuffer(), nullptr);
  Bytes vb(8, 0);
  put32(vb, 48);
  // Four 16-bit fields from offset 12: one stream, a second buffer present, two layout words and a
  // zero.
  for (uint16_t h : {uint16_t(1), uint16_t(1), uint16_t(2), uint16_t(0)}) vb.push_back(uint8_t(h)), vb.push_back(0);
  // The record's last two words come back in the opposite order: offset 16 then stride 24 are read
  // as first = 24 and second = 16.
  for (uint32_t w : {0u, 0u, 16u, 24u}) put32(vb, w);  // stream 0: pair {24, 16}
  // Bytes 16 to 35 overlap the first buffer's 0 to 47; both are cut from the same 64 bytes, and
  // each range need only fit by itself.
  put32(vb, 16);                                       // second buffer at 16, 20 bytes
  put32(vb, 20);
  put32(vb, 0xAAAA);
  put32(vb, 0xBBBB);
  ASSERT_EQ(make(blobOf("VB", vb), Bytes(64, 5), 2, 16), 0);
  auto* vertices = static_cast<KtRnVertexBufferResource*>(registry->findById(2));
  ASSERT_NE(vertices, nullptr);
  EXPECT_NE(vertices->getBuffer(), nullptr);
  EXPECT_NE(vertices->getSecondBuffer(), nullptr);
  ASSERT_EQ(vertices->getStreamCount(), 1u);
  EXPECT_EQ(vertices->getStreams()[0].first, 24u);
  EXPECT_EQ(vertices->getStreams()[0].second, 16u);
  ASSERT_EQ(vertices->getLayoutCount(), 2u);
  EXPECT_EQ(vertices->getLayout()[1], 0xBBBBu);
  // system kinds keep the data where it lies: nothing is staged
  const Bytes systemData(64, 9);
  Bytes svHeader(8, 0);
  // 64 bytes of vertices with no streams, second buffer or layout words.
  put32(svHeader, 64);
  put32(svHeader, 0);
  put32(svHeader, 0);
  const Bytes sv = blobOf("SV", svHeader);
  ASSERT_EQ(registry->createResource(systemData.data(), 64, {sv.data(), uint32_t(sv.size())}, 3, nullptr, true), 0);
  // The resource keeps the caller's pointer, so systemData has to live until the resource is
  // destroyed at the end of the test.
  EXPECT_EQ(static_cast<KtRnVertexBufferResource*>(registry->findById(3))->getSystemData(), systemData.data());
  for (uint64_t id : {1, 2, 3}) EXPECT_EQ(registry->destroyResource(id), 0);
}

// The tools' buffer writers: what they write is what the kinds make, streams, layout, sizes
// and index formats alike.
TEST_P(RnResources, ToolWrittenBuffersMakeTheBuffersTheyDescribe) {
  KtVertexBufferSource vertices;
  // Pairs of stride and offset. Twelve floats of positions fill 48 bytes, so the second stream
  // starts at 48; eight more floats add 32 and give the 80 bytes checked below.
  vertices.streams = {{12, 0}, {8, 48}};
  vertices.layout = {1, 0x0203};
  const float positions[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  vertices.append(positions, 12);
  vertices.append(uvs, 8);
  ASSERT_EQ(make(vertices.blob(), vertices.data, 1, 16), 0);
  auto* made = static_cast<KtRnVertexBufferResource*>(registry->findById(1));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->getStreamCount(), 2u);
  EXPECT_EQ(made->getStreams()[0].first, 12u) << "the stride";
  EXPECT_EQ(made->getStreams()[1].first, 8u);
  EXPECT_EQ(made->getStreams()[1].second, 48u) << "the offset";
  ASSERT_EQ(made->getLayoutCount(), 2u);
  EXPECT_EQ(made->getLayout()[1], 0x0203u);
  EXPECT_EQ(made->getSecondBuffer(), nullptr);
  ASSERT_NE(made->getBuffer(), nullptr);
  EXPECT_EQ(static_cast<const KtGfxVertexBufferDesc*>(made->getBuffer()->getDesc())->byteSize, 80u);
  // Six indices take 6 * 4 = 24 bytes when wide and 6 * 2 = 12 otherwise, and the format must
  // follow the same choice.
  const struct {
    bool wide;
    uint32_t bytes, format;
  } cases[] = {{true, 24, kGfxIndex32}, {false, 12, kGfxIndex16}};
  uint64_t id = 2;
  for (const auto& c : cases) {
    KtIndexBufferSource indices;
    indices.wide = c.wide;
    for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.append(i);
    EXPECT_EQ(indices.data.size(), c.bytes);
    ASSERT_EQ(make(indices.blob(), indices.data, id, 16), 0) << c.wide;
    auto* buffer = static_cast<KtRnIndexBufferResource*>(registry->findById(id));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->getBuffer(), nullptr);
    const auto* desc = static_cast<const KtGfxIndexBufferDesc*>(buffer->getBuffer()->getDesc());
    EXPECT_EQ(desc->byteSize, c.bytes) << c.wide;
    EXPECT_EQ(desc->indexFormat, c.format) << c.wide;
    ++id;
  }
  for (uint64_t made : {1, 2, 3}) EXPECT_EQ(registry->destroyResource(made), 0);
}

TEST_P(RnResources, KindIsFoundFromTheBlobsFirstFourBytes) {
  TestKind pp("PP");
  ASSERT_EQ(registry->registerKind(&pp), 0);
  // The key is the two code letters followed by 0x49 and 0x50; the remaining four bytes give a
  // header size of 0.
  const uint8_t blob[8] = {'P', 'P', 0x49, 0x50, 0, 0, 0, 0};
  KtCaptureLog log;
  EXPECT_EQ(registry->createResource(nullptr, 0, {blob, 8}, 1, nullptr, true), 88) << "the kind refused";
  // Shows that error 88 came from the kind itself; a failed search would have given 79 without a
  // call.
  EXPECT_EQ(pp.calls, 1);
  KtRnResourceKind* kinds[7];
  // The six kinds of the fixture's set and the one added here.
  EXPECT_EQ(registry->getKindCount(), 7u);
  // An array one entry too short is refused with an error instead of being given a partial list.
  EXPECT_EQ(registry->listKinds(kinds, 6), 84);
  EXPECT_EQ(registry->listKinds(kinds, 7), 0);
  // pp is a local object, so it has to leave the registry before the test returns. The second
  // attempt reports that it is no longer there.
  EXPECT_EQ(registry->unregisterKind(&pp), 0);
  EXPECT_EQ(registry->unregisterKind(&pp), 2);
  set->unregisterAll(*registry);
  EXPECT_EQ(registry->createResource(nullptr, 0, {blob, 8}, 1, nullptr, true), 79) << "no kinds at all";
  // Registered again because TearDown unregisters the whole set.
  ASSERT_EQ(set->registerAll(*registry), 0);
}

TEST_P(RnResources, DestructionWaitsForTheLastUserAndListenersHearEachUpdate) {
  struct Heard {
    void onPending(const KtVector<KtRnPendingDestroy>& pending) {
      ++calls;
      // The list may be empty when an update calls, so the first entry is read only after checking
      // the count.
      last = pending.count() != 0 ? pending[0].resource : nullptr;
    }
    int calls = 0;
    KtRnResource* last = nullptr;
  } heard;
  auto* node = registry->addListener(KtRnResourceRegistry::Listener::fromMember(&heard, &Heard::onPending));
  // The id needs more than 32 bits; cut to its low half it would be 1.
  ASSERT_EQ(make(blobOf("TX", textureHeader(2, 4, 4, 0, 3)), kTexels, 0x300000001ull), 0);
  KtRnResource* texture = registry->findById(0x300000001ull);
  texture->addUser();
  texture->addUser();
  // Returns 0 although two users remain: the request is accepted and queued, and the texture stays
  // findable until an update sees no users.
  EXPECT_EQ(registry->destroyResource(0x300000001ull), 0);
  EXPECT_TRUE(registry->hasPendingDestroys());
  registry->update();
  texture->removeUser();
  registry->update();
  // One call for each of the two updates, even though neither could destroy anything.
  EXPECT_EQ(heard.calls, 2);
  EXPECT_EQ(heard.last, texture);
  EXPECT_EQ(registry->findById(0x300000001ull), texture) << "one user left";
  texture->removeUser();
  texture->removeUser();  // never below 0
  EXPECT_EQ(texture->getUserCount(), 0u);
  registry->update();
  EXPECT_EQ(heard.calls, 3);
  EXPECT_EQ(registry->findById(0x300000001ull), nullptr);
  EXPECT_FALSE(registry->hasPendingDestroys());
  // heard is a local object, so its listener must be gone before the test ends and TearDown goes
  // on using the registry.
  registry->removeListener(node);
}

TEST_P(RnResources, PendingIdsWhoseResourceHasGoneAreDropped) {
  ASSERT_EQ(make(blobOf("TX", textureHeader(2, 4, 4, 0, 3)), kTexels, 5), 0);
  registry->findById(5)->addUser();
  EXPECT_EQ(registry->destroyResource(5), 0);
  // A resource that is waiting can be asked for again without error, and each request adds an
  // entry of its own.
  EXPECT_EQ(registry->destroyResource(5), 0);
  EXPECT_EQ(registry->pendingCount(), 2u);
  registry->findById(5)->removeUser();
  // One update must cope with both entries: after the first has destroyed the resource, the second
  // id leads nowhere and may not be followed.
  registry->update();
  EXPECT_EQ(registry->pendingCount(), 0u) << "the second entry's resource was released by the first";
}

TEST_P(RnResources, StagedRangesAreCutFromTheirBlocks) {
  // the whole block: the slot empties and the block is freed after creation
  ASSERT_EQ(make(blobOf("SH", {}), shaderData(ShaderParts{}), 1, 16), 0);
  EXPECT_EQ(registry->stagingSlotsUsed(), 0u);
  // a range in the middle: the slot keeps the rest, and consume frees it
  ShaderParts anonymous;
  // Without names the two shaders made below cannot collide with each other, nor with "lit", which
  // id 1 still holds.
  anonymous.name.clear();
  const Bytes shader = shaderData(anonymous);
  // Rounded up to a multiple of 16, so that each third of the block starts aligned: 1000 bytes
  // would become 1008.
  const uint32_t size = (uint32_t(shader.size()) + 15u) & ~15u;
  auto* block = static_cast<uint8_t*>(registry->allocateStagingBlock(3 * size, 16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block + size, shader.data(), shader.size());
  const Bytes blob = blobOf("SH", {});
  const KtRnResourceBlob b{blob.data(), uint32_t(blob.size())};
  {
    KtCaptureLog log;
    ASSERT_EQ(registry->createResource(block + size, uint32_t(shader.size()), b, 2, nullptr, false), 0) << log.text();
  }
  EXPECT_EQ(registry->stagingSlotsUsed(), 1u) << "the rest stays staged without consume";
  // the tail of what is left: the slot empties
  std::memcpy(block + 2 * size, shader.data(), shader.size());
  ASSERT_EQ(registry->createResource(block + 2 * size, uint32_t(shader.size()), b, 3, nullptr, false), 0);
  EXPECT_EQ(registry->stagingSlotsUsed(), 0u);
  // a range staged nowhere
  KtCaptureLog log;
  // The bytes are a valid shader, but they lie in an ordinary vector and not in a staged block, so
  // creation is refused even with consume set.
  EXPECT_EQ(registry->createResource(shader.data(), uint32_t(shader.size()), b, 4, nullptr, true), 88);
  for (uint64_t id : {1, 2, 3}) EXPECT_EQ(registry->destroyResource(id), 0);
}

TEST_P(RnResources, StagingSlotsAreNeverHandedOutUnrecorded) {
  std::vector<uint8_t*> blocks;
  // Takes every slot with small blocks, so the next request fails for lack of a slot and not of
  // memory; the log text confirms which limit was met.
  for (uint32_t i = 0; i < KtRnResourceRegistry::kBlockSlots; ++i) {
    blocks.push_back(static_cast<uint8_t*>(registry->allocateStagingBlock(16, 16)));
    ASSERT_NE(blocks.back(), nullptr) << i;
  }
  KtCaptureLog log;
  EXPECT_EQ(registry->allocateStagingBlock(16, 16), nullptr);
  EXPECT_TRUE(log.contains("staging slots"));
  // Only the exact start address frees a block, so a pointer into its middle must not release the
  // slot.
  registry->freeStagingBlock(blocks[5] + 8);  // inside a block, not its start: nothing changes
  EXPECT_EQ(registry->stagingSlotsUsed(), KtRnResourceRegistry::kBlockSlots);
  registry->freeStagingBlock(nullptr);
  for (uint8_t* block : blocks) registry->freeStagingBlock(block);
  EXPECT_EQ(registry->stagingSlotsUsed(), 0u);
}

TEST_P(RnResources, ExhaustedPoolLeavesNoDeviceTextureBehind) {
  KtFailingPool parent{KtMemorySystem::getDefault()};
  KtRnResourceLimits none;
  none.maxTexture2D = 0;  // every texture goes to the parent, which refuses
  KtRnTextureKind kind(&parent, none);
  KtRnResourceRegistry own(&general, &general, nullptr, device);
  ASSERT_EQ(own.registerKind(&kind), 0);
  // pool is the device's own allocator from the base fixture. Its count before creation is the
  // level to which a failed creation has to return.
  const size_t deviceBlocks = pool->liveBlocks();
  // Armed only now, so that the set-up of kind and registry is not hit and the refusal falls on
  // the request for a texture slot.
  parent.failAt(0);
  const Bytes blob = blobOf("TX", textureHeader(2, 4, 4, 0, 1));
  KtCaptureLog log;
  // mode 1 without staging: the texture is made empty, then the slot is refused
  EXPECT_EQ(own.createResource(nullptr, 0, {blob.data(), uint32_t(blob.size())}, 1, nullptr, true), 88);
  EXPECT_TRUE(log.contains("no slot"));
  EXPECT_EQ(pool->liveBlocks(), deviceBlocks) << "the device texture was destroyed";
  // kind refers to parent and is a local object, so it is taken out of the registry before either
  // goes away.
  EXPECT_EQ(own.unregisterKind(&kind), 0);
}

TEST_P(RnResources, StatisticsListEveryPoolInOrder) {
  char text[2048] = {};
  set->appendStatistics(text, sizeof(text));
  const char* names[] = {"KtRnTexture1DResour", "KtRnTexture2DResour", "KtRnTexture3DResour", "KtRnTextureCubeReso",
                         "KtRnGfxIndexBufferR", "KtRnGfxVertexBuffer", "KtRnGfxSystemIndexB", "KtRnGfxSystemVertex",
                         "KtRnShaderResource "};
  const char* at = text;
  for (const char* name : names) {
    const char* found = std::strstr(at, name);
    ASSERT_NE(found, nullptr) << name;
    // The search goes on behind the last match, so a name printed out of order is not found.
    at = found + 1;
  }
  EXPECT_NE(std::strstr(text, "     0/    16"), nullptr);
}

TEST(RnResource, BindingCommandsAndUserCounts) {
  uint8_t stream[64] = {};
  KtRnCommandContext context{stream, 0, sizeof(stream)};
  // A made-up address is enough, because writing the command stores the pointer without using the
  // object.
  KtRnBinding binding{2, reinterpret_cast<KtGfxObject*>(uintptr_t(0x1234))};
  ASSERT_EQ(KtRnResource::writeBindingCommand(context, 9, binding), 0);
  uint16_t opcode = 0;
  uint32_t slot = 0;
  // The opcode takes two bytes at 0 and the slot four bytes at 4. They are copied out because a
  // byte array may not be read through pointers to other types.
  std::memcpy(&opcode, stream, 2);
  std::memcpy(&slot, stream + 4, 4);
  EXPECT_EQ(opcode, 30);
  EXPECT_EQ(slot, 9u);
  EXPECT_EQ(context.used, KtRnResource::kBindingCommandSize);
  // A binding without a usable kind counts as success and leaves the stream as it was, so used
  // still covers one command.
  for (uint32_t kind : {0u, 9u}) {
    ASSERT_EQ(KtRnResource::writeBindingCommand(context, 1, {kind, nullptr}), 0);
    EXPECT_EQ(context.used, KtRnResource::kBindingCommandSize) << "kind " << kind << " writes nothing";
  }
  // Four bytes are left, less than one command needs, so the write is refused with 28.
  context.used = sizeof(stream) - 4;
  KtCaptureLog log;
  EXPECT_EQ(KtRnResource::writeBindingCommand(context, 1, binding), 28);
  KtRnTexture2DResource texture(nullptr, nullptr);
  // No user was ever added, so the count must stay at 0; an unsigned count going below it would
  // wrap to a huge number.
  texture.removeUser();
  EXPECT_EQ(texture.getUserCount(), 0u);
}

// These tests run on ES 3 alone, while the debug upload test in its own suite runs on ES 3 and 2.
INSTANTIATE_TEST_SUITE_P(Es3, RnResources, ::testing::Values(3), ktGfxEsName);
