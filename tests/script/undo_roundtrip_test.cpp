// Undo round trips through the statements: every creating statement and every editing operation is
// applied to a small drawing, undone and undone again, and the drawing list is compared byte for byte
// with the records as they were before the operation.
//
// What "as before" means differs by kind, as the single-level undo leaves it:
// - creations and copy: the first u soft-erases what was made (the records stay in the list, erased, and
//   u records "erase"), so the live records equal those before; the second u brings the made records back,
//   the list equals the one after the operation;
// - move, rotate, scale, stretch: the first u runs the inverse transform, which leaves the entities it
//   moved back selected and marked so that the second u redoes the operation;
// - erase, ud, explode: the erased sources keep their selected bit, so the first u restores them selected
//   as they were; it records kind 0 and the second u changes nothing;
// - block: the members come back unselected (block deselects them), in block order in front of the old
//   head, and the definitions (a redefined one with its old base point and members) and every insert's
//   link stand as before; kind 0, the second u changes nothing;
// - copy deselects and marks its sources, which the undo of the copies leaves so.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/undo.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

// What the second u does: bring back what the operation made (the list as after the operation), redo a
// transform (as after the operation, but the transformed records are selected as well as marked), or
// nothing.
enum class Second { Redoes, RedoesSelected, ChangesNothing };
constexpr int kKeep = -1;  // the records keep the status bits they had before

struct RoundTripCase {
  const char* name;
  std::vector<std::string> setup;  // the drawing and the selection before the operation
  std::string statement;
  int kind;                 // recorded by the operation
  int kindAfterUndo;        // recorded by the first u
  int selectedBecome;       // status bits (selected, marked) of the records selected before, after the first u
  Second second;
};

// A drawing of every class the editing operations take, all selected. The drawing reference is the
// oldest record, so that `block`, which leaves it in the drawing, puts its members back in their places.
const std::vector<std::string> kEditDrawing = {
    "vkdref 30 30 1 1 0 \"REF\"",
    "line 0 0 10 0",
    "sel 1",
    "block 0 0 \"B\"",
    "line 0 0 10 0",
    "pline 0 5 5 10 10 5",
    "circle 20 20 4",
    "arc 0 30 4 30 0 34",
    "text 1 12 3 2 0 0 ABC",
    "3d line 0 0 0 4 4 4",
    "svxy 0 0",
    "sv 791 -5 792 10 793 -5 794 10 796 5 797 -5 798 10",
    "dim 0 \"10\"",
    "insert \"B\" 1 1 0 40 40",
    "sel 1",
};

std::vector<std::string> editDrawing(std::vector<std::string> extra = {}) {
  std::vector<std::string> lines = kEditDrawing;
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

// One selected line before each creation: the creation's undo must leave it alone.
const std::vector<std::string> kBase = {"line 50 50 60 50", "sel 1"};

std::vector<std::string> base(std::vector<std::string> extra = {}) {
  std::vector<std::string> lines = extra;
  lines.insert(lines.end(), kBase.begin(), kBase.end());
  return lines;
}

constexpr uint8_t kSelMarked = kEntitySelected | kEntityMarked;

const RoundTripCase kCases[] = {
    // Creations: the first u erases, the second brings back.
    {"Point", base(), "point 1 2", kOpPoint, kOpErase, kKeep, Second::Redoes},
    {"Line", base(), "line 1 2 3 4", kOpLine, kOpErase, kKeep, Second::Redoes},
    {"Pline", base(), "pline 0 0 5 5 10 0", kOpPline, kOpErase, kKeep, Second::Redoes},
    {"Hatch", base(), "hatch 0 0 5 0 5 5", kOpHatch, kOpErase, kKeep, Second::Redoes},
    {"Arc", base(), "arc 0 0 5 0 0 5", kOpArc, kOpErase, kKeep, Second::Redoes},
    {"Circle", base(), "circle 0 0 5", kOpCircle, kOpErase, kKeep, Second::Redoes},
    {"Text", base(), "text 1 2 3 2 0.5 0 ABC", kOpText, kOpErase, kKeep, Second::Redoes},
    {"Atrdef", base(), "atrdef 1 2 3 2 0 0 1", kOpAtrdef, kOpErase, kKeep, Second::Redoes},
    {"Dim", base({"svxy 0 1"}), "dim 0 \"12\"", kOpDim, kOpErase, kKeep, Second::Redoes},
    {"Point3D", base(), "3d point 1 2 3", kOp3DPoint, kOpErase, kKeep, Second::Redoes},
    {"Line3D", base(), "3d line 0 0 0 1 2 3", kOp3DLine, kOpErase, kKeep, Second::Redoes},
    {"Pline3D", base(), "3d pline 0 0 0 1 0 0 1 1 0", kOp3DPline, kOpErase, kKeep, Second::Redoes},
    {"Hatch3D", base(), "3d hatch 0 0 0 1 0 0 1 1 0", kOp3DHatch, kOpErase, kKeep, Second::Redoes},
    {"Insert", base({"line 0 0 1 1", "sel 1", "block 0 0 \"B\""}), "insert \"B\" 2 1 0.5 5 5", kOpInsert,
     kOpErase, kKeep, Second::Redoes},
    {"Vkdref", base(), "vkdref 5 5 1 2 0 \"REF\"", kOpVkdref, kOpErase, kKeep, Second::Redoes},
    {"SvteCreate", base({"svxy 0 1"}), "svte create 1 2", kOpPline, kOpErase, kKeep, Second::Redoes},
    // Editing operations on the selection.
    {"Erase", editDrawing(), "erase", kOpErase, kOpNone, kKeep, Second::ChangesNothing},
    {"Move", editDrawing(), "move 10 -2.5", kOpMove, kOpMove, kSelMarked, Second::RedoesSelected},
    {"Copy", editDrawing(), "copy 10 0", kOpCopy, kOpErase, kEntityMarked, Second::Redoes},
    // A half turn maps coordinates exactly only where the offsets from the centre are small against the
    // coordinates, hence the drawing moved far off for it.
    {"Rotate", editDrawing({"move 10000 10000", "sel 1"}), "rotate 10020 10020 3.141592653589793", kOpRotate,
     kOpRotate, kSelMarked, Second::RedoesSelected},
    {"Scale", editDrawing(), "scale 1 1 2 4", kOpScale, kOpScale, kSelMarked, Second::RedoesSelected},
    {"Stretch", editDrawing({"sv 779 -1 780 -1 781 1 782 1"}), "stretch 0.5 2", kOpStretch, kOpStretch,
     kSelMarked, Second::RedoesSelected},
    {"Explode", editDrawing({"sel 0 0 7 10"}), "explode", kOpExplode, kOpNone, kKeep, Second::ChangesNothing},
    {"Ud", editDrawing(), "ud", kOpUndoNewest, kOpNone, kKeep, Second::ChangesNothing},
    {"Block", editDrawing(), "block 5 5 \"C\"", kOpBlock, kOpNone, 0, Second::ChangesNothing},
    {"BlockRedefinition",
     {"line 0 0 1 1", "sel 1", "block 0 0 \"B\"", "insert \"B\" 1 1 0 5 5", "line 3 3 4 4", "sel 0 0 12"},
     "block 2 2 \"B\"", kOpBlock, kOpNone, 0, Second::ChangesNothing},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.statement; }

// Where two snapshots differ first: the record (from the head) and the byte offset.
std::string difference(const std::vector<Record>& a, const std::vector<Record>& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " records against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i].size() != b[i].size()) return "record " + std::to_string(i) + " has another length";
    for (size_t k = 0; k < a[i].size(); ++k) {
      if (a[i][k] != b[i][k]) {
        return "record " + std::to_string(i) + " class " + std::to_string(a[i][8] >> 4) + " byte " +
               std::to_string(k) + ": " + std::to_string(a[i][k]) + " against " + std::to_string(b[i][k]);
      }
    }
  }
  return "equal";
}

class UndoRoundTrip : public DrawingStoreFixture, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  void SetUp() override { resizeDrawingArea(s().renderer(), 200, 100); }

  // Every record of the main list, head first, erased ones left out unless asked for.
  std::vector<Record> snapshot(bool withErased = false) {
    std::vector<Record> out;
    for (EntityId e : ids()) {
      if (withErased || !d().isErased(e)) out.push_back(bytes(e));
    }
    return out;
  }
  // The live block definitions in list order: name, base point and the bytes of the members.
  struct Definition {
    std::string name;
    Point2 base;
    std::vector<Record> members;
    bool operator==(const Definition& o) const {
      return name == o.name && base.x == o.base.x && base.y == o.base.y && members == o.members;
    }
  };
  std::vector<Definition> definitions() {
    std::vector<Definition> out;
    for (const BlockDefinition& b : d().blocks) {
      if (b.erased) continue;
      Definition def{b.name, b.base, {}};
      for (EntityId e = b.head; e != kNoEntity; e = d().next(e)) def.members.push_back(bytes(e));
      out.push_back(def);
    }
    return out;
  }
};

TEST_P(UndoRoundTrip, UndoRestoresTheRecordsAndASecondUndoRedoesOrLeavesThem) {
  const RoundTripCase& c = GetParam();
  run(c.setup);
  const std::vector<Record> before = snapshot(true);
  const std::vector<Definition> blocksBefore = definitions();
  ASSERT_FALSE(before.empty());

  run({c.statement});
  ASSERT_EQ(kind(), c.kind);
  const std::vector<Record> applied = snapshot(true);
  ASSERT_NE(snapshot(), before);

  std::vector<Record> expected = before;
  if (c.selectedBecome != kKeep) {
    for (Record& r : expected) {
      if (r[8] & kEntitySelected) r[8] = static_cast<uint8_t>((r[8] & ~kSelMarked) | c.selectedBecome);
    }
  }
  run({"u"});
  EXPECT_EQ(kind(), c.kindAfterUndo);
  const std::vector<Record> undone = snapshot();
  EXPECT_TRUE(undone == expected) << difference(undone, expected);
  EXPECT_TRUE(definitions() == blocksBefore);

  run({"u"});
  if (c.second == Second::ChangesNothing) {
    EXPECT_TRUE(snapshot(true) == undone) << difference(snapshot(true), undone);
    EXPECT_EQ(kind(), kOpNone);
  } else {
    std::vector<Record> redone = applied;
    if (c.second == Second::RedoesSelected) {
      for (Record& r : redone) {
        if (r[8] & kEntityMarked) r[8] |= kEntitySelected;
      }
    }
    EXPECT_TRUE(snapshot(true) == redone) << difference(snapshot(true), redone);
  }
}

INSTANTIATE_TEST_SUITE_P(Statements, UndoRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vk::test
