// The file statements: text channels, the byte file, ftxt, and the os forms.
#include "app/session.h"
#include "script/statements.h"

namespace vk {

namespace {
constexpr StatementEntry kFileStatements[] = {
    {"", nullptr},
};
}  // namespace

std::span<const StatementEntry> fileStatements() { return std::span(kFileStatements).subspan(1); }

}  // namespace vk
