// The drawing file (.VKD): a 22-byte magic, length-prefixed settings blocks, the block definitions with
// their records and the drawing's records, all as raw entity images.
//
// File layout (little-endian; "i16" a signed 16-bit length word):
//   ITEM SIZE      CONTENT
//      1 22        magic "Vektrina W0 Drawing" CR LF SUB (older generation: "Vektrina 3  Drawing" CR LF SUB)
//      2 2+8       i16 8, the build code
//      3 2         i16 0
//      4 2+32|2    i16 32 and the extents box (four doubles), or i16 0 for an empty drawing / no settings
//      5 2         i16 4 when the drawing's records carry their index, else 0 (no data follows)
//      6 2+12      switches 57..68, one byte each
//      7 2+1320    integer system variables 437..766
//      8 2+1368    real system variables 1328..1498
//      9 2+5100    the line-style table, entries 1..255 of 20 bytes
//     10 2+2048    layer zoom ranges: 256 pairs of floats (hide at or above, show from)
//     11 var       block definitions: i16 -(17 + name length), base point x, y, the name as a Pstring,
//                  then the block's records in form A
//     12 2         i16 0
//     13 var       the drawing's records, form B, to the end of the file
// Items 6..10 have length 0 and no data when the save-settings switch (6) is off.
// Form A: i16 size - 8, the record from offset 8. Form B: i16 size - 4 and the record from offset 4 when
// item 5 is 4, else form A. An insert is followed by its block's name as a Pstring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vk {

class ByteFile;
class SequentialReader;
class SysVars;
struct Drawing;
struct ExtentsBox;
struct LayerZoomRanges;
struct LineStyleTable;
struct Prompter;

// File status codes of a load (system variable 77).
constexpr int32_t kVkdOk = 0;
constexpr int32_t kVkdUnreadable = 1;
constexpr int32_t kVkdWrongMagic = 99;
constexpr int32_t kVkdDamaged = 100;

constexpr std::string_view kVkdMagic = "Vektrina W0 Drawing\r\n\x1A";
constexpr std::string_view kVkdOldMagic = "Vektrina 3  Drawing\r\n\x1A";
constexpr std::string_view kVkdBuildCode = "VK0100W0";
constexpr size_t kVkdMagicSize = 22;

// Settings block sizes (items 6..10).
constexpr int kVkdSwitchesSize = 12;
constexpr int kVkdIntegersSize = 1320;
constexpr int kVkdRealsSize = 1368;
constexpr int kVkdLineStylesSize = 5100;
constexpr int kVkdLayerZoomSize = 2048;

// Messages of the message table.
constexpr int kMsgFileLocked = 120;
constexpr int kMsgFileDamaged = 122;
constexpr int kMsgUnknownBlock = 125;
constexpr int kMsgDuplicateBlock = 126;

// ---- writing ----

// What a file image is made of: the drawing and what its settings blocks hold. `extents` is the drawing's
// extents box, worked out by the caller when the settings are saved.
struct VkdWriteSource {
  const Drawing& drawing;
  const SysVars& sv;
  const LineStyleTable& lineStyles;
  const LayerZoomRanges& layerZoom;
  const ExtentsBox& extents;
};

// Items 1 to 12: the header, the settings and the definitions (of the named block only, when one is
// named), appended to out in block-list order (the caller orders nested blocks before their users);
// false (nothing written) when the block does not exist.
bool appendVkdHead(std::string& out, const VkdWriteSource& in, std::string_view blockName);
// The file image of the whole drawing (blockName empty) or of one definition with the header and the
// settings; empty when the block does not exist.
std::string vkdImage(const VkdWriteSource& in, std::string_view blockName);
// Whether the drawing's records go out with their index (form B), as the system variables say.
bool vkdRecordsCarryIndex(const SysVars& sv);
// Writes head and then, unless records is null (one definition's file), the drawing's records (item 13)
// to the file in pieces of about a MiB, so that a large drawing is never held twice. Reads the store and
// nothing else, so that the records may go out on a thread of their own. The first write's failure, kIoOk
// when every byte went out.
int32_t writeVkdFile(ByteFile& file, std::string head, const Drawing* records, bool withIndex);

// ---- reading ----

struct VkdReadResult {
  int32_t status = kVkdOk;
  std::string fault;     // what was wrong, for a damaged file
  size_t records = 0;    // records of the drawing added
  size_t blocks = 0;     // definitions kept
  bool settingsRead = false;
};

// What a read fills: the drawing, the settings blocks' homes, and the Prompter for the messages of a
// damaged file, an unknown block and a duplicate block.
struct VkdReadTarget {
  Drawing& drawing;
  SysVars& sv;
  LineStyleTable& lineStyles;
  LayerZoomRanges& layerZoom;
  Prompter& prompter;
};

struct VkdReadOptions {
  std::string_view blockName;  // empty: the whole drawing
  bool readSettings = false;   // a whole-drawing read only
  // The switch that confirming the duplicate-block warning turns off; null: the warning always shows.
  bool* warnDuplicateBlocks = nullptr;
};

// The found state of a referenced file (class 14 or 15).
enum class ReferencedFile { Present, Renamed, Missing };

// The caller's side of a read: the steps around it that belong to the load as the user sees it. Each does
// nothing by default, and every referenced file counts as present.
struct VkdReadHooks {
  virtual ~VkdReadHooks() = default;
  // The settings blocks have been applied: the file becomes the current drawing. The view of an older
  // file is not taken over.
  virtual void settingsApplied(bool olderGeneration) { (void)olderGeneration; }
  // The records are about to join the drawing: the operation boundary is set.
  virtual void beginOperation() {}
  // The records read make an operation of this kind (undo).
  virtual void recordOperation(int kind) { (void)kind; }
  // For a drawing's class 14 or 15 record in a work buffer of kMaxEntitySize bytes, `size` of them in use:
  // a file found elsewhere replaces the stored name (size follows); Missing drops the reference.
  virtual ReferencedFile locateReferencedFile(std::span<uint8_t> buffer, size_t& size) {
    (void)buffer;
    (void)size;
    return ReferencedFile::Present;
  }
  // A drawing record of a file read only to be drawn (readVkdForDrawing), its inserts linked to the
  // file's own definitions.
  virtual void drawRecord(std::span<uint8_t> record) { (void)record; }
};

// Reads a file image (or the file itself, through a buffer of fixed size, never held whole) into the
// drawing: the settings when options.readSettings, then the definitions and (without a block name) the
// drawing's records, which join in file order. A damaged image keeps what was read before the damage. A
// record marked erased is dropped wherever it stands. Shows messages 122, 125 and 126; draws nothing.
VkdReadResult readVkd(const VkdReadTarget& t, std::string_view image, const VkdReadOptions& options,
                      VkdReadHooks& hooks);
VkdReadResult readVkd(const VkdReadTarget& t, SequentialReader& file, const VkdReadOptions& options,
                      VkdReadHooks& hooks);
// Reads the file only to draw it: each of the drawing's records goes to hooks.drawRecord instead of the
// store, the file's definitions serve its inserts meanwhile and are dropped afterwards; no setting
// changes and no message shows.
VkdReadResult readVkdForDrawing(const VkdReadTarget& t, SequentialReader& file, VkdReadHooks& hooks);

}  // namespace vk
