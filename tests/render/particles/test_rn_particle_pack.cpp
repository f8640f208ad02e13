// Particle packs: what a written pack loads back as, the blobs the loader refuses, the effects'
// look-ups and the templates filled from them.
#include "kt_particle_material_builder.h"
#include "kt_particle_pack_fixture.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace kt_particle_pack;

namespace {

// Copied out rather than cast, so the alignment of the bytes does not matter. The blob must hold
// at least a whole header.
KtRnParticlePackHeader headerOf(const Bytes& bytes) {
  KtRnParticlePackHeader h;
  std::memcpy(&h, bytes.data(), sizeof(h));
  return h;
}
// Overwrites one 32-bit word at a byte offset, unchecked: the caller keeps offset + 4 within the
// blob.
void setWord(Bytes& bytes, uint32_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

} // namespace

TEST_P(RnParticlePacks, WrittenPackLoadsBackEveryField) {
  const Pack source = testPack();
  ASSERT_EQ(loadPack(source.write(), 50), 0);
  KtRnParticleResourcePack* p = pack(50);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->materialCount(), 2u);
  EXPECT_EQ(p->material(0), material(10));
  EXPECT_EQ(p->material(1), material(11));
  EXPECT_EQ(material(10)->getUserCount(), 1u);
  ASSERT_EQ(p->simpleEmitterCount(), 2u);
  ASSERT_EQ(p->advancedEmitterCount(), 2u);
  ASSERT_EQ(p->curveCount(), 3u);
  for (uint32_t i = 0; i < 2; ++i) {
    // Records are compared byte for byte, so the loader must keep them as stored. The sizes are
    // those of the stored records: 144, 392 and 64 bytes.
    EXPECT_EQ(std::memcmp(&p->simpleRecord(i), &source.simple[i], 144), 0) << i;
    EXPECT_EQ(std::memcmp(&p->advancedRecord(i), &source.advanced[i], 392), 0) << i;
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&p->curveRecord(i), &source.curves[i], 64), 0) << i;
  ASSERT_EQ(p->effectCount(), 3u);
  const KtRnParticleEffectDesc& spark = p->effect(0);
  EXPECT_STREQ(spark.name, "spark");
  EXPECT_EQ(spark.id, effectId("spark"));
  EXPECT_EQ(spark.simpleCount, 1u);
  EXPECT_EQ(spark.advancedCount, 1u);
  EXPECT_EQ(spark.curveCount, 2u);
  EXPECT_EQ(spark.looping, 0u);
  // Indices point into the pack's shared record lists, not a list of the effect's own: spark's
  // only simple emitter is the pack's second simple record.
  EXPECT_EQ(spark.simpleIndex[0], 1u);
  EXPECT_EQ(spark.advancedIndex[0], 0u);
  EXPECT_EQ(spark.order[0], 1u);
  EXPECT_EQ(spark.order[1], 0u);
  EXPECT_EQ(p->effect(1).looping, 1u);
  EXPECT_EQ(p->effect(1).advancedIndex[0], 1u);
  EXPECT_EQ(p->effect(2).simpleCount + p->effect(2).advancedCount, 0u);
  // Comparing addresses shows that a look-up returns the pack's own entry, not a copy, so the
  // pointer must not be used once the pack is gone.
  EXPECT_EQ(p->findEffectByName("smoke"), &p->effect(1));
  EXPECT_EQ(p->findEffectById(effectId("empty")), &p->effect(2));
  EXPECT_TRUE(p->hasEffect(effectId("spark")));
  EXPECT_EQ(p->indexedCount(), 3u);
  EXPECT_EQ(registry->destroyResource(50), 0);
  registry->update();
  EXPECT_EQ(material(10)->getUserCount(), 0u) << "the pack's users go with it";
}

// Each blob is the sample pack with one fault; every one is refused with nothing registered and
// the materials' users unchanged.
TEST_P(RnParticlePacks, MalformedPacksAreRefused) {
  const Bytes good = testPack().write();
  // The section offsets are read from the good blob's header, so the faults follow their sections
  // if the sample pack changes size.
  const KtRnParticlePackHeader h = headerOf(good);
  const uint32_t advanced0 = h.advancedEmitterOffset;
  const uint32_t effect0 = h.effectOffset;  // "spark": 6 words, simple 1, advanced 0, order 1 0
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
  };
  // Limits are probed at the first bad value: with two simple records index 2 fails, and an
  // emitter starting its two curves at record 2 would need four of three. The huge values catch
  // 32-bit wrap-around: 0x10000000 records of 144 bytes and 0x40000000 list words of 4 bytes both
  // come to 0 modulo 2^32 and would look as if they fit.
  const Case cases[] = {
      {"simple record size 140", [](Bytes& b) { setWord(b, 0x18, 140); }},
      {"advanced record size 396", [](Bytes& b) { setWord(b, 0x1C, 396); }},
      {"shorter than the header", [](Bytes& b) { b.resize(60); }},
      {"cut inside the names", [](Bytes& b) { b.resize(b.size() - 8); }},
      {"simple section past the end", [](Bytes& b) { setWord(b, 0x28, uint32_t(b.size()) - 100); }},
      {"huge simple count", [](Bytes& b) { setWord(b, 0x08, 0x10000000); }},
      {"unaligned curve section", [&](Bytes& b) { setWord(b, 0x30, h.curveOffset + 2); }},
      {"material not registered", [](Bytes& b) { setWord(b, 64, 999); }},
      {"material is a material type", [](Bytes& b) { setWord(b, 64, 1); }},
      {"name offset past the data", [&](Bytes& b) { setWord(b, effect0 + 4, h.dataSize); }},
      {"name without terminator", [&](Bytes& b) { std::memset(b.data() + h.dataOffset, 'x', h.dataSize); }},
      {"simple index past the records", [&](Bytes& b) { setWord(b, effect0 + 24, 2); }},
      {"advanced index past the records", [&](Bytes& b) { setWord(b, effect0 + 28, 2); }},
      {"order past the emitters", [&](Bytes& b) { setWord(b, effect0 + 32, 2); }},
      {"curves past the records",
       [&](Bytes& b) { setWord(b, advanced0 + offsetof(KtRnAdvancedEmitterDesc, firstCurveRecord), 2); }},
      {"slot curve past the emitter's",
       [&](Bytes& b) { setWord(b, advanced0 + offsetof(KtRnAdvancedEmitterDesc, slots) + 12, 2); }},
      {"effect reserves too few curves", [&](Bytes& b) { setWord(b, effect0 + 16, 1); }},
      {"effect reserves past every curve", [&](Bytes& b) { setWord(b, effect0 + 16, 0x7FFFFFFF); }},
      {"emitter list words too few", [](Bytes& b) { setWord(b, 0x3C, 1); }},
      {"more effects than entries", [](Bytes& b) { setWord(b, 0x14, 40); }},
      {"emitter counts past the blob", [&](Bytes& b) { setWord(b, effect0 + 8, 0x40000000); }},
  };
  uint64_t id = 60;
  for (const Case& c : cases) {
    // A fresh copy each time, so a blob carries one fault, and a new id each time, so a refusal
    // cannot come from an id already taken.
    Bytes bytes = good;
    c.spoil(bytes);
    const uint32_t resources = registry->resourceCount();
    KtErrorScope scope;
    EXPECT_NE(loadPack(bytes, id), 0) << c.name;
    EXPECT_EQ(scope.code, KtErr::kFailed) << c.name;
    EXPECT_EQ(registry->resourceCount(), resources) << c.name;
    EXPECT_EQ(material(10)->getUserCount(), 0u) << c.name;
    ++id;
  }
  // Proves that the refusals came from the faults and not from a sample that would never load.
  EXPECT_EQ(loadPack(good, id), 0) << "the unspoilt pack loads";
}

// The pack's memory through its own failing pool: allocation n fails, for every n until one load
// succeeds, and each failure gives back what it took and holds no material.
TEST_P(RnParticlePacks, EveryAllocationFailureLeavesNothing) {
  const Bytes bytes = testPack().write();
  KtFailingPool packPool{KtMemorySystem::getDefault()};
  KtRnCreationContext context;
  context.registry = registry.get();
  context.device = device;
  context.allocator = &packPool;
  // The context carries the address as a number and owns nothing, so bytes must stay alive and
  // unchanged through each create().
  context.dataOffset = reinterpret_cast<uintptr_t>(bytes.data());
  context.dataSize = uint32_t(bytes.size());
  // n has no upper limit: each round lets one more allocation pass, and the loop ends when
  // create() needs n or fewer, so that none was made to fail. With three allocations, n = 0, 1 and
  // 2 fail and n = 3 succeeds.
  for (int64_t n = 0;; ++n) {
    packPool.failAt(n);
    KtErrorScope scope;
    KtRnResource* made = factory.create(context);
    if (!packPool.injected()) {
      ASSERT_NE(made, nullptr);
      break;
    }
    EXPECT_EQ(made, nullptr) << n;
    EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
    EXPECT_EQ(packPool.liveBlocks(), 0u) << n;
    EXPECT_EQ(material(10)->getUserCount(), 0u) << n;
  }
  // The context was given no id, so the pack is registered under 0. It must be gone before
  // packPool, whose memory it uses.
  EXPECT_EQ(registry->destroyResource(0), 0);
  registry->update();
  EXPECT_EQ(packPool.liveBlocks(), 0u);
}

TEST_P(RnParticlePacks, MissedLookupsAnswerNullWith22) {
  ASSERT_EQ(loadPack(testPack().write(), 50), 0);
  KtRnParticleResourcePack* p = pack(50);
  {
    // The inner block ends this scope before the next begins, so the error code read below belongs
    // to the id look-up alone.
    KtErrorScope scope;
    EXPECT_EQ(p->findEffectByName("SPARK"), nullptr) << "the pack matches names exactly";
    EXPECT_EQ(scope.code, KtErr::kInvalid);
  }
  KtErrorScope scope;
  EXPECT_EQ(p->findEffectById(12345), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_FALSE(p->hasEffect(12345));
}

// The first keeps the name; the second, once lost, stays reachable by its own id and is logged.
TEST_P(RnParticlePacks, RepeatedNameKeepsTheSecondReachableById) {
  Pack source = testPack();
  // The sample has three effects, so this one becomes number 3. Its id 777 is given outright,
  // since the id made from the name already belongs to effect 0.
  source.effects.push_back({"spark", 777, {0}, {}, {}});
  KtCaptureLog log;
  ASSERT_EQ(loadPack(source.write(), 50), 0);
  KtRnParticleResourcePack* p = pack(50);
  EXPECT_EQ(p->findEffectByName("spark"), &p->effect(0));
  EXPECT_EQ(p->findEffectById(effectId("spark")), &p->effect(0));
  EXPECT_EQ(p->findEffectById(777), &p->effect(3));
  EXPECT_TRUE(log.contains("'spark' repeats a name"));
}

TEST_P(RnParticlePacks, EmptyEffectIs24BytesAndBuildsAnEmptyTemplate) {
  Pack source;
  source.effects = {{"nothing", 0, {}, {}, {}}};
  const Bytes bytes = source.write();
  // The entry is six words with no lists after it, and "nothing" with its terminator fills the 8
  // bytes exactly.
  EXPECT_EQ(bytes.size(), 64u + 24u + 8u) << "header, one entry, the name padded to 8";
  ASSERT_EQ(loadPack(bytes, 50), 0);
  const KtRnParticleEffectDesc* d = pack(50)->findEffectByName("nothing");
  ASSERT_NE(d, nullptr);
  KtRnParticleEffectTemplate t(&pool, 0, 0, 0);
  ASSERT_TRUE(t.isSized());
  ASSERT_EQ(pack(50)->buildEffectTemplate(t, *d), 0);
  EXPECT_EQ(t.emitterCount(), 0u);
}

TEST_P(RnParticlePacks, PackWithoutMaterialsBuildsEmittersThatNeverDraw) {
  Pack source;
  source.simple = {simpleEmitter(0), simpleEmitter(0)};
  source.effects = {{"dust", 0, {0, 1}, {}, {}}};
  ASSERT_EQ(loadPack(source.write(), 50), 0);
  const KtRnParticleEffectDesc* d = pack(50)->findEffectByName("dust");
  ASSERT_NE(d, nullptr);
  KtRnParticleEffectTemplate t(&pool, 2, 0, 0);
  ASSERT_EQ(pack(50)->buildEffectTemplate(t, *d), 0);
  for (uint32_t k = 0; k < 2; ++k) {
    // With no material there are no techniques to draw with, yet the build succeeds and the
    // record's values arrive, as the size shows.
    EXPECT_EQ(t.simple()[k].material, nullptr);
    EXPECT_EQ(t.simple()[k].techniques.count, 0u);
    EXPECT_EQ(t.simple()[k].record.particleSize, 0.5f);
  }
}

TEST_P(RnParticlePacks, TemplateTakesTheRecordsCurvesAndMaterialUsers) {
  ASSERT_EQ(loadPack(testPack().write(), 50), 0);
  KtRnParticleResourcePack* p = pack(50);
  const KtRnParticleEffectDesc* spark = p->findEffectByName("spark");
  // The counts size the template up front, so they must cover what the effect brings: one simple
  // emitter, one advanced and its two curves.
  KtRnParticleEffectTemplate t(&pool, 1, 1, spark->curveCount);
  ASSERT_EQ(p->buildEffectTemplate(t, *spark), 0);
  EXPECT_EQ(t.key, effectId("spark"));
  EXPECT_EQ(t.order()[0], 1u);
  const KtRnSimpleEmitterDef& s = t.simple()[0];
  EXPECT_EQ(s.material, material(11));
  // A pointer into the material, not a copy: it relies on the material staying alive, which the
  // template's own user stands for until unbindResources().
  EXPECT_EQ(s.parameters, &material(11)->getParameterBlock());
  EXPECT_EQ(s.record.particleSize, 0.75f);
  EXPECT_EQ(s.record.flags, 3u) << "only the local-space and screen-layer bits";
  EXPECT_EQ(s.record.fadeEnd, 100.0f * 100.0f);
  EXPECT_EQ(s.techniques.count, 1u);
  const KtRnAdvancedEmitterDef& a = t.advanced()[0];
  EXPECT_EQ(a.material, material(10));
  EXPECT_EQ(a.curveCount, 2u);
  EXPECT_EQ(a.curvesBegin, t.curves());
  EXPECT_EQ(t.curveCounter, 2u);
  // curve 1 is 0.4 at its middle knot; with x = 0 and y = 0 the blend takes it halfway to 0
  EXPECT_FLOAT_EQ(a.evaluateSlot(KtRnAdvancedEmitterDesc::kWidth, 0.5f, 0.5f), 0.2f);
  EXPECT_FLOAT_EQ(a.evaluateSlot(KtRnAdvancedEmitterDesc::kOpacity, 0.3f, 0.9f), 1.0f);
  EXPECT_EQ(material(10)->getUserCount(), 2u) << "the pack's and the template's";
  EXPECT_EQ(material(11)->getUserCount(), 2u);
  // Gives back the template's users alone; the pack's one for each material stays.
  t.unbindResources();
  EXPECT_EQ(material(10)->getUserCount(), 1u);
  EXPECT_EQ(material(11)->getUserCount(), 1u);
}

TEST_P(RnParticlePacks, CurveEdgeCases) {
  ASSERT_EQ(loadPack(testPack().write(), 50), 0);
  KtRnParticleResourcePack* p = pack(50);
  const KtRnParticleEffectDesc* smoke = p->findEffectByName("smoke");
  KtRnParticleEffectTemplate t(&pool, 0, 1, 0);
  ASSERT_EQ(p->buildEffectTemplate(t, *smoke), 0);
  EXPECT_EQ(t.curveCounter, 0u) << "an emitter without curve records leaves the counter";
  t.unbindResources();

  KtRnParticleScalarCurve one;
  // A single knot leaves nothing to interpolate, so the curve is its value, 3, at any x.
  const KtRnParticleCurveDesc& c = p->curveRecord(2);
  one.build(c.knotTimes, c.knotValues, c.knotCount, c.length);
  for (float x : {0.0f, 0.3f, 0.99f}) EXPECT_EQ(KtXYCurve::evaluate(one.knots, x), 3.0f) << x;

  KtRnParticleScalarCurve close;
  // The gaps are about 0.0000001, under the limit of 0.000001. A factor worked out by dividing by
  // such a gap could become huge, so 1 is expected instead.
  const float times[3] = {0.5f, 0.5000001f, 0.5000002f};
  const float values[3] = {1.0f, 2.0f, 3.0f};
  close.build(times, values, 3, 1.0f);
  EXPECT_EQ(close.knots.tangentFactors[2], 1.0f) << "in-factor of knots closer than 0.000001";
  EXPECT_EQ(close.knots.tangentFactors[1], 1.0f) << "out-factor likewise";
}
namespace {
Bytes sampleFile(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen((KOVA_RENDER_TEST_DATA "/../../../data/" + path).c_str(), "rb");
  // A file that cannot be opened gives an empty result, which the comparisons with the writer's
  // output then report.
  if (file == nullptr) return bytes;
  // c is an int so that the byte 0xFF is not taken for the end of the file.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}
} // namespace

// The stored particle materials and sample pack are the writer's; the pack resolves its materials
// once they are made, and each emitter gets a technique to draw with.
TEST_P(RnParticlePacks, TheSamplePackIsTheWritersAndDrawsWithItsMaterials) {
  kt_particle_materials::Sources sources;
  for (uint32_t i = 0; i < kt_particle_materials::kCount; ++i) {
    const Bytes vertex = sampleFile(std::string("shaders/") + kt_particle_materials::kShaderNames[i] + ".vsh");
    const Bytes pixel = sampleFile(std::string("shaders/") + kt_particle_materials::kShaderNames[i] + ".fsh");
    sources.vertex[i].assign(vertex.begin(), vertex.end());
    sources.pixel[i].assign(pixel.begin(), pixel.end());
  }
  const Bytes materials = sampleFile("materials/particle_materials.pack");
  const char* const rerun = "run kt_particle_pack_writer data/shaders data/materials/particle_materials.pack data/particles/default.ppk";
  // The stored file must equal what the writer makes from the present shader sources, so an edited
  // shader fails here until the writer has been run again.
  EXPECT_EQ(materials, kt_particle_materials::pack(sources, kRnParticleMaterialFirstId)) << rerun;
  const Bytes stored = sampleFile("particles/default.ppk");
  EXPECT_EQ(stored, kt_particle_pack::samplePack().write()) << rerun;

  EXPECT_NE(loadPack(stored, 49), 0) << "the pack's materials are not made yet";
  // the pack's records made one by one, as the renderer's pack loader does (this registry stages nothing)
  ASSERT_GE(materials.size(), 4u);
  // After the 4 leading bytes each record has 4 bytes handed on as its blob, a 4-byte size and the
  // data padded to a multiple of 4. A size of 10 takes 12, so the next record starts 20 bytes on.
  for (size_t at = 4, i = 0; at + 8 <= materials.size(); ++i) {
    uint32_t size;
    std::memcpy(&size, materials.data() + at + 4, 4);
    const uint8_t blob[8] = {materials[at], materials[at + 1], materials[at + 2], materials[at + 3], 0, 0, 0, 0};
    // Ids run on in record order, so the order in the file decides which material the pack finds
    // under each id.
    ASSERT_EQ(registry->createResource(materials.data() + at + 8, size, {blob, 8}, kRnParticleMaterialFirstId + i, nullptr, true), 0) << i;
    at += 8 + ((size + 3) & ~3u);
  }
  ASSERT_EQ(loadPack(stored, 50), 0);
  for (const char* name : {"boost_short", "boost_medium", "boost_long", "sparks_light", "track_dust", "slide_charging",
                           "slide_low", "burnout"}) {
    const KtRnParticleEffectDesc* effect = pack(50)->findEffectByName(name);
    ASSERT_NE(effect, nullptr) << name;
    KtRnParticleEffectTemplate t(&pool, effect->simpleCount, effect->advancedCount, effect->curveCount);
    ASSERT_EQ(pack(50)->buildEffectTemplate(t, *effect), 0) << name;
    ASSERT_EQ(t.simpleCount(), 1u);
    ASSERT_EQ(t.advancedCount(), 1u);
    EXPECT_NE(t.simple()[0].techniques.techniqueBits, 0u) << name << ": the simple emitter draws";
    EXPECT_NE(t.advanced()[0].techniques.techniqueBits, 0u) << name << ": the advanced emitter draws";
    // The template lets go of its materials here; otherwise they would still have its users when
    // they are destroyed below.
    t.unbindResources();
  }
  EXPECT_EQ(registry->destroyResource(50), 0);
  registry->update();
  // The pack went first, as it uses the materials. Of each pair the later made goes before the
  // earlier: 1 before 0 and 3 before 2.
  for (uint64_t id : {1, 0, 3, 2}) EXPECT_EQ(registry->destroyResource(kRnParticleMaterialFirstId + id), 0) << id;
  registry->update();
}

INSTANTIATE_TEST_SUITE_P(Es3, RnParticlePacks, ::testing::Values(3), ktGfxEsName);
