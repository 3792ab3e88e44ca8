// The functions that read files and folders: exist, read, read bin, name file, name tmp, cd.
#include "app/session.h"
#include "script/statements.h"

namespace vk {

namespace {
constexpr NumericFunctionEntry kFileNumeric[] = {{"", nullptr}};
constexpr TextFunctionEntry kFileText[] = {{"", nullptr}};
}  // namespace

std::span<const NumericFunctionEntry> fileNumericFunctions() { return std::span(kFileNumeric).subspan(1); }
std::span<const TextFunctionEntry> fileTextFunctions() { return std::span(kFileText).subspan(1); }

}  // namespace vk
