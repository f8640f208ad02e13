/*
 * Runs UI elements through their animation path with fake clips and checks what reaches the draw
 * sink, the matrix queries and the playback getters. A test puts clips into source, make loads an
 * element from a package built in memory and resolves its assets, the manager's update evaluates
 * the players, and draw submits to the recorder. Clips must be in source before make is called,
 * and an update must come before a draw that expects animated values. Tests with a node's draw
 * override also initialise the system, then join element and node through the signal router under
 * one element id. The fixture's destructor checks that clips, players and pool blocks were given
 * back.
 */
#include "ui/kt_ui_element_base.h"

#include "kt_test_ui_services.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_text_style_manager.h"
#include "kt_ui_font_builder.h"  // from tools/

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {
// A clip of one channel per value, each holding a constant vec4; kind 4 channels carry names.
struct FakeClip {
  // The first three vectors run in parallel: entry i of each describes channel i. evaluate reads
  // values up to the buffer's count without a bound of its own, so values needs an entry for each
  // channel.
  std::vector<uint8_t> kinds;
  std::vector<uint8_t> lengths;
  std::vector<KtVector4> values;
  std::vector<const char*> names;
  float end = 1.0f;
  // The time is ignored, so an update of 0 seconds is enough to get the clip's values and the
  // results do not depend on the step.
  static void evaluate(void* clip, float, KtUIChannelBuffer& buffer) {
    const auto* self = static_cast<const FakeClip*>(clip);
    for (uint32_t i = 0; i < buffer.count; ++i) buffer.values[i] = self->values[i];
  }
};

// The host's clips by asset id; counts what it handed out and got back.
struct FakeSource final : KtIUIAnimationSource {
  // A miss returns before live is raised, so an asset without a clip must not be released. A hit
  // lends pointers into the map's own entry: adding other ids leaves them valid, but assigning a
  // new clip to an id in use would not.
  bool resolve(uint64_t asset, KtUIResolvedClip& out) override {
    auto found = clips.find(asset);
    if (found == clips.end()) return false;
    FakeClip& c = found->second;
    out.clip = &c;
    out.evaluate = FakeClip::evaluate;
    out.channels = {uint32_t(c.kinds.size()), c.kinds.data(), c.lengths.data()};
    out.valueCount = uint32_t(c.values.size());
    out.start = 0.0f;
    out.end = c.end;
    out.parameterNames = c.names.data();
    out.parameterCount = uint32_t(c.names.size());
    ++live;
    return true;
  }
  // A clip released twice would take live below 0, so the checks for 0 catch that as well as a
  // clip that was kept.
  void release(KtUIResolvedClip&) override { --live; }
  std::map<uint64_t, FakeClip> clips;
  int live = 0;
};

// Keeps copies, so a test can read them after the draw has returned. Entry i of matrices and of
// colourSets come from the same call, while texts counts on its own.
struct Recorder final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4& matrix, const KtUIColourSet& colours, uint8_t,
                      uint8_t) override {
    matrices.push_back(matrix);
    colourSets.push_back(colours);
  }
  void submitText(KtUITextBatch& batch, uint8_t, uint8_t, float) override { texts.push_back(batch); }
  std::vector<KtMatrix4> matrices;
  std::vector<KtUIColourSet> colourSets;
  std::vector<KtUITextBatch> texts;
};

// A node that names a draw override and has no text of its own to give.
struct OverrideNode final : KtUINodeBase {
  explicit OverrideNode(KtIUIServices* services) : KtUINodeBase(services, 0x54534554u) {}
  bool getText(KtSharedString&) const override { return true; }
  // The id is the hash of the name the tests give to setOverride. The two must stay the same, or
  // the node finds no record and draws without an override.
  bool getOverrideId(uint32_t& id) const override {
    id = KtUIElementOverrideTable::hashName("tinted");
    return true;
  }
};

// The braces follow the member order of FakeClip: kinds, lengths, values, names, end. The names
// stay empty, since a transform channel is known by its kind.
FakeClip transformClip(uint8_t kind, KtVector4 value, float end = 1.0f) { return {{kind}, {1}, {value}, {}, end}; }

// Members are destroyed in reverse order, so the elements go before the packages and images they
// were loaded from, and before the system, services and pool they use.
class UIElementAnimation : public ::testing::Test {
protected:
  UIElementAnimation() {
    services.system = &system;
    // Must be in place before the first make, which resolves the assets at once.
    system.setAnimationSource(&source);
  }
  ~UIElementAnimation() override {
    // The elements hold the clips, players and blocks counted below, so they have to go first.
    // Member destruction would come only after these checks.
    elements.clear();
    EXPECT_EQ(source.live, 0) << "every resolved clip handed back";
    // Settled players move from the active to the idle list, so a count of the active ones alone
    // would miss a parked player that was left behind.
    EXPECT_EQ(manager().getActiveCount() + manager().getIdleCount(), 0u) << "every player removed";
    EXPECT_EQ(pool.liveBlocks(), 0u) << "slots and channels freed";
  }
  KtUIAnimationManager& manager() { return *system.getAnimationManager(); }
  // A generic (or other) element loaded with one animation item per asset id, resolved.
  template <class T = KtUIGenericElement>
  KtUIElementBase* make(const std::vector<uint64_t>& assets) {
    KtValuePackageWriter w;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Elements built here share the id 5, which is why the tests look up and acquire element set
    // 5.
    const uint32_t id = 5;
    std::vector<uint32_t> anims;
    for (uint64_t a : assets) anims.push_back(w.dict({{"asset", w.value("uint64", &a)}}));
    images.push_back(w.finish(w.dict({{"transform", w.value("matrix4", m)},
                                      {"elementId", w.value("uint32", &id)},
                                      {"anims", w.list(anims)}})));
    packages.emplace_back();
    EXPECT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    elements.push_back(std::make_unique<T>(&services));
    KtUIElementBase* e = elements.back().get();
    EXPECT_EQ(e->load(KtUIElementDescription(KtUINodeRecord(packages.back().root()))), 0);
    // The one square makes a generic element's draw submit one item, which the tests rely on when
    // they expect one matrix and one colour set.
    e->setGeometry(squareList, 1);
    e->resolveAssets();
    return e;
  }
  // The context points at the fixture's own members, so a change to parent counts from the next
  // draw on. The recorder is not cleared here: a test that draws twice clears it in between.
  void draw(KtUIElementBase* e) {
    KtUIDrawContext context;
    context.parentMatrix = &parent;
    context.resolution = &display;
    context.sink = &recorder;
    e->draw(context);
  }

  // Elements allocate from this pool, so liveBlocks shows what they still hold and failAt can
  // refuse one of their requests.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  // The system's own lists stay out of the elements' pool and its counts.
  KtTestUIServices systemServices{&KtMemorySystem::getDefault()};
  KtUISystem system{&systemServices, &KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()};
  FakeSource source;
  // Deques, because adding to their end does not move what is already there: a package bound to an
  // earlier image, or a record taken from an earlier package, stays valid when make is called
  // again.
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
  std::vector<std::unique_ptr<KtUIElementBase>> elements;
  KtUIGeometryItem square{{}, KtBox{{0, 0, 0, 1}, {1, 1, 0, 1}}};
  const KtUIGeometryItem* squareList[1] = {&square};
  KtMatrix4 parent;
  KtUIResolutionRecord display;
  Recorder recorder;
};

// Two resolved transform slots with an unresolved one between them. The local matrix multiplies
// the slots, so the scale of 2 carries the translation of 5 to 10. The draw takes the last
// resolved slot alone, which leaves the scale at 1 and y at 5, and the parent adds its 100 on x.
TEST_F(UIElementAnimation, DrawUsesTheLastTransformSlotAndTheLocalMatrixTheProductOfAll) {
  source.clips[1] = transformClip(2, {2, 2, 2, 0});  // scale
  source.clips[2] = transformClip(3, {0, 5, 0, 0});  // translation
  parent.col[3] = {100, 0, 0, 1};
  // Slots keep the order of this list: asset 99, which has no clip, becomes slot 1 and asset 2
  // becomes slot 2.
  KtUIElementBase* e = make({1, 99, 2});
  EXPECT_FALSE(e->isAnimationResolved(1)) << "no such clip: the slot takes no part";
  EXPECT_TRUE(e->hasTransformAnimation());
  manager().update(0.0f);  // a new player evaluates once

  KtMatrix4 local;
  e->getLocalMatrix(local, 0);
  EXPECT_EQ(local.col[0].x, 2.0f) << "scale, then";
  EXPECT_EQ(local.col[3].y, 10.0f) << "the translation through the scale";
  draw(e);
  ASSERT_EQ(recorder.matrices.size(), 1u);
  EXPECT_EQ(recorder.matrices[0].col[0].x, 1.0f) << "the second slot replaced the first";
  EXPECT_EQ(recorder.matrices[0].col[3].x, 100.0f);
  EXPECT_EQ(recorder.matrices[0].col[3].y, 5.0f);
}

// "g_loadFillControl" writes 48 bytes into the colour set, past its three colours.
TEST_F(UIElementAnimation, NamedChannelsReachTheColourSetAndTheLoadFill) {
  // Channels and names pair up by index. The 9s belong to the unknown name, so they would show up
  // in the additive colour if such a channel were written anywhere near it.
  source.clips[7] = {{4, 4, 4}, {1, 1, 1}, {{2, 0.5f, 0, 1}, {0.25f, 0, 0, 0}, {9, 9, 9, 9}},
                     {"g_FontTintColor", "g_loadFillControl", "g_unknownChannel"}};
  KtUIElementBase* e = make({7});
  // Named channels do not count as a transform, so the draw keeps the matrix of the element's
  // layout.
  EXPECT_FALSE(e->hasTransformAnimation());
  manager().update(0.0f);
  draw(e);
  ASSERT_EQ(recorder.colourSets.size(), 1u);
  const KtUIColourSet& c = recorder.colourSets[0];
  EXPECT_EQ(c.tint.x, 1.0f) << "limited to 1";
  EXPECT_EQ(c.tint.y, 0.5f);
  EXPECT_EQ(c.loadFill.x, 0.25f);
  EXPECT_EQ(c.additive.x, 0.0f) << "a name neither table knows writes nothing";
  EXPECT_EQ(recorder.matrices[0].col[3].x, 0.0f) << "no transform slot: the layout draws";
}

// Text: named channels the text table knows reach the glyph batches' shader values; the node's
// draw override then puts its colour in place of the font and outer colours and its transform
// before the draw matrix; the draw alpha scales every colour last.
TEST_F(UIElementAnimation, TextBatchesTakeAnimatedValuesThenTheNodesDrawOverride) {
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0) << "for its router, where the node and element meet";
  KtUITextStyleManager styles(nullptr, &KtMemorySystem::getDefault(), nullptr);
  services.styles = &styles;
  KtUIFontBuilder b;
  b.name = "mono";
  // Printable ASCII, 32 to 126, with the same metrics throughout, so both letters of the text set
  // below have a glyph.
  for (uint16_t c = 32; c < 127; ++c) b.glyphs.push_back({c, 0, 10, 0, 0, 1, 1, 8, 8, 0, 0, 8});
  b.materials = {{"atlas", 7}};
  const std::vector<uint8_t> metadata = b.metadata(), database = b.database();
  char name[32];
  ASSERT_EQ(styles.addFontMetadata(metadata.data(), uint32_t(metadata.size()), name), 0);
  ASSERT_EQ(styles.addFontDatabase(database.data(), uint32_t(database.size()), name), 0);
  KtUITextStyle* style = styles.createStyle("default");
  // The style refers to its font by name, so this has to match the name given to the builder.
  std::strcpy(style->font, "mono");
  // The inside colour goes to kFont and the outline colour to kOuter. Boldness is a single number,
  // taken from the x of its vec4: 0.75.
  source.clips[8] = {{4, 4, 4}, {1, 1, 1}, {{0.5f, 0.25f, 1, 1}, {0.75f, 0, 0, 0}, {0, 1, 0, 1}},
                     {"g_FontInsideColour", "g_boldness", "g_FontOutlineColour"}};
  auto* text = static_cast<KtUITextElement*>(make<KtUITextElement>({8}));
  text->setStyle(style);
  text->setAlwaysActive(true);
  text->setText("ab", 8);
  manager().update(0.0f);
  draw(text);
  ASSERT_EQ(recorder.texts.size(), 1u);
  EXPECT_EQ(recorder.texts[0].colours[KtUITextBatch::kFont].x, 0.5f);
  EXPECT_EQ(recorder.texts[0].colours[KtUITextBatch::kFont].y, 0.25f);
  EXPECT_EQ(recorder.texts[0].colours[KtUITextBatch::kOuter].y, 1.0f);
  EXPECT_EQ(recorder.texts[0].boldness, 0.75f);
  EXPECT_EQ(recorder.texts[0].matrix.col[3].x, 0.0f);

  KtUIElementOverride record;
  record.flags = KtUIElementOverride::kTint | KtUIElementOverride::kTransform;
  // The tint is held in bytes: 255 stands for 1, and the alpha 51 for 51 / 255 = 0.2, which the
  // draw alpha of 0.5 brings down to the expected 0.1.
  record.tint[0] = 255;
  record.tint[3] = 51;
  record.transform.col[3] = {10, 20, 0, 1};
  (void)system.getOverrides().setOverride("tinted", record);
  OverrideNode node(&services);
  // Element and node meet in set 5: the element joins it here, the node on the next line. From
  // then on the element answers getNode with this node, and a draw can find the override through
  // it.
  ASSERT_EQ(text->onLoaded(), 0) << "joins its element set";
  ASSERT_NE(system.getSignalRouter()->acquireElementSet(5, &node), nullptr);
  ASSERT_EQ(text->getNode(), &node);
  recorder.texts.clear();
  KtUIElementBase::setDrawAlpha(0.5f);
  draw(text);
  // The draw alpha is static and so outlives the test. It is put back before the next ASSERT,
  // which would leave the function on failure and let 0.5 leak into later draws.
  KtUIElementBase::setDrawAlpha(1.0f);
  ASSERT_EQ(recorder.texts.size(), 1u);
  const KtUITextBatch& t = recorder.texts[0];
  for (uint32_t c : {KtUITextBatch::kFont, KtUITextBatch::kOuter}) {
    EXPECT_EQ(t.colours[c].x, 1.0f) << "the override's colour, over the animated one";
    EXPECT_EQ(t.colours[c].y, 0.0f);
    EXPECT_FLOAT_EQ(t.colours[c].w, 0.1f) << "its alpha by the draw alpha";
  }
  // The override's tint replaced the font and outer colours but not kTint, whose alpha shows the
  // draw alpha alone.
  EXPECT_EQ(t.colours[KtUITextBatch::kTint].w, 0.5f);
  EXPECT_EQ(t.boldness, 0.75f) << "still animated";
  EXPECT_EQ(t.matrix.col[3].x, 10.0f);
  EXPECT_EQ(t.matrix.col[3].y, 20.0f);

  // The alpha factor scales the draw alpha, unless it equals it.
  record.flags = KtUIElementOverride::kAlpha;
  // Row one multiplies: 0.25 * 0.5 = 0.125. In row two both are 0.5 and the result stays 0.5,
  // where a product would give 0.25. Row three has a full draw alpha, so the factor comes through
  // as it is.
  const struct {
    float factor, drawAlpha, tint;
  } alphas[] = {{0.25f, 0.5f, 0.125f}, {0.5f, 0.5f, 0.5f}, {0.25f, 1.0f, 0.25f}};
  for (const auto& a : alphas) {
    record.alpha = a.factor;
    (void)system.getOverrides().setOverride("tinted", record);
    recorder.texts.clear();
    KtUIElementBase::setDrawAlpha(a.drawAlpha);
    draw(text);
    KtUIElementBase::setDrawAlpha(1.0f);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.texts[0].colours[KtUITextBatch::kTint].w, a.tint) << a.factor << " " << a.drawAlpha;
    EXPECT_EQ(recorder.texts[0].matrix.col[3].x, 0.0f) << "the matrix flag is clear";
  }
  // The node and the style manager are locals and die before the fixture's destructor runs. The
  // element must leave its set and be destroyed while both still exist.
  system.getSignalRouter()->removeElement(text);
  services.styles = nullptr;
  elements.clear();
}

// A picture drawn with its node's override takes the texture the package's override names, once
// the host has it loaded; a control's own texture goes before it.
TEST_F(UIElementAnimation, AnOverrideDrawsTheLoadedTextureItsPackageNamesUnlessAControlGaveOne) {
  // Knows one texture, asset 77, and hands out the address of loaded for it. The test compares
  // addresses, so what lies behind them does not matter.
  struct Textures final : KtIUIGeometryResolver {
    bool resolve(KtUIGeometryItem&) override { return false; }
    void release(KtUIGeometryItem&) override {}
    const void* findTexture(uint64_t asset) override { return asset == 77 ? &loaded : nullptr; }
    int loaded = 0;
  } textures;
  int control = 0;
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0) << "for its router, where the node and element meet";
  KtUIElementBase* e = make({});
  OverrideNode node(&services);
  ASSERT_EQ(e->onLoaded(), 0);
  ASSERT_NE(system.getSignalRouter()->acquireElementSet(5, &node), nullptr);
  system.getGeometryCache()->setResolver(&textures);
  // Each record names an asset and also carries the control's pointer, so the flags alone decide.
  // With both flags the control goes before asset 77, and in the last row neither is drawn
  // although both are filled in.
  const struct {
    uint16_t flags;
    uint64_t guid;
    const void* drawn;
  } cases[] = {{KtUIElementOverride::kTexture, 77, &textures.loaded},
               {KtUIElementOverride::kTexture, 78, nullptr},  // not loaded: the picture's own
               {KtUIElementOverride::kTexture | KtUIElementOverride::kGameTexture, 77, &control},
               {0, 77, nullptr}};
  for (const auto& c : cases) {
    KtUIElementOverride record;
    record.flags = c.flags, record.textureGuid = c.guid, record.gameTexture = &control;
    (void)system.getOverrides().setOverride("tinted", record);
    recorder.colourSets.clear();
    draw(e);
    ASSERT_EQ(recorder.colourSets.size(), 1u);
    EXPECT_EQ(recorder.colourSets[0].texture, c.drawn) << c.flags << " " << c.guid;
  }
  // The resolver and the node are locals, so the cache has to drop the one and the element has to
  // leave the set it shares with the other before they go out of scope.
  system.getGeometryCache()->setResolver(nullptr);
  system.getSignalRouter()->removeElement(e);
}

// The matrix queries see a node's draw override where it is drawn: at the element itself for the
// world with overrides, only above it for the parent-overrides world, and display 1 takes its own.
TEST_F(UIElementAnimation, OverrideMatricesMoveTheWorldMatricesThatAskForThem) {
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0);
  KtUIElementOverride record;
  record.flags = KtUIElementOverride::kTransform;
  record.transform.col[3] = {10, 20, 0, 1};
  // Filled in but not flagged yet: display 1 uses the first matrix until kSecondTransform is set
  // further down.
  record.secondTransform.col[3] = {30, 40, 0, 1};
  (void)system.getOverrides().setOverride("tinted", record);
  OverrideNode node(&services);
  KtUIElementBase* top = make({});
  ASSERT_EQ(top->onLoaded(), 0);
  ASSERT_NE(system.getSignalRouter()->acquireElementSet(5, &node), nullptr);
  // The leaf has no node and so no override of its own. What the queries add to its layout offset
  // of 1, 2 comes from top.
  KtUIGenericElement leaf(&services);
  KtMatrix4 local;
  local.col[3] = {1, 2, 0, 1};
  leaf.setLocalMatrix(local);
  ASSERT_TRUE(top->addChild(&leaf, &pool));

  // Runs one of the matrix queries and keeps the x and y of its translation. That is enough here,
  // as the matrices in this test do nothing but move.
  const auto at = [](void (KtUIElementBase::*query)(KtMatrix4&, int32_t) const, const KtUIElementBase* e,
                     int32_t display) {
    KtMatrix4 m;
    (e->*query)(m, display);
    return std::pair<float, float>(m.col[3].x, m.col[3].y);
  };
  using P = std::pair<float, float>;
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrix, &leaf, 0), P(1, 2)) << "the package's layout only";
  // Top's override plus the leaf's layout: 10 + 1 and 20 + 2. The parent-overrides query agrees,
  // since the leaf has nothing of its own to leave out.
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixWithOverrides, &leaf, 0), P(11, 22));
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixParentOverrides, &leaf, 0), P(11, 22));
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixWithOverrides, top, 0), P(10, 20));
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixParentOverrides, top, 0), P(0, 0)) << "its own override left out";
  EXPECT_EQ(at(&KtUIElementBase::getLocalMatrixWithOverrides, top, 1), P(10, 20)) << "no display-1 matrix yet";
  // Added to kTransform, not put in its place, so display 0 keeps 10, 20 while display 1 changes
  // to 30, 40.
  record.flags |= KtUIElementOverride::kSecondTransform;
  (void)system.getOverrides().setOverride("tinted", record);
  EXPECT_EQ(at(&KtUIElementBase::getLocalMatrixWithOverrides, top, 1), P(30, 40));
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixWithOverrides, &leaf, 1), P(31, 42));
  EXPECT_EQ(at(&KtUIElementBase::getWorldMatrixWithOverrides, &leaf, 0), P(11, 22));

  // A pre-order walk: the element, then its children.
  std::vector<KtUIElementBase*> seen;
  // The callback is a plain function pointer and cannot capture, so the list travels through the
  // void pointer. Comparing the whole list checks the order and also that no element is visited
  // twice.
  top->forEachElement([](KtUIElementBase* e, void* out) { static_cast<std::vector<KtUIElementBase*>*>(out)->push_back(e); },
                      &seen);
  EXPECT_EQ(seen, (std::vector<KtUIElementBase*>{top, &leaf}));
  system.getSignalRouter()->removeElement(top);
  // Top still has the leaf as a child, and the leaf is a local of this test, so top is destroyed
  // here while the leaf exists.
  elements.clear();
}

TEST_F(UIElementAnimation, PlaybackControlActsOnTheFirstResolvedSlot) {
  source.clips[3] = transformClip(3, {1, 0, 0, 0}, 0.5f);
  KtUIElementBase* e = make({3});
  EXPECT_EQ(e->getAnimationLength(), 0.5f);
  EXPECT_EQ(e->getAnimationTime(), 0.0f);
  // Resolving does not start playback: a player that has not been played already counts as
  // finished.
  EXPECT_TRUE(e->isAnimationFinished());
  e->setAnimationEnd(0.25f);
  EXPECT_EQ(e->getAnimationTime(), 0.0f) << "the end moves, the time stays";
  e->playAnimation();
  EXPECT_FALSE(e->isAnimationFinished());
  // Twenty steps of 0.05 make 1 second, well past the end of 0.25. The time stops exactly at the
  // end and does not overshoot, hence the exact comparison.
  for (int i = 0; i < 20; ++i) manager().update(0.05f);
  EXPECT_EQ(e->getAnimationTime(), 0.25f);
  EXPECT_TRUE(e->isAnimationFinished());
  EXPECT_TRUE(e->getAnimationPlayer()->isIdle()) << "settled players are parked";

  e->playAnimationLoop(0.1f, 0.4f);
  EXPECT_FALSE(e->getAnimationPlayer()->isIdle()) << "started: back in the active list";
  // The same second covers the 0.3 between 0.1 and 0.4 more than three times, so a loop that
  // stopped after one pass would be finished by now.
  for (int i = 0; i < 20; ++i) manager().update(0.05f);
  EXPECT_FALSE(e->isAnimationFinished()) << "a loop never finishes";
  e->setAnimationTimeAndEnd(0.3f, 0.3f);
  EXPECT_EQ(e->getAnimationTime(), 0.3f);

  // With no clip there is no player, so the play and set calls must change nothing.
  KtUIElementBase* still = make({404});
  still->playAnimation();
  still->setAnimationTime(3.0f);
  EXPECT_EQ(still->getAnimationTime(), 0.0f) << "unresolved: the getters answer 0";
  EXPECT_EQ(still->getAnimationLength(), 0.0f);
  EXPECT_TRUE(still->isAnimationFinished());
  EXPECT_EQ(still->getAnimationPlayer(), nullptr);
}

// The player's walk reads channels of kinds 1 to 4 only; another kind would desynchronise it.
TEST_F(UIElementAnimation, AClipWithAChannelKindTheWalkCannotReadIsRefusedForTheSlot) {
  // The first channel could be read on its own, but one unreadable kind refuses the whole clip,
  // not just that channel.
  source.clips[5] = {{3, 9}, {1, 1}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {}};
  // Has to exist before make, because the refusal is logged while the assets are resolved.
  KtCaptureLog log;
  KtUIElementBase* e = make({5});
  EXPECT_FALSE(e->isAnimationResolved(0));
  EXPECT_TRUE(log.contains("kind 9")) << log.text();
  // The source did resolve the clip, raising live to 1, so a 0 here shows that the element
  // released it during the refusal and did not wait for unload.
  EXPECT_EQ(source.live, 0) << "handed back at once";
  EXPECT_EQ(manager().getActiveCount(), 0u);
  EXPECT_FALSE(e->hasTransformAnimation());
}

TEST_F(UIElementAnimation, UnloadRemovesThePlayersAndHandsTheClipsBack) {
  source.clips[1] = transformClip(3, {1, 0, 0, 0});
  source.clips[2] = transformClip(1, {0, 0, 0, 1});
  KtUIElementBase* e = make({1, 2});
  EXPECT_EQ(manager().getActiveCount(), 2u);
  EXPECT_EQ(source.live, 2);
  // Called on an element that stays alive, so the counts below show that unload itself gives
  // everything back, not the destructor.
  e->unload();
  EXPECT_EQ(manager().getActiveCount(), 0u);
  EXPECT_EQ(source.live, 0);
  EXPECT_EQ(e->getAnimationCount(), 0u);
  EXPECT_FALSE(e->hasTransformAnimation());
}

// Without room for the slots or a slot's channels the element goes on without them.
TEST_F(UIElementAnimation, EveryRefusedAllocationLeavesTheSlotUnresolved) {
  source.clips[1] = transformClip(3, {1, 0, 0, 0});
  // Each turn refuses one allocation, a later one than the turn before, and the loop ends with the
  // first turn that gets through unrefused. New allocations in make are therefore covered without
  // changing a count here.
  for (int64_t n = 0;; ++n) {
    pool.failAt(n);
    KtCaptureLog log;
    KtUIElementBase* e = make({1});
    const bool injected = pool.injected();
    EXPECT_EQ(e->isAnimationResolved(0), !injected) << n;
    EXPECT_EQ(manager().getActiveCount(), injected ? 0u : 1u) << n;
    // Destroyed within the turn, so that the two counts below speak for this value of n alone.
    elements.clear();
    EXPECT_EQ(source.live, 0) << n;
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
    if (!injected) break;
  }
  // The last turn never reached its refusal, so it is still armed and is switched off before
  // teardown.
  pool.failAt(KtFailingPool::kNever);
}
} // namespace

TEST_F(UIElementAnimation, ASecondElementOfOneDisplayClassFollowsNoSetAndOutlivesTheFirst) {
  // Two generic elements under one element id: the first takes the set's slot; the second
  // must not keep the set, which goes with the first.
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0);
  KtUIElementBase* first = make({});
  KtUIElementBase* second = make({});
  ASSERT_EQ(first->onLoaded(), 0);
  ASSERT_EQ(second->onLoaded(), 0);
  KtUIElementSet* set = system.getSignalRouter()->findElementSet(5);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(first->getElementSet(), set);
  EXPECT_EQ(second->getElementSet(), nullptr);
  // Destroying the element is enough to take it out of the set. No call to removeElement is
  // needed, and the set goes with it because no node or other element holds it.
  elements.erase(elements.begin());
  EXPECT_EQ(system.getSignalRouter()->findElementSet(5), nullptr) << "freed with its only element";
  elements.clear();  // under ASan, the second reading the freed set would stop here
}
