// The number edits of the fixed tools: typed numbers through one input request, each prompt showing the
// value it replaces. Invalid answers leave the old value.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "session/request.h"
#include "state/sysvar_names.h"

namespace vk {

struct Session;

// The answers to number prompts: cancelled (Escape, no input), or answered, with the number where one was
// typed (a point clicked or typed answers without a number).
struct NumberAnswers {
  bool cancelled = true;
  std::array<std::optional<double>, RequestRecord::kMaxInputs> numbers;
};

// The prompt followed by the value the answer replaces.
std::string promptWithValue(const std::string& prompt, double old);

// Asks one number per prompt (at most kMaxInputs) in one request; with `lineText` the command line is
// filled with it for editing.
NumberAnswers askNumbers(Session& s, std::vector<std::string> prompts,
                         std::optional<std::string> lineText = std::nullopt);

// The right-click edit of a tool's integer setting: a typed whole number in lo..hi replaces it.
void editSetting(Session& s, int prompt, Int cell, int lo, int hi);

}  // namespace vk
