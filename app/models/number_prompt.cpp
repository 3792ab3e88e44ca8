#include "app/models/number_prompt.h"

#include <cmath>
#include <utility>

#include "session/request.h"
#include "session/session.h"
#include "support/numbers.h"

namespace vk {

std::optional<double> askNumber(Session& s, const std::string& prompt, double old,
                                std::optional<std::string> lineText) {
  const std::string shown = prompt + " " + formatNumber(old);
  RequestOptions options;
  options.numberAllowed = true;
  const int level = startRequest(s, kRequestPoint, 1, options, {shown});
  if (lineText) {
    s.commandLine.text = std::move(*lineText);
    s.toolkit.setCommandText(s.commandLine.text);
  }
  const RequestRecord r = waitForRequest(s, level);
  if (r.cancelled || r.received < 1 || !r.inputs[0].typed || !std::isfinite(r.inputs[0].number)) return std::nullopt;
  return r.inputs[0].number;
}

std::optional<double> askNumber(Session& s, int prompt, double old) { return askNumber(s, s.message(prompt), old); }

void editSetting(Session& s, int prompt, Int cell, int lo, int hi) {
  const std::optional<double> v = askNumber(s, prompt, s.sv.i(cell));
  if (!v || *v != std::trunc(*v) || *v < lo || *v > hi) return;
  s.sv.setI(cell, static_cast<int32_t>(*v));
}

}  // namespace vk
