// Console command signatures ("%d<modeIndex>[0:2]"): typed tokens parsed from the signature
// text, and the parse of a command's argument text against them into typed values.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"

#include <cstdint>

class KtIAllocPool;

class KtSignatureToken {
public:
  static constexpr uint32_t kTextCapacity = 64;   // name and default: 63 characters
  static constexpr uint32_t kValueCapacity = 128; // argument and signature values: 127 characters

  KtSignatureToken(KtIAllocPool* pool, bool completion);
  virtual ~KtSignatureToken() = default;
  KtSignatureToken(const KtSignatureToken&) = delete;
  KtSignatureToken& operator=(const KtSignatureToken&) = delete;

  [[nodiscard]] virtual KtErrorCode setDefault(const char* text, uint32_t length) = 0;
  [[nodiscard]] virtual KtErrorCode addPickItem(const char* text, uint32_t length) = 0;
  [[nodiscard]] virtual KtErrorCode addRange(const char* low, uint32_t lowLength, const char* high, uint32_t highLength) = 0;
  // Reads one argument at cursor (spaces skipped) and moves it past; out is the token's value.
  [[nodiscard]] virtual KtErrorCode parseArgument(const char*& cursor, KtValue*& out) = 0;
  virtual const char* getTypeName() const = 0;

  // False when the name does not fit 63 characters.
  bool setName(const char* text, uint32_t length);
  const char* getName() const { return m_name; }
  const char* getDefaultText() const { return m_default; }
  const char* getDescription() const { return m_description.c_str(); }
  const char* getMessage() const { return m_message; }
  bool hasDefault() const { return m_hasDefault; }
  bool isCompletion() const { return m_completion; }
  virtual bool isFilePath() const { return false; }

protected:
  // Keeps the default text; false when it does not fit 63 characters.
  bool keepDefault(const char* text, uint32_t length);
  // Appends a piece (cut to 63 characters) to the description.
  void describe(const char* text, uint32_t length);
  KtErrorCode fail(const char* message, KtErrorCode code);

  KtIAllocPool* m_pool;
  char m_name[kTextCapacity] = {};
  char m_default[kTextCapacity] = {};
  KtFixedString<64> m_description;
  const char* m_message = nullptr;
  bool m_hasDefault = false;
  bool m_completion;
};

// Shared body of the int, uint and float tokens; T is the comparison type.
template <class T>
class KtSignatureNumberToken : public KtSignatureToken {
public:
  struct Range {
    T low;
    T high;
  };

  KtSignatureNumberToken(KtIAllocPool* pool, bool completion, const char* valueKind);
  [[nodiscard]] KtErrorCode setDefault(const char* text, uint32_t length) override;
  [[nodiscard]] KtErrorCode addPickItem(const char* text, uint32_t length) override;
  [[nodiscard]] KtErrorCode addRange(const char* low, uint32_t lowLength, const char* high, uint32_t highLength) override;
  [[nodiscard]] KtErrorCode parseArgument(const char*& cursor, KtValue*& out) override;

  const KtVector<T>& getPickList() const { return m_picks; }
  const KtVector<Range>& getRanges() const { return m_ranges; }

private:
  static T convert(const char* text);
  bool accepts(T value) const;

  KtVector<Range> m_ranges;
  KtVector<T> m_picks;
  T m_defaultValue{};
  KtOwnedValue m_value;
};

class KtSignatureIntToken final : public KtSignatureNumberToken<int32_t> {
public:
  KtSignatureIntToken(KtIAllocPool* pool, bool completion) : KtSignatureNumberToken(pool, completion, "int32") {}
  const char* getTypeName() const override { return "int"; }
};

class KtSignatureUIntToken final : public KtSignatureNumberToken<uint32_t> {
public:
  KtSignatureUIntToken(KtIAllocPool* pool, bool completion) : KtSignatureNumberToken(pool, completion, "uint32") {}
  const char* getTypeName() const override { return "uint"; }
};

class KtSignatureFloatToken final : public KtSignatureNumberToken<float> {
public:
  KtSignatureFloatToken(KtIAllocPool* pool, bool completion) : KtSignatureNumberToken(pool, completion, "float") {}
  const char* getTypeName() const override { return "float"; }
};

class KtSignatureStringToken final : public KtSignatureToken {
public:
  KtSignatureStringToken(KtIAllocPool* pool, bool completion, bool caseSensitive, bool filePath);
  ~KtSignatureStringToken() override;
  [[nodiscard]] KtErrorCode setDefault(const char* text, uint32_t length) override;
  [[nodiscard]] KtErrorCode addPickItem(const char* text, uint32_t length) override;
  [[nodiscard]] KtErrorCode addRange(const char* low, uint32_t lowLength, const char* high, uint32_t highLength) override;
  [[nodiscard]] KtErrorCode parseArgument(const char*& cursor, KtValue*& out) override;
  const char* getTypeName() const override { return "String"; }
  bool isFilePath() const override { return m_filePath; }
  bool isCaseSensitive() const { return m_caseSensitive; }
  const KtVector<char*>& getPickList() const { return m_picks; }

private:
  KtVector<char*> m_picks;  // copies in the pool
  KtOwnedValue m_value;
  bool m_caseSensitive;
  bool m_filePath;
};

class KtConsoleSignature {
public:
  static constexpr uint32_t kMessageCapacity = 128;

  explicit KtConsoleSignature(KtIAllocPool* pool);
  ~KtConsoleSignature();
  KtConsoleSignature(const KtConsoleSignature&) = delete;
  KtConsoleSignature& operator=(const KtConsoleSignature&) = delete;

  // Appends one token per '%' item; 22, 12 or 88 with the message set. Empty text is valid.
  [[nodiscard]] KtErrorCode parse(const char* signature);
  // One value pointer per token, in order; 22 with "param %d: %s" at the first failing token.
  // The values belong to the tokens and live as long as this signature.
  [[nodiscard]] KtErrorCode parseArguments(const char* text, KtVector<KtValue*>& out);

  const char* getMessage() const { return m_message; }
  const KtVector<KtSignatureToken*>& getTokens() const { return m_tokens; }
  bool isValid() const { return m_valid; }

  // Typed reads of argument values (the kind must match the token's letter).
  static int32_t intArg(const KtValue* value);
  static uint32_t uintArg(const KtValue* value);
  static float floatArg(const KtValue* value);
  static const char* stringArg(const KtValue* value);

private:
  struct Cursor;
  [[nodiscard]] KtErrorCode parseItem(Cursor& c, bool& sawDefault);
  [[nodiscard]] KtErrorCode parseOptions(Cursor& c, KtSignatureToken* token);
  [[nodiscard]] KtErrorCode parseList(Cursor& c, KtSignatureToken* token);
  [[nodiscard]] KtErrorCode setMessage(KtErrorCode code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void destroyToken(KtSignatureToken* token);

  KtIAllocPool* m_pool;
  KtVector<KtSignatureToken*> m_tokens;
  char m_message[kMessageCapacity] = {};
  bool m_valid = false;
};
