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
// Entities the import does not convert are listed in the result's log, which the caller writes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vk {

struct DrawingContext;
class ProgramStore;
namespace dxf {
class LineSource;
}

constexpr int kMsgDxfError = 121;

struct DxfReadResult {
  bool opened = false;
  bool binary = false;
  long errorLine = 0;    // the line of the damage that stopped the import, 0 when none
  size_t entities = 0;   // records added to the drawing
  size_t blocks = 0;     // definitions added
  size_t logLines = 0;   // entities written to the log
  int passes = 0;        // counted as if the file were read again for each, also when it is not
  std::string log;       // the text of DXFIN.LOG: the file's name, a line for each entity left out, EOF;
                         // empty when every entity was converted
};

// The import over the lines of a file or of an image in memory, into the context's drawing and system
// variables; names is where the name tables and the attribute values live. Damage and questions go to
// the context's Prompter, each stored entity to its display. name is what the log names. The new
// definitions go to the head of the block list.
DxfReadResult readDxf(DrawingContext& c, ProgramStore& names, dxf::LineSource& source, std::string_view name);
DxfReadResult readDxfImage(DrawingContext& c, ProgramStore& names, std::string_view image, std::string_view name);

}  // namespace vk
