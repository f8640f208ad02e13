// The particle live editor's ten requests over the loopback link, with the frame loop stepped
// here: statuses, inactive answers, pack scopes, status queries and bad input.
#include "world/devtools/kt_pfx_live_edit_manager.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_loopback_connection.h"
#include "devtools/proto/live_edit_particles.pb-c.h"
#include "render/particles/kt_pfx_test_scene.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_edit_preview.h"
#include "world/devtools/kt_pfx_live_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sends protobuf requests through a loopback link to the live edit manager and compares the status
// in each reply. The fixture holds two packs that share effect 20, connects the link and leaves it
// to each test to begin the editor, so inactive answers can be tested too. A request travels
// through deliver, one manager update that stands for a frame, and a drain of the replies. Builder
// owns what the messages point to while they are packed. The last tests let the renderer module
// start the manager and drive it through its own update step.
constexpr uint64_t kPackA = 0xA0A0;
constexpr uint64_t kPackB = 0xB0B0;

using Scope = Vosk__Proto__Live__Edit__Particles__LiveLinkScope;
using SyncEffect = Vosk__Proto__Live__Edit__Particles__SyncEffectParameter;
using SyncEmitter = Vosk__Proto__Live__Edit__Particles__SyncEmitterParameter;
using Create = Vosk__Proto__Live__Edit__Particles__CreateEmitter;
using Effect = Vosk__Proto__Live__Edit__Particles__QueryEffectStatus__Effect;

// Asks for the packed size first and then writes into a buffer of just that size. Both calls work
// from the descriptor in the message's base, so a message must have been set up with its INIT
// macro.
template <class M>
std::vector<uint8_t> pack(const M& message) {
  std::vector<uint8_t> out(protobuf_c_message_get_packed_size(&message.base));
  protobuf_c_message_pack(&message.base, out.data());
  return out;
}

// Messages keep pointers into this for the length of one test.
struct Builder {
  // Each item has its own allocation. The outer vectors may grow while earlier messages still
  // point at the items, which do not move.
  std::vector<std::unique_ptr<Scope>> scopes;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> values;
  std::vector<std::unique_ptr<std::vector<uint64_t>>> packLists;

  // prototype aims a request at the preview, and global aims it at the packs the message names.
  Scope* scope(bool prototype, bool global) {
    scopes.push_back(std::make_unique<Scope>());
    *scopes.back() = VOSK__PROTO__LIVE__EDIT__PARTICLES__LIVE_LINK_SCOPE__INIT;
    scopes.back()->prototype = prototype;
    scopes.back()->global = global;
    return scopes.back().get();
  }
  // Copies the value, so the returned pointer stays good after the caller's temporary vector is
  // gone.
  ProtobufCBinaryData bytes(const std::vector<uint8_t>& value) {
    values.push_back(std::make_unique<std::vector<uint8_t>>(value));
    return ProtobufCBinaryData{values.back()->size(), values.back()->data()};
  }
  // Stores the ids here and points the message at them. It works for any message with the
  // packhashednames pair, such as the sync, create, remove and query messages.
  template <class M>
  void packs(M& message, std::vector<uint64_t> ids) {
    packLists.push_back(std::make_unique<std::vector<uint64_t>>(std::move(ids)));
    message.n_packhashednames = packLists.back()->size();
    message.packhashednames = packLists.back()->data();
  }
  // The message is returned by value. The copy is shallow, which does no harm because the value
  // bytes belong to this Builder and the scope to the caller.
  SyncEffect effectParameter(int32_t hash, int32_t parameter, int32_t type, std::vector<uint8_t> value, Scope* s) {
    SyncEffect m = VOSK__PROTO__LIVE__EDIT__PARTICLES__SYNC_EFFECT_PARAMETER__INIT;
    m.effecthashedname = hash;
    m.parameter = parameter;
    m.type = type;
    m.value = bytes(value);
    m.scope = s;
    return m;
  }
  SyncEmitter emitterParameter(int32_t hash, int32_t index, int32_t parameter, int32_t type,
                               std::vector<uint8_t> value, Scope* s) {
    SyncEmitter m = VOSK__PROTO__LIVE__EDIT__PARTICLES__SYNC_EMITTER_PARAMETER__INIT;
    m.effecthashedname = hash;
    m.emitterindex = index;
    m.parameter = parameter;
    m.type = type;
    m.value = bytes(value);
    m.scope = s;
    return m;
  }
  // Leaves the parameter list and the pack list empty. A test that wants them fills them in
  // afterwards.
  Create create(int32_t hash, int32_t index, int32_t complexity, Scope* s) {
    Create m = VOSK__PROTO__LIVE__EDIT__PARTICLES__CREATE_EMITTER__INIT;
    m.effecthashedname = hash;
    m.emitterindex = index;
    m.complexity = complexity;
    m.scope = s;
    return m;
  }
};

std::vector<uint8_t> floatBytes(float value) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &value, 4);
  return out;
}

std::vector<uint8_t> play(int32_t hash) {
  Vosk__Proto__Live__Edit__Particles__PlayPrototypeEffect m = VOSK__PROTO__LIVE__EDIT__PARTICLES__PLAY_PROTOTYPE_EFFECT__INIT;
  m.effecthashedname = hash;
  return pack(m);
}

// Takes an int so that a test can send a stop type the enum does not name, such as 7.
std::vector<uint8_t> stop(int type) {
  Vosk__Proto__Live__Edit__Particles__StopPrototypeEffect m = VOSK__PROTO__LIVE__EDIT__PARTICLES__STOP_PROTOTYPE_EFFECT__INIT;
  m.stoptype = static_cast<Vosk__Proto__Live__Edit__Particles__StopPrototypeEffect__StopType>(type);
  return pack(m);
}

// Names no packs, which is enough for the preview. A removal in packs needs a message built by
// hand with its pack list.
std::vector<uint8_t> removal(int32_t hash, int32_t index, Scope* s) {
  Vosk__Proto__Live__Edit__Particles__RemoveEmitter m = VOSK__PROTO__LIVE__EDIT__PARTICLES__REMOVE_EMITTER__INIT;
  m.effecthashedname = hash;
  m.emitterindex = index;
  m.scope = s;
  return pack(m);
}

// The request nests a whole create message, which says what the emitter at that index is to
// become, and carries a scope of its own beside it.
std::vector<uint8_t> swap(Create* emitter, Scope* s) {
  Vosk__Proto__Live__Edit__Particles__SwapEmitterComplexity m = VOSK__PROTO__LIVE__EDIT__PARTICLES__SWAP_EMITTER_COMPLEXITY__INIT;
  m.emitter = emitter;
  m.scope = s;
  return pack(m);
}

std::vector<uint8_t> enable(int32_t hash, int32_t index, int32_t on, Scope* s) {
  Vosk__Proto__Live__Edit__Particles__UpdateEmitterEnabled m = VOSK__PROTO__LIVE__EDIT__PARTICLES__UPDATE_EMITTER_ENABLED__INIT;
  m.effecthashedname = hash;
  // The field is called emitterid, but the tests put the emitter's index in it.
  m.emitterid = index;
  m.enabled = on;
  m.scope = s;
  return pack(m);
}

// A sent reply as the host reads it: its name and the status every reply opens with.
struct Reply {
  std::string name;
  // Stays -1 when no readable reply came, which matches none of the expected statuses.
  int status = -1;
  std::vector<uint8_t> bytes;
};

// Runs the manager with a real editor over a link held in memory, with the frames stepped by ask.
class PfxManagerTest : public ::testing::Test {
protected:
  // The member order makes this work: m_config already exists when configured() fills it, and the
  // editor exists before the manager.
  PfxManagerTest()
      : m_pool(KtMemorySystem::getDefault()), m_context(&m_pool, 8, 64), m_editor(&m_pool, &m_lookup, configured()),
        m_manager(&m_config) {}
  KtConfigStore* configured() {
    EXPECT_EQ(m_config.create(&KtMemorySystem::getDefault()), 0);
    // The one setting given, so the play test can tell a configured coordinate from those left at
    // 0.
    EXPECT_EQ(m_config.setValue("Renderer.PFX.LiveEdit.positionY", "2.5"), 0);
    return &m_config;
  }
  void SetUp() override {
    m_lookup.add(kPackA);
    m_lookup.add(kPackB);
    // The tests index this list: 0 is effect 20 in pack A, 1 is effect 20 in pack B, and 2 is
    // effect 30, which only pack B has.
    m_prototypes.push_back(ktMakePrototype(&m_pool, 20, "s"));
    ASSERT_EQ(m_context.addPackEffect(kPackA, m_prototypes.back().get()), 0);
    m_prototypes.push_back(ktMakePrototype(&m_pool, 20, "s"));
    ASSERT_EQ(m_context.addPackEffect(kPackB, m_prototypes.back().get()), 0);
    m_prototypes.push_back(ktMakePrototype(&m_pool, 30, "a"));
    ASSERT_EQ(m_context.addPackEffect(kPackB, m_prototypes.back().get()), 0);
    // The editor is handed over without having been begun. Each test that needs an active one
    // calls begin itself.
    ASSERT_EQ(m_manager.initialise(&m_pool, &m_link, 16, 0x40000, 0x20000, &m_editor), 0);
    m_channel = m_manager.getChannel();
    ASSERT_NE(m_channel, nullptr);
    m_link.setState(kKtDnetConnected);
    m_manager.update();  // the frame that notices the link
  }
  void TearDown() override {
    // The manager is shut down first because it passes requests on to the editor.
    m_manager.shutdown();
    m_editor.end();
    EXPECT_FALSE(m_link.isRegistered(m_channel));
  }
  // Delivers one request, steps one frame and reads the one reply.
  Reply ask(const char* name, const std::vector<uint8_t>& bytes) {
    // Delivery does not give a reply by itself. The manager answers during the update that
    // follows.
    EXPECT_EQ(m_link.deliver(m_channel, name, "host", bytes), 0);
    m_manager.update();
    auto sent = m_link.drain(m_channel);
    Reply reply;
    // Reports and returns an empty reply instead of using ASSERT, which cannot be used in a
    // function that returns a value.
    if (sent.size() != 1) {
      ADD_FAILURE() << name << ": " << sent.size() << " replies";
      return reply;
    }
    EXPECT_EQ(sent[0].peer, "host");
    reply.name = sent[0].name;
    reply.bytes = sent[0].bytes;
    // 0x08 is the protobuf tag for field 1 as a varint, (1 << 3) | 0. The byte after it is the
    // whole status for values below 128, so the bytes 08 02 read as status 2.
    if (reply.bytes.size() >= 2 && reply.bytes[0] == 0x08) reply.status = reply.bytes[1];
    return reply;
  }
  KtPfxLiveEditPreview& preview() { return *m_editor.getPreview(); }

  // Members are destroyed from the bottom up, so the manager goes before the editor, and the
  // editor before the context, configuration and pool it was given.
  KtFailingPool m_pool;
  KtLoopbackConnection m_link;
  KtConfigStore m_config;
  KtTestAssetLookup m_lookup;
  std::vector<std::unique_ptr<KtPfxEffectPrototype>> m_prototypes;
  KtPfxParticleContext m_context;
  KtPfxLiveEditor m_editor;
  KtPfxLiveEditManager m_manager;
  KtDnetChannel* m_channel = nullptr;
  Builder m_b;
};

// One long session in which each step works on what the earlier ones left, so the steps cannot be
// reordered freely.
TEST_F(PfxManagerTest, ThePreviewIsBuiltPlayedEditedAndStoppedByRequests) {
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  Scope* prototype = m_b.scope(true, false);
  // syncProt: one effect setting and two emitters, the first with a parameter.
  SyncEffect setting = m_b.effectParameter(20, 0, 0, {0}, prototype);
  SyncEffect* settings[] = {&setting};
  // Parameter 10 of a simple emitter is stored squared, so the 3.0 sent inside the build request
  // is read back as 9.0.
  SyncEmitter size = m_b.emitterParameter(20, 0, 10, 2, floatBytes(3.0f), prototype);
  SyncEmitter* sizes[] = {&size};
  // The messages and the pointer arrays are locals of the test and must live until pack() has
  // copied them into bytes, which happens while the table below is filled.
  Create first = m_b.create(20, 0, 0, prototype);
  first.n_parameters = 1;
  first.parameters = sizes;
  Create second = m_b.create(20, 1, 1, prototype);
  Create* emitters[] = {&first, &second};
  Vosk__Proto__Live__Edit__Particles__SyncPrototypeEffect build = VOSK__PROTO__LIVE__EDIT__PARTICLES__SYNC_PROTOTYPE_EFFECT__INIT;
  build.effecthashedname = 20;
  build.n_parameters = 1;
  build.parameters = settings;
  build.n_emitters = 2;
  build.emitters = emitters;
  Create third = m_b.create(20, 2, 0, prototype);
  // Uses the same index as the third emitter but complexity 1, so the swap replaces a simple
  // emitter with an advanced one in place. The next message aims at index 9, where there is none.
  Create swapped = m_b.create(20, 2, 1, prototype);
  Create missing = m_b.create(20, 9, 1, prototype);

  struct Step {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reply;
    // The status as sent, where 1 is OK. An edit the editor answers with 0 arrives as 1, while its
    // other answers, such as 3, 4, 6, 7 and 8, arrive unchanged.
    int status;
  };
  // The emitters develop like this: the build makes simple and advanced, the third adds a simple
  // one at index 2, the swap makes that one advanced, and removing index 0 leaves two advanced
  // ones. The refused steps in between must change nothing, which the counts after the loop
  // confirm.
  const Step steps[] = {
      {"build the effect", "q.pfx.syncProt", pack(build), "r.pfx.syncProt", 1},
      {"play it", "q.pfx.play", play(20), "r.pfx.play", 1},
      {"play another effect", "q.pfx.play", play(21), "r.pfx.play", 2},
      {"an effect setting", "q.pfx.syncEffe", pack(m_b.effectParameter(20, 0, 0, {1}, prototype)), "r.pfx.syncEffe", 1},
      {"a missing effect parameter", "q.pfx.syncEffe", pack(m_b.effectParameter(20, 1, 0, {1}, prototype)), "r.pfx.syncEffe", 6},
      {"a mistyped effect parameter", "q.pfx.syncEffe", pack(m_b.effectParameter(20, 0, 2, {1, 0, 0, 0}, prototype)), "r.pfx.syncEffe", 7},
      {"another effect's parameter", "q.pfx.syncEffe", pack(m_b.effectParameter(21, 0, 0, {1}, prototype)), "r.pfx.syncEffe", 3},
      {"an emitter parameter", "q.pfx.syncEmit", pack(m_b.emitterParameter(20, 1, 3, 2, floatBytes(0.5f), prototype)), "r.pfx.syncEmit", 1},
      {"a missing emitter", "q.pfx.syncEmit", pack(m_b.emitterParameter(20, 5, 3, 2, floatBytes(0.5f), prototype)), "r.pfx.syncEmit", 4},
      {"parameter 46 of an advanced emitter", "q.pfx.syncEmit", pack(m_b.emitterParameter(20, 1, 46, 2, floatBytes(0.5f), prototype)), "r.pfx.syncEmit", 6},
      {"a complexity of the other kind", "q.pfx.syncEmit", pack(m_b.emitterParameter(20, 0, 4, 1, {1, 0, 0, 0}, prototype)), "r.pfx.syncEmit", 8},
      {"a third emitter", "q.pfx.newEmit", pack(third), "r.pfx.newEmit", 1},
      {"disable it", "q.pfx.enable", enable(20, 2, 0, prototype), "r.pfx.enable", 1},
      {"disable a missing one", "q.pfx.enable", enable(20, 9, 0, prototype), "r.pfx.enable", 2},
      {"swap it to advanced", "q.pfx.swapComp", swap(&swapped, prototype), "r.pfx.swapComp", 1},
      {"swap a missing one", "q.pfx.swapComp", swap(&missing, prototype), "r.pfx.swapComp", 2},
      {"remove the first", "q.pfx.delEmit", removal(20, 0, prototype), "r.pfx.delEmit", 1},
      {"remove a missing one", "q.pfx.delEmit", removal(20, 9, prototype), "r.pfx.delEmit", 2},
      {"stop", "q.pfx.stop", stop(1), "r.pfx.stop", 1},
      {"kill", "q.pfx.stop", stop(2), "r.pfx.stop", 1},
  };
  for (const Step& step : steps) {
    const Reply reply = ask(step.name, step.bytes);
    EXPECT_EQ(reply.name, step.reply) << step.what;
    EXPECT_EQ(reply.status, step.status) << step.what;
    // The extra checks are tied to the step's text. If the text is changed in the table alone, the
    // checks are skipped without a failure.
    if (std::string(step.what) == "build the effect") {
      // Stops the test if the emitters are missing, as the next line indexes into them.
      ASSERT_EQ(preview().getEmitterCount(), 2u);
      EXPECT_EQ(preview().getInstance()->simpleEmitters()[0].simple->settings[10].getFloat(), 9.0f);
      EXPECT_EQ(m_editor.getPreview()->getEffectHash(), 20);
    }
    if (std::string(step.what) == "play it") {
      // The position comes from the configuration when the effect is played: y is 2.5, while x and
      // z, which were not set, are 0.
      const KtMatrix4& placed = preview().getInstance()->getTransform();
      EXPECT_EQ(placed.col[3].x, 0.0f);
      EXPECT_EQ(placed.col[3].y, 2.5f) << "Renderer.PFX.LiveEdit.positionY";
      EXPECT_EQ(placed.col[3].z, 0.0f);
      EXPECT_EQ(placed.col[0].x, 1.0f);
      EXPECT_TRUE(preview().getInstance()->isEmitting());
    }
  }
  // Also shows that stopping and killing leave the emitters in the preview, as both ran before
  // this count.
  EXPECT_EQ(preview().getEmitterCount(), 2u) << "three made, one removed; the failed swap made nothing";
  EXPECT_EQ(preview().getInstance()->advancedEmitters().count(), 2u);
}

// Never begins the editor, though TearDown still ends it, so ending has to be harmless for an
// editor that was not begun.
TEST_F(PfxManagerTest, AnInactiveEditorAnswersEveryPrototypeRequestWithItsError) {
  // Both scopes are asked for, so an inactive editor has to refuse even with the global flag set.
  Scope* prototype = m_b.scope(true, true);
  Create create = m_b.create(20, 0, 0, prototype);
  Vosk__Proto__Live__Edit__Particles__SyncPrototypeEffect build = VOSK__PROTO__LIVE__EDIT__PARTICLES__SYNC_PROTOTYPE_EFFECT__INIT;
  build.effecthashedname = 20;
  Effect effect = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__EFFECT__INIT;
  effect.effecthashedname = 20;
  // Pack A does have effect 20. The error can therefore only come from the editor being inactive,
  // not from a missing effect.
  m_b.packs(effect, {kPackA});
  Effect* effects[] = {&effect};
  Vosk__Proto__Live__Edit__Particles__QueryEffectStatus query = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__INIT;
  query.n_effects = 1;
  query.effects = effects;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
  };
  // newEmit is the exception: it answers 1 even here, because its reply does not report whether an
  // emitter was made.
  const Case cases[] = {
      {"q.pfx.play", play(20), 2},
      {"q.pfx.stop", stop(1), 2},
      {"q.pfx.stop", stop(2), 2},
      {"q.pfx.syncEffe", pack(m_b.effectParameter(20, 0, 0, {1}, prototype)), 2},
      {"q.pfx.syncEmit", pack(m_b.emitterParameter(20, 0, 1, 2, floatBytes(1), prototype)), 2},
      {"q.pfx.syncProt", pack(build), 2},
      {"q.pfx.newEmit", pack(create), 1},
      {"q.pfx.delEmit", removal(20, 0, prototype), 2},
      {"q.pfx.swapComp", swap(&create, prototype), 2},
      {"q.pfx.enable", enable(20, 0, 1, prototype), 2},
      {"q.pfx.qStatus", pack(query), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.name, c.bytes).status, c.status) << c.name;
}

TEST_F(PfxManagerTest, AKillWithoutAPreviewInstanceSaysNoEffectPlayed) {
  // The editor is active but nothing has been loaded, so the 2 below comes from the missing
  // instance rather than from an inactive editor.
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  EXPECT_EQ(ask("q.pfx.stop", stop(2)).status, 2);
  EXPECT_EQ(ask("q.pfx.stop", stop(7)).status, 2) << "an unknown stop type kills too";
}

// A build request with no emitters still loads the effect: the preview has its hash and an
// instance, with nothing in it.
TEST_F(PfxManagerTest, AnEmptyPrototypeSyncLeavesAnEmptyPreviewAndIndicesOutsideFindNothing) {
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  Vosk__Proto__Live__Edit__Particles__SyncPrototypeEffect build = VOSK__PROTO__LIVE__EDIT__PARTICLES__SYNC_PROTOTYPE_EFFECT__INIT;
  build.effecthashedname = 55;
  EXPECT_EQ(ask("q.pfx.syncProt", pack(build)).status, 1);
  EXPECT_EQ(preview().getEffectHash(), 55);
  EXPECT_EQ(preview().getEmitterCount(), 0u);
  EXPECT_EQ(m_editor.getPreview()->getInstance()->simpleEmitters().count(), 0u);
  Scope* prototype = m_b.scope(true, false);
  // With no emitters even index 0 is outside. The largest 32-bit value is included because adding
  // one to it would overflow.
  for (int32_t index : {-1, 0, 7, 0x7fffffff}) {
    // The same missing emitter is reported in two ways: 4 from the parameter request, which has
    // its own code for it, and a plain error 2 from enabling and removing.
    EXPECT_EQ(ask("q.pfx.syncEmit", pack(m_b.emitterParameter(55, index, 1, 2, floatBytes(1), prototype))).status, 4)
        << index;
    EXPECT_EQ(ask("q.pfx.enable", enable(55, index, 1, prototype)).status, 2) << index;
    EXPECT_EQ(ask("q.pfx.delEmit", removal(55, index, prototype)).status, 2) << index;
  }
  // The status cannot show whether an emitter was made, so the count has to be checked as well.
  EXPECT_EQ(ask("q.pfx.newEmit", pack(m_b.create(55, -1, 0, prototype))).status, 1) << "newEmit always says OK";
  EXPECT_EQ(preview().getEmitterCount(), 0u) << "nothing made at -1";
}

// Works on the packs' prototypes themselves and checks them directly, because the replies say OK
// whatever the packs answered.
TEST_F(PfxManagerTest, GlobalScopeEditsEveryNamedPackAndAnswersOk) {
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  Scope* global = m_b.scope(false, true);
  SyncEffect setting = m_b.effectParameter(20, 0, 0, {1}, global);
  // The unknown id stands between the two known ones, so the change in pack B shows that a pack
  // that is not found does not end the loop.
  m_b.packs(setting, {kPackA, 0xDEAD, kPackB});
  EXPECT_EQ(ask("q.pfx.syncEffe", pack(setting)).status, 1);
  EXPECT_EQ(m_prototypes[0]->getSetting0(), 1);
  EXPECT_EQ(m_prototypes[1]->getSetting0(), 1);
  // Effect parameter 3 does not exist. In the preview a missing effect parameter is answered with
  // 6, but for packs the reply stays 1.
  SyncEffect wrong = m_b.effectParameter(20, 3, 0, {1}, global);
  m_b.packs(wrong, {kPackA});
  EXPECT_EQ(ask("q.pfx.syncEffe", pack(wrong)).status, 1) << "pack results are not reported";

  // a new advanced emitter with a parameter in both packs' effect 20
  SyncEmitter weight = m_b.emitterParameter(20, 1, 3, 2, floatBytes(4.0f), global);
  SyncEmitter* weights[] = {&weight};
  Create create = m_b.create(20, 1, 1, global);
  create.n_parameters = 1;
  create.parameters = weights;
  m_b.packs(create, {kPackA, kPackB});
  EXPECT_EQ(ask("q.pfx.newEmit", pack(create)).status, 1);
  // Both packs hold their own effect 20, so each must have got its own new description with the
  // parameter applied. Parameter 3 is stored as sent, so 4.0 stays 4.0.
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(m_prototypes[p]->advancedDescriptions().count(), 1u);
    EXPECT_EQ(m_prototypes[p]->advancedDescriptions()[0].settings[3].getFloat(), 4.0f);
    EXPECT_EQ(ktOrderOf(*m_prototypes[p]), (std::vector<uint32_t>{0, 1}));
  }
  // swap it back to simple in pack A only
  Create simple = m_b.create(20, 1, 0, global);
  m_b.packs(simple, {kPackA});
  EXPECT_EQ(ask("q.pfx.swapComp", swap(&simple, global)).status, 1);
  EXPECT_EQ(m_prototypes[0]->simpleDescriptions().count(), 2u);
  EXPECT_EQ(m_prototypes[0]->advancedDescriptions().count(), 0u);
  // remove in both
  Vosk__Proto__Live__Edit__Particles__RemoveEmitter removeBoth = VOSK__PROTO__LIVE__EDIT__PARTICLES__REMOVE_EMITTER__INIT;
  removeBoth.effecthashedname = 20;
  removeBoth.emitterindex = 1;
  removeBoth.scope = global;
  m_b.packs(removeBoth, {kPackA, kPackB});
  EXPECT_EQ(ask("q.pfx.delEmit", pack(removeBoth)).status, 1);
  // Index 1 is the advanced emitter in pack B but the swapped, simple one in pack A. Removal goes
  // by index whatever the kind, and each pack is left with its first emitter.
  EXPECT_EQ(m_prototypes[1]->advancedDescriptions().count(), 0u);
  EXPECT_EQ(m_prototypes[0]->order().count(), 1u);
}

// Counts asset lookups to show where a search ends, which the reply alone would not reveal.
TEST_F(PfxManagerTest, StatusQueriesStopAtTheFirstPackThatHasTheEffect) {
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  Effect both = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__EFFECT__INIT;
  both.effecthashedname = 20;
  m_b.packs(both, {kPackA, kPackB});
  Effect second = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__EFFECT__INIT;
  second.effecthashedname = 30;
  m_b.packs(second, {kPackA, kPackB});
  Effect none = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__EFFECT__INIT;
  none.effecthashedname = 40;
  Effect* effects[] = {&both, &second, &none};
  Vosk__Proto__Live__Edit__Particles__QueryEffectStatus query = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS__INIT;
  query.n_effects = 3;
  query.effects = effects;
  // Reset just before the request, so earlier lookups are not counted. The 3 expected below are
  // one for effect 20, found in pack A, two for effect 30, and none for effect 40, which names no
  // packs.
  m_lookup.lookups = 0;
  const Reply reply = ask("q.pfx.qStatus", pack(query));
  EXPECT_EQ(m_lookup.lookups, 3u) << "effect 20 asks pack A only, effect 30 both packs";
  // The null allocator selects the library's default one. The matching free call at the end has to
  // be given the same.
  auto* answer = vosk__proto__live__edit__particles__query_effect_status_reply__unpack(nullptr, reply.bytes.size(), reply.bytes.data());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->status, 1);
  ASSERT_EQ(answer->n_effectstatuses, 3u);
  // The answers come in the order of the request, each with its effect's hash.
  EXPECT_EQ(answer->effectstatuses[0]->hashedeffectname, 20);
  EXPECT_TRUE(answer->effectstatuses[0]->isavailable);
  EXPECT_TRUE(answer->effectstatuses[1]->isavailable);
  EXPECT_EQ(answer->effectstatuses[2]->hashedeffectname, 40);
  EXPECT_FALSE(answer->effectstatuses[2]->isavailable) << "no pack ids: unavailable";
  vosk__proto__live__edit__particles__query_effect_status_reply__free_unpacked(answer, nullptr);
}

// Distinguishes two outcomes: a known request that cannot be read is answered with an error, while
// one that is too long or has an unknown name gets no reply at all.
TEST_F(PfxManagerTest, BadRequestsAreAnsweredErrorOrDropped) {
  ASSERT_EQ(m_editor.begin(&m_context), 0);
  // Has to exist before the requests are sent, since the log lines are looked for in it
  // afterwards.
  KtCaptureLog log;
  for (const char* name : KtPfxLiveEditManager::kRequestNames) {
    // Announces field 1 as a block of 0x7f = 127 bytes but supplies a single one, so unpacking
    // fails whichever message type is expected.
    const std::vector<uint8_t> truncated = {0x0a, 0x7f, 0x01};
    const Reply reply = ask(name, truncated);
    EXPECT_EQ(reply.status, 2) << name;
    // A reply has the request's name with the first letter changed, so name + 1 drops the q:
    // "q.pfx.play" becomes "r.pfx.play".
    EXPECT_EQ(reply.name, std::string("r") + (name + 1)) << name;
  }
  EXPECT_TRUE(log.contains("malformed q.pfx.qStatus"));
  EXPECT_EQ(ask("q.pfx.play", {}).status, 2) << "a required field missing";

  // One byte more than the manager's buffer holds, the smallest size that has to be dropped.
  const std::vector<uint8_t> huge(m_manager.getMessageBufferSize() + 1, 0);
  // The link accepts both messages, so ask() cannot be used here: it would count the missing
  // replies as failures.
  EXPECT_EQ(m_link.deliver(m_channel, "q.pfx.play", "host", huge), 0);
  EXPECT_EQ(m_link.deliver(m_channel, "q.pfx.other", "host", play(20)), 0);
  m_manager.update();
  EXPECT_TRUE(m_link.drain(m_channel).empty()) << "the long request and the unknown name are dropped";
  EXPECT_TRUE(log.contains("dropped q.pfx.play"));
}

// The manager compares the link's state from one update to the next and logs a change once, so the
// second update in the waiting state must add nothing.
TEST_F(PfxManagerTest, TheLinkIsLoggedOnceEachWay) {
  // Created after SetUp, where the first connection was already noticed, so the captured text
  // begins with the disconnect.
  KtCaptureLog log;
  m_link.setState(kKtDnetWaiting);
  m_manager.update();
  m_manager.update();
  m_link.setState(kKtDnetConnected);
  m_manager.update();
  std::string text;
  // Other channels may log too, so only this one is joined. Comparing the whole text checks both
  // the order and the number of lines.
  for (const KtLogLine& line : log.lines())
    if (line.channel == "PfxLiveEdit") text += line.text;
  EXPECT_EQ(text, "Client disconnected\nClient connected\n");
}

} // namespace

#include "base/app/kt_frame_time.h"
#include "world/render/kt_renderer_module.h"

namespace {

// Checks the wiring in the real module: configuration values reach the manager and the editor, and
// the module's frame step drives the requests.
TEST(PfxLiveEditInRenderer, TheRendererModuleStartsTheManagerFromItsConfiguration) {
  KtConfigStore config;
  ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
  // Written in hexadecimal, so the check for 0x800 below also shows that the setting is parsed
  // with its prefix.
  ASSERT_EQ(config.setValue("Renderer.PFX.LiveEdit.messageBufferSize", "0x800"), 0);
  ASSERT_EQ(config.setValue("Renderer.PFX.LiveEdit.maxSimpleEmitters", "3"), 0);
  // The configuration and the link are declared before the module, so they outlive it; the setup
  // holds just their addresses.
  KtLoopbackConnection link;
  KtRendererModule module;
  KtRendererModule::Setup setup;
  setup.pool = &KtMemorySystem::getDefault();
  setup.config = &config;
  setup.connection = &link;
  ASSERT_EQ(module.initialiseWith(setup), 0);
  KtPfxLiveEditManager* manager = module.getPfxLiveEditManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->getMessageBufferSize(), 0x800u);
  EXPECT_EQ(module.getPfxLiveEditor()->getMaxSimpleEmitters(), 3u);
  KtDnetChannel* channel = manager->getChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(link.isRegistered(channel));
  // The particle plug-in is there, so the editor has its context; a play of an effect the
  // preview never loaded is refused as missing.
  EXPECT_NE(module.getParticles(), nullptr);
  // The test never calls begin, so the module must have begun the editor during initialisation.
  EXPECT_TRUE(module.getPfxLiveEditor()->isActive());
  link.setState(kKtDnetConnected);
  // The first step lets the manager notice the connection. The request is delivered after it and
  // answered in the second step.
  ASSERT_EQ(module.updateStep(KtFrameTime{}), 0);
  ASSERT_EQ(link.deliver(channel, "q.pfx.play", "host", play(1)), 0);
  ASSERT_EQ(module.updateStep(KtFrameTime{}), 0);
  const auto sent = link.drain(channel);
  ASSERT_EQ(sent.size(), 1u);
  // The whole reply is field 1 with the value 2, the error status.
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x08, 0x02}));
  ASSERT_EQ(module.shutdown(), 0);
  EXPECT_FALSE(link.isRegistered(channel));
}

// A recording render side has no particle plug-in: the editor has no context and stays inactive.
TEST(PfxLiveEditInRenderer, WithoutThePluginTheEditorStaysInactive) {
  KtRendererModule module;
  KtRendererModule::Setup setup;
  // Neither a connection nor a configuration is set, and initialisation must still succeed.
  setup.pool = &KtMemorySystem::getDefault();
  setup.recordCommands = true;
  ASSERT_EQ(module.initialiseWith(setup), 0);
  EXPECT_EQ(module.getParticles(), nullptr);
  // The editor object exists even without the plug-in, so callers have to ask isActive rather than
  // test the pointer.
  ASSERT_NE(module.getPfxLiveEditor(), nullptr);
  EXPECT_FALSE(module.getPfxLiveEditor()->isActive());
  ASSERT_EQ(module.shutdown(), 0);
}

} // namespace
