// The whole text of a file, for the tools that pack sample shaders.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// False when the file cannot be read or is empty.
inline bool ktReadText(const std::string& path, std::string& out) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return in.good() || in.eof() ? !out.empty() : false;
}
