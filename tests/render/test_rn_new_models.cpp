// New models and their manager: commands 2 to 11, skinning palettes, light probes, creation
// from the payload, deferral and command jobs, shadow casters, prewarming and LOD-group limits.
#include "base/jobs/kt_job_chain.h"
#include "kt_new_model_fixture.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/resources/kt_rn_material_resources.h"
#include "support/kt_capture_log.h"

#include <cstring>

namespace {

// Tests build a model resource, create a model from it with add(), and run frame() so that
// creation and later commands reach the render object that render() returns. Most results are read
// from its parameter block, which is addressed in slots of 16 bytes, so slot 3 starts at byte 48.
class NewModels : public NewModelFixture {
protected:
  // Two LODs of mesh groups 0 and 1, each with a 4-value "colour" parameter.
  KtRnModelResource& twoGroups() {
    KtTestModelResources& b = resources();
    // The two LODs make four entries with their own copy of the parameter: four entries of 4 × 16
    // bytes give 256 bytes, or slots 0 to 15, and "colour" starts at slots 0, 4, 8 and 12.
    b.parameters(0, {{"colour", 4}}).parameters(1, {{"colour", 4}});
    b.lod(100.0f).entry(0, 1).entry(1, 1);
    b.lod(400.0f).entry(0, 1).entry(1, 1);
    return b.build();
  }
};

TEST_F(NewModels, ShaderValuesCopyWholeValuesWithinTheBlock) {
  KtRnModelResource& model = twoGroups();
  ASSERT_EQ(model.parameterBlockSize, 4u * 64u);
  KtRenderNewModel& m = add(&model);
  frame();
  ASSERT_NE(render(m), nullptr);
  const float one[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  struct Case {
    uint32_t count;
    int32_t slot;
    bool written;
  } cases[] = {{1, 0, true}, {0, 1, false}, {1, 15, true}, {1, 16, false}, {2, 15, false}};
  // Slot 15 is the last that fits. Two values from there would end at byte 272 of 256, and the
  // whole command is refused, including the value that would fit. A count of 0 writes nothing and
  // is not logged as a refusal.
  for (const Case& c : cases) {
    // Clearing the block for every case keeps an earlier case's values from passing as written by
    // this one.
    std::memset(render(m)->parameters(), 0, model.parameterBlockSize);
    KtCaptureLog log;
    m.setShaderValues(c.slot, one, c.count);
    frame();
    // For slot 16 the last slot is compared instead, because reading at 16 × 16 would leave the
    // block.
    const uint8_t* at = render(m)->parameters() + (c.slot < 16 ? c.slot : 15) * 16;
    EXPECT_EQ(std::memcmp(at, one, 16) == 0, c.written) << c.count << " at " << c.slot;
    // The value written has four nonzero floats, so a count of 4 shows that nothing else in the
    // block changed, and 0 that a refused command wrote no part of itself.
    uint32_t nonzero = 0;
    for (uint32_t i = 0; i < model.parameterBlockSize; i += 4) {
      float value;
      std::memcpy(&value, render(m)->parameters() + i, 4);
      nonzero += value != 0.0f ? 1 : 0;
    }
    EXPECT_EQ(nonzero, c.written ? 4u : 0u);
    EXPECT_EQ(log.contains("refused"), c.count != 0 && !c.written);
  }
}

TEST_F(NewModels, MaterialTexturesAndVectorsAreCopiedByNameAndUnknownNamesPostNothing) {
  KtRnModelResource& model = twoGroups();
  const uint64_t texture = resources().texture();
  KtMaterialParameterValue tint;
  tint.name = "g_tint";
  const float value[4] = {1, 2, 3, 4};
  std::memcpy(tint.value, value, 16);
  KtMaterialParameterValue diffuse;
  diffuse.kind = 2;
  diffuse.name = "s_diffuse";
  diffuse.texture = texture;
  const uint64_t materialId = resources().material({tint, diffuse});
  // The channel resolves material ids through this registry when a copy is requested, before
  // anything is posted.
  channel.setResourceRegistry(resources().registry());
  const auto* material = static_cast<KtRnMaterialResource*>(channel.findResourceById(materialId));
  ASSERT_NE(material, nullptr);
  KtRenderNewModel& m = add(&model);
  frame();
  ASSERT_NE(render(m), nullptr);
  std::memset(render(m)->parameters(), 0, model.parameterBlockSize);

  // Slot 3 is byte 48 and slot 5 is byte 80. The texture copy is checked against the binding in
  // the material's own parameter block.
  m.copyMaterialVector(3, materialId, "g_tint");
  m.copyMaterialTexture(5, materialId, "s_diffuse");
  frame();
  EXPECT_EQ(std::memcmp(render(m)->parameters() + 48, value, 16), 0);
  EXPECT_EQ(std::memcmp(render(m)->parameters() + 80, &material->getParameterBlock().textures[0],
                        sizeof(KtRnTextureBinding)), 0);

  // A name the material lacks, a parameter of the other kind, an id of no resource and of a
  // resource that is no material: no command at all.
  const uint32_t before = channel.queue().pendingBytes();
  // The pending bytes are compared with no frame in between, since a frame would empty the queue
  // and hide a posted command.
  m.copyMaterialVector(0, materialId, "g_missing");
  m.copyMaterialVector(0, materialId, "s_diffuse");
  m.copyMaterialTexture(0, materialId, "g_tint");
  m.copyMaterialVector(0, 12345, "g_tint");
  m.copyMaterialTexture(0, texture, "s_diffuse");
  EXPECT_EQ(channel.queue().pendingBytes(), before);
  // With no registry even a valid id and name cannot be resolved, so again nothing is posted.
  channel.setResourceRegistry(nullptr);
  m.copyMaterialVector(0, materialId, "g_tint");
  EXPECT_EQ(channel.queue().pendingBytes(), before);
}

TEST_F(NewModels, MasksGroupsTechniquesQueriesAndLodRange) {
  KtRnModelResource& model = twoGroups();
  KtRenderNewModel& m = add(&model);
  frame();
  KtRnNewModel* o = render(m);
  ASSERT_NE(o, nullptr);
  const uint32_t all = KtRnNewModelManager::allPlayersMask();
  // PLAYER_1 to PLAYER_4 take bits 1 to 4: 2 + 4 + 8 + 16 = 30.
  EXPECT_EQ(all, 30u);  // PLAYER_1 is the second scene name
  EXPECT_EQ(o->masks()[0], all);
  EXPECT_EQ(o->techniques()[0], technique("default"));
  EXPECT_EQ(o->techniques()[1], names.getTechniqueMask("blendLOD"));
  EXPECT_EQ(o->lodRange()[0], 0);
  EXPECT_EQ(o->lodRange()[1], 1);

  m.setSceneMask(0);
  m.setMeshGroupVisible(1, 0);
  m.setTechniques("ghost", "missing");
  frame();
  EXPECT_EQ(o->masks()[0], 0u);
  // The first mask belongs to the model and the next four to the entries, ordered by LOD and then
  // by group. Clearing the model's mask leaves the entries' masks alone, and hiding group 1 clears
  // the second and fourth.
  const uint32_t perEntry[4] = {all, 0u, all, 0u};  // group 1 hidden in both LODs
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(o->masks()[i + 1], perEntry[i]) << i;
  EXPECT_EQ(o->techniques()[0], technique("ghost"));
  // A technique name that is not known gives an empty mask.
  EXPECT_EQ(o->techniques()[1], 0u);
  m.setMeshGroupVisible(1, 1);
  frame();
  EXPECT_EQ(o->masks()[2], all);

  // The payload is the name, its terminating zero and one byte for off or on. Here the byte is 0,
  // which clears bit 1, the bit of "reflection", and leaves the other 31 bits of the word set.
  const char off[] = "reflection\0\0";
  post(m, KtRnNewModelCommand::kGroup, off, sizeof(off));
  frame();
  EXPECT_EQ(o->groupMask()[0], ~2u);
  const char unknown[] = "nowhere\0\0";
  post(m, KtRnNewModelCommand::kNoGroups, nullptr, 0);
  post(m, KtRnNewModelCommand::kGroup, unknown, sizeof(unknown));
  frame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o->groupMask()[i], 0u);
  const char on[] = "world\0\1";
  post(m, KtRnNewModelCommand::kGroup, on, sizeof(on));
  frame();
  EXPECT_EQ(o->groupMask()[0], 1u);
  post(m, KtRnNewModelCommand::kAllGroups, nullptr, 0);
  frame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o->groupMask()[i], ~0u);

  const KtRnSkinState* skin = nullptr;
  // Starting from a non-null value tells a null written by the query from a query that wrote
  // nothing.
  const float* sh = reinterpret_cast<const float*>(1);
  // The payload carries addresses of locals that are written during frame(), so they must stay
  // alive until it returns.
  void* outs[2] = {&skin, &sh};
  post(m, KtRnNewModelCommand::kQueryState, outs, sizeof(outs));
  // The two bytes are the first and last LOD allowed; {1, 1} leaves just the second LOD.
  const uint8_t range[2] = {1, 1};
  post(m, KtRnNewModelCommand::kLodRange, range, 2);
  frame();
  EXPECT_EQ(skin, o->skin());
  EXPECT_EQ(sh, nullptr);  // no mesh group has light-probe coefficients
  EXPECT_EQ(o->lodRange()[0], 1);
}

// A 40-bone pose on a 40-bone skin: 32 matrices reach each mesh group, and each transform
// writes the palette the previous one did not.
TEST_F(NewModels, SkinnedTransformsUploadThirtyTwoBonesAndAlternatePalettes) {
  KtTestModelResources& b = resources();
  // The instance matrix takes 4 × 16 = 64 bytes, so the bone matrices start at byte 64 and have
  // 100 × 16 = 1600 bytes of room.
  b.parameters(0, {{"g_instanceModel", 4}, {"g_skinningMatrices", 100}});
  b.lod(100.0f).entry(0, 1).skeleton(40, 40);
  KtRnModelResource& skinned = b.build();
  b.parameters(0, {{"g_skinningMatrices", 100}});
  b.lod(100.0f).entry(0, 1);
  KtRnModelResource& rigid = b.build();

  KtRenderNewModel& m = add(&skinned);
  KtRenderNewModel& r = add(&rigid);
  frame();
  KtRnNewModel* o = render(m);
  ASSERT_EQ(o->skin()->skinned, 1);
  // The second build has no skeleton: even with a skinning parameter it is not skinned and gets no
  // palette.
  EXPECT_EQ(render(r)->skin()->skinned, 0);
  EXPECT_EQ(render(r)->skin()->palette[0], nullptr);

  std::vector<KtMatrix4> bones(40);
  for (uint32_t i = 0; i < 40; ++i) bones[i] = translation(float(i), 0, 0);
  const KtMatrix4 world = translation(0, 5, 0);
  m.setTransform(world, bones.data(), 40);
  r.setTransform(world, bones.data(), 1);
  frame();
  // The index names the palette to be written next. The first transform fills palette 0 and moves
  // the index to 1; the second fills palette 1 and moves it back to 0.
  EXPECT_EQ(o->skin()->index, 1u);
  const float* written = o->skin()->palette[0];
  const uint8_t* upload = o->parameters() + 64;
  // A bone is a 3 × 4 matrix of 48 bytes, so 32 bones are 1536 bytes. The remaining 64 bytes of
  // the parameter stay zero although 40 bones were passed.
  EXPECT_EQ(std::memcmp(upload, written, 1536), 0);
  for (uint32_t i = 1536; i < 1600; ++i) ASSERT_EQ(upload[i], 0) << "bone matrices past 32 are not uploaded";
  EXPECT_FLOAT_EQ(written[31 * 12 + 3], 31.0f);  // bone 31's translation in row 0
  EXPECT_FLOAT_EQ(o->spheres()[1].sphere.y, 5.0f);  // mesh group 0 follows bone 0 under the world
  float instance[16];
  std::memcpy(instance, o->parameters(), 64);
  // In the full world matrix the y translation is element 13, while the 12-float bone matrices
  // keep theirs at the end of a row, at elements 3, 7 and 11.
  EXPECT_FLOAT_EQ(instance[13], 5.0f);
  for (uint32_t i = 0; i < 1600; ++i) ASSERT_EQ(render(r)->parameters()[i], 0) << "a rigid model never skins";

  bones[0] = translation(7, 0, 0);
  m.setTransform(world, bones.data(), 40);
  frame();
  EXPECT_EQ(o->skin()->index, 0u);
  EXPECT_FLOAT_EQ(o->skin()->palette[1][3], 7.0f);
  // A reader of the earlier palette still finds the old pose, as the new one went into the other
  // buffer.
  EXPECT_FLOAT_EQ(o->skin()->palette[0][3], 0.0f) << "the first palette keeps the earlier pose";
}

TEST_F(NewModels, LightProbesBlendTheCellTheCentreFallsInAndKeepOutsideIt) {
  KtTestModelResources& b = resources();
  b.parameters(0, {{"g_shLightProbeCoef", 3}, {"s_gi_intensity", 1}, {"lm_a", 1}, {"lm_b", 1}});
  b.lod(100.0f).entry(0, 1);
  KtRnModelResource& model = b.build();
  float cell[36];
  for (int i = 0; i < 36; ++i) cell[i] = 1.0f;
  // The grid has 2 × 2 × 2 cells with x running fastest, so index 1 is cell (1, 0, 0), the only
  // one with data; 0xffff marks a cell without any.
  const uint16_t cellIndex[8] = {0xffff, 0, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
  KtRnProbeVolume volume{};
  volume.toLocal = KtMatrix4{};
  for (int a = 0; a < 3; ++a) {
    volume.size[a] = 20.0f;
    volume.cellSize[a] = 10.0f;
    volume.grid[a] = 2;
  }
  volume.cellIndex = cellIndex;
  volume.cells = reinterpret_cast<const float(*)[36]>(cell);
  const KtRnGISlot slots[1] = {{"lm_a", "lm_b"}};
  const float values[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  const KtRnGIEntry entries[1] = {{"object", values}};
  KtRnGIResource gi;
  gi.slots = slots;
  gi.slotCount = 1;
  gi.objectEntries = entries;
  gi.objectEntryCount = 1;
  gi.volumes = &volume;
  gi.volumeCount = 1;

  KtRenderNewModel& m = add(&model, "", 0, &gi);
  frame();
  KtRnNewModel* o = render(m);
  ASSERT_NE(o->shCoefficients(), nullptr);
  EXPECT_EQ(gi.getUserCount(), 1u);
  // Parameters follow each other in slots: the coefficients take 0 to 2, the intensity is slot 3
  // or float 12, and the two lightmap values are slots 4 and 5 or floats 16 and 20. The pointer is
  // read again after later frames.
  const float* p = reinterpret_cast<const float*>(o->parameters());
  EXPECT_FLOAT_EQ(p[12], 0.5f);  // "s_gi_" takes the default lightmap intensity
  EXPECT_FLOAT_EQ(p[16], 2.0f);  // the slot's first name takes value 1
  EXPECT_FLOAT_EQ(p[20], 1.0f);  // and its second value 0

  m.setTransform(translation(15, 5, 5), nullptr, 0);  // cell (1, 0, 0)
  frame();
  // Each transform keeps 93% of the old coefficients and adds 7% of the cell's. From zero and a
  // cell of ones this gives 0.07, and the second time 0.93 × 0.07 + 0.07 = 0.1351.
  EXPECT_FLOAT_EQ(o->shCoefficients()[0], 0.07f);
  m.setTransform(translation(15, 5, 5), nullptr, 0);
  frame();
  EXPECT_FLOAT_EQ(o->shCoefficients()[5], 0.93f * 0.07f + 0.07f);
  EXPECT_FLOAT_EQ(p[5], o->shCoefficients()[5]);
  const float kept = o->shCoefficients()[0];
  // At x = 50 the centre is beyond the volume's 20 units, and (5, 5, 5) falls into cell 0, which
  // has no data. Both keep the coefficients instead of fading them towards zero.
  for (const KtMatrix4& place : {translation(50, 5, 5), translation(5, 5, 5)}) {  // outside; a cell of none
    m.setTransform(place, nullptr, 0);
    frame();
    EXPECT_FLOAT_EQ(o->shCoefficients()[0], kept);
  }
  // The lighting resource and its arrays are locals, so the model that uses them has to be
  // destroyed before the test returns.
  models.clear();
  frame();
  EXPECT_EQ(gi.getUserCount(), 0u);
}

TEST_F(NewModels, ACreateWithoutModelMakesNothingAndItsCommandsAreIgnored) {
  KtCaptureLog log;
  KtRenderNewModel& m = add(nullptr);
  // Posted in the same frame as the failed creation, this command finds no render object and is
  // dropped.
  m.setSceneMask(3);
  frame();
  EXPECT_EQ(render(m), nullptr);
  EXPECT_TRUE(log.contains("without a model resource"));
  EXPECT_EQ(manager->items().count(), 0u);
  EXPECT_EQ(m.getLodCount(), 0u);
  EXPECT_EQ(m.findShaderParameter(0, 0, "colour"), -1);
}

// No frame is run: LOD counts and parameter slots are answered from the resource before a render
// object exists. A LOD, entry or name that does not exist gives -1.
TEST_F(NewModels, QueriesComeFromTheModelResource) {
  KtRnModelResource& model = twoGroups();
  KtRenderNewModel& m = add(&model);
  EXPECT_EQ(m.getLodCount(), 2u);
  EXPECT_EQ(m.findShaderParameter(1, 1, "colour"), 12);  // the fourth entry's parameters start at 12 × 16
  EXPECT_EQ(m.findShaderParameter(1, 2, "colour"), -1);
  EXPECT_EQ(m.findShaderParameter(2, 0, "colour"), -1);
  EXPECT_EQ(m.findShaderParameter(0, 0, "missing"), -1);
}

TEST_F(NewModels, FifteenHundredCommandsDeferFourteenNinetyNineAndRunTheLastAtOnce) {
  KtRnModelResource& model = twoGroups();
  KtRenderNewModel& a = add(&model);
  KtRenderNewModel& b = add(&model);
  frame();
  // The values count up to 1498, so the final mask shows whether the deferred commands ran in
  // posting order.
  for (uint32_t i = 0; i < 1499; ++i) a.setSceneMask(i);
  b.setSceneMask(77);
  channel.queue().swap();
  manager->setPrewarmSink(nullptr);
  // Commands are popped and executed by hand so that the deferred list can be inspected before it
  // is scheduled. The last command belongs to b and has already taken effect, while a still has
  // its default mask.
  KtRnCommandQueue& queue = channel.queue();
  while (KtRnCommandHeader* h = queue.pop()) h->proxy->renderObject->execute(h, h + 1);
  EXPECT_EQ(manager->deferredCount(), 1499u);
  EXPECT_EQ(render(b)->masks()[0], 77u) << "the 1500th ran at once";
  EXPECT_EQ(render(a)->masks()[0], KtRnNewModelManager::allPlayersMask());
  // Without a job list the deferred commands are run directly, and afterSubmit() then leaves the
  // list empty.
  manager->scheduleCommands(nullptr);
  manager->afterSubmit();
  EXPECT_EQ(render(a)->masks()[0], 1498u);
  EXPECT_EQ(manager->deferredCount(), 0u);
}

// Command jobs on a chain: equal records of 21 objects make 20 runs, the last with two; many
// commands per object stay in one run, in order.
TEST_F(NewModels, CommandJobsBalanceBySizeAndKeepEachObjectsCommandsTogether) {
  KtRnModelResource& model = twoGroups();
  for (int i = 0; i < 21; ++i) add(&model);
  frame();
  KtJobChain chain(&KtMemorySystem::getDefault(), 4, "rendering", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  KtRnDisplayListBuffer buffer;
  ASSERT_EQ(buffer.initialise(&pool, &chain, 64, 64, 4096), 0);
  manager->setJobSource(&buffer);

  for (auto& m : models) m->setSceneMask(1);
  frame();
  // With 21 equal commands and 20 runs, the first 19 runs take one command each and the last takes
  // the remaining two.
  EXPECT_EQ(manager->commandJobCount(), 20u);
  for (uint32_t r = 0; r < 19; ++r) EXPECT_EQ(manager->commandRunLength(r), 1u) << r;
  EXPECT_EQ(manager->commandRunLength(19), 2u);

  for (int repeat = 0; repeat < 20; ++repeat) {
    // This posts 70 × 21 = 1470 commands, fewer than the 1499 that can be deferred, so all of them
    // go through the jobs. The objects take turns, which means grouping them by object is left to
    // the manager.
    for (uint32_t i = 0; i < 70; ++i)
      for (uint32_t k = 0; k < models.size(); ++k) {
        const float value[1][4] = {{float(i), float(k), 0, 0}};
        models[k]->setShaderValues(0, value, 1);
      }
    channel.queue().swap();
    // The queue is processed with the buffer as job source; the values are read after the call,
    // when every job must have finished.
    processor.processCommands(&buffer);
    processor.destroyDeferred();
    ASSERT_EQ(buffer.jobsUsed(), 20u);
    for (uint32_t k = 0; k < models.size(); ++k) {
      float got[4];
      std::memcpy(got, render(*models[k])->parameters(), 16);
      // All 70 commands write the same slot, so anything but 69 means that an object's commands
      // were reordered or split between jobs running at once. The repeats give such a race more
      // chances to show.
      ASSERT_EQ(got[0], 69.0f) << "object " << k << " repeat " << repeat;
      ASSERT_EQ(got[1], float(k));
    }
  }
  // a run never ends inside one object's commands
  for (uint32_t i = 0; i < 70; ++i)
    for (auto& m : models) m->setSceneMask(i);
  channel.queue().swap();
  KtRnCommandQueue& queue = channel.queue();
  while (KtRnCommandHeader* h = queue.pop()) h->proxy->renderObject->execute(h, h + 1);
  manager->scheduleCommands(nullptr);
  // This is the index of the first command of the next run. The commands on both sides of that
  // border must belong to different objects; the last run has no border after it and is left out.
  uint32_t at = 0;
  for (uint32_t r = 0; r + 1 < manager->commandJobCount(); ++r) {
    at += manager->commandRunLength(r);
    EXPECT_NE(manager->deferred()[at - 1].object, manager->deferred()[at].object) << r;
  }
  manager->afterSubmit();
  EXPECT_EQ(chain.stop(), 0);
  EXPECT_EQ(chain.join(), 0);
  // The buffer and the chain are locals while the manager belongs to the fixture, so it must not
  // keep the pointer past this test. The chain is stopped before it is joined.
  manager->setJobSource(nullptr);
}

TEST_F(NewModels, AShadowModelIsListedTwiceAndLeavesBothLists) {
  KtRnModelResource& model = twoGroups();
  // The "shadow" technique puts this model into the shadow caster list as well; both lists refer
  // to it by the same item id, and destroying it must remove both entries.
  KtRnModelResource& caster = resources().lod(100.0f).entry(0, 1, {"main", "shadow"}).build();
  add(&model);
  add(&caster);
  frame();
  ASSERT_EQ(manager->items().count(), 2u);
  ASSERT_EQ(manager->shadowCasters().count(), 1u);
  EXPECT_EQ(manager->shadowCasters()[0].id, render(*models[1])->itemId());
  EXPECT_EQ(caster.getUserCount(), 1u);
  models.pop_back();
  frame();
  EXPECT_EQ(manager->items().count(), 1u);
  EXPECT_EQ(manager->shadowCasters().count(), 0u);
  EXPECT_EQ(caster.getUserCount(), 0u);
}

// A test clock that moves 50 ms for each prewarmed model.
struct PrewarmClock : KtRnPrewarmSink {
  uint64_t now = 0;
  uint32_t drawn = 0;
  uint32_t lastSize = 0;
  void execute(const uint8_t*, uint32_t size) override {
    now += 50;
    ++drawn;
    lastSize = size;
  }
  // Receives the clock as a plain pointer, so one object can serve as the manager's time source
  // and as the sink that moves that time.
  static uint64_t read(void* user) { return static_cast<PrewarmClock*>(user)->now; }
};

TEST_F(NewModels, PrewarmStopsPastTheBudgetAndGoesOnNextFrame) {
  KtRnModelResource& model = twoGroups();
  for (int i = 0; i < 1000; ++i) add(&model);
  frame();
  PrewarmClock clock;
  manager->setClock(&PrewarmClock::read, &clock);
  manager->setPrewarmSink(&clock);
  ASSERT_TRUE(manager->hasPrewarmWork());
  manager->prewarm();
  // The budget is tested after a model is drawn: six end at 300 ms, within 332, so a seventh is
  // started.
  EXPECT_EQ(clock.drawn, 7u);  // the seventh ends at 350 ms, past 332
  EXPECT_EQ(manager->prewarmCount(), 993u);
  // four entries, each its parameters and state, then its one technique's program and mesh list
  EXPECT_EQ(clock.lastSize, 4u * (16 + 8 + 16 + 16) + 4);
  manager->prewarm();
  // The budget counts from the start of each call, so the second call, beginning at 350 ms, draws
  // another seven.
  EXPECT_EQ(clock.drawn, 14u);
}

// A removal moves the last item to a new index. The prewarm work has to follow it and forget the
// removed one, giving two draws: a stale index would skip a model or reach past the end.
TEST_F(NewModels, PrewarmFollowsItemsThroughRemovals) {
  KtRnModelResource& model = twoGroups();
  for (int i = 0; i < 3; ++i) add(&model);
  frame();
  models.erase(models.begin());  // the last item moves into the first's place
  frame();
  PrewarmClock clock;
  manager->setPrewarmSink(&clock);
  manager->prewarm();
  EXPECT_EQ(clock.drawn, 2u);
  EXPECT_FALSE(manager->hasPrewarmWork());
}

TEST_F(NewModels, StatisticsNameThePool) {
  char sink[128] = {};
  manager->appendStatistics(sink, sizeof(sink));
  EXPECT_NE(std::strstr(sink, "KtRnNewModel"), nullptr);
}

class NewModelsWithoutPlayerOne : public NewModelFixture {
protected:
  // The first argument leaves PLAYER_1 out of the scene names, and the second limits the LOD-group
  // table.
  NewModelsWithoutPlayerOne() : NewModelFixture(false, 1) {}
};

TEST_F(NewModelsWithoutPlayerOne, DefaultMasksLackItsBitAndAFullGroupTableLeavesNoGroup) {
  KtRnModelResource& model = resources().lod(100.0f).entry(0, 1).build();
  KtRenderNewModel& m = add(&model, "trees", 0);
  frame();
  ASSERT_NE(render(m), nullptr);
  // A missing scene name gives an empty bit, so the default mask is built from the other three
  // players: 1 + 2 + 4 = 7.
  EXPECT_EQ(KtRnNewModelManager::playerBit(1), 0u);
  EXPECT_EQ(render(m)->masks()[0], KtRnNewModelManager::allPlayersMask());
  EXPECT_EQ(render(m)->masks()[0], 7u);  // PLAYER_2 to PLAYER_4 are the first three scene names
  // The model is still created when its group finds no room; -1 marks it as having no LOD group,
  // in the object and in its item.
  EXPECT_EQ(render(m)->lodGroup(), -1);
  EXPECT_EQ(manager->items()[0].lodGroup, -1);
}

} // namespace

namespace {

// Creation with allocation n refused, for every n it makes: either no object and nothing held,
// or an object whose destruction gives everything back.
TEST_F(NewModels, EveryRefusedAllocationOfACreationLeavesNothingBehind) {
  KtRnModelResource& model =
      resources().parameters(0, {{"g_shLightProbeCoef", 3}}).lod(100.0f).entry(0, 1).skeleton(4, 4).build();
  KtRnNewModelCreate c;
  c.model = &model;
  KtRnRenderObject* warm = manager->create(&c);  // the lists have room from here on
  ASSERT_NE(warm, nullptr);
  manager->destroy(warm);
  bool completed = false;
  // Allocation n fails on pass n, starting from 0. The first pass on which no failure was
  // triggered has gone beyond the last allocation, which ends the loop; 16 is a bound that keeps
  // it finite.
  for (int64_t n = 0; !completed && n < 16; ++n) {
    pool.failAt(n);
    KtErrorScope scope;
    KtRnRenderObject* o = manager->create(&c);
    completed = !pool.injected();
    // A failed allocation may still yield an object, so both outcomes are accepted. Without an
    // object the error must be kNoMemory and no item may be left in the list.
    if (o == nullptr) {
      EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
      EXPECT_EQ(manager->items().count(), 0u) << n;
    } else {
      manager->destroy(o);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n;
    // The injection is switched off before the next pass sets its own, and after the last pass the
    // fixture's cleanup can allocate again.
    pool.failAt(KtFailingPool::kNever);
    EXPECT_EQ(model.getUserCount(), 0u) << n;
  }
  // Fails when 16 passes were not enough to reach a creation without a refused allocation, as
  // later allocations would then be untested.
  EXPECT_TRUE(completed);
}

} // namespace
