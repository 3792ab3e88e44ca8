// DXF import: one pass over the group pairs of an ASCII DXF file that adds the file's layers, blocks and
// entities to the drawing. A definition that inserts a block not yet defined is skipped and read again
// by a further pass; in a plain BLOCKS section those are read from memory at its end instead, in the
// order the passes would give, so the file is read once however long the chain. A file that must be read
// again (its sections out of order, say) is read 16 times at the most. Names of
// layers, line types and text styles map to numbers through the script's string variables:
//   468..483  text style names of fonts 0..15          "/NAME/" anywhere in the text
//   484..489  line type names of line types 1..6       "/NAME/" anywhere in the text
//   490..744  line style names of slines 1..255        "/NAME/" anywhere in the text
//   745..999  layer names of layers 1..255              the whole text
// Entities the import does not convert are listed in DXFIN.LOG in the home directory.
#pragma once
#include <cstddef>
#include <string_view>

namespace vk {

struct Session;

constexpr int kMsgDxfError = 121;

struct DxfReadResult {
  bool opened = false;
  bool binary = false;
  long errorLine = 0;    // the line of the damage that stopped the import, 0 when none
  size_t entities = 0;   // records added to the drawing
  size_t blocks = 0;     // definitions added
  size_t logLines = 0;   // entities written to the log
  int passes = 0;        // counted as if the file were read again for each, also when it is not
};

// The dxfin statement: the name is resolved against the home directory with ".DXF" forced; a file that
// cannot be read ends it silently. Undo (kind 21) erases exactly what was imported.
DxfReadResult importDxf(Session& s, std::string_view fileName);
// The same over a file image in memory; resolvedName is what the log names.
DxfReadResult importDxfImage(Session& s, std::string_view image, std::string_view resolvedName);

}  // namespace vk
