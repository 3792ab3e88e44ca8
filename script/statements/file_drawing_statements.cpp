// Statements of drawing files: dxfin (DXF import), load (a drawing or one block out of a drawing file) and save (the drawing
// or one block definition).
#include "session/session.h"
#include "session/drawing_files.h"
#include "session/import.h"
#include "render/entity_draw.h"
#include "script/statements/statements.h"
#include "script/vm/values.h"

namespace vk {

namespace {

// load block file…: an empty block name reads the whole file. When a drawing reference drawn meanwhile
// met references of its own, the references among the new entities are drawn once more.
void loadStatement(Session& s, Args& a) {
  s.render.nestedReferenceMet = false;
  loadDrawing(s, a.text(1), a.joined(2));
  if (!s.render.nestedReferenceMet) return;
  const Drawing& d = s.drawing;
  for (EntityId e = d.head; e != kNoEntity && e != d.boundary; e = d.next(e)) {
    if (!d.isErased(e) && (d.arena.type(e) >> 4) == kClassVkdref) drawEntity(s.renderer(), e, false);
  }
}

// dxfin file…
void dxfinStatement(Session& s, Args& a) { importDxf(s, a.joined(1)); }

// save block file…: an empty block name writes the whole drawing.
void saveStatement(Session& s, Args& a) { saveDrawing(s, a.text(1), a.joined(2)); }

constexpr StatementEntry kFileDrawingStatements[] = {
    {"dxfin", dxfinStatement},
    {"load", loadStatement},
    {"save", saveStatement},
};

}  // namespace

std::span<const StatementEntry> fileDrawingStatements() { return kFileDrawingStatements; }

}  // namespace vk
