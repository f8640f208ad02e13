// Graph requests over libcurl; permissions and the account from configuration.
#include "platform/host/facebook_api_wrapper.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_http_get.h"
#include "platform/host/kt_http_post.h"

#include <climits>
#include <cstring>

namespace {
// Percent-encodes everything except letters, digits and "-_.~": "a b" becomes "a%20b". The bytes
// are read as unsigned so that values from 0x80 up give a valid index into kHex; the UTF-8 bytes
// C3 A9 become "%C3%A9". A null text adds nothing.
void appendEncoded(std::string& out, const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""); *c != 0; ++c) {
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || std::strchr("-_.~", *c) != nullptr) {
      out += static_cast<char>(*c);
    } else {
      out += '%';
      out += kHex[*c >> 4];
      out += kHex[*c & 15];
    }
  }
}

// The separators are added raw and the keys and values encoded, so an '&' inside a value arrives
// as "%26" and cannot split the pair. With no options the form is empty, which requestOperation()
// uses to leave out the '?'.
std::string formOf(const FacebookOperationOptions& options) {
  std::string form;
  for (uint32_t i = 0; i < options.count; ++i) {
    if (i != 0) form += '&';
    appendEncoded(form, options.options[i].key);
    form += '=';
    appendEncoded(form, options.options[i].value);
  }
  return form;
}

// Appends, because an answer can arrive in several pieces. The user pointer must be the
// std::string that perform() keeps alive during the GET.
bool keepAnswer(void* user, const uint8_t* data, size_t bytes) {
  static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(data), bytes);
  return true;
}
} // namespace

// The first match wins when a path was stored twice. On a miss out becomes an empty string, not
// null; on a hit it points at text owned by this object, so it must not be used after the object
// changes or goes away.
bool FacebookOperationResultValues::getString(const char* name, const char*& out) const {
  for (uint32_t i = 0; i < m_stringValueCount; ++i)
    if (std::strcmp(m_stringValue[i].key.c_str(), name) == 0) return out = m_stringValue[i].value.c_str(), true;
  out = "";
  return false;
}

// A miss also writes 0, so only the return value tells it from a stored zero.
bool FacebookOperationResultValues::getInt(const char* name, int32_t& out) const {
  for (uint32_t i = 0; i < m_intValueCount; ++i)
    if (std::strcmp(m_intValue[i].key.c_str(), name) == 0) return out = m_intValue[i].value, true;
  out = 0;
  return false;
}

// Once the table is full, further values are dropped without a report and the earlier ones stay.
void FacebookOperationResultValues::onString(const char* path, const char* value) {
  if (m_stringValueCount == kMaxValues) return;
  m_stringValue[m_stringValueCount].key = path;
  m_stringValue[m_stringValueCount].value = value;
  ++m_stringValueCount;
}

void FacebookOperationResultValues::onNumber(const char* path, double value) {
  if (m_intValueCount == kMaxValues) return;
  int32_t whole = 0;
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined. 3e9 becomes INT32_MAX, 3.9 is cut to 3, and a NaN, which is not equal to itself,
  // stays 0.
  if (value >= static_cast<double>(INT32_MAX)) whole = INT32_MAX;
  else if (value <= static_cast<double>(INT32_MIN)) whole = INT32_MIN;
  else if (value == value) whole = static_cast<int32_t>(value);
  m_intValue[m_intValueCount].key = path;
  m_intValue[m_intValueCount].value = whole;
  ++m_intValueCount;
}

void FacebookOperationOptions::add(const char* key, const char* value) {
  if (count == kMaxOptions) return;
  options[count++] = Option{key, value};
}

FacebookAPIWrapper::FacebookAPIWrapper(const FacebookHostSettings& settings) : m_settings(settings) {}

// The worker uses this object through its captured pointer, so it must end before the members are
// destroyed. This can wait for a running request.
FacebookAPIWrapper::~FacebookAPIWrapper() {
  if (m_thread.joinable()) m_thread.join();
}

// Answered from the settings before returning, without a thread. The outcome goes into the same
// m_result that requestOperation() uses, so getResult() reports whichever wrote last.
void FacebookAPIWrapper::requestPermission(const char* permission, const char* appId) {
  KtMutexLock lock(m_mutex);
  if (m_settings.accountName.c_str()[0] == 0) {
    KtLog::outputArgs("PLATFORM", "Facebook: no account on this device, \"%s\" refused\n", permission);
    m_result = kFailed;
    return;
  }
  // The permissions the account allows, as a comma-separated list.
  const char* granted = m_settings.grantedPermissions.c_str();
  const size_t length = std::strlen(permission);
  bool allowed = false;
  // Compares whole list items: with "email,user_friends", the first item has n = 5 and matches
  // "email" but not "em". Spaces around a comma count as part of the item. After the last item, at
  // + n lands on the terminator and ends the loop.
  for (const char* at = granted; *at != 0 && !allowed;) {
    const char* end = std::strchr(at, ',');
    const size_t n = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
    allowed = n == length && std::strncmp(at, permission, n) == 0;
    at = end != nullptr ? end + 1 : at + n;
  }
  KtLog::outputArgs("PLATFORM", "Facebook: app %s %s \"%s\"\n", appId != nullptr ? appId : "-",
                    allowed ? "granted" : "refused", permission);
  m_result = allowed ? kSucceeded : kFailed;
}

void FacebookAPIWrapper::requestOperation(const char* path, const FacebookOperationOptions& options) {
  // The join must come before the lock: the old worker takes m_mutex to store its result, so
  // waiting for it with the mutex held would deadlock. Assigning to a thread that is still
  // joinable would end the program.
  if (m_thread.joinable()) m_thread.join();  // the previous answer is in: its thread is ending
  KtMutexLock lock(m_mutex);
  // The early returns below leave this value, so a refused request reads as failed rather than
  // pending.
  m_result = kFailed;
  if (options.method != FacebookOperationOptions::kGet && options.method != FacebookOperationOptions::kPost) {
    KtLog::outputArgs("PLATFORM", "Facebook: request method %d refused\n", options.method);
    return;
  }
  if (m_settings.accountName.c_str()[0] == 0) {
    KtLog::outputArgs("PLATFORM", "Facebook: no account on this device, %s not asked\n", path);
    return;
  }
  if (m_settings.graphEndpoint.c_str()[0] == 0) {
    KtLog::outputArgs("PLATFORM", "Facebook: no graph endpoint configured, %s not asked\n", path);
    return;
  }
  std::string url = std::string(m_settings.graphEndpoint.c_str()) + (path != nullptr ? path : "");
  std::string form = formOf(options);
  // A GET carries the options in its query and a POST in its body.
  if (options.method == FacebookOperationOptions::kGet && !form.empty()) url += "?" + form, form.clear();
  m_result = kPending;
  // The strings move into the thread, so the caller's path and options need not outlive this call.
  m_thread = std::thread([this, url = std::move(url), form = std::move(form), method = options.method]() mutable {
    perform(std::move(url), std::move(form), method);
  });
}

// Runs on the worker thread and holds no lock during the transfer, so getResult() can be polled
// meanwhile.
void FacebookAPIWrapper::perform(std::string url, std::string body, int method) {
  std::string answer;
  long status = 0;
  KtErrorCode code = 0;
  if (method == FacebookOperationOptions::kGet) {
    KtHttpGet get;
    get.url = url.c_str();
    get.timeoutMs = m_settings.timeoutMs;
    get.maxBytes = kMaxAnswerBytes;
    get.sink = &keepAnswer;
    get.user = &answer;
    code = ktHttpGet(get, status);
  } else {
    KtHttpPost post;
    post.url = url;
    post.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    post.body.assign(body.begin(), body.end());
    post.timeoutMs = m_settings.timeoutMs;
    KtHttpAnswer reply;
    code = ktHttpPost(post, reply);
    status = reply.status;
    answer.assign(reply.body.begin(), reply.body.end());
  }
  // The values go in before the result, so a caller that sees kSucceeded finds the matching
  // values. A failed transfer passes an empty answer, which clears those of the previous request.
  storeOperationResults(code == 0 ? answer : std::string());
  KtMutexLock lock(m_mutex);
  m_result = code == 0 && status == 200 ? kSucceeded : kFailed;
}

// Parses into m_scratch without the lock and holds it only for the copy. An answer that fails to
// parse leaves no values rather than some of them. This takes m_mutex itself, so perform() locks
// only afterwards.
void FacebookAPIWrapper::storeOperationResults(const std::string& answer) {
  m_scratch.clear();
  if (!answer.empty() && KtJsonReader::readFlat(answer.data(), answer.size(), m_scratch) != 0) m_scratch.clear();
  KtMutexLock lock(m_mutex);
  m_resultValues = m_scratch;
}

int FacebookAPIWrapper::getResult() {
  KtMutexLock lock(m_mutex);
  return m_result;
}

void FacebookAPIWrapper::getResultValues(FacebookOperationResultValues& out) {
  KtMutexLock lock(m_mutex);
  out = m_resultValues;
}

void FacebookAPIWrapper::getAccountName(KtStringRef& out) {
  KtMutexLock lock(m_mutex);
  out.assign(m_settings.accountName.c_str());
}
