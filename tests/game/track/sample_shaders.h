// The sample data's shader sources, read for the tests that draw with them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace track_test {

// The text of data/shaders/<name>; "" when it cannot be read.
inline std::string sampleShader(const char* name) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/shaders/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace track_test
