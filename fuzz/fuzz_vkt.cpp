// The configuration reader: the input is VK.VKT of the home directory. Afterwards every message and
// hint must be short and system variable 5 (configuration short or too long) a switch value.
#include <cstdlib>

#include "app/shell.h"
#include "fuzz/fuzz_support.h"

namespace {

// A file line keeps at most 255 characters; the bound leaves room for the "%%" expansion.
constexpr size_t kMaxText = 255 * 2;

template <typename Texts>
bool allShort(const Texts& texts) {
  for (const std::string& t : texts)
    if (t.size() > kMaxText) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::writeHomeFile("VK.VKT", std::string_view(reinterpret_cast<const char*>(data), size));
  vk::fuzz::FuzzSession session;
  vk::Session& s = session.s;
  vk::readConfiguration(s);
  if (!allShort(s.messages.texts) || !allShort(s.messages.hints)) abort();
  if (s.sv.sw(vk::Sw::ConfigurationLengthMismatch) != 0 && s.sv.sw(vk::Sw::ConfigurationLengthMismatch) != 1) abort();
  return 0;
}
