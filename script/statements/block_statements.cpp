// The block statements: block, insert, purge, bren, and ebatr and ebname on the current insert.
// Missing arguments count as 0; a block or insert that cannot be made leaves the drawing as it was
// without a VKP error.
#include <optional>
#include <string>

#include "session/drawing_ops.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/blocks.h"
#include "drawing/create.h"
#include "session/request.h"
#include "script/statements/statements.h"
#include "support/geometry.h"

namespace vk {

namespace {

// block x y name…: the selection becomes the block; the current entity may have been moved into it.
void blockStatement(Session& s, Args& a) {
  const std::string name = a.joined(3);
  makeBlock(s.drawingContext(), name, {a.num(1), a.num(2)});
  s.drawing.current = kNoEntity;
}

constexpr int kInsertPrompt = 128;

// The insertion point picked by the user; false when the placement was cancelled (or no input can
// arrive).
bool placeInteractively(Session& s, std::string_view name, const InsertPreview& placing, Point2& at) {
  s.placingInsert = placing;
  const int level = startRequest(s, kRequestInsert, 1, {}, {s.message(kInsertPrompt) + std::string(name)});
  const RequestRecord r = waitForRequest(s, level);
  s.placingInsert = {};
  if (r.cancelled) return false;
  at = r.inputs[0].point;
  return true;
}

// insert name xs ys angle [x y]
void insertStatement(Session& s, Args& a) {
  const std::string name = a.text(1);
  const int block = findBlock(s.drawing, name);
  const double xScale = a.num(2), yScale = a.num(3);
  if (block < 0 || xScale * yScale == 0) return;
  const double angle = reduceAngle(a.num(4));
  Point2 at{a.num(5), a.num(6)};
  if (a.count() < 6 && !placeInteractively(s, name, {block, xScale, yScale, angle, {}}, at)) return;
  beginCreation(s);
  addInsert(s.drawingContext(), currentAttributes(s.sv), insertValues(s), block, xScale, yScale, angle, at.x, at.y);
  endCreation(s.drawing);
}

// purge [name…]
void purgeStatement(Session& s, Args& a) {
  if (a.count() < 1) {
    purgeBlocks(s.drawing, s.sv, s.undo, std::nullopt);
    return;
  }
  const std::string name = a.joined(1);
  purgeBlocks(s.drawing, s.sv, s.undo, name);
}

// bren old new…
void brenStatement(Session& s, Args& a) { renameBlock(s.drawing, s.sv, a.text(1), a.joined(2)); }

// ebatr i text…
void ebatrStatement(Session& s, Args& a) { setInsertAttribute(s.drawing, s.sv, s.drawing.current, a.integer(1), a.joined(2)); }

// ebname name…
void ebnameStatement(Session& s, Args& a) { setInsertBlock(s.drawing, s.sv, s.drawing.current, a.joined(1)); }

constexpr StatementEntry kBlockStatements[] = {
    {"block", blockStatement}, {"bren", brenStatement},     {"ebatr", ebatrStatement},
    {"ebname", ebnameStatement}, {"insert", insertStatement}, {"purge", purgeStatement},
};

}  // namespace

std::span<const StatementEntry> blockStatements() { return kBlockStatements; }

}  // namespace vk
