// The sixteen built-in marshal kinds: numbers, flags, texts, markup, arrays and the slider.
#include "ui/kt_ui_marshal.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_marshal_text.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

// Turns bound values into text and steps them, with a marshal class or template for each family of
// kinds. The marshals keep only their name and display settings; the value, or an array's index,
// lives behind the binding and is changed in place there. Number kinds share their range and
// format handling, and array kinds share the index moves and differ in how they read the current
// element. A factory template wraps each class, and registerBuiltins joins this table to kMakers
// by position, so an entry added, moved or removed in one needs the same change in the other.
const char* const KtUIMarshalRegistry::kKindNames[kKindCount] = {
    "MarshalUInt",        "MarshalInt",         "MarshalFloat",       "MarshalDouble",
    "MarshalBool",        "MarshalString",      "MarshalConstCharPtr", "MarshalMarkupParser",
    "MarshalUIntArray",   "MarshalIntArray",    "MarshalFloatArray",  "MarshalDoubleArray",
    "MarshalStringArray", "MarshalStringPtrArray", "MarshalConstCharPtrArray", "MarshalSlider"};

namespace {
using Argument = KtUIMarshalText::Argument;

// The value type of a numeric kind: its printf argument, its defaults.
template <class T>
struct Numeric;
template <>
struct Numeric<uint32_t> {
  // Must agree with the cast in print: acceptsFormat checks a package's format against this value,
  // and print then passes an argument of that type to it.
  static constexpr Argument kArgument = Argument::kUnsigned;
  static constexpr uint32_t kMin = 0, kMax = 0xFFFFFFFFu;
  static constexpr const char* kFormat = "%u";
  static void print(KtSharedString& out, const char* format, uint32_t v) { (void)out.format(format, unsigned(v)); }
};
template <>
struct Numeric<int32_t> {
  static constexpr Argument kArgument = Argument::kSigned;
  static constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  static constexpr const char* kFormat = "%d";
  static void print(KtSharedString& out, const char* format, int32_t v) { (void)out.format(format, int(v)); }
};
// The floating minimum is the most negative value, so negatives show as themselves.
template <>
struct Numeric<float> {
  static constexpr Argument kArgument = Argument::kFloating;
  static constexpr float kMin = -FLT_MAX, kMax = FLT_MAX;
  static constexpr const char* kFormat = "%f";
  static void print(KtSharedString& out, const char* format, float v) { (void)out.format(format, double(v)); }
};
template <>
struct Numeric<double> {
  static constexpr Argument kArgument = Argument::kFloating;
  static constexpr double kMin = -DBL_MAX, kMax = DBL_MAX;
  static constexpr const char* kFormat = "%f";
  static void print(KtSharedString& out, const char* format, double v) { (void)out.format(format, v); }
};

// A package number into the kind's type, held to its range; NaN is refused.
template <class T>
bool convert(double value, T& out) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for integer
  // types.
  if (std::isnan(value)) return false;
  const double low = double(std::numeric_limits<T>::lowest()), high = double(std::numeric_limits<T>::max());
  // The range is tested before the cast because casting an out-of-range double to an integer is
  // undefined. For uint32_t, -5 gives 0, 5000000000 gives 4294967295 and 2.7 gives 2.
  out = value < low ? std::numeric_limits<T>::lowest() : value > high ? std::numeric_limits<T>::max() : T(value);
  return true;
}

// Steps store as is: past max is allowed (9.5 + 1 with max 10 is 10.5); integers wrap in 32 bits.
template <class T>
T add(T a, T b) {
  // The sum is taken in 64 bits because signed overflow is undefined; 2147483647 + 1 comes back as
  // -2147483648.
  if constexpr (std::is_same_v<T, int32_t>) return int32_t(int64_t(a) + int64_t(b));
  else return T(a + b);
}
template <class T>
T subtract(T a, T b) {
  if constexpr (std::is_same_v<T, int32_t>) return int32_t(int64_t(a) - int64_t(b));
  else return T(a - b);
}

template <class T>
T clampShown(T v, T min, T max) {
  // The minimum is tested first, so with min 10 and max 5 a value of 7 shows as 10 and 12 shows as
  // 5. A floating NaN passes through unchanged.
  return v < min ? min : (v > max ? max : v);
}

// "min", "max" and "format" of a numeric kind, shared by the scalar and array kinds.
template <class T>
struct NumericRange {
  T min = Numeric<T>::kMin;
  T max = Numeric<T>::kMax;
  char format[32];
  NumericRange() { std::strcpy(format, Numeric<T>::kFormat); }

  // A missing key or a NaN leaves out untouched, so the default stays in force.
  void readNumber(const KtUINodeRecord& record, const char* key, T& out) {
    double value = 0;
    if (record.readNumber(key, value) == 0) (void)convert(value, out);
  }
  void configure(const KtUINodeRecord& record, const char* kind) {
    readNumber(record, "min", min);
    readNumber(record, "max", max);
    // As large as format itself, so the copy of an accepted text below fits.
    char text[sizeof(format)];
    if (record.readText("format", text, sizeof(text)) != 0) return;
    // Package data never chooses what printf reads: one conversion of the kind's type only.
    if (KtUIMarshalText::acceptsFormat(text, Numeric<T>::kArgument)) {
      std::strcpy(format, text);
      return;
    }
    KtLog::outputArgs("UI", "UI: %s format \"%s\" is not one %s conversion: \"%s\" used\n", kind, text,
                      Numeric<T>::kFormat, Numeric<T>::kFormat);
    // A refused format falls back to the kind's default, not to the one set before.
    std::strcpy(format, Numeric<T>::kFormat);
  }
  // Clamps what is shown and leaves the stored value alone: with max 10, a stored 10.5 prints as
  // 10.000000 under "%f".
  void show(KtSharedString& out, T value) const { Numeric<T>::print(out, format, clampShown(value, min, max)); }
};

// Steps the bound number in place. The name is kept as a pointer, not copied, so it must outlive
// the marshal.
template <class T>
class NumberMarshal final : public KtUIMarshal {
public:
  NumberMarshal(KtIUIServices* owner, const char* name) : KtUIMarshal(owner), m_name(name) {}
  const char* getName() const override { return m_name; }
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    T value{};
    // When the read fails, out keeps the text it came with.
    if (binding.read(&value, sizeof(value))) m_range.show(out, value);
  }
  bool next(KtUIDataBinding& binding) override {
    T* value = static_cast<T*>(binding.address());
    // Written as a negated less-than so that a floating NaN is refused too. The limit is checked
    // before the step, not after it.
    if (value == nullptr || !(*value < m_range.max)) return false;
    const T before = *value;
    *value = add(*value, m_increment);
    // False when the step had no effect: an increment of 0, or one too small for the type, as when
    // 1 is added to the float 16777216.
    return *value != before;
  }
  bool previous(KtUIDataBinding& binding) override {
    T* value = static_cast<T*>(binding.address());
    // Checked before the step, like next: a signed 1 with min 0 and decrement 3 is stored as -2
    // and shown as 0.
    if (value == nullptr || !(*value > m_range.min)) return false;
    const T before = *value;
    *value = subtract(*value, m_decrement);
    return *value != before;
  }
  KtErrorCode configure(const KtUINodeRecord& record) override {
    m_range.configure(record, m_name);
    // Steps pass through the same conversion as the limits, so an increment of -1 for an unsigned
    // kind becomes 0 and next then reports no change.
    m_range.readNumber(record, "increment", m_increment);
    m_range.readNumber(record, "decrement", m_decrement);
    return 0;
  }

private:
  const char* m_name;
  NumericRange<T> m_range;
  T m_increment = T(1);
  T m_decrement = T(1);
};

class BoolMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  const char* getName() const override { return "MarshalBool"; }
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    // Read as a byte, not as bool, so that any nonzero value is a valid "True"; a bool holding a
    // byte other than 0 or 1 is undefined.
    uint8_t value = 0;
    if (binding.read(&value, 1)) (void)out.assign(value != 0 ? "True" : "False");
  }
  bool next(KtUIDataBinding& binding) override { return flip(binding); }
  bool previous(KtUIDataBinding& binding) override { return flip(binding); }

private:
  // Both directions do the same, as there are just two states. A stored 5 goes to 0 and then to 1,
  // so the original nonzero byte is not restored.
  static bool flip(KtUIDataBinding& binding) {
    auto* value = static_cast<uint8_t*>(binding.address());
    if (value == nullptr) return false;
    *value = *value != 0 ? 0 : 1;
    return true;
  }
};

// Shows text only: stepping falls to the base class, which reports no change. A null text leaves
// out as it was.
class StringMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  const char* getName() const override { return "MarshalString"; }
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    const auto* value = static_cast<const KtUIStringValue*>(binding.address());
    if (value != nullptr && value->text != nullptr) (void)out.assign(value->text);
  }
};

class ConstCharPtrMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  const char* getName() const override { return "MarshalConstCharPtr"; }
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    const char* text = nullptr;
    // The binding yields the pointer, not the characters, so both the read and the pointer are
    // checked before the text is used.
    if (binding.read(&text, sizeof(text)) && text != nullptr) (void)out.assign(text);
  }
};

class MarkupMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  const char* getName() const override { return "MarshalMarkupParser"; }
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    const auto* source = static_cast<const KtUIMarkupSource*>(binding.address());
    // Here out is input as well as output: it arrives holding the template and its bracketed keys
    // are replaced. With an item named hp that writes 12, "HP [hp]" becomes "HP 12".
    if (source != nullptr) KtUIMarshalText::substituteMarkup(out, *source);
  }
};

// The index operations every array kind shares.
class ArrayMarshal : public KtUIMarshal {
public:
  ArrayMarshal(KtIUIServices* owner, const char* name) : KtUIMarshal(owner), m_name(name) {}
  const char* getName() const override { return m_name; }
  bool next(KtUIDataBinding& binding) override {
    KtUIArrayValue* array = arrayOf(binding);
    return array != nullptr && array->next();
  }
  bool previous(KtUIDataBinding& binding) override {
    KtUIArrayValue* array = arrayOf(binding);
    return array != nullptr && array->previous();
  }
  bool advance(KtUIDataBinding& binding, uint32_t n) override {
    KtUIArrayValue* array = arrayOf(binding);
    if (array == nullptr) return false;
    const uint32_t before = array->index;
    // Summed in 64 bits and capped, since 3 + 4294967295 would wrap to 2 in 32 bits and move
    // backwards. setIndex then clamps to the last element, so the array's wrap setting plays no
    // part: from 3 by 4 in 5 elements gives 4.
    const uint64_t to = uint64_t(before) + n;
    array->setIndex(to > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(to));
    return array->index != before;
  }
  // Unsigned on purpose: stepping back past 0 lands on the last element.
  bool retreat(KtUIDataBinding& binding, uint32_t n) override {
    KtUIArrayValue* array = arrayOf(binding);
    if (array == nullptr) return false;
    const uint32_t before = array->index;
    // In an array of 5, 1 - 3 becomes 4294967294, which setIndex clamps to 4. From 4, stepping
    // back by 10 also ends at 4, so the result is false.
    array->setIndex(before - n);
    return array->index != before;
  }
  bool setIndex(KtUIDataBinding& binding, uint32_t n) override {
    KtUIArrayValue* array = arrayOf(binding);
    if (array == nullptr) return false;
    array->setIndex(n);
    // True says that an array was bound, not that n was in range: 7 in an array of 5 selects 4 and
    // still succeeds.
    return true;
  }
  // A row reads its element through the index, which then goes back: the collection's
  // current element stays where the user put it. Past the end there is no current element,
  // so a row without an item reads nothing.
  bool enterItem(KtUIDataBinding& binding, uint32_t n, uint32_t& saved) override {
    KtUIArrayValue* array = arrayOf(binding);
    if (array == nullptr) return false;
    // Saved before the move and left unwritten when no array is bound. For a row past the end the
    // index has moved although the result is false, so leaveItem is needed in that case too.
    saved = array->index;
    // Assigned directly because setIndex would clamp, and row 7 of 5 would then show element 4
    // again.
    array->index = n;
    return n < array->getElementCount();
  }
  void leaveItem(KtUIDataBinding& binding, uint32_t saved) override {
    // Restored as is, without clamping; saved must be the value enterItem gave for the same
    // binding.
    if (KtUIArrayValue* array = arrayOf(binding)) array->index = saved;
  }
  bool getIndex(KtUIDataBinding& binding, uint32_t& out) override {
    KtUIArrayValue* array = arrayOf(binding);
    if (array == nullptr) return false;
    out = array->index;
    return true;
  }

protected:
  // The cast is unchecked, so an array kind must be bound to a KtUIArrayValue. A null address
  // stays null, and the callers test for it.
  static KtUIArrayValue* arrayOf(KtUIDataBinding& binding) { return static_cast<KtUIArrayValue*>(binding.address()); }
  // The current element's address, or null.
  static const void* current(KtUIDataBinding& binding) {
    const KtUIArrayValue* array = arrayOf(binding);
    const void* element = nullptr;
    return array != nullptr && array->getCurrentElement(element) ? element : nullptr;
  }

private:
  const char* m_name;
};

template <class T>
class NumberArrayMarshal final : public ArrayMarshal {
public:
  using ArrayMarshal::ArrayMarshal;
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    if (const void* element = current(binding)) {
      T value;
      // Copied rather than dereferenced, so the element's storage need not be aligned for T.
      std::memcpy(&value, element, sizeof(value));
      m_range.show(out, value);
    }
  }
  KtErrorCode configure(const KtUINodeRecord& record) override {
    // Reads no increment or decrement: stepping an array kind moves its index, not its numbers.
    m_range.configure(record, getName());
    return 0;
  }

private:
  NumericRange<T> m_range;
};

// The text of an element: a string object, a pointer to one, or a text pointer.
enum class TextElement { kObject, kObjectPointer, kCharPointer };
// The element form is fixed at compile time, so each kind contains just its own branch of getText.
// A null at any level it tests leaves out unchanged.
template <TextElement kElement>
class TextArrayMarshal final : public ArrayMarshal {
public:
  using ArrayMarshal::ArrayMarshal;
  void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t) override {
    const void* element = current(binding);
    if (element == nullptr) return;
    const char* text = nullptr;
    if constexpr (kElement == TextElement::kObject) {
      text = static_cast<const KtUIStringValue*>(element)->text;
    } else if constexpr (kElement == TextElement::kObjectPointer) {
      // The element is a slot holding a pointer, so it is dereferenced once to reach the object
      // and again for its text.
      const KtUIStringValue* object = *static_cast<const KtUIStringValue* const*>(element);
      text = object != nullptr ? object->text : nullptr;
    } else {
      text = *static_cast<const char* const*>(element);
    }
    if (text != nullptr) (void)out.assign(text);
  }
};

// Moves a step position between 0 and stepCount - 1. It has no getText of its own, so the text
// passed in stays as it is.
class SliderMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  const char* getName() const override { return "MarshalSlider"; }
  // Signed against the step count, so a count of 0 never climbs.
  bool next(KtUIDataBinding& binding) override {
    auto* slider = static_cast<KtUISliderValue*>(binding.address());
    // With 5 steps, 3 goes to 4 and 4 stays. With 0 steps the limit is -1, which 0 is not below.
    if (slider != nullptr && int64_t(slider->value) < int64_t(slider->stepCount) - 1) ++slider->value;
    // Called even when the value was already at its end and did not move.
    if (slider != nullptr) onSliderChanged(binding, *slider);
    // Unlike the number and array kinds, reports true whether or not the value moved, even with
    // nothing bound.
    return true;
  }
  bool previous(KtUIDataBinding& binding) override {
    auto* slider = static_cast<KtUISliderValue*>(binding.address());
    if (slider != nullptr && slider->value != 0) --slider->value;
    if (slider != nullptr) onSliderChanged(binding, *slider);
    return true;
  }
  // After every step; a hook for kinds built on this one.
  virtual void onSliderChanged(KtUIDataBinding&, KtUISliderValue&) {}
};

// Makes and frees the marshals of one kind from the owner's UI pool and keeps the count of those
// alive.
template <class M>
class Factory final : public KtUIMarshalFactory {
public:
  // name outlives every marshal: the kinds' table of names.
  Factory(KtIUIServices* owner, const char* name) : KtUIMarshalFactory(owner, name), m_kindName(name) {}
  KtUIMarshal* create() override {
    KtUIMarshal* made = nullptr;
    // Classes that serve several kinds take the name as a second argument; the others return a
    // fixed one and take the owner alone.
    if constexpr (std::is_constructible_v<M, KtIUIServices*, const char*>)
      made = ktPoolNew<M>(m_owner->getUIPool(), m_owner, m_kindName);
    else
      made = ktPoolNew<M>(m_owner->getUIPool(), m_owner);
    // Only marshals that exist are counted live.
    if (made == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for a %s marshal", m_name), nullptr;
    ++m_live;
    return made;
  }
  // The marshal must come from this factory: the cast to M is unchecked, and the live count drops
  // with each call on a non-null marshal.
  void destroy(KtUIMarshal* marshal) override {
    if (marshal == nullptr) return;
    --m_live;
    ktPoolDelete(m_owner->getUIPool(), static_cast<M*>(marshal));
  }
  uint32_t getObjectSize() const override { return sizeof(M); }

private:
  // The caller's own pointer, kept besides the base's copy in m_name. Marshals hold this one and
  // so do not depend on the factory's buffer for their name.
  const char* m_kindName;
};

// Gives each kind's factory a plain function of one signature, so that they fit in a single table.
template <class M>
KtUIMarshalFactory* make(KtIUIServices* owner, const char* name) {
  return ktPoolNew<Factory<M>>(owner->getUIPool(), owner, name);
}
using Maker = KtUIMarshalFactory* (*)(KtIUIServices*, const char*);
// In the order of kKindNames.
constexpr Maker kMakers[KtUIMarshalRegistry::kKindCount] = {
    make<NumberMarshal<uint32_t>>,
    make<NumberMarshal<int32_t>>,
    make<NumberMarshal<float>>,
    make<NumberMarshal<double>>,
    make<BoolMarshal>,
    make<StringMarshal>,
    make<ConstCharPtrMarshal>,
    make<MarkupMarshal>,
    make<NumberArrayMarshal<uint32_t>>,
    make<NumberArrayMarshal<int32_t>>,
    make<NumberArrayMarshal<float>>,
    make<NumberArrayMarshal<double>>,
    make<TextArrayMarshal<TextElement::kObject>>,
    make<TextArrayMarshal<TextElement::kObjectPointer>>,
    make<TextArrayMarshal<TextElement::kCharPointer>>,
    make<SliderMarshal>};
} // namespace

KtErrorCode KtUIMarshalRegistry::registerBuiltins() {
  for (uint32_t i = 0; i < kKindCount; ++i) {
    KtUIMarshalFactory* factory = kMakers[i](m_owner, kKindNames[i]);
    KT_FAIL_IF(factory == nullptr, KtErr::kNoMemory, "UI: no room for marshal kind %s", kKindNames[i]);
    // A refused factory still belongs to this method and is deleted here. Kinds registered before
    // the failure stay in the registry until uninstall or its destructor removes them.
    if (KtErrorCode code = registerFactory(factory)) {
      ktPoolDelete(m_owner->getUIPool(), factory);
      return code;
    }
  }
  return 0;
}
