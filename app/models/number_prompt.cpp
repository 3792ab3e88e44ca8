#include "app/models/number_prompt.h"

#include <cmath>
#include <utility>

#include "session/request.h"
#include "session/session.h"
#include "support/numbers.h"

namespace vk {

NumberAnswer askNumber(Session& s, const std::string& prompt, std::optional<double> old,
                       std::optional<std::string> lineText) {
  RequestOptions options;
  options.numberAllowed = true;
  const int level = startRequest(s, kRequestPoint, 1, options, {old ? prompt + " " + formatNumber(*old) : prompt});
  if (lineText) {
    s.commandLine.text = std::move(*lineText);
    s.toolkit.setCommandText(s.commandLine.text);
  }
  const RequestRecord r = waitForRequest(s, level);
  NumberAnswer a;
  if (r.cancelled || r.received < 1) return a;
  a.cancelled = false;
  if (r.inputs[0].typed && std::isfinite(r.inputs[0].number)) a.number = r.inputs[0].number;
  return a;
}

NumberAnswer askNumber(Session& s, int prompt, double old) { return askNumber(s, s.message(prompt), old); }

void editSetting(Session& s, int prompt, Int cell, int lo, int hi) {
  const std::optional<double> v = askNumber(s, prompt, s.sv.i(cell)).number;
  if (!v || *v != std::trunc(*v) || *v < lo || *v > hi) return;
  s.sv.setI(cell, static_cast<int32_t>(*v));
}

}  // namespace vk
