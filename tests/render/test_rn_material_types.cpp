// Material types, materials and mesh groups from tool-written blobs on the real device: techniques
// with their layers, states and samplers, the parameter table, the recorded lists, and the faults.
#include "kt_rn_resource_fixture.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/resources/kt_rn_material_type_services.h"
#include "support/kt_capture_log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The four cases walk through the transparency rule: a technique counts as transparent when both
// layer flags are set, or when neither is set and blending is on, unless it is a blendLOD
// technique. One flag alone does not make it transparent, even with blending on.
TEST_P(RnMaterialTypes, TechniquesTakeTheirLayersNamesStatesAndKnownSamplers) {
  // Registering "main" first fixes it at number 1 and bit 0. The other three layers are first met
  // by the load, in technique order, which gives them bits 1, 2 and 3. registerLayer returns 0
  // when the table is full.
  ASSERT_EQ(names.registerLayer("main"), 1u);
  const struct {
    const char* layer;
    const char* name;
    uint32_t flag, flag2, blendEnable;
    uint32_t bit;
    bool transparent, blendLOD;
  } cases[] = {
      {"main", "default", 0, 0, 1, 1u << 0, true, false},    // blending without a layer flag
      {"depth", "BLENDLOD", 0, 0, 1, 1u << 1, false, true},  // counts as blendLOD: not transparent
      {"glass", "default", 1, 1, 0, 1u << 2, true, false},   // both layer flags
      {"solid", "default", 1, 0, 1, 1u << 3, false, false},  // one flag and blending
  };
  std::vector<KtMaterialTechniqueSource> techniques;
  for (const auto& c : cases) {
    KtMaterialTechniqueSource t = technique(c.layer, c.name);
    t.layerFlag = c.flag;
    t.layerFlag2 = c.flag2;
    // Word 2 of the blend description is the blend enable.
    t.blend[2] = c.blendEnable;
    techniques.push_back(t);
  }
  ASSERT_EQ(load(typeOf(techniques), 1), 0);
  KtRnMaterialTypeResource* made = type(1);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->getTechniqueCount(), 4u);
  // The expected mask is gathered from the table: "main" gives bit 0 and "glass" gives bit 2, so
  // it ends as 0x1 | 0x4 = 0x5.
  uint32_t transparent = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const KtRnMaterialTechnique& t = made->getTechnique(i);
    EXPECT_EQ(t.layerBit, cases[i].bit) << i;
    if (cases[i].transparent) transparent |= cases[i].bit;
    EXPECT_NE(t.vertexShader, nullptr);
    EXPECT_NE(t.boundVertexShader, nullptr);
    EXPECT_NE(t.pixelShader, nullptr);
    EXPECT_NE(t.rasteriserState, nullptr);
    EXPECT_NE(t.depthStencilState, nullptr);
    EXPECT_EQ(t.stencilReference, 7u);
    EXPECT_EQ(t.blendWord, 0x11223344u);
    ASSERT_EQ(t.samplerCount, 1u) << "the unknown sampler is dropped and leaves no gap";
    // A sampler's unit comes from the compiled pixel shader, not from its position in the source.
    EXPECT_EQ(t.samplers[0].unit, t.pixelShader->findSampler("s_diffuse"));
    // The table holds 16 sampler states per technique, indexed by unit, so unit 0 of technique 2
    // is entry 32.
    EXPECT_EQ(made->getTechniqueSet().samplerTable[i * 16 + uint32_t(t.samplers[0].unit)], t.samplers[0].state);
  }
  // The type's layer mask is the union of its techniques' bits: 1 | 2 | 4 | 8 = 0xF.
  EXPECT_EQ(made->getTechniqueSet().layerMask, 0xFu);
  EXPECT_EQ(made->getTransparentLayerMask(), transparent);
  EXPECT_TRUE(made->hasBlendLOD());
  // The index follows the technique's name and not its layer, so the two "default" techniques on
  // "main" and "glass" share one.
  EXPECT_EQ(made->getTechnique(0).techniqueIndex, made->getTechnique(2).techniqueIndex);
  EXPECT_EQ(registry->destroyResource(1), 0);
}

// A layer bit is one bit of a 32-bit mask, so 32 names fill the table. A type naming a 33rd layer
// still loads, but its technique belongs to no layer.
TEST_P(RnMaterialTypes, ALayerTheFullNameTableCannotTakeGivesBitZeroAndNoTransparency) {
  for (int i = 0; i < 32; ++i) ASSERT_NE(names.registerLayer(("layer" + std::to_string(i)).c_str()), 0u);
  KtMaterialTechniqueSource t = technique("one_too_many", "default");
  // Both flags set would make the technique transparent, as for "glass" in the test above. The
  // zero mask below therefore comes from the missing bit and not from the flags.
  t.layerFlag = t.layerFlag2 = 1;
  ASSERT_EQ(load(typeOf({t}), 2), 0);
  EXPECT_EQ(type(2)->getTechnique(0).layerBit, 0u);
  EXPECT_EQ(type(2)->getTransparentLayerMask(), 0u);
  EXPECT_EQ(registry->destroyResource(2), 0);
}

// Parameters are merged by name: each name has one record with a vertex slot and a pixel slot, and
// a name found in neither shader gets no record. Slot kind 0 means the stage lacks the parameter,
// 1 a constant and 2 a sampler.
TEST_P(RnMaterialTypes, ParametersOfBothStagesShareOneRecordAndSamplersKeepTheirUnits) {
  ASSERT_EQ(load(typeOf({technique("main", "default")}), 3), 0);
  KtRnMaterialTypeResource* made = type(3);
  ASSERT_NE(made, nullptr);
  const KtRnMaterialTechnique& t = made->getTechnique(0);
  ASSERT_EQ(made->getParameterCount(), 4u) << "g_tint once, g_offset, s_height, s_diffuse; g_missing and other_c left out";
  const int32_t tint = made->findParameter("g_tint");
  ASSERT_EQ(tint, 0);
  EXPECT_EQ(made->getParameter(0).vertex.kind, 1u);
  EXPECT_EQ(made->getParameter(0).pixel.kind, 1u);
  // Each stage has its own handle for the same parameter, so code that binds it has to read the
  // slot of the stage it binds for.
  EXPECT_EQ(made->getParameter(0).vertex.value, 0x8000u);
  EXPECT_EQ(made->getParameter(0).pixel.value, 0x4000u);
  EXPECT_EQ(made->getParameter(1).pixel.kind, 0u) << "g_offset is the vertex stage's only";
  // The second argument is the stage, 0 for vertex and 1 for pixel. A name the stage does not use
  // gives -1.
  EXPECT_EQ(made->findStageBinding("g_offset", 1), -1);
  const int32_t height = made->findParameter("s_height");
  const int32_t vertexUnit = t.vertexShader->findSampler("s_height");
  ASSERT_GE(vertexUnit, 0);
  EXPECT_EQ(made->findStageBinding("s_height", 0), vertexUnit) << "a vertex sampler keeps its unit beside its handle";
  // A sampler slot packs two halves: the handle above, made of the parameter index and 0x1000, and
  // the unit below. For index 2 the upper half is 0x1002.
  EXPECT_EQ(made->getParameterSlot(uint32_t(height), 0)->value >> 16, uint32_t(height) | 0x1000u);
  EXPECT_EQ(made->findStageBinding("s_diffuse", 1), t.pixelShader->findSampler("s_diffuse"));
  // A sampler takes one register, which the mesh groups rely on when they add up the offsets of
  // their parameter block.
  EXPECT_EQ(made->getParameterRegisterCount(uint32_t(height)), 1u);
  // Each stage has a location for every parameter of the type, used or not, so the parameter index
  // can be used directly. A parameter the stage lacks is marked -1, as g_offset is in the pixel
  // stage below.
  ASSERT_EQ(t.vertexLocations.count, 4u);
  EXPECT_EQ(t.vertexLocations.slots[0], t.vertexShader->findConstant("g_tint"));
  EXPECT_EQ(t.pixelLocations.slots[1], -1);
  EXPECT_EQ(registry->destroyResource(3), 0);
}

// Compares the recorded list byte for byte with one put together by hand, so a change of opcode,
// operand order or padding shows up here. Code that plays these lists depends on the same layout.
TEST_P(RnMaterialTypes, TheTechniqueListMatchesItsGoldenBytes) {
  ASSERT_EQ(load(typeOf({technique("main", "default")}), 4), 0);
  KtRnMaterialTypeResource* made = type(4);
  ASSERT_NE(made, nullptr);
  // The fields are the texture index, the texture slot and the sampler slot. Slots are 8 bits
  // wide, and 0xFF stands for -1, a stage that has no such slot.
  const KtRnGlobalBinding pixel[2] = {{3, 1, 2}, {5, 0xFF, 0}};
  EXPECT_EQ(made->setPixelGlobals(0, pixel, 2), 0);
  {
    KtErrorScope scope;
    // The repeated call does its work but answers kInUse. Both arrays hold the same bindings, so
    // the golden bytes do not depend on which one is kept.
    EXPECT_EQ(made->setPixelGlobals(0, pixel, 2), KtErr::kInUse) << "a second array replaces the first, which is freed";
  }
  // The load has already recorded the lists. They are recorded again because the globals were set
  // afterwards and become part of the list.
  ASSERT_EQ(made->buildCommandLists(), 0);
  const KtRnMaterialTechnique& t = made->getTechnique(0);
  std::vector<uint8_t> golden;
  // An opcode takes a full 32-bit word, and operands follow without padding.
  auto op = [&](uint32_t code) { KtMaterialTypeSource::put32(golden, code); };
  auto word = [&](uint32_t w) { KtMaterialTypeSource::put32(golden, w); };
  auto pointer = [&](const void* p) {
    // The address is widened to 64 bits first, so that eight defined bytes are written whatever
    // the size of a pointer.
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    KtMaterialTypeSource::put(golden, &v, 8);
  };
  // The commas keep each opcode ahead of its operands. The whole list comes to 128 bytes: five
  // commands of 12 bytes, four of 16 and the 4-byte end.
  op(17), pointer(t.boundVertexShader);
  op(25), pointer(t.pixelShader);
  op(15), pointer(t.blendState), word(0x11223344);
  op(16), pointer(t.depthStencilState), word(7);
  op(12), pointer(t.rasteriserState);
  // The list stores the addresses of the location tables inside the technique, not copies of them.
  // The technique must therefore stay where it is for as long as its list may be played.
  op(67), pointer(&t.vertexLocations);
  op(68), pointer(&t.pixelLocations);
  // The slots come before the index here, unlike in the binding struct: {3, 1, 2} is recorded as
  // 1, 2, 3.
  op(52), word(1), word(2), word(3);
  // Slot 0xFF is sign-extended from 8 bits to 0xFFFFFFFF, while sampler slot 0 stays 0.
  op(52), word(0xFFFFFFFF), word(0), word(5);
  op(39);
  const KtRenderCommandBuffer& list = made->getTechniqueSet().blocks[0].buffer;
  ASSERT_EQ(list.size, golden.size());
  EXPECT_EQ(std::memcmp(list.data, golden.data(), golden.size()), 0);
  // The write offset stands at the end of the buffer once the list is complete.
  EXPECT_EQ(made->getTechniqueSet().blocks[0].writeOffset.load(), list.size);
  EXPECT_EQ(registry->destroyResource(4), 0);
}

// Sizes and offsets that do not fit the data give kWrongType. Data that is well formed but has no
// shader code to build from gives kFailed.
TEST_P(RnMaterialTypes, MalformedTypesAreRefusedAndLeaveNothing) {
  KtMaterialTechniqueSource noCode = technique("main", "default");
  noCode.vertex.clear();
  KtMaterialTechniqueSource longRecord = technique("main", "default");
  // The delta changes the size the record states for itself, not the bytes written. Adding 4096
  // makes it reach past the end of the data.
  longRecord.recordSizeDelta = 4096;
  KtMaterialTechniqueSource shortRecord = technique("main", "default");
  shortRecord.recordSizeDelta = -40;  // the samplers past the record's end
  // The parameter table comes last in the data, so dropping 3 bytes from the end cuts into it and
  // leaves the techniques whole.
  const std::vector<uint8_t> good = typeOf({technique("main", "default")}).bytes();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  } cases[] = {
      {"no vertex code", typeOf({noCode}).bytes(), KtErr::kFailed},
      {"record past the data", typeOf({longRecord}).bytes(), KtErr::kWrongType},
      {"samplers past the record", typeOf({shortRecord}).bytes(), KtErr::kWrongType},
      {"cut in the parameter table", std::vector<uint8_t>(good.begin(), good.end() - 3), KtErr::kWrongType},
      {"no header", std::vector<uint8_t>(good.begin(), good.begin() + 10), KtErr::kWrongType},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    const std::vector<uint8_t> blob = KtMaterialTypeSource::blob();
    EXPECT_EQ(registry->createResource(c.bytes.data(), uint32_t(c.bytes.size()), {blob.data(), uint32_t(blob.size())},
                                       9, nullptr, true),
              c.code)
        << c.what;
    // Every case uses id 9, so a refused type that stayed registered would also disturb the next
    // case.
    EXPECT_EQ(registry->findById(9), nullptr) << c.what;
  }
  // Checked after all five cases: a slot that any of them kept in the type pool would still be
  // counted here.
  EXPECT_EQ(set->kind(1).pool().usedSlots(), 0u);
}

// Every new type is shown to the parameter-scope, light and debug-option services before its
// lists are recorded: a scope symbol its pixel shader samples becomes a pixel global in the list,
// the first forward light's position in a pixel shader marks the type forward lit, the debug
// options' constant is counted.
TEST_P(RnMaterialTypes, ServicesSeeEachNewTypeBeforeItsListsAreRecorded) {
  // Symbols are numbered in the order they are declared. "s_other" comes first so that
  // "s_shadowMap" gets index 1, which cannot be mistaken for a field left at zero.
  KtRnParameterScopeManager scopes(&pool);
  ASSERT_EQ(scopes.declareShaderSymbol("s_other"), 0);
  ASSERT_EQ(scopes.declareShaderSymbol("s_shadowMap"), 0);
  KtRnParameterScopeService scopeService;
  scopeService.setScopes(&scopes);
  KtRnLightService lights;
  KtRnDebugOptionService debugOptions;
  // The services have to be in place before the first load, because a type is shown to them while
  // it is being made.
  set->setMaterialTypeServices(&scopeService, &lights, &debugOptions);
  const struct {
    const char* what;
    const char* pixel;
    bool global, lit;
    uint32_t debugTypes;
  } cases[] = {
      {"plain", "precision mediump float;\nuniform vec4 g_tint;\nvoid main() { gl_FragColor = g_tint; }\n", false, false,
       0},
      {"a scope symbol",
       "precision mediump float;\nuniform sampler2D s_shadowMap;\n"
       "void main() { gl_FragColor = texture2D(s_shadowMap, vec2(0.5)); }\n",
       true, false, 0},
      {"a forward light", "precision mediump float;\nuniform vec4 g_lightPosition0;\n"
                          "void main() { gl_FragColor = g_lightPosition0; }\n",
       false, true, 0},
      {"another light constant", "precision mediump float;\nuniform vec4 g_lightPosition1;\n"
                                 "void main() { gl_FragColor = g_lightPosition1; }\n",
       false, false, 0},
      {"the debug options", "precision mediump float;\nuniform vec4 g_debugOption0;\n"
                            "void main() { gl_FragColor = g_debugOption0; }\n",
       false, false, 1},
  };
  // The types stay loaded until the end, so each needs an id of its own: 10 to 14 for the five
  // cases.
  uint64_t id = 10;
  // The service counts over all types seen so far, so the expected value is a running total: 0 for
  // the first four cases and 1 after the last.
  uint32_t debugTypes = 0;
  for (const auto& c : cases) {
    KtMaterialTechniqueSource t = technique("main", "default");
    t.pixel = c.pixel;
    // With the samplers here and the parameter groups below emptied, a binding of s_shadowMap in
    // the list can come only from the scope service.
    t.samplers.clear();
    KtMaterialTypeSource s = typeOf({t});
    s.groups.clear();
    ASSERT_EQ(load(s, id), 0) << c.what;
    // The id moves on only here, after the load and this lookup have both used it.
    const KtRnMaterialTypeResource* made = type(id++);
    const KtRnMaterialTechnique& made0 = made->getTechnique(0);
    EXPECT_EQ(made0.vertexGlobalCount, 0u) << c.what;
    ASSERT_EQ(made0.pixelGlobalCount, c.global ? 1u : 0u) << c.what;
    if (c.global) {
      const KtRnGlobalBinding& g = made0.pixelGlobals[0];
      EXPECT_EQ(g.textureIndex, 1u) << "the symbol's index";
      // The slots are compared as 8-bit values because that is how the binding stores them.
      EXPECT_EQ(g.textureSlot, uint8_t(made0.pixelShader->findTexture("s_shadowMap")));
      EXPECT_EQ(g.samplerSlot, uint8_t(made0.pixelShader->findSampler("s_shadowMap")));
      // the list binds it: opcode 52 with the slots and the index, before the end
      const KtRenderCommandBuffer& list = made->getTechniqueSet().blocks[0].buffer;
      // The last five words are the binding and the end command. The slots are sign-extended from
      // 8 bits as in the golden list, so a slot of 0xFF would appear as 0xFFFFFFFF.
      const uint32_t tail[5] = {52, uint32_t(int8_t(g.textureSlot)), uint32_t(int8_t(g.samplerSlot)), 1, 39};
      // The subtraction below is unsigned and would wrap if the list were shorter than 20 bytes.
      ASSERT_GE(list.size, sizeof(tail));
      EXPECT_EQ(std::memcmp(list.data + list.size - sizeof(tail), tail, sizeof(tail)), 0);
    }
    EXPECT_EQ(made->isForwardLit(), c.lit) << c.what;
    debugTypes += c.debugTypes;
    EXPECT_EQ(debugOptions.typesReadingOptions(), debugTypes) << c.what;
  }
  for (uint64_t i = 10; i < id; ++i) EXPECT_EQ(registry->destroyResource(i), 0);
}

INSTANTIATE_TEST_SUITE_P(Es3, RnMaterialTypes, ::testing::Values(3), ktGfxEsName);


// A material takes a user on its type and on each texture it names. When a later lookup fails, the
// users already taken must be given back, or the type and texture could not be released later. Id
// 1 is a type and id 2 a texture; 77 and 78 name nothing.
TEST_P(RnMaterials, ShortDataAndMissingTypesOrTexturesAreRefusedWithNothingHeld) {
  const struct {
    const char* what;
    KtMaterialSource source;
    // How much is cut off the end of the data; 0 leaves it whole.
    int cut;
    KtErrorCode code;
  } cases[] = {
      {"shorter than its parameters", {1, {constant("g_tint", 1)}}, 1, KtErr::kWrongType},
      {"no such type", {77, {constant("g_tint", 1)}}, 0, KtErr::kFailed},
      {"the type id names a texture", {2, {constant("g_tint", 1)}}, 0, KtErr::kFailed},
      {"no such texture", {1, {texture("s_diffuse", 78)}}, 0, KtErr::kFailed},
      {"the texture id names a type", {1, {texture("s_diffuse", 1)}}, 0, KtErr::kFailed},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(make(c.source, 5, c.cut), c.code) << c.what;
    EXPECT_EQ(registry->findById(5), nullptr) << c.what;
    // In the cases with a bad texture the type itself is found, so this shows that its user was
    // returned.
    EXPECT_EQ(registry->findById(1)->getUserCount(), 0u) << c.what;
    EXPECT_EQ(registry->findById(2)->getUserCount(), 0u) << c.what;
  }
}

TEST_P(RnMaterials, AnAllTextureMaterialHasNoConstantsAndHoldsItsTypeAndTextures) {
  ASSERT_EQ(make({1, {texture("s_diffuse", 2, 2), texture("s_height", 2)}}, 5), 0);
  KtRnMaterialResource* made = material(5);
  ASSERT_NE(made, nullptr);
  const KtRnMaterialParameterBlock& block = made->getParameterBlock();
  // Without constants there is no array at all, so readers must go by the count and not expect a
  // valid pointer.
  EXPECT_EQ(block.constants, nullptr);
  EXPECT_EQ(block.constantCount, 0u);
  EXPECT_EQ(made->findConstantParameter("s_diffuse"), -1);
  ASSERT_EQ(block.textureCount, 2u);
  // Textures and constants are numbered separately, each from 0 in file order.
  EXPECT_EQ(made->findTextureParameter("s_height"), 1);
  EXPECT_EQ(block.textures[0].kind, 2u);
  // The third argument of texture() gave the first parameter a sampler mode. The second has none,
  // and its null sampler leaves the choice to the material type.
  EXPECT_NE(block.textures[0].sampler, nullptr) << "a sampler mode of its own";
  EXPECT_EQ(block.textures[1].sampler, nullptr);
  EXPECT_EQ(made->getMaterialType(), type(1));
  EXPECT_EQ(registry->findById(1)->getUserCount(), 1u);
  // Both parameters name texture 2, and each takes a user of its own.
  EXPECT_EQ(registry->findById(2)->getUserCount(), 2u);
  // With two textures the valid indices are 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(made->setTexture(device, 2, nullptr, nullptr), KtErr::kOutOfRange);
  EXPECT_EQ(registry->destroyResource(5), 0);
  EXPECT_EQ(registry->findById(1)->getUserCount(), 0u) << "released with the material";
  EXPECT_EQ(registry->findById(2)->getUserCount(), 0u);
}

// The program is sorted by register location, and the sort must be stable. When g_tint appears
// twice, the later value has to be written last so that it is the one that stays.
TEST_P(RnMaterials, TwoParametersOnOneRegisterKeepTheirFileOrderInTheProgram) {
  ASSERT_EQ(make({1, {constant("g_tint", 1), texture("s_diffuse", 2), constant("g_offset", 2), constant("g_tint", 3)}}, 5), 0);
  KtRnMaterialResource* made = material(5);
  ASSERT_NE(made, nullptr);
  const KtRnMaterialTechnique& t = type(1)->getTechnique(0);
  const uint32_t tint = uint32_t(t.vertexShader->findConstant("g_tint"));
  const uint32_t offset = uint32_t(t.vertexShader->findConstant("g_offset"));
  const uint32_t* program = made->getParameterBlock().programs[0];
  ASSERT_NE(program, nullptr);
  // vertex constants: g_tint (index 0), g_offset (1) and g_tint again (2), by location, file order kept
  EXPECT_EQ(program[0], 1u | 3u << 16);
  std::vector<uint32_t> pairs(program + 1, program + 4);
  // Each pair holds the register location above and the constant's position in floats below, four
  // floats per constant: 0, 4 and 8. With g_tint at location 0 and g_offset at 1 the pairs are
  // 0x0, 0x8 and 0x10004. The texture between them takes no place in this count.
  std::vector<uint32_t> expected = tint < offset ? std::vector<uint32_t>{tint << 16 | 0, tint << 16 | 8, offset << 16 | 4}
                                                 : std::vector<uint32_t>{offset << 16 | 4, tint << 16 | 0, tint << 16 | 8};
  EXPECT_EQ(pairs, expected);
  const KtRnCommandBlock& list = made->getParameterBlock().blocks.load()[0];
  ASSERT_NE(list.buffer.data, nullptr);
  uint16_t first;
  // Copied out rather than read through a cast, since the list is a plain byte buffer. The code
  // sits in the first two bytes of a command.
  std::memcpy(&first, list.buffer.data, 2);
  EXPECT_EQ(first, 42u) << "the type's list first";
  uint16_t last;
  // The end command has no operands and is 4 bytes long, so it starts 4 bytes before the end of
  // the list.
  std::memcpy(&last, list.buffer.data + list.buffer.size - 4, 2);
  EXPECT_EQ(last, 39u);
  EXPECT_EQ(registry->destroyResource(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Es3, RnMaterials, ::testing::Values(3), ktGfxEsName);


// The group's table is the union by name of its materials' parameters, in the order they are first
// met. A name shared by both types gets a single offset, so one write reaches every mesh that
// reads it.
TEST_P(RnMeshGroups, MeshesShareOneInstanceParameterPerNameAndBindItAtOneOffset) {
  ASSERT_EQ(makeGroup(source({{10, 5, 7, 1}, {11, 9, 11, 0}}), 20), 0);
  KtRnMeshGroupResource* g = group(20);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->getMeshCount(), 2u);
  EXPECT_EQ(g->getMaterial(0), registry->findById(10));
  EXPECT_EQ(g->getMaterial(1), registry->findById(11));
  const KtRnMeshDrawRecord& first = g->getDrawRecord(0);
  // The record points at the material's own block, so the group has to hold the material for as
  // long as its records are used.
  EXPECT_EQ(first.parameterBlock, &g->getMaterial(0)->getParameterBlock());
  // Mesh 0 asks for stream 1 and mesh 1 for stream 0, so using the mesh index in place of the
  // stream key would show.
  EXPECT_EQ(first.streamIndex, 1u);
  EXPECT_EQ(first.streamWordA, 8u);
  EXPECT_EQ(first.streamWordB, 32u);
  EXPECT_EQ(g->getDrawRecord(1).streamWordA, 24u);
  EXPECT_EQ(g->getDrawBuffers()->vertexLayout, static_cast<KtRnVertexBufferResource*>(registry->findById(4))->getLayout());
  const float sphere[4] = {1, -2, 3, 50};
  EXPECT_EQ(std::memcmp(g->getBoundingSphere(), sphere, 16), 0);

  // the table: type 1's parameters in its order, then type 5's new "g_extra" only
  const KtRnMaterialTypeResource& t1 = *type(1);
  ASSERT_EQ(g->getParameterCount(), t1.getParameterCount() + 1);
  // Offsets count registers and are the running sum of the register counts before them. The block
  // size is the final sum, one more than the offset of "g_extra".
  uint32_t offset = 0;
  for (uint32_t k = 0; k < t1.getParameterCount(); ++k) {
    EXPECT_STREQ(g->getParameterEntry(k)->name, t1.getParameter(k).name);
    EXPECT_EQ(g->getParameterOffset(k), offset);
    EXPECT_EQ(g->getParameterRegisterCount(k), t1.getParameterRegisterCount(k));
    offset += t1.getParameterRegisterCount(k);
  }
  const uint32_t extra = t1.getParameterCount();
  EXPECT_EQ(g->findParameter("g_extra"), int32_t(extra));
  EXPECT_EQ(g->getParameterOffset(extra), offset);
  EXPECT_EQ(g->getParameterRegisterCount(extra), 1u);
  EXPECT_EQ(g->findParameter("g_nowhere"), -1);
  EXPECT_EQ(g->getParameterBlockSize(), offset + 1);

  // "g_tint" is bound by both lists at type 1's offset, from each type's own slots
  const int32_t tint = g->findParameter("g_tint");
  ASSERT_GE(tint, 0);
  // Commands take byte offsets, and a register is four floats, or 16 bytes.
  const uint32_t byteOffset = g->getParameterOffset(uint32_t(tint)) * 16;
  for (uint32_t i = 0; i < 2; ++i) {
    const KtRnMaterialTypeResource& t = *g->getMaterial(i)->getMaterialType();
    // The parameter is looked up in each mesh's own type, since the two types number their
    // parameters independently and have their own handles.
    const KtRnMaterialParameter& p = t.getParameter(uint32_t(t.findParameter("g_tint")));
    ASSERT_EQ(p.pixel.kind, 1u) << i;
    const Command bind{46, p.pixel.value, byteOffset, p.pixel.registerCount};
    const std::vector<Command> list = commands(g->getDrawRecord(i).commands);
    EXPECT_NE(std::find(list.begin(), list.end(), bind), list.end()) << "mesh " << i;
    // A list ends with four commands: bind the vertex buffer, bind the index buffer, draw, end.
    const std::vector<Command> end = tail(*g, i);
    ASSERT_GE(list.size(), end.size());
    EXPECT_EQ(std::vector<Command>(list.end() - 4, list.end()), end) << "mesh " << i;
  }
  // the vertex sampler binds with the handle and the unit as two sign-extended words
  const int32_t height = g->findParameter("s_height");
  ASSERT_GE(height, 0);
  const KtRnMaterialSlot& slot = t1.getParameter(uint32_t(t1.findParameter("s_height"))).vertex;
  ASSERT_EQ(slot.kind, 2u);
  // The upper half of the slot value is the handle and the lower half is the unit.
  const Command sampler{56, uint32_t(int32_t(int16_t(slot.value >> 16))), uint32_t(int32_t(int16_t(slot.value))),
                        g->getParameterOffset(uint32_t(height)) * 16};
  const std::vector<Command> list = commands(first.commands);
  EXPECT_NE(std::find(list.begin(), list.end(), sampler), list.end());

  // The group takes one user on each buffer however many meshes it has, but one on a material for
  // each mesh.
  EXPECT_EQ(registry->findById(3)->getUserCount(), 1u);
  EXPECT_EQ(registry->findById(4)->getUserCount(), 1u);
  EXPECT_EQ(registry->findById(10)->getUserCount(), 1u);
  EXPECT_EQ(registry->destroyResource(20), 0);
  for (uint64_t id : {3, 4, 10, 11}) EXPECT_EQ(registry->findById(id)->getUserCount(), 0u) << id;
}

TEST_P(RnMeshGroups, ParameterlessTypesGiveBlockSizeZeroAndListsOfOnlyTheDraw) {
  ASSERT_EQ(makeGroup(source({{12, 0, 36, 0}, {12, 36, 6, 1}}), 20), 0);
  KtRnMeshGroupResource* g = group(20);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getParameterCount(), 0u);
  EXPECT_EQ(g->getParameterBlockSize(), 0u);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(commands(g->getDrawRecord(i).commands), tail(*g, i)) << i;
  // The stream's two words, 24 and 16, go into the vertex buffer command, the first shifted up by
  // 8 bits.
  const std::vector<Command> expected = {pointerCommand(9, {24u << 8, 16, 0}, g->getDrawBuffers()->vertexBuffer),
                                         pointerCommand(10, {}, g->getDrawBuffers()->indexBuffer),
                                         Command{6, 0, 36, 0}, Command{39}};
  EXPECT_EQ(commands(g->getDrawRecord(0).commands), expected);
  // The four commands take 24, 12, 16 and 4 bytes, 56 in all.
  EXPECT_EQ(g->getDrawRecord(0).commands.buffer.size, 56u);
  EXPECT_EQ(registry->findById(12)->getUserCount(), 2u) << "one user per mesh";
  EXPECT_EQ(registry->destroyResource(20), 0);
}

// A bad sphere does not fail the load: the group is made, the error is reported to the scope, and
// all four values are replaced together, not just the one out of range. NaN fails every
// comparison, so the check has to ask whether a value is in range and not whether it is outside.
TEST_P(RnMeshGroups, ASphereOutOfRangeIsReportedAndReplacedByTheDefault) {
  const float kept[4] = {1, -2, 3, 50};
  const float fallback[4] = {0, 0, 0, 100};
  const struct {
    const char* what;
    float sphere[4];
    KtErrorCode code;
    const float* expected;
  } cases[] = {
      {"in range", {1, -2, 3, 50}, 0, kept},
      {"radius -1", {1, -2, 3, -1}, KtErr::kFailed, fallback},
      {"centre past 10000", {1, -20000, 3, 50}, KtErr::kFailed, fallback},
      {"radius past 10000", {1, -2, 3, 10001}, KtErr::kFailed, fallback},
      {"not a number", {std::nanf(""), -2, 3, 50}, KtErr::kFailed, fallback},
  };
  for (const auto& c : cases) {
    KtMeshGroupSource s = source({{10, 0, 3, 0}});
    std::memcpy(s.sphere, c.sphere, 16);
    KtCaptureLog log;
    // A new scope for each case keeps the code of the one before from being read again.
    KtErrorScope scope;
    ASSERT_EQ(makeGroup(s, 20), 0) << c.what;
    EXPECT_EQ(scope.code, c.code) << c.what;
    ASSERT_NE(group(20), nullptr) << c.what;
    EXPECT_EQ(std::memcmp(group(20)->getBoundingSphere(), c.expected, 16), 0) << c.what;
    EXPECT_EQ(registry->destroyResource(20), 0);
  }
}

TEST_P(RnMeshGroups, ShortDataAndMissingBuffersMaterialsOrStreamsAreRefusedWithNothingHeld) {
  // Applies one change to a valid group of two meshes, so that each case has a single fault. The
  // faults in materials and streams sit in mesh 1, when the buffers and the first material have
  // already been found.
  auto with = [](auto change) {
    KtMeshGroupSource s = source({{10, 0, 3, 0}, {11, 3, 3, 1}});
    change(s);
    return s;
  };
  const struct {
    const char* what;
    KtMeshGroupSource source;
    int cut;
    KtErrorCode code;
  } cases[] = {
      {"shorter than its meshes", source({{10, 0, 3, 0}, {11, 3, 3, 1}}), 1, KtErr::kWrongType},
      {"shorter than the header", source({}), 1, KtErr::kWrongType},
      {"no index buffer", with([](KtMeshGroupSource& s) { s.indexBuffer = 77; }), 0, KtErr::kFailed},
      {"the index buffer is a vertex buffer", with([](KtMeshGroupSource& s) { s.indexBuffer = 4; }), 0, KtErr::kFailed},
      {"no vertex buffer", with([](KtMeshGroupSource& s) { s.vertexBuffer = 78; }), 0, KtErr::kFailed},
      {"the vertex buffer is a material", with([](KtMeshGroupSource& s) { s.vertexBuffer = 10; }), 0, KtErr::kFailed},
      {"no material", with([](KtMeshGroupSource& s) { s.meshes[1].material = 79; }), 0, KtErr::kFailed},
      {"the material is a type", with([](KtMeshGroupSource& s) { s.meshes[1].material = 1; }), 0, KtErr::kFailed},
      {"a stream past the vertex buffer's", with([](KtMeshGroupSource& s) { s.meshes[1].streamKey = 2; }), 0,
       KtErr::kFailed},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(makeGroup(c.source, 20, c.cut), c.code) << c.what;
    EXPECT_EQ(registry->findById(20), nullptr) << c.what;
    for (uint64_t id : {3, 4, 10, 11}) EXPECT_EQ(registry->findById(id)->getUserCount(), 0u) << c.what << " " << id;
    // The group's own pool slot must be returned as well as the users.
    EXPECT_EQ(set->kind(0).pool().usedSlots(), 0u) << c.what;
  }
}

// A material of a textured, tinted type drawn over the whole screen by its technique list and a
// mesh group's list: the texture's four texels (white, blue; green, red from the bottom row up),
// each times the tint (1, 0.5, 1, 1).
TEST_P(RnMeshGroups, AMaterialDrawnWithItsTechniqueListReadsBackLikeItsGoldenImage) {
  KtMaterialTechniqueSource t;
  // Positions from -1 to 1 become texture coordinates from 0 to 1, so the texture covers the
  // screen once.
  t.vertex = "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
             "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  t.pixel = "precision mediump float;\nvarying vec2 v_uv;\nuniform vec4 g_tint;\nuniform sampler2D s_diffuse;\n"
            "void main() { gl_FragColor = g_tint * texture2D(s_diffuse, v_uv); }\n";
  // With culling off and a depth comparison that passes every time, neither the winding of the
  // quad nor the cleared depth can hide it.
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  t.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
  // This name hides the fixture's type() for the rest of the test.
  KtMaterialTypeSource type = typeOf({t});
  type.groups = {{"pixel_c", {{"g_tint"}}}, {"pixel_s", {{"s_diffuse"}}}};
  ASSERT_EQ(load(type, 30), 0);
  KtMaterialParameterValue tint = constant("g_tint", 1);
  // The first component stays 1, so the tint halves green alone: 255 becomes 128.
  tint.value[1] = 0.5f;
  tint.value[2] = tint.value[3] = 1;
  ASSERT_EQ(make({30, {tint, texture("s_diffuse", 2)}}, 31), 0);

  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  addQuad(corners, 32, 33);
  KtMeshGroupSource g = source({{31, 0, 2, 0}});
  g.indexBuffer = 33;
  g.vertexBuffer = 32;
  ASSERT_EQ(makeGroup(g, 20), 0);

  useScreen();
  // The grey is more than 12 steps away from each golden colour, so a quadrant left undrawn fails.
  const uint32_t grey = ktGfxPackColour(64, 64, 64, 255);
  ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &grey, 1.0f, 0), 0);
  KtRenderCommandPlayer player;
  KtRenderCommandState state;
  const auto* material = static_cast<KtRnMaterialResource*>(registry->findById(31));
  // The material's list has to run first: it calls the type's list, which sets the shaders and
  // states. The group's list binds the buffers and draws with what is then set, and both share one
  // state object.
  EXPECT_EQ(player.run(device, material->getParameterBlock().blocks.load()[0].buffer, state), 0);
  EXPECT_EQ(player.run(device, group(20)->getDrawRecord(0).commands.buffer, state), 0);
  ASSERT_EQ(device->present(), 0);

  // the golden image: the quadrant centres, where the texture's filtering gives whole texels but
  // for the pixel centre's half-pixel offset (within 12 steps); top row first, in read-back
  // coordinates (rows counted from the bottom)
  const KtGfxTestColour W{255, 128, 255, 255}, B{0, 0, 255, 255}, G{0, 128, 0, 255}, R{255, 0, 0, 255};
  const KtGfxTestColour golden[2][2] = {{G, R}, {W, B}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      // Row 0 of the golden image is the top, but read-back counts from the bottom, so row 0 is
      // read at three quarters of the height and row 1 at one quarter.
      const KtGfxTestColour got = pixel(column * kWidth / 2 + kWidth / 4, (1 - row) * kHeight / 2 + kHeight / 4);
      const uint8_t* a = &got.r;
      const uint8_t* b = &golden[row][column].r;
      // Steps through r, g, b and a as four adjacent bytes.
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 12) << "quadrant " << row << ", " << column << ": " << got;
    }
  EXPECT_EQ(device->gl().errors(), 0u);
  EXPECT_EQ(registry->destroyResource(20), 0);
  // Destroyed after the group, and the material before its type, so that nothing goes while it
  // still has a user.
  for (uint64_t id : {33, 32, 31, 30}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
}

INSTANTIATE_TEST_SUITE_P(Es3, RnMeshGroups, ::testing::Values(3), ktGfxEsName);
