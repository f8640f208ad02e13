// Graph answers of the social network: arbitrary bytes through the bounded JSON flattening into
// the fixed result tables, and every lookup after it.
#include "platform/host/facebook_api_wrapper.h"
#include "base/text/kt_json_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;  // the wrapper keeps no larger answer
  static FacebookOperationResultValues values;
  values.clear();
  (void)KtJsonReader::readFlat(reinterpret_cast<const char*>(data), size, values);
  const char* text = nullptr;
  int32_t number = 0;
  (void)values.getString("data.url", text);
  (void)values.getInt("error.code", number);
  for (uint32_t i = 0; i < values.m_stringValueCount; ++i) (void)values.getString(values.m_stringValue[i].key.c_str(), text);
  return 0;
}
