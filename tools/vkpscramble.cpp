// vkpscramble: writes a program file in the scrambled form.
//   vkpscramble INPUT.VKP OUTPUT.VKP [SEED]
// The input is a plain program; each line is normalised as the loader would and stored protected.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "state/program.h"
#include "tools/scramble_writer.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: vkpscramble INPUT.VKP OUTPUT.VKP [SEED]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "vkpscramble: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(vk::normaliseLine(line.substr(0, 255)).substr(0, 127));
  }
  uint32_t seed = argc == 4 ? static_cast<uint32_t>(strtoul(argv[3], nullptr, 10)) : 1;
  std::string data = vk::tools::writeScrambled(lines, seed);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) {
    fprintf(stderr, "vkpscramble: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
