// The number edits of the fixed tools: one typed number through an input request, the prompt showing
// the value it replaces. Invalid answers leave the old value.
#pragma once
#include <optional>
#include <string>

#include "state/sysvar_names.h"

namespace vk {

struct Session;

// The answer to a number prompt: cancelled (Escape, no input), or answered, with the number when one was
// typed (a point clicked or typed answers without a number).
struct NumberAnswer {
  bool cancelled = true;
  std::optional<double> number;
};

// Asks one number with `prompt` and, when given, the old value after it; with `lineText` the command
// line is filled with it for editing.
NumberAnswer askNumber(Session& s, const std::string& prompt, std::optional<double> old = std::nullopt,
                       std::optional<std::string> lineText = std::nullopt);
// The same with a message of the table as the prompt.
NumberAnswer askNumber(Session& s, int prompt, double old);

// The right-click edit of a tool's integer setting: a typed whole number in lo..hi replaces it.
void editSetting(Session& s, int prompt, Int cell, int lo, int hi);

}  // namespace vk
