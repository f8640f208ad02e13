// The sixteen marshal kinds: text forms, limits and steps, array indices, markup, formats from
// packages, and the registry of kinds.
#include "kt_test_ui_data.h"

#include "support/kt_capture_log.h"
#include "ui/kt_ui_marshal_text.h"

#include <cfloat>

namespace {
class UIMarshal : public KtTestUIData {};

// Keeps a plain pointer to the text, so the string must live as long as the item is used.
class Item final : public KtUIMarkupItem {
public:
  Item(const char* itemName, const char* itemText) : text(itemText) { (void)name.assign(itemName); }
  void writeText(KtSharedString& out) const override { (void)out.assign(text); }
  const char* text;
};
} // namespace

TEST_F(UIMarshal, ScalarKindsShowClampedTextAndStepWithinTheirLimits) {
  // The references lead to the published storage, so a step through a binding shows up in them at
  // once and can be checked beside the displayed text.
  uint32_t& u = publish<uint32_t>("u", 0xFFFFFFFFu);
  int32_t& i = publish<int32_t>("i", INT32_MIN);
  float& f = publish<float>("f", -2.5f);
  double& d = publish<double>("d", 9.5);
  uint8_t& b = publish<uint8_t>("b", 7);
  KtUIDataBinding* ub = bind("u", "MarshalUInt");
  KtUIDataBinding* ib = bind("i", "MarshalInt");
  KtUIDataBinding* fb = bind("f", "MarshalFloat");
  KtUIDataBinding* db = bind("d", "MarshalDouble", {{"max", f64(10)}, {"format", writer().text("%.1f")}});
  KtUIDataBinding* bb = bind("b", "MarshalBool");

  EXPECT_EQ(textOf(ub), "4294967295");
  // At the largest value a step is refused instead of wrapping round to 0.
  EXPECT_FALSE(ub->next()) << "no step past the largest u32";
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_TRUE(ub->previous());
  EXPECT_EQ(u, 0xFFFFFFFEu);

  EXPECT_EQ(textOf(ib), "-2147483648");
  EXPECT_FALSE(ib->previous()) << "no step below the smallest i32";
  EXPECT_TRUE(ib->next());
  EXPECT_EQ(i, INT32_MIN + 1);

  EXPECT_EQ(textOf(fb), "-2.500000") << "negatives show as themselves";
  // Without an increment or decrement in the record the step is 1, so -2.5 becomes -3.5.
  EXPECT_TRUE(fb->previous());
  EXPECT_EQ(f, -3.5f);

  // The limit is tested before the step and not after it: 9.5 is below 10, so the full step is
  // taken and 10.5 is stored. The next attempt starts above the limit and is refused.
  EXPECT_TRUE(db->next()) << "9.5 is below max";
  EXPECT_EQ(d, 10.5) << "stored as is";
  EXPECT_EQ(textOf(db), "10.0") << "shown clamped to max";
  EXPECT_FALSE(db->next());
  EXPECT_TRUE(db->previous()) << "steps back from the stored value";
  EXPECT_EQ(d, 9.5);

  EXPECT_EQ(textOf(bb), "True") << "any non-zero byte";
  // Stepping a bool switches it. The 7 becomes 0, and switching back stores 1, not the 7 it
  // started with.
  EXPECT_TRUE(bb->next());
  EXPECT_EQ(textOf(bb), "False");
  EXPECT_TRUE(bb->previous());
  EXPECT_EQ(b, 1);
}

TEST_F(UIMarshal, TextKindsShowTheirTextsAndNothingForNull) {
  static const char kHello[] = "hello";
  KtUIStringValue object;
  object.text = "object";
  const KtUIStringValue* objects[] = {&object, nullptr};
  // The second entry is null, to be reached by moving the index rather than through a separate
  // binding.
  const char* texts[] = {"first", nullptr};
  KtUIStringValue strings[2];
  strings[0].text = "zero";
  strings[1].text = "one";
  publish<KtUIStringValue>("s", object);
  publish<const char*>("c", kHello);
  publish<const char*>("null", nullptr);
  publish("sa", KtUIArrayOf<KtUIStringValue>(strings, 2, false));
  auto& pointers = publish("spa", KtUIArrayOf<const KtUIStringValue*>(objects, 2, false));
  auto& chars = publish("ca", KtUIArrayOf<const char*>(texts, 2, false));

  EXPECT_EQ(textOf(bind("s", "MarshalString")), "object");
  EXPECT_EQ(textOf(bind("c", "MarshalConstCharPtr")), "hello");
  // The second argument is the text already in the output. A null value leaves it alone, so "kept"
  // survives where an empty string would have replaced it.
  EXPECT_EQ(textOf(bind("null", "MarshalConstCharPtr"), "kept"), "kept");
  KtUIDataBinding* sa = bind("sa", "MarshalStringArray");
  EXPECT_EQ(textOf(sa), "zero");
  EXPECT_TRUE(sa->next());
  EXPECT_EQ(textOf(sa), "one");
  KtUIDataBinding* spa = bind("spa", "MarshalStringPtrArray");
  EXPECT_EQ(textOf(spa), "object");
  // The index is set in the published array directly, and the binding reads it afresh for the next
  // text.
  pointers.index = 1;
  EXPECT_EQ(textOf(spa, "kept"), "kept");
  KtUIDataBinding* ca = bind("ca", "MarshalConstCharPtrArray");
  EXPECT_EQ(textOf(ca), "first");
  chars.index = 1;
  EXPECT_EQ(textOf(ca, "kept"), "kept");
  // The index already stands on the last of two entries and the array does not wrap, so there is
  // nowhere to go.
  EXPECT_FALSE(ca->next()) << "text kinds have no steps beyond the array's";
}

TEST_F(UIMarshal, ArrayIndicesWrapOrStayAndRetreatPastZeroLandsOnTheLast) {
  uint32_t values[] = {5, 6, 7, 8};
  auto& wrapping = publish("w", KtUIArrayOf<uint32_t>(values, 4, true));
  auto& stopping = publish("s", KtUIArrayOf<uint32_t>(values, 4, false));
  KtUIDataBinding* w = bind("w", "MarshalUIntArray", {{"max", u32(7)}});
  KtUIDataBinding* s = bind("s", "MarshalUIntArray");
  wrapping.index = 3;
  EXPECT_EQ(textOf(w), "7") << "element 8 clamped to max";
  // Stepping an array moves its index and leaves the elements alone. From 3 of 4 a wrapping array
  // goes to 0, and back again.
  EXPECT_TRUE(w->next());
  EXPECT_EQ(wrapping.index, 0u);
  EXPECT_TRUE(w->previous());
  EXPECT_EQ(wrapping.index, 3u);
  stopping.index = 3;
  EXPECT_FALSE(s->next());
  EXPECT_EQ(stopping.index, 3u);
  EXPECT_TRUE(s->retreat(1));
  EXPECT_EQ(stopping.index, 2u);
  // From index 2, going back 5 gives a huge unsigned number, which is then limited to the last
  // index, 3. A retreat that overshoots therefore lands at the end and still answers true.
  EXPECT_TRUE(s->retreat(5)) << "below 0 in unsigned arithmetic";
  EXPECT_EQ(stopping.index, 3u);
  EXPECT_TRUE(s->setIndex(0));
  // An advance that overshoots is limited in the same way: 0 + 10 becomes 3, even without
  // wrapping.
  EXPECT_TRUE(s->advance(10));
  EXPECT_EQ(stopping.index, 3u);
  uint32_t index = 99;
  EXPECT_TRUE(s->getIndex(index));
  EXPECT_EQ(index, 3u);
  // Three steps succeed, from 3 to 2, 1 and 0, and the fourth is refused. The && chain stops at
  // the first refusal, so the index is left at 0.
  EXPECT_FALSE(s->previous() && s->previous() && s->previous() && s->previous()) << "stops at 0";
  EXPECT_EQ(stopping.index, 0u);
}

TEST_F(UIMarshal, NumericArraysShowTheirElementType) {
  int32_t ints[] = {-4};
  float floats[] = {-1.5f};
  double doubles[] = {2.25};
  publish("i", KtUIArrayOf<int32_t>(ints, 1, false));
  publish("f", KtUIArrayOf<float>(floats, 1, false));
  publish("d", KtUIArrayOf<double>(doubles, 1, false));
  // A count of 0 leaves no element to read, although the pointer itself is valid.
  publish("e", KtUIArrayOf<double>(doubles, 0, false));
  EXPECT_EQ(textOf(bind("i", "MarshalIntArray")), "-4");
  EXPECT_EQ(textOf(bind("f", "MarshalFloatArray", {{"format", writer().text("%.2f")}})), "-1.50");
  EXPECT_EQ(textOf(bind("d", "MarshalDoubleArray")), "2.250000");
  EXPECT_EQ(textOf(bind("e", "MarshalDoubleArray"), "kept"), "kept") << "no current element";
}

TEST_F(UIMarshal, SliderStepsCompareSignedAndAlwaysAnswerTrue) {
  // The pair is the value and the count, so the highest value is the count minus 1.
  auto& none = publish("none", KtUISliderValue{0, 0});
  auto& one = publish("one", KtUISliderValue{0, 1});
  auto& five = publish("five", KtUISliderValue{3, 5});
  EXPECT_TRUE(bind("none", "MarshalSlider")->next());
  // The comparison is signed: 0 is not below 0 - 1 = -1. In unsigned arithmetic the bound would be
  // 4294967295 and the value would climb.
  EXPECT_EQ(none.value, 0u) << "a count of 0 never climbs";
  EXPECT_TRUE(bind("one", "MarshalSlider")->next());
  EXPECT_EQ(one.value, 0u);
  KtUIDataBinding* slider = bind("five", "MarshalSlider");
  EXPECT_TRUE(slider->next());
  // The second step changes nothing, as 4 is already the last of 5, yet it answers true. The
  // result does not tell whether the slider moved.
  EXPECT_TRUE(slider->next());
  EXPECT_EQ(five.value, 4u);
  EXPECT_TRUE(bind("none", "MarshalSlider")->previous());
  EXPECT_EQ(none.value, 0u);
  EXPECT_EQ(textOf(slider, "kept"), "kept") << "no text";
}

TEST_F(UIMarshal, MarkupReplacesBracketedKeysByItemTexts) {
  Item points("points", "12"), lap("lap", "3");
  KtUIMarkupItem* items[] = {&points, &lap};
  publish("m", KtUIMarkupSource{items, items + 2});
  KtUIDataBinding* m = bind("m", "MarshalMarkupParser");
  const struct {
    const char* templateText;
    // Items are found by name whatever their order, and case counts, so "[Points]" matches
    // nothing. An unknown key vanishes with its brackets, and a bracket that is never closed drops
    // the rest of the text.
    const char* expected;
  } cases[] = {{"You scored [points] points", "You scored 12 points"},
               {"[lap]/[points]", "3/12"},
               {"gone [missing]!", "gone !"},
               {"[Points]", ""},
               {"open [points", "open "},
               {"no keys", "no keys"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(textOf(m, c.templateText), c.expected) << c.templateText;
}

TEST_F(UIMarshal, MarkupCutsLongResultsAndKeysAndLeavesOverlongTemplates) {
  std::string longText(3000, 'x');
  Item big("big", longText.c_str());
  std::string longKey(200, 'k');
  // The item's name is 127 characters, exactly what is left of the 200-character key after the
  // cut, so the two can match.
  Item cut(longKey.substr(0, 127).c_str(), "cut");
  KtUIMarkupItem* items[] = {&big, &cut};
  publish("m", KtUIMarkupSource{items, items + 2});
  KtUIDataBinding* m = bind("m", "MarshalMarkupParser");
  // Two insertions would make 6,000 characters; 4,095 remain, which leaves one byte for the
  // terminator.
  EXPECT_EQ(textOf(m, "[big][big]").size(), 4095u) << "the 4,096-byte result is cut";
  EXPECT_EQ(textOf(m, ("[" + longKey + "]").c_str()), "cut") << "keys are cut to 127 characters";
  const std::string overlong(4097, '[');
  // A template of brackets shows that it was not parsed at all: parsing would have dropped
  // everything after the first unclosed bracket.
  EXPECT_EQ(textOf(m, overlong.c_str()), overlong);
}

TEST_F(UIMarshal, PackageFormatsMustConvertOneValueOfTheKindsType) {
  using KtUIMarshalText::acceptsFormat;
  using A = KtUIMarshalText::Argument;
  const struct {
    const char* format;
    A argument;
    // A format from a package ends up in a printf call with one argument, so a wrong type, a
    // second conversion, "%n" or a "*" width would read or write memory it has no argument for.
    // Widths and precisions pass up to three digits: "%.999f" is taken and "%.1000f" is not.
    bool accepted;
  } cases[] = {{"%u", A::kUnsigned, true},         {"%08X pts", A::kUnsigned, true}, {"%d", A::kUnsigned, false},
               {"%+5d%%", A::kSigned, true},        {"%s", A::kSigned, false},        {"%d %d", A::kSigned, false},
               {"%n", A::kSigned, false},           {"%*d", A::kSigned, false},       {"%ld", A::kSigned, false},
               {"%.2f", A::kFloating, true},        {"%lf", A::kFloating, true},      {"%e", A::kFloating, true},
               {"%f", A::kUnsigned, false},         {"100%%", A::kFloating, false},   {"%", A::kFloating, false},
               {"%.3", A::kFloating, false},        {"", A::kSigned, false},
               {"%999u", A::kUnsigned, true},       {"%.999f", A::kFloating, true},
               {"%00842496729e", A::kFloating, false}, {"%.1000f", A::kFloating, false}};
  for (const auto& c : cases) EXPECT_EQ(acceptsFormat(c.format, c.argument), c.accepted) << c.format;

  KtCaptureLog log;
  publish<int32_t>("i", 42);
  // A refused format does not refuse the binding. The kind falls back to its own format and shows
  // 42, and the log names the format.
  EXPECT_EQ(textOf(bind("i", "MarshalInt", {{"format", writer().text("%s%s%n")}})), "42");
  EXPECT_TRUE(log.contains("\"%s%s%n\" is not one %d conversion")) << log.text();
}

TEST_F(UIMarshal, RecordKeysConfigureRangesAndSteps) {
  int32_t& value = publish<int32_t>("i", 0);
  KtUIDataBinding* b = bind("i", "MarshalInt", {{"min", i32(-2)}, {"max", i32(4)}, {"increment", i32(3)},
                                                {"decrement", i32(2)}, {"format", writer().text("[%d]")}});
  // From 0 the steps give 3 and then 6, since 3 is still below the maximum of 4. The stored value
  // may thus pass the limit by less than one step, while the text shows 4.
  EXPECT_TRUE(b->next());
  EXPECT_TRUE(b->next());
  EXPECT_EQ(value, 6);
  EXPECT_EQ(textOf(b), "[4]");
  value = -1;
  // Downwards the same rule holds: -1 is above -2, so the step of 2 is taken and stores -3, shown
  // as -2.
  EXPECT_TRUE(b->previous());
  EXPECT_EQ(value, -3);
  EXPECT_EQ(textOf(b), "[-2]");
}

TEST_F(UIMarshal, TheRegistryKeepsTheFirstOfANameAndCountsLiveMarshals) {
  EXPECT_EQ(marshals->getCount(), 16u);
  for (const char* name : KtUIMarshalRegistry::kKindNames) {
    // A second registry serves as the source of a real factory with the same name. Unregistering
    // hands that factory to the test.
    KtUIMarshalRegistry second(&services);
    ASSERT_EQ(second.registerBuiltins(), 0);
    KtUIMarshalFactory* again = second.findFactory(name);
    ASSERT_EQ(second.unregisterFactory(again), 0);
    // A refused registration leaves ownership with the caller, which is why the factory is deleted
    // by hand below.
    EXPECT_EQ(marshals->registerFactory(again), KtErr::kAlreadyStarted) << name;
    EXPECT_NE(marshals->findFactory(name), again);
    ktPoolDelete(&gate, again);
  }
  EXPECT_EQ(marshals->getCount(), 16u);
  EXPECT_EQ(marshals->registerFactory(nullptr), KtErr::kInvalid);
  EXPECT_EQ(marshals->unregisterFactory(nullptr), KtErr::kMissingObject);
  EXPECT_EQ(marshals->findFactory("MarshalNothing"), nullptr);
  EXPECT_EQ(marshals->createMarshal("MarshalNothing"), nullptr);

  KtUIMarshalFactory* ints = marshals->findFactory("MarshalInt");
  KtUIMarshal* made = marshals->createMarshal("MarshalInt");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->getName(), "MarshalInt");
  EXPECT_EQ(ints->getLiveCount(), 1);
  // The next allocation is made to fail, which is the marshal itself.
  gate.failAt(0);
  EXPECT_EQ(marshals->createMarshal("MarshalInt"), nullptr);
  EXPECT_EQ(ints->getLiveCount(), 1) << "a refused marshal is not counted";
  gate.failAt(KtFailingPool::kNever);
  // Marshals go back through the registry that made them, so that the factory's live count comes
  // down again.
  marshals->destroyMarshal(made);
  EXPECT_EQ(ints->getLiveCount(), 0);
}

TEST_F(UIMarshal, InstallStopsAtTheFirstRefusalAndUninstallCleansUp) {
  // The first four allocations of an install are failed one at a time, so it stops at a different
  // depth on each pass.
  for (int64_t n = 0; n < 4; ++n) {
    KtUIMarshalRegistry* made = nullptr;
    gate.failAt(n);
    EXPECT_EQ(KtUIMarshalRegistry::install(made, &services), KtErr::kNoMemory) << n;
    gate.failAt(KtFailingPool::kNever);
    // Uninstall is given whatever the failed install left in the pointer. It must cope with a
    // registry that is only partly filled, and it sets the pointer to null.
    EXPECT_EQ(KtUIMarshalRegistry::uninstall(made), 0);
    EXPECT_EQ(made, nullptr);
  }
}
