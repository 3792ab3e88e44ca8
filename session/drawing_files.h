// Loading and saving drawing files as the user sees them: names resolved against the home directory,
// the locks between instances, the save time of autosave, the preview picture, the backups, system
// variable 77 and the redraw. The file format itself is files/vkd/vkd.h.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/vkd/vkd.h"

namespace vk {

struct Session;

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

// Reads a file image into the session's drawing: the settings when readSettings (the file `resolvedName`
// becomes the current drawing then, and its view is taken over), then the definitions and (without a
// block name) the drawing's records, which join in front of the operation boundary in file order. A
// referenced file that has gone is looked for (session/missing_files.h). Shows messages 122, 125 and 126;
// does not redraw.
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
