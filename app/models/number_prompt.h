// The number edits of the fixed tools: one typed number through an input request, the prompt showing
// the value it replaces. Invalid answers leave the old value.
#pragma once
#include <optional>
#include <string>

#include "state/sysvar_names.h"

namespace vk {

struct Session;

// Asks one number with `prompt` and the old value after it; with `lineText` the command line is filled
// with it for editing. Nothing when the user cancels or answers with a point.
std::optional<double> askNumber(Session& s, const std::string& prompt, double old,
                                std::optional<std::string> lineText = std::nullopt);
// The same with a message of the table as the prompt.
std::optional<double> askNumber(Session& s, int prompt, double old);

// The right-click edit of a tool's integer setting: a typed whole number in lo..hi replaces it.
void editSetting(Session& s, int prompt, Int cell, int lo, int hi);

}  // namespace vk
