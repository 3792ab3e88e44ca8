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
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vk {

struct Session;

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

// The file image of the whole drawing (blockName empty) or of one definition with the header and the
// settings; empty when the block does not exist. Reorders the block list first (nested blocks before
// their users) and computes the extents when the settings are saved.
std::string drawingImage(Session& s, std::string_view blockName);

// Writes the file image to the file (resolved against the home directory, extension ".VKD" forced), piece by
// piece as it is made. The bytes go completely into a synced temporary file beside the target first; only
// then do the backups rotate (N~~~ deleted, N~~ to N~~~, N~ to N~~, N~ made a second name of N) and the
// temporary file take the name in one rename, so the name always holds a whole drawing and a failed save
// leaves the existing file and its backups as they were. System variable 77 gets the I/O result. A
// whole-drawing save makes the file the current drawing and clears the modified flag.
void saveDrawing(Session& s, std::string_view blockName, std::string_view fileName);

struct VkdReadResult {
  int32_t status = kVkdOk;
  std::string fault;     // what was wrong, for a damaged file
  size_t records = 0;    // records of the drawing added
  size_t blocks = 0;     // definitions kept
  bool settingsRead = false;
};

// Reads a file image into the drawing: the settings when readSettings, then the definitions and (without a
// block name) the drawing's records, which join in front of the operation boundary in file order. A
// damaged image keeps what was read before the damage. A record marked erased is dropped wherever it
// stands. Shows messages 122, 125 and 126; does not redraw.
VkdReadResult readDrawingImage(Session& s, std::string_view image, std::string_view blockName, bool readSettings,
                               std::string_view resolvedName);

// The load statement's reading: whole drawing (blockName empty) or one block of the file, which is read
// through a buffer of fixed size, never held whole. The settings are read for a whole-drawing load while
// the new-drawing flag (8) is set. System variable 77 gets the status (a read error partway counts as
// damage there); the view is refreshed and redrawn.
VkdReadResult loadDrawing(Session& s, std::string_view blockName, std::string_view fileName);

// Draws the file of a drawing reference (class 14) in place: each record placed by the reference's scale,
// rotation and insertion point, with its selection and the layer, colour and width it overrides, and
// nothing stored. A missing or damaged file draws what could be read, silently (it runs inside a redraw);
// references inside the file are not followed.
void drawReferencedDrawing(Session& s, std::span<const uint8_t> reference, bool erase);

// True for a resolved name whose file part is NONAME.VKD (letter case ignored).
bool isNonameDrawing(std::string_view resolvedName);

}  // namespace vk
