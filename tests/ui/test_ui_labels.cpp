// The label nodes: localised, verbatim and missing string ids, a markup template re-substituted
// each update, texts forgotten on a language change, dynamic labels and overrides, and the
// scrolling label's ticker signals.
#include "kt_test_ui_data.h"
#include "kt_ui_font_builder.h"  // from tools/

#include "ui/kt_ui_font.h"
#include "ui/kt_ui_label.h"
#include "ui/kt_ui_marshal_text.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_text_style_manager.h"

#include <cstring>

namespace {
// Null means the id is unknown, and each label kind answers that in its own way. The text for
// "lng_score" contains a bracketed key, so it serves as a markup template.
const char* testStrings(const char* id) {
  if (std::strcmp(id, "lng_title") == 0) return "Title";
  if (std::strcmp(id, "lng_score") == 0) return "Score [points]";
  return nullptr;
}

// Holds a plain pointer that is read again on every writeText, so a test can change the item's
// text between updates by assigning a new pointer. The string must outlive the item.
class MarkupItem final : public KtUIMarkupItem {
public:
  MarkupItem(const char* itemName, const char* itemText) : text(itemText) { (void)name.assign(itemName); }
  void writeText(KtSharedString& out) const override { (void)out.assign(text); }
  const char* text;
};

class UILabels : public KtTestUIData {
protected:
  UILabels() {
    services.strings = testStrings;
    registerPool<KtUILabel>();
    registerPool<KtUIDynamicLabel>();
    registerPool<KtUIScrollingDynamicLabel>();
    registerPool<KtUIDynamicOverride>();
  }
  template <class T>
  void registerPool() {
    // The component pools are allocated from the fixture's gate, and the new factory is handed
    // straight to the registry.
    EXPECT_EQ(factories->registerFactory(ktPoolNew<KtComponentPool<T>>(&gate, &services, T::kTypeCode, 4u)), 0);
  }
  template <class T>
  T* node(const char* name, uint32_t id, std::vector<Entry> extra = {}) {
    // The steps follow the order a node needs: its name is learnt, it is created, initialised with
    // the router, factories and data, loaded from its record, and then registered.
    learnNode(id, name);
    // The cast holds because the factory was looked up by T's own type code.
    auto* made = static_cast<T*>(factories->findFactory(T::kTypeCode)->create());
    made->init(router.get(), factories.get(), data);
    const uint32_t code = T::kTypeCode;
    // The type code's four bytes are taken as they lie in memory. The length is given explicitly
    // because no terminator follows them.
    const std::string type(reinterpret_cast<const char*>(&code), 4);
    EXPECT_EQ(made->loadProperties(record(id, std::move(extra), type.c_str())), 0) << name;
    router->registerNode(made);
    roots.push_back(made);
    return made;
  }
  // A node that refuses to give text fails the test here, so an empty result means that the text
  // really is empty.
  static std::string textOf(const KtUINodeBase& n) {
    KtSharedString out;
    EXPECT_TRUE(n.getText(out));
    return out.c_str();
  }
  uint32_t property(const char* name, const char* kind) {
    return writer().dict({{"name", writer().text(name)}, {"type", writer().text(kind)}});
  }
  KtUIFrameRecord frame;
};

TEST_F(UILabels, ALabelShowsItsLocalisedVerbatimOrMissingId) {
  const struct {
    const char* id;
    bool localise;
    const char* shown;
  } cases[] = {{"lng_title", true, "Title"}, {"lng_title", false, "lng_title"}, {"lng_nope", true, "<lng_nope>"}};
  // Every label gets an id of its own, as all of them stay registered until the test ends.
  uint32_t id = 10;
  for (const auto& c : cases) {
    // With localising off, the id is shown as it stands even though a translation exists. With it
    // on, an unknown id appears in angle brackets, which makes a missing string visible on screen.
    auto* label = node<KtUILabel>("label", id++, {{"stringId", writer().text(c.id)}, {"localiseString", u32(c.localise)}});
    EXPECT_EQ(textOf(*label), c.shown) << c.id;
  }
}

TEST_F(UILabels, AnUnchangedTextIsNotReassignedAndARefreshForgetsItUntilTheNextUpdate) {
  auto* label = node<KtUILabel>("label", 10, {{"stringId", writer().text("lng_title")}});
  // Holding the first string keeps its block alive, so an equal block address later cannot come
  // from memory that was freed and used again.
  KtSharedString first;
  ASSERT_TRUE(label->getText(first));
  label->update(frame);
  KtSharedString second;
  ASSERT_TRUE(label->getText(second));
  EXPECT_EQ(first.block(), second.block()) << "the same localised text keeps its string";
  // After a refresh the label is empty until it is updated, so a language change has to be
  // followed by an update before the text is read.
  label->refreshText();
  EXPECT_EQ(textOf(*label), "");
  label->update(frame);
  EXPECT_EQ(textOf(*label), "Title");
}

TEST_F(UILabels, ABoundMarkupLabelSubstitutesTheFreshTemplateEachUpdate) {
  MarkupItem points("points", "12");
  // The source is a begin and end pair over this array, so both the array and the item must stay
  // alive while the label is bound.
  KtUIMarkupItem* items[] = {&points};
  publish("m", KtUIMarkupSource{items, items + 1});
  auto* label = node<KtUILabel>("label", 10,
                                {{"stringId", writer().text("lng_score")}, {"property", property("m", "MarshalMarkupParser")}});
  EXPECT_EQ(textOf(*label), "Score 12");
  points.text = "15";
  label->update(frame);
  // Substituting into the last result would leave "Score 12" unchanged, as the bracketed key is
  // gone from it.
  EXPECT_EQ(textOf(*label), "Score 15") << "from the template, not from the last result";
}

TEST_F(UILabels, DynamicLabelsAndOverridesShowTheirBindingsText) {
  const char* value = "lng_title";
  publish<const char*>("s", value);
  auto* localised = node<KtUIDynamicLabel>("dyn", 10, {{"property", property("s", "MarshalConstCharPtr")}, {"localiseString", u32(1)}});
  localised->update(frame);
  EXPECT_EQ(textOf(*localised), "Title");
  value = "plain words";
  publish<const char*>("t", value);
  auto* unknown = node<KtUIDynamicLabel>("dyn2", 11, {{"property", property("t", "MarshalConstCharPtr")}, {"localiseString", u32(1)}});
  unknown->update(frame);
  // This differs from a fixed label, which would show "<plain words>" for an id without a
  // translation.
  EXPECT_EQ(textOf(*unknown), "plain words") << "a value the localiser does not know shows itself";
  unknown->clearContent();
  EXPECT_EQ(textOf(*unknown), "");

  auto* empty = node<KtUIDynamicOverride>("override", 12);
  uint32_t id = 0;
  EXPECT_TRUE(empty->getOverrideId(id));
  // 5381 is the starting value of djb2, so an override without a binding answers the hash of an
  // empty text and still returns true.
  EXPECT_EQ(id, 5381u);
  auto* bound = node<KtUIDynamicOverride>("override2", 13, {{"property", property("t", "MarshalConstCharPtr")}});
  bound->update(frame);
  EXPECT_TRUE(bound->getOverrideId(id));
  // The override id is the hash of the bound text as given, with no localising in between.
  EXPECT_EQ(id, KtHash::djb2("plain words"));
}

TEST_F(UILabels, AScrollingLabelWithoutATextElementIgnoresEnabledAndDisabled) {
  auto* ticker = node<KtUIScrollingDynamicLabel>("ticker", 10, {{"scrollSpeed", f32(2.0f)}});
  KtUIConnection connection{};
  // No element id was loaded, so the handler finds nothing at index 0 and must return without
  // touching an element.
  ticker->handleSignal(connection, nullptr, nullptr, KtHash::djb2("enabled"));
  ticker->handleSignal(connection, nullptr, nullptr, KtHash::djb2("disabled"));
  EXPECT_EQ(textOf(*ticker), "");
}

// Element 0 ticks on "enabled" and stops on "disabled" when it is a text element; any other
// element is left as it is.
TEST_F(UILabels, AScrollingLabelStartsAndStopsItsTextElement) {
  KtUITextElement text(&services);
  KtUIGenericElement other(&services);
  const struct {
    KtUIElementBase* element;
    uint32_t elementId;
    bool isText;
  } cases[] = {{&text, 40, true}, {&other, 41, false}};
  uint32_t id = 10;
  for (const auto& c : cases) {
    // The element is added before the ticker that names its id is loaded, and the check on
    // getElement confirms that the two were joined.
    ASSERT_NE(router->addElement(c.element, c.elementId), nullptr);
    auto* ticker =
        node<KtUIScrollingDynamicLabel>("ticker", id++, {{"scrollSpeed", f32(2.0f)}, {"elementId", u32(c.elementId)}});
    ASSERT_EQ(ticker->getElement(0), c.element);
    KtUIConnection connection{};
    ticker->handleSignal(connection, nullptr, nullptr, KtHash::djb2("enabled"));
    // The flag is read from the text element in both cases. In the second it was cleared by the
    // first case's "disabled", so a set flag would mean that the wrong element was started.
    EXPECT_EQ((text.getFlags() & KtUITextElement::kScrolling) != 0, c.isText) << "only a text element ticks";
    ticker->handleSignal(connection, nullptr, nullptr, KtHash::djb2("disabled"));
    EXPECT_EQ(text.getFlags() & KtUITextElement::kScrolling, 0);
    // The elements live on this test's stack while the router belongs to the fixture, so they are
    // taken out before they are destroyed.
    router->removeElement(c.element);
  }
}

// The glyphs a drawn text element hands on.
struct LabelGlyphSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4&, const KtUIColourSet&, uint8_t, uint8_t) override {}
  // Characters are narrowed to one byte, which is enough for the ASCII texts used here.
  void submitText(KtUITextBatch& batch, uint8_t, uint8_t, float) override {
    for (uint32_t i = 0; i < batch.slotCount; ++i) glyphs.push_back(char(batch.slots[i].ch));
  }
  std::string glyphs;
};

// A line the credits page recycles as a blank one: its label's text turns empty and the element
// drawing it shows nothing, not the line it held before; a text given again shows again.
TEST_F(UILabels, ATextElementWhoseLabelTurnsEmptyDrawsNothingOfItsEarlierText) {
  KtUIFontBuilder font;
  font.name = "mono", font.size = font.extent = 10.0f, font.ascender = 8.0f, font.descender = 2.0f;
  // Printable ASCII is covered with equal advances, so no character of the texts below falls back
  // to a default glyph.
  for (uint16_t c = 32; c < 127; ++c) font.glyphs.push_back({c, 0, 10, 0, 0, 1, 1, 8, 8, 0, 0, 8});
  font.materials = {{"atlas", 7}};
  const std::vector<uint8_t> metadata = font.metadata(), database = font.database();
  KtUITextStyleManager styles{nullptr, &pool, nullptr};
  char name[32];
  ASSERT_EQ(styles.addFontMetadata(metadata.data(), uint32_t(metadata.size()), name), 0);
  ASSERT_EQ(styles.addFontDatabase(database.data(), uint32_t(database.size()), name), 0);
  std::strcpy(styles.createStyle("default")->font, "mono");
  // The services must know the styles before the text element looks up "default" through them.
  services.styles = &styles;

  KtUITextElement text(&services);
  text.setStyle(text.findStyle("default"));
  ASSERT_NE(router->addElement(&text, 40), nullptr);
  // The reference leads to the published value itself, so assigning to it changes what the label
  // reads on its next update.
  const char*& line = publish<const char*>("line", "Kova team");
  auto* label = node<KtUIDynamicLabel>("line", 10, {{"property", property("line", "MarshalConstCharPtr")}, {"elementId", u32(40)}});
  ASSERT_EQ(label->getElement(0), &text);
  const struct {
    const char* given;
    const char* drawn;
  } steps[] = {{"Kova team", "Kovateam"}, {"", ""}, {"Thanks", "Thanks"}, {"", ""}};
  // The order matters: an empty text comes after a shown one twice, and a text follows an empty
  // one. "Kova team" draws as "Kovateam" because the space produces no glyph.
  for (const auto& step : steps) {
    line = step.given;
    label->update(frame);
    // A new sink for each step holds this draw's glyphs alone, so leftovers of an earlier text can
    // come only from the element.
    LabelGlyphSink sink;
    KtUIDrawContext context;
    context.sink = &sink;
    text.draw(context);
    EXPECT_EQ(sink.glyphs, step.drawn) << "given \"" << step.given << "\"";
  }
  // The element leaves the router and the services forget the styles, since both objects are
  // locals that end before the fixture does.
  router->removeElement(&text);
  services.styles = nullptr;
}
} // namespace
