// The particle live editor's emitter lists and parameter decoders, on a pack effect and on
// the preview, against the particle system stand-in.
#include "world/devtools/kt_pfx_live_edit_effect.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_edit_preview.h"
#include "world/devtools/kt_pfx_live_editor.h"

#include "base/core/memory/kt_memory_system.h"
#include "render/particles/kt_pfx_test_scene.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks how an edit reaches particle effect descriptions, through the effect and emitter wrappers
// and through the editor's own calls. Most tests register a prototype in a pack, make its effect
// editor by syncing one setting, edit, and then read the prototype's lists directly rather than
// trusting the answer. Preview tests do the same on the instance the editor owns. The fixture
// shares one pool, lookup, context and editor, so the editor must be begun before an edit and
// ended before the context is checked. The closing tests refuse allocations to show that a failed
// edit leaves nothing half done.
constexpr uint64_t kPack = 0x1122334455667788ull;

// Lays the floats out as raw bytes in the machine's own order, four per value, which is the form
// setParameter takes. Three values therefore give a 12-byte buffer.
std::vector<uint8_t> floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  size_t at = 0;
  for (float v : values) std::memcpy(&out[4 * at++], &v, 4);
  return out;
}

// Same as floats but for whole words, so float bits and integers can be mixed in one value once
// the floats have gone through asWord.
std::vector<uint8_t> words(const std::vector<uint32_t>& values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// Copies the bits rather than converting the number. memcpy avoids reading a word through a float
// pointer, which the language does not allow.
float asFloat(uint32_t word) {
  float out;
  std::memcpy(&out, &word, 4);
  return out;
}

uint32_t asWord(float value) {
  uint32_t out;
  std::memcpy(&out, &value, 4);
  return out;
}

// A behaviour value: a, b, w, v, knots (positions 0.1.., values 1..), curve parameter, count.
std::vector<uint8_t> behaviour(float a, float b, float w, float v, uint32_t knots) {
  // Sixteen words make the 64 bytes that the behaviour tests pass as the value's size.
  std::vector<uint32_t> value(16, 0);
  value[0] = asWord(a);
  value[1] = asWord(b);
  value[2] = asWord(w);
  value[3] = asWord(v);
  // Five positions and five values are filled in whatever the knot count says: words 4 to 8 get
  // 0.1 to 0.5 and words 9 to 13 get 1 to 5. The count in word 15 alone makes one behaviour differ
  // from another in how many knots it uses.
  for (uint32_t k = 0; k < 5; ++k) {
    value[4 + k] = asWord(0.1f * float(k + 1));
    value[9 + k] = asWord(float(k + 1));
  }
  value[14] = asWord(0.5f);
  // The count is stored as a plain integer, unlike the float bits in words 0 to 14.
  value[15] = knots;
  return words(value);
}

// Gives each test an editor already begun on an empty context that knows kPack. Tests add their
// own effects with packEffect and reach the wrappers through effectEditor.
class PfxEmitterTest : public ::testing::Test {
protected:
  // The editor gets no configuration store here. It takes the addresses of the pool and the
  // lookup, which is why both are declared ahead of it.
  PfxEmitterTest() : m_pool(KtMemorySystem::getDefault()), m_context(&m_pool, 8, 64), m_editor(&m_pool, &m_lookup, nullptr) {}
  void SetUp() override {
    m_lookup.add(kPack);
    ASSERT_EQ(m_editor.begin(&m_context), 0);
  }
  void TearDown() override {
    // Ending comes first because the preview's instance belongs to the editor and would still be
    // counted otherwise. A test that ends the editor itself begins it again before it returns.
    m_editor.end();
    EXPECT_EQ(m_context.getInstanceCount(), 0u) << "the preview's instance goes with the editor";
  }
  // A pack effect of the given kinds, loaded and known to the context.
  KtPfxEffectPrototype& packEffect(int32_t hash, const char* kinds) {
    // The prototypes are held by pointer, so a reference returned here stays good when a later
    // call makes the vector grow.
    m_prototypes.push_back(ktMakePrototype(&m_pool, hash, kinds));
    // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns void.
    EXPECT_EQ(m_context.addPackEffect(kPack, m_prototypes.back().get()), 0);
    return *m_prototypes.back();
  }
  KtPfxLiveEditEffect& effectEditor(int32_t hash) {
    const uint8_t on = 1;
    // findEffectEditor only looks up, so some edit has to come first. This one writes 1 to the
    // effect's setting 0, which leaves the emitters' settings and flags alone.
    EXPECT_EQ(m_editor.syncPackEffectParameter(kPack, hash, 0, 0, &on, 1), 0);  // makes the effect editor
    KtPfxLiveEditEffect* effect = m_editor.findEffectEditor(kPack, hash);
    EXPECT_NE(effect, nullptr);
    return *effect;
  }

  // Declaration order matters: members are destroyed in reverse, so the editor goes first, then
  // the context, then the prototypes both refer to, and the pool they allocate from last.
  KtFailingPool m_pool;
  KtTestAssetLookup m_lookup;
  std::vector<std::unique_ptr<KtPfxEffectPrototype>> m_prototypes;
  KtPfxParticleContext m_context;
  KtPfxLiveEditor m_editor;
};

// Marks each description with its original position so moves can be followed.
void mark(KtPfxEffectPrototype& prototype) {
  // Simple descriptions are numbered from 100 and advanced ones from 200, so a mark tells both the
  // kind and the old position. For "sssa" the marks are 100, 101, 102 and 200. A description made
  // later reads 0.
  for (uint32_t i = 0; i < prototype.simpleDescriptions().count(); ++i)
    prototype.simpleDescriptions()[i].settings[2].words[0] = 100 + i;
  for (uint32_t i = 0; i < prototype.advancedDescriptions().count(); ++i)
    prototype.advancedDescriptions()[i].settings[4].words[0] = 200 + i;
}

// Runs each case on a fresh effect, then compares the order list and follows every emitter through
// its wrapper to the description it stands for.
TEST_F(PfxEmitterTest, RemovalAndInsertionKeepTheOrderListMeaningful) {
  struct Case {
    const char* what;
    const char* kinds;
    bool create;
    // The emitter's index in the order list, not its position among the descriptions of its kind.
    int32_t index;
    // 0 asks for a simple emitter and 1 for an advanced one. Removal cases do not use it.
    int32_t complexity;
    int answer;
    std::vector<uint32_t> order;
    std::vector<uint32_t> marks;  // marks the wrappers' descriptions carry, in emitter order (0: new)
  };
  // Order entries number the simple descriptions first and the advanced ones after them. Removing
  // emitter 0 of "sssa" moves the last simple description into the gap, so the simple list is
  // marked 102, 101. Emitter 0 is then entry 1 (mark 101), emitter 1 is entry 0 (mark 102), and
  // the advanced one drops from entry 3 to 2 because one simple description fewer stands before
  // it.
  const Case cases[] = {
      {"the first of three simple emitters", "sssa", false, 0, 0, 1, {1, 0, 2}, {101, 102, 200}},
      {"an advanced emitter that is not the last", "saaa", false, 1, 0, 1, {0, 2, 1}, {100, 201, 202}},
      {"the last advanced emitter", "saa", false, 2, 0, 1, {0, 1}, {100, 200}},
      {"a simple emitter before two advanced", "aa", true, 1, 0, 1, {1, 0, 2}, {200, 0, 201}},
      {"an advanced emitter at the end", "sa", true, 2, 1, 1, {0, 1, 2}, {100, 200, 0}},
      {"at an index past the end", "sa", true, 3, 0, 0, {0, 1}, {100, 200}},
      {"at index -1", "sa", true, -1, 1, 0, {0, 1}, {100, 200}},
      {"of complexity 2", "sa", true, 0, 2, 0, {0, 1}, {100, 200}},
      {"removal at -1", "sa", false, -1, 0, 0, {0, 1}, {100, 200}},
      {"removal past the end", "sa", false, 2, 0, 0, {0, 1}, {100, 200}},
  };
  // A new hash for each case keeps the effects apart, as they all stay in the same pack until the
  // test ends.
  int32_t hash = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KtPfxEffectPrototype& prototype = packEffect(hash, c.kinds);
    // Marking has to come before the edit, or the marks would show the new positions instead of
    // the old ones.
    mark(prototype);
    KtPfxLiveEditEffect& effect = effectEditor(hash);
    // Counted after the effect editor exists, so that its own blocks are not taken for something
    // the edit left behind.
    const uint32_t liveBefore = m_pool.liveBlocks();
    const int answer = c.create ? effect.createEmitter(c.index, c.complexity) : effect.removeEmitter(c.index);
    EXPECT_EQ(answer, c.answer);
    if (answer == 0) {
      EXPECT_EQ(m_pool.liveBlocks(), liveBefore) << "nothing left behind";
    }
    // The answer alone does not show that an emitter was made: creating at index 3 of "sa" answers
    // 1, yet the order stays {0, 1}.
    EXPECT_EQ(ktOrderOf(prototype), c.order);
    // Has to stop the test on a mismatch, because the loop below indexes the expected marks by
    // emitter.
    ASSERT_EQ(effect.getEmitterCount(), c.marks.size());
    for (uint32_t i = 0; i < effect.getEmitterCount(); ++i) {
      KtPfxLiveEditEmitter* emitter = effect.getEmitter(int32_t(i));
      // The position counts within the emitter's own kind. In "sa" the advanced emitter has index
      // 1 but position 0.
      const uint32_t position = emitter->getPosition();
      const uint32_t got = emitter->getComplexity() == 0 ? prototype.simpleDescriptions()[position].settings[2].words[0]
                                                         : prototype.advancedDescriptions()[position].settings[4].words[0];
      EXPECT_EQ(got, c.marks[i]) << "emitter " << i;
      // the wrapper writes into the description its order entry names
      const uint8_t on = 1;
      // Parameter 18 of a simple emitter and 32 of an advanced one both set flag bit 0.
      EXPECT_EQ(emitter->setParameter(emitter->getComplexity() == 0 ? 18 : 32, 0, &on, 1), 0);
      // Read back by emitter index through the prototype, not by the wrapper's position, so the
      // two routes to a description must agree.
      const uint32_t flags = emitter->getComplexity() == 0 ? prototype.simpleAt(i)->flags : prototype.advancedAt(i)->flags;
      EXPECT_EQ(flags, KtPfxEmitterFlags::kBit0);
    }
    ++hash;
  }
}

// The index has to be checked before the description list grows. Otherwise a refused call would
// leave an advanced description that no order entry names.
TEST_F(PfxEmitterTest, AnIndexBeyondTheOrderListIsReported33BeforeAnythingIsMade) {
  KtPfxEffectPrototype& prototype = packEffect(5, "s");
  KtPfxLiveEditEffect& effect = effectEditor(5);
  // Opened after the set-up calls, so the code read from it comes from createEmitter.
  KtErrorScope scope;
  EXPECT_EQ(effect.createEmitter(4, 1), 0);
  EXPECT_EQ(scope.code, KtErr::kOutOfDomain);
  EXPECT_EQ(prototype.advancedDescriptions().count(), 0u) << "no description was appended";
  EXPECT_EQ(effect.getEmitterCount(), 1u);
}

// Separates the two refusals: 6 for a parameter index the emitter's kind does not have, 7 for a
// type or size the parameter does not take.
TEST_F(PfxEmitterTest, ParameterIndicesAndTypesAreChecked) {
  packEffect(9, "sa");
  KtPfxLiveEditEffect& effect = effectEditor(9);
  KtPfxLiveEditEmitter& simple = *effect.getEmitter(0);
  KtPfxLiveEditEmitter& advanced = *effect.getEmitter(1);
  const auto three = floats({3.0f});
  EXPECT_EQ(simple.setParameter(10, 2, three.data(), 4), 0);
  EXPECT_EQ(m_prototypes.back()->simpleDescriptions()[0].settings[10].getFloat(), 9.0f) << "squared";
  // The index limit depends on the kind: 26 is already refused for a simple emitter, while an
  // advanced one refuses 46 but gets as far as the type check with 45.
  EXPECT_EQ(simple.setParameter(26, 2, three.data(), 4), 6);
  EXPECT_EQ(simple.setParameter(-1, 2, three.data(), 4), 6);
  EXPECT_EQ(advanced.setParameter(46, 2, three.data(), 4), 6);
  EXPECT_EQ(advanced.setParameter(45, 2, three.data(), 4), 7) << "parameter 45 takes a behaviour";
  EXPECT_EQ(simple.setParameter(10, 2, three.data(), 3), 7) << "a value shorter than its type";
  EXPECT_EQ(simple.setParameter(10, 99, three.data(), 4), 7);
}

// One decoder case: the emitter (0 simple, 1 advanced), the parameter, type, value, the
// answer and what must hold afterwards.
struct DecoderCase {
  const char* what;
  uint32_t kind;
  int32_t parameter;
  int32_t type;
  std::vector<uint8_t> value;
  int32_t answer;
  // Gets both descriptions so that one table serves both kinds. It also runs after a refused
  // value, and an empty body means that the answer is all the case looks at.
  std::function<void(KtPfxSimpleEmitterDescription&, KtPfxAdvancedEmitterDescription&, KtTestAssetLookup&)> check;
};

// Sends one value per case through setParameter on a new "sa" effect and looks at the raw
// description afterwards, since several types store something other than the words they were sent.
TEST_F(PfxEmitterTest, EachDecoderWritesItsForm) {
  KtTestResource& oldTexture = m_lookup.add(0x51, 0);
  // Registered with 3, which is the frame count the last case expects to find copied into the
  // description.
  KtTestResource& newTexture = m_lookup.add(0x52, 3);
  // The type 6 value is 34 words: six header words, three channel weights, three channel values,
  // five points of three words, and parameters at 27, 32 and 33. Words 28 to 31 stay 0.
  std::vector<uint32_t> gradient(34, 0);
  for (uint32_t i = 0; i < 6; ++i) gradient[i] = 10 + i;
  for (uint32_t c = 0; c < 3; ++c) {
    // The weight is stored as one minus the value sent, and the channel value is multiplied by
    // that result: 0.25 becomes 0.75, and 2.0 becomes 2.0 x 0.75 = 1.5.
    gradient[6 + c] = asWord(0.25f);
    gradient[9 + c] = asWord(2.0f);
  }
  for (uint32_t p = 0; p < 5; ++p) {
    gradient[12 + 3 * p] = asWord(0.2f * float(p));
    gradient[13 + 3 * p] = asWord(1.0f);
    // The third word of a point is its id, an integer. Point 4 has it in word 26 with the value
    // 74.
    gradient[14 + 3 * p] = 70 + p;
  }
  gradient[27] = 7;
  gradient[32] = 8;
  gradient[33] = 9;
  // Resource ids are 64-bit, so a type 7 value is 8 bytes. The cases copy the bytes out of these
  // variables.
  uint64_t newId = 0x52, unknownId = 0x99, zeroId = 0;
  const std::vector<uint8_t> yes = {1}, no = {0};
  const DecoderCase cases[] = {
      {"type 0 sets flag bit 0", 0, 18, 0, yes, 0,
       [](auto& s, auto&, auto&) { EXPECT_EQ(s.flags, KtPfxEmitterFlags::kBit0); }},
      {"type 0 clears flag bit 1", 1, 41, 0, no, 0, [](auto&, auto& a, auto&) { EXPECT_EQ(a.flags, 0u); }},
      {"type 1 as is", 0, 3, 1, words({77}), 0, [](auto& s, auto&, auto&) { EXPECT_EQ(s.settings[3].words[0], 77u); }},
      {"type 1 complexity of its own kind", 0, 4, 1, words({0}), 0, [](auto&, auto&, auto&) {}},
      {"type 1 complexity of the other kind", 1, 9, 1, words({0}), 8, [](auto&, auto&, auto&) {}},
      {"type 2 on a complexity", 0, 4, 2, words({0}), 7, [](auto&, auto&, auto&) {}},
      {"type 2 as is", 1, 3, 2, floats({1.5f}), 0, [](auto&, auto& a, auto&) { EXPECT_EQ(a.settings[3].getFloat(), 1.5f); }},
      {"type 2 squared", 1, 20, 2, floats({-2.0f}), 0, [](auto&, auto& a, auto&) { EXPECT_EQ(a.settings[20].getFloat(), 4.0f); }},
      {"type 3 is taken by no parameter", 0, 1, 3, floats({1, 2}), 7, [](auto&, auto&, auto&) {}},
      {"type 4 leaves the last lane 0", 0, 0, 4, floats({1, 2, 3}), 0,
       [](auto& s, auto&, auto&) {
         // Three floats are sent to a setting of four lanes, so the last lane has to be written by
         // the decoder itself.
         EXPECT_EQ(s.settings[0].getFloat(2), 3.0f);
         EXPECT_EQ(s.settings[0].words[3], 0u);
       }},
      {"type 5 fills a behaviour slot", 1, 0, 5, behaviour(1.0f, 2.0f, 0.25f, 4.0f, 3), 0,
       [](auto&, auto& a, auto&) {
         // Stops here if no slot was taken, because the next line uses the slot number kept in the
         // setting's second word.
         ASSERT_EQ(a.behaviourCount, 1u);
         const KtPfxBehaviourEntry& e = a.behaviours[a.settings[0].words[1]];
         EXPECT_EQ(a.settings[0].words[0], 1u) << "used";
         EXPECT_EQ(e.a, 2.0f) << "stored swapped";
         EXPECT_EQ(e.b, 1.0f);
         // The value sent was w = 0.25 and v = 4: the weight is 1 - 0.25 = 0.75 and the scaled
         // value 4 x 0.75 = 3.
         EXPECT_EQ(e.weight, 0.75f);
         EXPECT_EQ(e.scaledValue, 3.0f);
         EXPECT_EQ(e.curve.count, 3u);
         EXPECT_EQ(e.curve.values[2], 3.0f);
         EXPECT_EQ(e.curve.parameter, 0.5f);
       }},
      {"type 5 with one knot on a free parameter takes no slot", 1, 21, 5, behaviour(1, 2, 0, 0, 1), 0,
       [](auto&, auto& a, auto&) {
         EXPECT_EQ(a.behaviourCount, 0u);
         // A first word of 0 means the record uses no slot, so its second word is free to hold a
         // float instead of a slot number.
         EXPECT_EQ(a.settings[21].words[0], 0u);
         EXPECT_EQ(asFloat(a.settings[21].words[1]), 0.1f) << "the record keeps value word 4";
       }},
      {"type 6 builds the gradient", 1, 8, 6, words(gradient), 0,
       [](auto&, auto& a, auto&) {
         EXPECT_EQ(a.gradient.header2, 12u);
         EXPECT_EQ(a.gradient.header5, 15u);
         EXPECT_EQ(a.gradient.channelWeights[1], 0.75f);
         EXPECT_EQ(a.gradient.channelValues[2], 1.5f);
         EXPECT_EQ(a.gradient.points[4].id, 74u);
         EXPECT_EQ(a.gradient.parameters[0], 7u);
         EXPECT_EQ(a.gradient.parameters[2], 9u);
       }},
      {"type 7 with id 0 changes nothing", 0, 17, 7, std::vector<uint8_t>((uint8_t*)&zeroId, (uint8_t*)&zeroId + 8), 0,
       [&](auto& s, auto&, auto&) { EXPECT_EQ(s.resource.resource, &oldTexture); }},
      {"type 7 with an unknown id", 0, 17, 7, std::vector<uint8_t>((uint8_t*)&unknownId, (uint8_t*)&unknownId + 8), 8,
       [&](auto& s, auto&, auto&) { EXPECT_EQ(s.resource.resource, &oldTexture); }},
      {"type 7 moves the user and copies the frames", 0, 17, 7,
       std::vector<uint8_t>((uint8_t*)&newId, (uint8_t*)&newId + 8), 0,
       [&](auto& s, auto&, auto&) {
         EXPECT_EQ(s.resource.resource, &newTexture);
         // The old texture must lose its user as the new one gains it; the count would otherwise
         // drift with each texture change.
         EXPECT_EQ(oldTexture.getUserCount(), 0u);
         EXPECT_EQ(newTexture.getUserCount(), 1u);
         EXPECT_EQ(s.resource.frameCount, 3u);
         EXPECT_EQ(s.resource.frames[2].u, 1.0f);
       }},
  };
  int32_t hash = 100;
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(c.what);
    KtPfxEffectPrototype& prototype = packEffect(hash, "sa");
    // Set before the effect editor is made, because making it is what counts the description as a
    // user of the texture, as the check below shows.
    prototype.simpleDescriptions()[0].resource.resource = &oldTexture;
    oldTexture.removeUser();  // whatever the last case left
    // Gives the case that clears bit 1 something to clear. Parameter 41 must bring the flags from
    // kBit1 to 0.
    prototype.advancedDescriptions()[0].flags = KtPfxEmitterFlags::kBit1;
    KtPfxLiveEditEffect& effect = effectEditor(hash);
    EXPECT_EQ(oldTexture.getUserCount(), 1u) << "bound";
    // Works because the effect is always "sa": emitter 0 is the simple one and 1 the advanced one,
    // so the kind doubles as the index.
    KtPfxLiveEditEmitter& emitter = *effect.getEmitter(int32_t(c.kind));
    EXPECT_EQ(emitter.setParameter(c.parameter, c.type, c.value.data(), uint32_t(c.value.size())), c.answer);
    // The descriptions are fetched again rather than kept from above, since making the editor may
    // have moved the lists.
    c.check(prototype.simpleDescriptions()[0], prototype.advancedDescriptions()[0], m_lookup);
    // The pack leaves the context after each case, and packEffect adds it again with the next
    // prototype.
    m_context.removePack(kPack);
    ++hash;
  }
}

// Covers a pack effect that arrives with its own behaviour list: the wrapper edits slots of its
// own and puts the pack's pointer back when the editor ends.
TEST_F(PfxEmitterTest, BehaviourSlotsAreTakenOverFromThePackAndGivenBack) {
  KtPfxEffectPrototype& prototype = packEffect(3, "a");
  // The description points at this array again once the editor has ended, so it has to outlive the
  // calls below.
  KtPfxBehaviourEntry own[16] = {};
  for (uint32_t i = 0; i < 16; ++i) {
    // Each entry differs, so entry 5 can be recognised after the copy. The halves and whole
    // numbers are exact as floats, which lets the checks demand equality after values have been
    // converted back and forth.
    own[i].a = float(i);
    own[i].b = -float(i);
    own[i].weight = 0.5f;
    own[i].scaledValue = 1.0f;
    own[i].curve.count = 2;
  }
  // The list must be in place before the effect editor is made, as that is when the wrapper takes
  // the entries over.
  prototype.advancedDescriptions()[0].behaviours = own;
  prototype.advancedDescriptions()[0].behaviourCount = 16;
  prototype.advancedDescriptions()[0].behaviourCapacity = 16;
  KtPfxLiveEditEffect& effect = effectEditor(3);
  // editing reserves room in the lists, so the description is looked up afterwards
  KtPfxAdvancedEmitterDescription& description = prototype.advancedDescriptions()[0];
  KtPfxLiveEditEmitter& emitter = *effect.getEmitter(0);
  EXPECT_EQ(emitter.getBehaviourCount(), 16u);
  EXPECT_NE(description.behaviours, own) << "the wrapper's slots";
  EXPECT_EQ(description.behaviours[5].a, 5.0f) << "read back and written again unchanged";
  EXPECT_EQ(description.behaviours[5].weight, 0.5f);
  EXPECT_EQ(description.behaviours[5].scaledValue, 1.0f);
  const auto value = behaviour(1, 2, 0, 1, 2);
  // Record 0 has no slot yet and all 16 are taken, so the decoder has nowhere to put the
  // behaviour.
  EXPECT_EQ(emitter.setParameter(0, 5, value.data(), 64), 8) << "a 17th slot";
  // The first word of a record is 0 for free or 1 for used, so 7 is neither and must be refused
  // rather than followed to a slot.
  description.settings[1].words[0] = 7;
  EXPECT_EQ(emitter.setParameter(1, 5, value.data(), 64), 1) << "a damaged record";
  m_editor.end();
  EXPECT_EQ(description.behaviours, own) << "the pack's own list again after the editor ends";
  EXPECT_EQ(description.behaviourCount, 16u);
  EXPECT_EQ(prototype.getUserCount(), 0u);
  // TearDown ends the editor once more, so it is begun again here.
  ASSERT_EQ(m_editor.begin(&m_context), 0);
}

TEST_F(PfxEmitterTest, BehavioursAreTakenAndFreedSlotBySlot) {
  packEffect(4, "a");
  KtPfxLiveEditEmitter& emitter = *effectEditor(4).getEmitter(0);
  KtPfxAdvancedEmitterDescription& description = m_prototypes.back()->advancedDescriptions()[0];
  const auto set = behaviour(1, 2, 0, 1, 2);
  // A knot count of 0 gives the record's slot back, where a count of 2 takes one.
  const auto clear = behaviour(1, 2, 0, 1, 0);
  ASSERT_EQ(emitter.setParameter(0, 5, set.data(), 64), 0);
  ASSERT_EQ(emitter.setParameter(33, 5, set.data(), 64), 0);
  // One mask bit per slot: parameter 0 took slot 0 and parameter 33 took slot 1, so bits 0 and 1
  // give 3. Freeing slot 0 leaves 2.
  EXPECT_EQ(emitter.getBehaviourMask(), 3u);
  EXPECT_EQ(description.settings[33].words[1], 1u);
  ASSERT_EQ(emitter.setParameter(0, 5, clear.data(), 64), 0);
  EXPECT_EQ(emitter.getBehaviourMask(), 2u);
  EXPECT_EQ(emitter.getBehaviourCount(), 1u);
  ASSERT_EQ(emitter.setParameter(45, 5, set.data(), 64), 0);
  EXPECT_EQ(description.settings[45].words[1], 0u) << "the lowest free slot";
  ASSERT_EQ(emitter.setParameter(45, 5, behaviour(3, 4, 0, 1, 2).data(), 64), 0);
  EXPECT_EQ(emitter.getBehaviourCount(), 2u) << "a used record keeps its slot";
}

// Covers the preview, whose emitters are reached by effect hash and index and live in an instance
// the editor owns.
TEST_F(PfxEmitterTest, PreviewEmittersLiveInTheInstanceAndAreEnabledThere) {
  ASSERT_EQ(m_editor.loadPrototype(42), 1);
  KtPfxLiveEditPreview& preview = *m_editor.getPreview();
  ASSERT_EQ(m_editor.createEmitter(42, 0, 1), 1);
  // Inserted at index 0 as well, so the advanced emitter made just before moves to index 1. The
  // enable calls below rely on that.
  ASSERT_EQ(m_editor.createEmitter(42, 0, 0), 1);
  KtPfxEffectInstance& instance = *preview.getInstance();
  EXPECT_EQ(instance.getRestartCount(), 2u) << "each new emitter restarts the instance";
  ASSERT_EQ(instance.simpleEmitters().count(), 1u);
  ASSERT_EQ(instance.advancedEmitters().count(), 1u);
  EXPECT_EQ(instance.advancedEmitters()[0].decay, KtPfxEmitterInstance::kInitialDecay);
  EXPECT_EQ(m_editor.setEmitterEnabled(42, 1, false), 1);
  EXPECT_EQ(instance.advancedEmitters()[0].enabled, 0);
  EXPECT_EQ(m_editor.setEmitterEnabled(42, 2, true), 0) << "no emitter there";
  EXPECT_EQ(m_editor.setEmitterEnabled(7, 1, true), 0) << "another effect";
  const auto three = floats({3.0f});
  // The two families of calls answer differently: creating, removing and enabling give 1 for done
  // and 0 for not found, while the sync calls give 0 for done, 3 for another effect and 4 for a
  // missing emitter.
  EXPECT_EQ(m_editor.syncEmitterParameter(42, 0, 11, 2, three.data(), 4), 0);
  EXPECT_EQ(instance.simpleEmitters()[0].simple->settings[11].getFloat(), 9.0f);
  EXPECT_EQ(m_editor.syncEmitterParameter(42, 5, 11, 2, three.data(), 4), 4);
  EXPECT_EQ(m_editor.syncEmitterParameter(41, 0, 11, 2, three.data(), 4), 3);
  EXPECT_EQ(m_editor.removeEmitter(42, 0), 1);
  EXPECT_EQ(instance.simpleEmitters().count(), 0u);
  EXPECT_EQ(m_editor.removeEmitter(-5, -1), 0) << "index -1 skips the hash check and finds nothing";
  const uint8_t zero = 0;
  EXPECT_EQ(m_editor.syncEffectParameter(42, 0, 0, &zero, 1), 0);
}

// A pack edit can change lists that running instances are bound to, so they must be bound again
// without losing their place or their emitting state.
TEST_F(PfxEmitterTest, PackEditsRefreshLiveInstancesAndKeepTheirTransform) {
  KtPfxEffectPrototype& prototype = packEffect(8, "s");
  KtPfxEffectInstance* instance = m_context.createInstance(&prototype);
  ASSERT_NE(instance, nullptr);
  KtMatrix4 placed;
  placed.col[3] = KtVector4{1, 2, 3, 1};
  instance->setTransform(placed);
  EXPECT_EQ(m_editor.createPackEmitter(kPack, 8, 1, 1), 0);
  EXPECT_EQ(instance->advancedEmitters().count(), 1u) << "rebound to the grown prototype";
  EXPECT_EQ(instance->getTransform().col[3].y, 2.0f);
  EXPECT_TRUE(instance->isEmitting());
  EXPECT_EQ(m_editor.createPackEmitter(kPack, 9, 0, 0), 3) << "the pack lacks the effect";
  EXPECT_EQ(m_editor.removePackEmitter(kPack, 8, 5), 4);
  EXPECT_EQ(m_editor.createPackEmitter(0x77, 8, 0, 0), 0) << "a pack that is not loaded: nothing done";
  // Starts as true so that the query has to write false for the next check to pass.
  bool available = true;
  EXPECT_EQ(m_editor.queryEffect(0x77, 8, available), 0);
  EXPECT_FALSE(available);
  EXPECT_EQ(m_editor.queryEffect(kPack, 8, available), 0);
  EXPECT_TRUE(available);
  EXPECT_EQ(prototype.getUserCount(), 1u) << "held while edited";
  // The test made this instance, so ending the editor does not remove it, and TearDown expects a
  // count of 0.
  m_context.destroyInstance(instance);
}

TEST(PfxLiveEditor, GlobalEditsAnswer12WhenThePackCannotBeRecorded) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtTestAssetLookup lookup;
  lookup.add(kPack);
  // The context and the prototype use the default pool. The failing one thus serves the editor
  // alone, and its block count at the end speaks for the editor only.
  KtPfxParticleContext context(&KtMemorySystem::getDefault(), 4, 16);
  auto prototype = ktMakePrototype(&KtMemorySystem::getDefault(), 6, "s");
  ASSERT_EQ(context.addPackEffect(kPack, prototype.get()), 0);
  KtPfxLiveEditor editor(&pool, &lookup, nullptr);
  const uint8_t on = 1;
  EXPECT_EQ(editor.syncPackEffectParameter(kPack, 6, 0, 0, &on, 1), 2) << "inactive";
  ASSERT_EQ(editor.begin(&context), 0);
  // Set after begin, so the refused allocation is the first one the edit itself asks for.
  pool.failAt(0);
  KtErrorScope scope;
  EXPECT_EQ(editor.syncPackEffectParameter(kPack, 6, 0, 0, &on, 1), 12);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(editor.getPackCount(), 0u);
  pool.failAt(KtFailingPool::kNever);
  // The same call succeeds once memory is there again, so the failed attempt left no record in its
  // way.
  EXPECT_EQ(editor.syncPackEffectParameter(kPack, 6, 0, 0, &on, 1), 0);
  EXPECT_EQ(prototype->getSetting0(), 1);
  editor.end();
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

} // namespace

namespace {

// Every refused allocation of a pack edit answers 12 (or makes nothing) and leaves the pack's
// effect as it was.
TEST(PfxLiveEditor, EachRefusedAllocationOfAPackEditLeavesTheEffectAsItWas) {
  KtTestAssetLookup lookup;
  lookup.add(kPack);
  // Lives outside the repeated runs and its own blocks are not subject to failure, so any damage a
  // failed run does would still be visible afterwards.
  auto prototype = ktMakePrototype(&KtMemorySystem::getDefault(), 6, "sa");
  mark(*prototype);
  const std::vector<uint32_t> order = ktOrderOf(*prototype);
  const int64_t steps = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtPfxParticleContext context(&pool, 4, 16);
        if (context.addPackEffect(kPack, prototype.get()) != 0) return KtErr::kNoMemory;
        KtPfxLiveEditor editor(&pool, &lookup, nullptr);
        if (KtErrorCode code = editor.begin(&context)) return code;
        const int32_t created = editor.createPackEmitter(kPack, 6, 1, 0);
        // A refused allocation while the emitter is made comes back as 4, the answer for an
        // emitter edit that did not happen. It is turned into the memory error here, and other
        // codes are passed on as they are.
        if (created != 0) return created == 4 ? KtErr::kNoMemory : created;
        // undo, so that the next run starts from the same effect
        return editor.removePackEmitter(kPack, 6, 1) == 0 ? 0 : KtErr::kFailed;
      },
      [&] {
        if (ktOrderOf(*prototype) != order) return ::testing::AssertionFailure() << "order changed";
        if (prototype->simpleDescriptions().count() != 1 || prototype->advancedDescriptions().count() != 1)
          return ::testing::AssertionFailure() << "descriptions changed";
        // The editor and the context are locals of the run above, so the user they held must be
        // gone by now.
        if (prototype->getUserCount() != 0) return ::testing::AssertionFailure() << "a user kept";
        return ::testing::AssertionSuccess();
      });
  // Guards against a run that ends early and never gets to the allocations of the edit.
  EXPECT_GT(steps, 5);
  EXPECT_EQ(prototype->simpleDescriptions()[0].settings[2].words[0], 100u) << "the marks survive";
}

} // namespace

namespace {

// Everything is built inside the run, so there is no outside state to compare and the second
// callable simply succeeds.
TEST(PfxLiveEditor, EachRefusedAllocationOfAPreviewBuildAnswers12AndKeepsNothing) {
  const int64_t steps = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtPfxParticleContext context(&pool, 4, 16);
        KtPfxLiveEditor editor(&pool, nullptr, nullptr);
        if (KtErrorCode code = editor.begin(&context)) return code;
        if (editor.loadPrototype(3) != 1 || editor.createEmitter(3, 0, 1) != 1 || editor.createEmitter(3, 1, 0) != 1)
          return KtErr::kNoMemory;
        // A run in which each call claims success must also have both emitters. Anything else is
        // reported as kFailed, apart from the memory error.
        return editor.getPreview()->getEmitterCount() == 2 ? 0 : KtErr::kFailed;
      },
      [] { return ::testing::AssertionSuccess(); });
  EXPECT_GT(steps, 5);
}

} // namespace
