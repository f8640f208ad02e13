// The social network's account and graph requests on this host: the account and the answers to
// permission requests come from configuration (no account: every request fails), graph requests
// go over libcurl to the configured endpoint on a thread of their own, and their JSON answers
// are flattened into fixed tables.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"
#include "base/text/kt_json_reader.h"

#include <cstdint>
#include <string>
#include <thread>

// The flattened answer: at most 32 strings and 32 numbers, each under its dotted path.
class FacebookOperationResultValues final : public KtJsonFlatSink {
public:
  static constexpr uint32_t kMaxValues = 32;
  struct StringValue {
    KtFixedString<64> key;
    KtFixedString<1024> value;
  };
  struct IntValue {
    KtFixedString<64> key;
    int32_t value = 0;
  };

  void clear() { m_stringValueCount = m_intValueCount = 0; }
  // The first entry whose key equals name exactly; "" or 0 and false when none.
  bool getString(const char* name, const char*& out) const;
  bool getInt(const char* name, int32_t& out) const;
  // A value past the 32nd of its table is dropped.
  void onString(const char* path, const char* value) override;
  // Numbers are kept as their integer part, held to the 32-bit range.
  void onNumber(const char* path, double value) override;

  StringValue m_stringValue[kMaxValues];
  uint32_t m_stringValueCount = 0;
  IntValue m_intValue[kMaxValues];
  uint32_t m_intValueCount = 0;
};

struct FacebookOperationOptions {
  static constexpr uint32_t kMaxOptions = 16;
  enum Method : int { kGet = 0, kPost = 1 };
  struct Option {
    const char* key = nullptr;
    const char* value = nullptr;
  };
  // Does nothing when 16 are present.
  void add(const char* key, const char* value);

  int method = kPost;
  Option options[kMaxOptions];
  uint32_t count = 0;
};

// What configuration says of the device's account and of the graph service.
struct FacebookHostSettings {
  KtFixedString<1024> graphEndpoint;       // "http://host:port"; empty: no graph service
  KtFixedString<256> accountName;          // empty: no account on the device
  KtFixedString<256> grantedPermissions;   // "email,publish_actions": what the account allows
  uint32_t timeoutMs = 10000;
};

class FacebookAPIWrapper {
public:
  enum Result : int { kPending = 0, kSucceeded = 1, kFailed = 2 };
  static constexpr size_t kMaxAnswerBytes = 1u << 20;

  explicit FacebookAPIWrapper(const FacebookHostSettings& settings);
  // Waits for a request in flight (bounded by its time-out).
  ~FacebookAPIWrapper();
  FacebookAPIWrapper(const FacebookAPIWrapper&) = delete;
  FacebookAPIWrapper& operator=(const FacebookAPIWrapper&) = delete;

  // Granted when the account exists and allows the permission; answered at once.
  void requestPermission(const char* permission, const char* appId);
  // A graph request of path with the options (copied before this returns); the answer arrives
  // on the request's thread. A bad method, no account or no endpoint fails at once.
  void requestOperation(const char* path, const FacebookOperationOptions& options);
  int getResult();
  void getResultValues(FacebookOperationResultValues& out);
  // The account's user name, or "".
  void getAccountName(KtStringRef& out);

private:
  void perform(std::string url, std::string body, int method);
  // The answer's JSON into the result tables, under m_mutex; malformed text leaves them empty.
  void storeOperationResults(const std::string& answer);

  KtMutex m_mutex;
  FacebookHostSettings m_settings;
  int m_result = kPending;
  FacebookOperationResultValues m_resultValues;
  FacebookOperationResultValues m_scratch;  // the request thread's, read outside the mutex
  std::thread m_thread;
};
