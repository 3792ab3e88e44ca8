/*
 * Asks for numbers through one input request and hands back those typed. askNumbers starts the
 * request, can prefill the command line, and waits for the request to end; editSetting builds on
 * it and writes the cell only when the answer passes its checks.
 */
#include "app/models/number_prompt.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "session/session.h"
#include "support/numbers.h"

namespace vk {

std::string promptWithValue(const std::string& prompt, double old) { return prompt + " " + formatNumber(old); }

NumberAnswers askNumbers(Session& s, std::vector<std::string> prompts, std::optional<std::string> lineText) {
  RequestOptions options;
  options.numberAllowed = true;
  const int wanted = std::min(static_cast<int>(prompts.size()), RequestRecord::kMaxInputs);
  const int level = startRequest(s, kRequestPoint, wanted, options, std::move(prompts));
  if (lineText) {
    s.commandLine.text = std::move(*lineText);
    s.toolkit.setCommandText(s.commandLine.text);
  }
  const RequestRecord r = waitForRequest(s, level);
  NumberAnswers a;
  // Too few answers count as cancelled, so numbers typed before the request ended are dropped.
  if (r.cancelled || r.received < wanted) return a;
  a.cancelled = false;
  for (size_t i = 0; i < static_cast<size_t>(wanted); ++i) {
    if (r.inputs[i].typed && std::isfinite(r.inputs[i].number)) a.numbers[i] = r.inputs[i].number;
  }
  return a;
}

void editSetting(Session& s, int prompt, Int cell, int lo, int hi) {
  const std::optional<double> v = askNumbers(s, {promptWithValue(s.message(prompt), s.sv.i(cell))}).numbers[0];
  // A fraction is refused, not rounded: with 1..255, 2.5 and 256 both leave the cell unchanged.
  if (!v || *v != std::trunc(*v) || *v < lo || *v > hi) return;
  s.sv.setI(cell, static_cast<int32_t>(*v));
}

}  // namespace vk
