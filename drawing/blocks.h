// Blocks: named groups of entities with a base point, placed by inserts.
//
// Drawing::blocks is the block list; its order (index 0 first) is the list order that bname, purge and
// saving see. An insert's link field (offset 36) holds the index of its definition in that vector, so
// every operation that changes the order renumbers the links of all inserts, in the main list and in
// every block, through renumberBlocks. Removed definitions are marked erased and keep their slot (their
// members are freed), so no renumbering is needed for removal and stale links read as no block.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/store.h"

namespace vk {

struct CurrentAttributes;
class SysVars;
struct DrawingContext;
struct UndoState;

// The first live definition with exactly this name (bytes and length compared), or -1.
int findBlock(const Drawing& d, std::string_view name);
// True when definition `block` has this name or inserts, directly or through nesting, a definition
// that does. A damaged list that nests a block in itself is followed only once per definition.
bool blockUses(const Drawing& d, std::string_view name, int block);

// Reorders Drawing::blocks to order (old indices, each exactly once) and rewrites every insert's link
// (the members the undo of a redefinition would restore included) and the other holders of block
// indices (Drawing::nextInsertBlock, the undo record of `block`) to match; false (nothing changed) when
// order is no permutation.
bool renumberBlocks(Drawing& d, UndoState& undo, const std::vector<size_t>& order);
// Moves every definition after all the definitions it inserts, so files define nested blocks first.
// In a damaged list nesting blocks in a circle, a definition stands after those it inserts that do not
// lead back to it. Erased definitions go to the end. Linear in the definitions and their members.
void orderBlocks(Drawing& d, UndoState& undo);
// Frees the members and marks the definition erased.
void freeBlock(Drawing& d, int block);

// Makes a block of the selected entities (type bit 0) of the main list with base point `base`: attribute
// definitions first, then the others in list order; drawing and bitmap references stay in the drawing.
// The undo record keeps the definition and, for a redefinition, its previous base point and members.
// An empty name only clears the selection. Returns the definition, or -1 when none was made.
int makeBlock(const DrawingContext& ctx, std::string_view name, Point2 base);

// Creates an insert of definition `block` with the attributes `a`, carrying values[i] for its i-th
// attribute definition when that is variable (an empty value past the end); statements pass string
// variables 1$..16$. Sets the insert-failed flag (switch 3) when the
// values reach 257 bytes with their length bytes, clears it when the insert is made. The angle is stored
// as given.
EntityId addInsert(const DrawingContext& ctx, const CurrentAttributes& a, std::span<const std::string> values, int block,
                   double xScale, double yScale, double angle, double x, double y);

// Removes the definitions that no insert of the main list and no later definition uses, repeating until
// a pass removes none; with a name only the definitions of that name are candidates. Returns how many.
int purgeBlocks(Drawing& d, SysVars& sv, UndoState& undo, std::optional<std::string_view> name);
// The definitions purgeBlocks frees from the list as it stands (already ordered), in the order it frees
// them; the drawing is not changed.
std::vector<int> purgeOrder(const Drawing& d, std::optional<std::string_view> name);
// Renames a block; false when old does not exist, new is empty or already exists.
bool renameBlock(Drawing& d, SysVars& sv, std::string_view oldName, std::string_view newName);

// Attribute value i (from 1) of an insert; false when it is no insert, i is out of range or the values
// would reach the limit. The record keeps its id.
bool setInsertAttribute(Drawing& d, SysVars& sv, EntityId insert, int i, std::string_view value);
// Makes an insert refer to the definition of this name; false when it is no insert or there is none.
bool setInsertBlock(Drawing& d, SysVars& sv, EntityId insert, std::string_view name);

}  // namespace vk
