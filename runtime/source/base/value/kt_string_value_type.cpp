// The two string kinds: "sstring" views a caller's buffer, "dstring" owns pool storage.
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_binary_writer.h"
#include "base/io/kt_stream.h"
#include "base/value/kt_value.h"
#include "kt_builtin_value_type.h"

#include <new>

// Implements copying, lifetime, text conversion and stream input and output for both string kinds,
// with m_dynamic choosing between them where they differ. A payload is either a KtStringRef or a
// KtDynamicString, and code that only reads text treats both as a KtStringRef. initPayload must
// build a payload before other methods use it, and destroyPayload ends it. Copying a view shares
// the source's buffer, while copying a dynamic string copies the characters. Text from a stream
// passes through readDynamicText for the dynamic kind and goes into the bound buffer for the view
// kind.
static_assert(sizeof(KtDynamicString) <= 64 && sizeof(KtStringRef) <= 64, "payload fits an owning value");

namespace {
KtStringRef* str(void* payload) { return static_cast<KtStringRef*>(payload); }
const KtStringRef* str(const void* payload) { return static_cast<const KtStringRef*>(payload); }
KtDynamicString* dyn(void* payload) { return static_cast<KtDynamicString*>(payload); }

// Re-points a string view at another view's buffer; the text is not copied.
void rebind(KtStringRef* destination, const KtStringRef* source) {
  // The pointer and capacity are taken before the destination is destroyed and rebuilt in its
  // place. The buffer must outlive both views.
  char* data = const_cast<char*>(source->c_str());
  uint32_t capacity = source->getCapacity();
  destination->~KtStringRef();
  new (destination) KtStringRef(data, capacity);
}

// Reserves to capacity (keeping the old storage when the pool refuses) and copies bounded.
void copyDynamic(KtDynamicString* destination, const char* text, uint32_t capacity) {
  // a refused reserve keeps the old storage; the copy below is bounded by it
  if (capacity > destination->getCapacity()) (void)destination->reserve(capacity);
  KtString::copyBounded(destination->data(), text != nullptr ? text : "", destination->getCapacity());
}

// Bytes a stream still holds, or UINT64_MAX when it cannot tell.
uint64_t remaining(KtStream& stream) {
  // With size 100 and position 90 this gives 10. A size of 0, or a position past the size, is
  // taken as unknown and sets no limit.
  uint64_t size = stream.getSize(), at = stream.tell();
  return size >= at && size != 0 ? size - at : UINT64_MAX;
}

// Reads length text bytes into a dynamic string reserved to length + 1.
[[nodiscard]] KtErrorCode readDynamicText(KtDynamicString* s, KtStream& stream, uint32_t length) {
  // The length comes from outside: check it against what the stream holds before reserving.
  if (length == UINT32_MAX || uint64_t(length) > remaining(stream)) {
    KtLog::outputArgs("Value", "string of %u bytes runs past the stream", length);
    return KtError::setLast(KtErr::kIoError);
  }
  // The extra byte is for the terminator; the sum cannot wrap because UINT32_MAX was refused
  // above.
  KtErrorCode err = s->reserve(length + 1);
  if (err != KtErr::kOk) return err;
  uint32_t count = 0;
  err = stream.read(s->data(), length, count);
  // The text is ended after the bytes that arrived, or emptied when the read failed, so the string
  // stays terminated in either case.
  s->data()[err == KtErr::kOk ? count : 0] = 0;
  if (err != KtErr::kOk) return err;
  // A stream that ends early is an error, though the part that arrived stays in the string.
  return count < length ? KtError::setLast(KtErr::kIoError) : KtErr::kOk;
}
} // namespace

uint32_t KtStringValueType::getSize() const {
  return m_dynamic ? uint32_t(sizeof(KtDynamicString)) : uint32_t(sizeof(KtStringRef));
}

void KtStringValueType::elementAccessor(KtValueVisitor& visitor, void* base, uint32_t index) const {
  // Elements lie getSize() bytes apart; the offset is computed in size_t so a large array does not
  // wrap at 32 bits where size_t is wider.
  KtValueRef element(*this, static_cast<unsigned char*>(base) + size_t(index) * getSize());
  visitor.visit(element);
}

void KtStringValueType::copyOut(void* destination, const KtValue& source) const {
  copyPayload(destination, source.getConstData());
}

void KtStringValueType::copyPayload(void* destination, const void* source) const {
  // Without this test a dynamic string would be copied onto its own buffer.
  if (destination == source) return;
  const KtStringRef* src = str(source);
  if (m_dynamic)
    copyDynamic(dyn(destination), src->c_str(), src->getCapacity());
  else
    rebind(str(destination), src);
}

// payload must be raw memory: a live string built over here would never have its destructor run. A
// view starts with no buffer and capacity 0, and parse and read refuse it until it is bound to
// one.
void KtStringValueType::initPayload(void* payload, KtIAllocPool* pool) const {
  // A value made without a pool (on the stack) keeps its text in the process-wide system pool.
  if (m_dynamic)
    new (payload) KtDynamicString(pool != nullptr ? pool : &KtMemorySystem::getDefault());
  else
    new (payload) KtStringRef(nullptr, 0);
}

// Ends the string object only; the memory that holds the payload stays with the caller.
void KtStringValueType::destroyPayload(void* payload) const {
  if (m_dynamic)
    dyn(payload)->~KtDynamicString();
  else
    str(payload)->~KtStringRef();
}

// A string without a buffer formats as the empty text, and a text that does not fit gives
// kOverflow.
KtErrorCode KtStringValueType::format(const KtValue& value, char* buffer, uint32_t capacity) const {
  const KtStringRef* s = str(value.getConstData());
  const char* text = s->c_str() != nullptr ? s->c_str() : "";
  if (!KtString::copyBounded(buffer, text, capacity)) return KtError::setLast(KtErr::kOverflow);
  return KtErr::kOk;
}

// A dynamic string grows to fit, so "abc" asks for 4 bytes. A view writes into the buffer it is
// bound to, so other views of that buffer see the new text as well.
KtErrorCode KtStringValueType::parse(KtValue& value, const char* text) const {
  const char* t = text != nullptr ? text : "";
  if (m_dynamic) {
    copyDynamic(dyn(value.getData()), t, uint32_t(KtString::length(t)) + 1);
    return KtErr::kOk;
  }
  KtStringRef* s = str(value.getData());
  if (s->getCapacity() == 0 || s->data() == nullptr) {
    KtLog::outputArgs("Value", "string value bound to no buffer");
    return KtError::setLast(KtErr::kOverflow);
  }
  // With a capacity of 4, "hello" is cut to "hel" and kOverflow is returned.
  if (!KtString::copyBounded(s->data(), t, s->getCapacity())) {
    KtLog::outputArgs("Value", "text of %zu characters cut to %u", KtString::length(t), s->getCapacity() - 1);
    return KtError::setLast(KtErr::kOverflow);
  }
  return KtErr::kOk;
}

// The dynamic kind puts a 4-byte length before the characters and the view kind a 2-byte one; no
// terminator is written. "abc" takes 7 bytes or 5, so data must be read back with the kind that
// wrote it.
KtErrorCode KtStringValueType::write(const KtValue& value, KtStream& stream) const {
  const KtStringRef* s = str(value.getConstData());
  const char* text = s->c_str() != nullptr ? s->c_str() : "";
  uint32_t length = uint32_t(KtString::length(text));
  if (m_dynamic) {
    KtErrorCode err = stream.write(&length, 4);
    return err != KtErr::kOk ? err : stream.write(text, length);
  }
  uint16_t shortLength = uint16_t(length);
  KtErrorCode err = stream.write(&shortLength, 2);
  return err != KtErr::kOk ? err : stream.write(text, shortLength);
}

KtErrorCode KtStringValueType::read(KtValue& value, KtStream& stream) const {
  if (m_dynamic) {
    uint32_t length = 0;
    KtErrorCode err = stream.readExact(&length, 4);
    return err != KtErr::kOk ? err : readDynamicText(dyn(value.getData()), stream, length);
  }
  KtStringRef* s = str(value.getData());
  uint16_t length = 0;
  KtErrorCode err = stream.readExact(&length, 2);
  if (err != KtErr::kOk) return err;
  if (s->getCapacity() == 0 || s->data() == nullptr) {
    KtLog::outputArgs("Value", "string value bound to no buffer");
    return KtError::setLast(KtErr::kIoError);
  }
  uint32_t want = length;
  // The capacity is known to be at least 1 here, so the subtraction cannot wrap. A buffer of 8
  // takes up to 7 characters.
  if (want > s->getCapacity() - 1) {
    // The rest of the stored text stays in the stream.
    want = s->getCapacity() - 1;
    KtLog::outputArgs("Value", "stored text of %u characters cut to %u", length, want);
    KtError::setLast(KtErr::kIoError);
  }
  uint32_t count = 0;
  err = stream.read(s->data(), want, count);
  // want is at most the capacity less one, so the terminator fits even after a full read. A failed
  // read leaves an empty text.
  s->data()[err == KtErr::kOk ? count : 0] = 0;
  if (err != KtErr::kOk) return err;
  return count < want ? KtError::setLast(KtErr::kIoError) : KtErr::kOk;
}

KtErrorCode KtStringValueType::writeBinary(const KtValue& value, KtBinaryWriter& writer) const {
  const KtStringRef* s = str(value.getConstData());
  return writer.writeString(s->c_str() != nullptr ? s->c_str() : "");
}

// A view passes its buffer and capacity to the reader. A dynamic string needs the length first to
// size its storage, so the length comes through the reader and the characters straight from its
// stream.
KtErrorCode KtStringValueType::readBinary(KtValue& value, KtBinaryReader& reader) const {
  if (!m_dynamic) {
    KtStringRef* s = str(value.getData());
    if (s->data() == nullptr) return KtError::setLast(KtErr::kOutOfRange);
    return reader.readString(s->data(), s->getCapacity());
  }
  uint32_t length = 0;
  KtErrorCode err = reader.readUInt32(length);
  return err != KtErr::kOk ? err : readDynamicText(dyn(value.getData()), *reader.stream, length);
}
