// A piece an explosion makes: a record and how it goes into the drawing. The renderer's explode drawing
// makes them, the explode operation stores them.
#pragma once
#include <cstdint>
#include <vector>

namespace vk {

// A stroke becomes a line built from the current attributes at the moment it is emitted.
struct ExplodedPiece {
  enum class Kind : uint8_t {
    Created,   // made from the current attributes: takes the next index, counts as a creation, drawn as one
    Piece3D,   // a projected piece of a 3D polyline: keeps the source's index, drawn as a plain entity
    Member,    // a block member's copy: takes the next index, drawn as the member of the insert
  };
  Kind kind = Kind::Created;
  int operation = 0;           // the creation kind a Created piece records
  bool membersVisible = false;  // a Member: the members-visible switch as the insert was drawn
  uint8_t penMode = 13;        // a Member: the pen mode of the insert's members (a raster operation code)
  std::vector<uint8_t> bytes;
};

}  // namespace vk
