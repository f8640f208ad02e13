// kova's command line over arbitrary arguments: the input's zero bytes separate them.
#include "platform/ios/kt_engine_main.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"kova"};
  std::string word;
  // Stopping at 64 words and adding the last one after the loop bounds argv at 65 entries; two
  // zero bytes in a row give an empty argument.
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  words.push_back(word);
  // Pointers are taken once words is complete, because a later push_back could move the strings.
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  KtEngineOptions options;
  (void)ktEngineParseOptions(static_cast<int>(argv.size()), argv.data(), options);
  return 0;
}
