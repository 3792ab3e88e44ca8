// Loading program files into the program area: the plain text form, normalised line by line, and the
// scrambled form (first byte 26), whose lines are stored as protected lines.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/program.h"

namespace vk {

struct Session;

// whole = true: the file from entry firstLine on (lines for entries below 1 are dropped). whole = false:
// only line firstLine of the file as entry 1; true when it is not empty and does not begin with "/".
bool loadProgram(Session& s, bool whole, int firstLine, std::string_view fileName);

// The scrambled form after its first byte 26:
//   1 + L bytes  header text (length byte L, then L bytes), ignored
//   256 bytes    key table T
//   4 bytes      check value, most significant byte first, byte i XORed with T[kCheckMask[i]]
//   the rest     per line: a scrambled length byte, then that many scrambled character bytes
// Descrambling keeps a walk index w and a chaining byte d across the whole file. The constants below are
// the form's own; tools/vkpscramble writes files with the same ones: w starts at startIndex(T), d at
// T[kChainStart], and the check value's bytes are masked with T[kCheckMask[0..3]].
namespace scrambled {
constexpr uint8_t kMarker = 26;
constexpr int kChainStart = 0x5A;
constexpr int kCheckMask[4] = {0x11, 0x47, 0x9C, 0xE3};
// The first walk index: the sum of the table's bytes, mod 256, XORed with the byte at 0xA5.
uint8_t startIndex(std::span<const uint8_t, 256> table);

enum class Result { Ok, Corrupt };
// Descrambles bytes (everything after the marker byte) into the store from entry firstLine on.
Result read(std::span<const uint8_t> bytes, int firstLine, ProgramStore& store);
}  // namespace scrambled

// Runs UCSWAIT.VKP as the idle program: not while a program runs or a script waits for input, and not
// from inside itself. The run is its own continuation, so the interpreter does not start it again at
// its end.
void runIdleScript(Session& s);

}  // namespace vk
