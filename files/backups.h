// Saving over a drawing file N with three generations of backups beside it (N~, N~~, N~~~), so that the
// name N always holds a whole drawing, whenever the program is stopped or the power fails:
//
//   1. remove a temporary file N.~vk that an earlier save left behind
//   2. write the new drawing completely into N.~vk and sync it to the disk
//   3. delete N~~~, rename N~~ to N~~~ and N~ to N~~, make N~ a second name of N (a hard link, or a
//      copy where the file system has none): N itself is never moved
//   4. rename N.~vk over N, which replaces N in one step
//   5. sync the folder, so that the renames are on the disk too
//
// A failure before step 4 leaves N as it was, puts the backups it had moved back and removes N.~vk; at
// most N~~~ is gone, the version the save was about to drop.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "files/drawing_files_state.h"

namespace vk {

class ByteFile;

// Writes the new contents into the open temporary file: the result of its writes.
using WriteContents = std::function<int32_t(ByteFile&)>;

// Saves over path (a host path) with `write`; the first failure's result, kIoOk when the new drawing is
// on the disk under path. `fault` may make any step fail (tests).
int32_t writeWithBackups(const std::string& path, const WriteContents& write, const SaveFault& fault);

// The temporary file a save of path writes first.
std::string saveTemporaryName(const std::string& path);

}  // namespace vk
