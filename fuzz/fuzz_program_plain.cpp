// The program loader on a program file as written (normally the plain text form), then a short run of
// what it loaded. Input: three bytes of load arguments (fuzz_support.h), then the file's bytes.
#include <cctype>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "script/vm/interp.h"
#include "script/vm/loader.h"

namespace {

// Programs that could run for long or reach outside the home directory are loaded but not run. The
// loaded lines are searched, letter case ignored (file names are matched without it); a file in the
// scrambled form hides its text, so the lines are searched, not the file. Texts that stop the run:
//   "42"            sv 42 0 switches break checking off, and with it the polls that end the run
//   "sleep", "kbd"  statements that sleep or wait for the user
//   "dev", "proc"   call and run read device files (\DEV\ZERO, a FIFO) without end
// Words (runs of letters) that stop it: the statements that create, change, remove or open files by any
// path, and exec. A number 42 that is computed escapes the search; keepBreakChecking covers that case.
constexpr std::string_view kUnsafeTexts[] = {"42", "sleep", "kbd", "dev", "proc"};
// Window messages reach other instances of the same user on the machine.
constexpr std::string_view kUnsafeWords[] = {"os", "wopen", "aopen", "bopen", "ropen", "ftxt", "exec", "sendmsg", "postmsg"};

std::string loweredLines(const vk::ProgramStore& program) {
  std::string lower;
  for (int n = 1; n < vk::ProgramStore::kEntries; ++n) {
    for (char c : program.line(n)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower += '\n';
  }
  return lower;
}

bool hasWord(std::string_view text, std::string_view word) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !std::islower(static_cast<unsigned char>(text[at - 1]));
    const size_t end = at + word.size();
    const bool endsWord = end == text.size() || !std::islower(static_cast<unsigned char>(text[end]));
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool safeToRun(const vk::ProgramStore& program) {
  const std::string lower = loweredLines(program);
  for (std::string_view t : kUnsafeTexts)
    if (lower.find(t) != std::string::npos) return false;
  for (std::string_view w : kUnsafeWords)
    if (hasWord(lower, w)) return false;
  return true;
}

// Switches break checking back on whenever a script's write switched it off.
void keepBreakChecking(vk::Session& s) {
  auto inner = s.sv.onChanged;
  s.sv.onChanged = [&s, inner](int n) {
    if (inner) inner(n);
    if (n == vk::number(vk::Sw::BreakAllowed)) s.sv.setSw(vk::Sw::BreakAllowed, true);
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk::fuzz::keepTemporaryFilesAtHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::LoadArgs load;
  if (!vk::fuzz::splitLoadArgs(data, size, load)) return 0;
  vk::fuzz::writeHomeFile("FUZZ.VKP", load.body);

  vk::fuzz::FuzzSession f;
  if (!vk::loadProgram(f.s, load.whole, load.firstLine, "FUZZ.VKP")) return 0;
  if (!safeToRun(f.s.program)) return 0;
  keepBreakChecking(f.s);
  f.toolkit.begin(f.s.run);
  interpreter(f.s).run(f.s);
  if (f.s.run.running) abort();  // run returns only when the run has ended
  return 0;
}
