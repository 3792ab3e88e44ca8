// The built-in functions: X = name arguments... and X$ = name arguments...; the function's own
// arguments are arguments 3 onward.
#include "app/session.h"
#include "script/statements.h"
#include "support/geometry.h"

namespace vk {

namespace {

// X = sv n [Y m ...]: further pairs read system variable m into Y.
double fnSv(Session& s, Args& a) {
  for (int k = 4; k + 1 <= a.count(); k += 2) a.setNum(k, s.sv.get(a.integer(k + 1)));
  return s.sv.get(a.integer(3));
}

double fnPi(Session&, Args&) { return kPi; }

constexpr NumericFunctionEntry kNumericFunctions[] = {
    {"pi", fnPi},
    {"sv", fnSv},
};

constexpr TextFunctionEntry kTextFunctions[] = {
    {"", nullptr},
};

}  // namespace

std::span<const NumericFunctionEntry> numericFunctions() { return kNumericFunctions; }
std::span<const TextFunctionEntry> textFunctions() { return std::span(kTextFunctions).subspan(1); }

}  // namespace vk
