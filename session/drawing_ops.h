// The drawing operations for callers that hold the session (the statements, the shell, tests of whole
// runs): each commits the pending undo where the operation begins one, as the user-level operation does,
// and runs the operation over the session's drawing context.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/edit.h"
#include "drawing/store.h"
#include "support/geometry.h"

namespace vk {

struct Session;

// Creation.
void recordOperation(Session& s, int kind);
void beginOperation(Session& s);
void beginCreation(Session& s);
// From the current attributes.
EntityId addPolyline(Session& s, std::span<const Point2> vertices, bool hatch, bool draw);
// The attribute values an insert made by a statement takes: string variables 1$..16$.
std::vector<std::string> insertValues(const Session& s);
void bitmapCutOut(Session& s, bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName);

// Editing (the context forms in drawing/edit.h say what each does).
void eraseSelection(Session& s);
void moveSelection(Session& s, Point2 d, std::optional<int> plane = std::nullopt);
bool moveSelectionByReferencePoints(Session& s);
void copySelection(Session& s, Point2 d, std::optional<int> plane = std::nullopt);
void rotateSelection(Session& s, Point2 centre, double angle, std::optional<int> plane = std::nullopt);
void scaleSelection(Session& s, Point2 centre, double sx, double sy, bool keepImage,
                    std::optional<int> plane = std::nullopt);
void stretchSelection(Session& s, Point2 d, std::optional<int> plane = std::nullopt);
void stretchSelectionIn(Session& s, const EditWindow& w, Point2 d, std::optional<int> plane = std::nullopt);
void changeSelection(Session& s, int mask);

// Undo and the selection.
void commitPendingUndo(Session& s);
void undoLast(Session& s);
void firstSelected(Session& s);

}  // namespace vk
