// Drawing references: the referenced file drawn in place, placed and coloured by the reference, with
// nothing stored and nothing changed in the drawing that refers to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "drawing/blocks.h"
#include "session/drawing_files.h"
#include "render/entity_draw.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

// Switch numbers for setSwAt and onAt, which address a switch by its index.
constexpr int kSwShowMarkers = 40, kSwDrawReferences = 38, kSwDrawingModified = 4;

// A polyline record of two points. With layer and colour left at 0, the record takes the layer of
// the reference that places it.
Record line(Point2 a, Point2 b, uint8_t layer = 0, uint8_t colour = 0) {
  return makeEntity(PolylineFields{{0, 0, layer, colour, 0}, 0, 0, 1, {a, b}});
}

// No expected picture is stored. Each test writes a file from a separate session, draws a
// reference to it in s(), and compares the screen with that of a fresh session where the same
// lines were drawn directly at their placed positions. Both screens go through prepare, so they
// can differ only by what was drawn.
class VkdReference : public DrawingStoreFixture {
 protected:
  VkdReference() { prepare(s()); }

  // Also called between cases: after the drawing has been cleared, the forced redraw wipes the
  // picture of the case before.
  void prepare(Session& x) {
    resizeDrawingArea(x.renderer(), 60, 40);
    x.sv.setSwAt(kSwShowMarkers, false);
    for (int layer : {2, 4}) x.sv.setI(Int::LayerFirst + layer, 0x10100 | layer);  // solid, width 1, colour = number
    x.render.redraw.viewChanged = true;
    redraw(x.renderer());
  }
  // Shares the home directory with s(), so a file saved here is found by a reference there, but
  // has a drawing of its own, so that building the file leaves nothing in s().
  std::unique_ptr<Session> other() {
    auto x = makeShellSession(toolkit_, system_);
    x->shell.home = s().shell.home;
    prepare(*x);
    return x;
  }
  // Saves a drawing of the records (and blocks made by the caller in x) as the named file.
  void saveFile(Session& x, const std::string& name, const std::vector<Record>& records) {
    // pushHead puts each record in front of the list, so they go in from last to first: for {A,
    // B}, B is pushed, then A, and the file holds A, B. The test with the cut file depends on this
    // order.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      const EntityId id = allocateEntity(x.drawing, x.sv, *it);
      pushHead(x.drawing, id);
    }
    saveDrawing(x, "", name);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(x.sv.i(Int::IoResult), 0);
  }
  Record reference(const std::string& file, Point2 at, double sx = 1, double sy = 1, double angle = 0,
                   EntityHeaderFields head = {}) {
    return makeEntity(VkdrefFields{head, sx, sy, angle, at, std::string(s().shell.home) + file});
  }
  // The pixels, the background as '.' and every other colour as a letter of its own.
  static std::string art(const RasterCanvas& c) {
    std::string out;
    // The top left pixel is taken as the background, so the lines of a test must stay clear of
    // that corner.
    std::vector<PlatformColour> seen{c.pixel(0, 0)};
    for (int y = 0; y < c.height(); ++y) {
      for (int x = 0; x < c.width(); ++x) {
        const PlatformColour p = c.pixel(x, y);
        size_t k = std::find(seen.begin(), seen.end(), p) - seen.begin();
        if (k == seen.size()) seen.push_back(p);
        out += k == 0 ? '.' : static_cast<char>('a' + k % 26);
      }
      out += '\n';
    }
    // Letters are given in order of appearance, the first ink being 'b', so the same shape in
    // another colour would give the same letters. The number of colours and the value of the first
    // ink tell such pictures apart.
    return out + std::to_string(seen.size() - 1) + " colours, first ink " +
           (seen.size() > 1 ? std::to_string(seen[1]) : "none");
  }
  // The picture of the records drawn straight into a fresh session.
  std::string expected(const std::vector<Record>& records) {
    auto x = other();
    // Drawn without being linked into the drawing, so a later redraw of that session would not
    // show them.
    for (const Record& r : records) drawEntity(x->renderer(), r, false);
    return art(x->render.screen);
  }
  std::string picture() { return art(s().render.screen); }
};

TEST_F(VkdReference, DrawsTheFilePlacedByTheReferenceAndStoresNothing) {
  {
    auto x = other();
    saveFile(*x, "REF", {line({0, 0}, {10, 0}), line({0, 0}, {0, 5}, 4, 3)});
  }
  struct Case {
    const char* name;
    EntityHeaderFields head;
    std::vector<Record> placed;  // what the reference must look like
  };
  // Scale (2, 1), then a quarter turn about the insertion point (20, 10).
  const Case cases[] = {
      {"plain", {0, 0, 2, 0, 0}, {line({20, 10}, {20, 30}, 2, 0), line({20, 10}, {15, 10}, 4, 3)}},
      {"coloured", {0, 0, 2, 5, 0}, {line({20, 10}, {20, 30}, 2, 5), line({20, 10}, {15, 10}, 4, 5)}},
      {"selected", {0, kEntitySelected, 2, 0, 0}, {line({20, 10}, {20, 30}, 2, 0), line({20, 10}, {15, 10}, 4, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> placed = c.placed;
    // The selected state of the reference must show on everything it draws, so the expected
    // records get the same state. Their bytes are changed in place, hence the copy of the case's
    // records.
    for (Record& r : placed) EntityView(std::span<uint8_t>(r)).setSelected((c.head.status & kEntitySelected) != 0);
    clearDrawing(d());
    prepare(s());
    // The file's (10, 0) is scaled to (20, 0), turned to (0, 20) and moved to (20, 30); its (0, 5)
    // keeps its length, turns to (-5, 0) and lands on (15, 10).
    const Record ref = reference("REF.VKD", {20, 10}, 2, 1, kPi / 2, c.head);
    const EntityId id = link(ref);
    // These are read after the reference is linked, so that only the redraw lies between them and
    // the checks below.
    const float index = d().runningIndex;
    const int32_t indexSettings = s().sv.i(Int::IndexSettings);
    const size_t boxes = toolkit_.boxes.size();
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    EXPECT_EQ(picture(), expected(placed));
    // Guards the comparison above, which two blank pictures would also pass.
    EXPECT_NE(picture(), expected({}));
    EXPECT_EQ(ids(), std::vector<EntityId>{id});
    EXPECT_TRUE(d().blocks.empty());
    EXPECT_EQ(d().runningIndex, index);
    EXPECT_EQ(s().sv.i(Int::IndexSettings), indexSettings);
    EXPECT_FALSE(s().sv.onAt(kSwDrawingModified));
    EXPECT_EQ(toolkit_.boxes.size(), boxes);
  }
}

TEST_F(VkdReference, TheFileInsertsItsOwnBlocksAndTheDrawingKeepsItsOwn) {
  {
    auto x = other();
    // Allocated but not pushed on the list, so the line belongs to the block alone and shows only
    // through an insert.
    const EntityId member = allocateEntity(x->drawing, x->sv, line({0, 0}, {4, 0}));
    x->drawing.blocks.push_back({"B", {0, 0}, member, false});
    InsertFields f;
    f.xScale = f.yScale = 1;
    f.insertionPoint = {5, 5};
    saveFile(*x, "INS", {makeEntity(f)});
  }
  // A block of the same name but another shape: if the file's insert picked this one, the picture
  // would show a vertical line from (15, 15) to (15, 35).
  const EntityId own = allocateEntity(d(), s().sv, line({0, 0}, {0, 20}));
  d().blocks.push_back({"B", {0, 0}, own, false});
  link(reference("INS.VKD", {10, 10}));
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  // The insertion point (5, 5) and the reference's (10, 10) add up to (15, 15), and the member
  // line is 4 long.
  EXPECT_EQ(picture(), expected({line({15, 15}, {19, 15})}));
  ASSERT_EQ(d().blocks.size(), 1u);
  EXPECT_EQ(d().blocks[0].head, own);
  EXPECT_EQ(d().bytes(own).size(), line({0, 0}, {0, 20}).size());
}

TEST_F(VkdReference, ReferencesInsideTheFileAreNotFollowed) {
  {
    auto x = other();
    // The file refers to itself: followed, it would never end.
    saveFile(*x, "SELF", {line({1, 1}, {9, 1}), reference("SELF.VKD", {0, 0})});
  }
  link(reference("SELF.VKD", {10, 10}));
  // Cleared first, so that finding it set afterwards can only come from this redraw.
  s().render.nestedReferenceMet = false;
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  EXPECT_EQ(picture(), expected({line({11, 11}, {19, 11})}));
  EXPECT_TRUE(s().render.nestedReferenceMet);
}

TEST_F(VkdReference, MissingDamagedAndSwitchedOffReferencesDrawWhatTheyCan) {
  {
    auto x = other();
    saveFile(*x, "TWO", {line({0, 0}, {10, 0}), line({0, 5}, {10, 5})});
  }
  // The file cut inside its last record: the first one is still drawn, and no box interrupts the redraw.
  std::string bytes;
  {
    std::ifstream in(home_ / "TWO.VKD", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream closes at the end of the statement, so the whole file is on disk before a
  // reference reads it.
  std::ofstream(home_ / "CUT.VKD", std::ios::binary) << bytes.substr(0, bytes.size() - 10);
  std::ofstream(home_ / "JUNK.VKD", std::ios::binary) << "not a drawing at all";
  // Taken while the drawing is still empty; it stands for every case that must draw nothing.
  const std::string blank = picture();

  struct Case {
    const char* file;
    bool referencesOn;
    std::vector<Record> placed;
  };
  const Case cases[] = {
      {"TWO.VKD", true, {line({10, 10}, {20, 10}), line({10, 15}, {20, 15})}},
      {"CUT.VKD", true, {line({10, 10}, {20, 10})}},
      {"MISSING.VKD", true, {}},
      {"JUNK.VKD", true, {}},
      {"TWO.VKD", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearDrawing(d());
    s().sv.setSwAt(kSwDrawReferences, c.referencesOn);
    prepare(s());
    link(reference(c.file, {10, 10}));
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    EXPECT_EQ(picture(), c.placed.empty() ? blank : expected(c.placed));
    EXPECT_TRUE(toolkit_.boxes.empty());
  }
  // The last case left references switched off, and the erasing below would then compare one blank
  // picture with another.
  s().sv.setSwAt(kSwDrawReferences, true);

  // Erasing the reference erases what it drew.
  clearDrawing(d());
  prepare(s());
  const EntityId id = link(reference("TWO.VKD", {10, 10}));
  drawEntity(s().renderer(), id, false);
  EXPECT_NE(picture(), blank);
  // The last argument chooses erasing. Every pixel has to return to the background for the picture
  // to equal the blank one.
  drawEntity(s().renderer(), id, true);
  EXPECT_EQ(picture(), blank);
}

}  // namespace
}  // namespace vk::test
