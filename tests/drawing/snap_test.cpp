/*
 * Checks object snapping at two levels. The tests built on SnapTest put entities into the
 * fixture's drawing and pick through snap(), which stores the mode in the selection state and
 * passes the click to snapPick; a found point comes back through the out parameter and is also
 * left in the SnapX and SnapY system variables. The last snapped entity, used as the reference for
 * intersections, carries over to the next pick, so the order of picks inside a test matters. The
 * SnapGeometry tests call the arc and segment computations directly, with no drawing.
 */
#include "drawing/snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/selection.h"
#include "support/view_geometry.h"
#include "tests/drawing/context_fixture.h"

namespace vk::test {
namespace {

// A 400 x 300 view at scale 1: the default aperture of 5 pixels is 5 drawing units.
class SnapTest : public CreationContextTest {
 protected:
  DerivedView view_ = deriveView(ViewRecord{}, 400, 300);

  // A line made by the creation routine itself, outside any statement bracket.
  EntityId line(double x1, double y1, double x2, double y2) {
    const Point2 p[2] = {{x1, y1}, {x2, y2}};
    return addPolyline(ctx, currentAttributes(ctx.sv), p, false, true);
  }
  // The mode stays in the selection state after the call. When no point is found the caller's
  // value of out is kept, so a caller can preset it to notice a stray write.
  bool snap(int mode, Point2 click, Point2& out, bool hasBase = false, Point2 base = {}) {
    selection.snapMode = mode;
    SnapRequest r;
    r.click = click;
    r.hasBase = hasBase;
    r.base = base;
    return snapPick(ctx, view_, r, out);
  }
  Point2 lastSnap() { return {sv.r(Real::SnapX), sv.r(Real::SnapY)}; }
};

// ---- One result per mode ----

// The fixture: a line (0,0)-(100,0), a circle about (200,100) of radius 50, the upper half arc about
// (100,200) of radius 30 from (130,200) to (70,200), and a text at (300,50).
struct SnapCase {
  const char* name;
  int mode;
  Point2 click;
  bool hasBase;
  Point2 base;
  // Loaded into SnapX and SnapY before the pick. Mode 6 on a circle takes its direction from it:
  // seen from (200,300), the point on the circle about (200,100) is (200,150), although the click
  // is at (250,100).
  Point2 last;  // the previous object-snap point
  bool found;
  Point2 expected;
};

class SnapModes : public SnapTest, public ::testing::WithParamInterface<SnapCase> {
 protected:
  SnapModes() {
    line(0, 0, 100, 0);
    // Equal start and end points make a full circle.
    addArc(ctx, currentAttributes(ctx.sv), {200, 100}, {250, 100}, {250, 100});
    addArc(ctx, currentAttributes(ctx.sv), {100, 200}, {130, 200}, {70, 200});
    addText(ctx, currentAttributes(ctx.sv), "T", 0, 300, 50, 2, 1, 0);
  }
};

TEST_P(SnapModes, GivesThePointOfTheMode) {
  const SnapCase& c = GetParam();
  sv.setR(Real::SnapX, c.last.x);
  sv.setR(Real::SnapY, c.last.y);
  // No expected point has a coordinate of -1, so a write to p by a failed pick would show.
  Point2 p{-1, -1};
  ASSERT_EQ(snap(c.mode, c.click, p, c.hasBase, c.base), c.found);
  if (!c.found) {
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(lastSnap().x, c.last.x);  // kept when nothing was found
    EXPECT_EQ(lastSnap().y, c.last.y);
    return;
  }
  EXPECT_NEAR(p.x, c.expected.x, 1e-9);
  EXPECT_NEAR(p.y, c.expected.y, 1e-9);
  EXPECT_EQ(lastSnap().x, p.x);
  EXPECT_EQ(lastSnap().y, p.y);
}

// The less obvious numbers: the line from base (400,100) through the centre (200,100) cuts the
// circle at x = 250 and x = 150, and the click at (151,101) chooses 150. For the tangents the base
// lies 100 from the centre and the radius is 50, so the touching points stand at 60 degrees either
// side: x = 200 + 50 * 0.5 = 225 and y = 100 ± 43.30. The quadrant click lies at about 30 degrees,
// nearer to 0 than to 90. Mode 7 gives the first vertex even when the click is beside the other
// end.
INSTANTIATE_TEST_SUITE_P(
    Modes, SnapModes,
    ::testing::Values(
        SnapCase{"Off", 0, {50, 1}, false, {}, {}, false, {}},
        SnapCase{"InsertionPointOfText", 1, {301, 51}, false, {}, {}, true, {300, 50}},
        SnapCase{"InsertionPointNotOnLines", 1, {50, 1}, false, {}, {}, false, {}},
        SnapCase{"CentreOfCircle", 2, {249, 101}, false, {}, {}, true, {200, 100}},
        SnapCase{"CentreNotOnLines", 2, {50, 1}, false, {}, {}, false, {}},
        SnapCase{"NearerEndOfSegment", 3, {90, 1}, false, {}, {}, true, {100, 0}},
        SnapCase{"NearerEndOfArc", 3, {71, 202}, false, {}, {}, true, {70, 200}},
        SnapCase{"MidpointOfSegment", 5, {10, 0}, false, {}, {}, true, {50, 0}},
        SnapCase{"MidpointOfArc", 5, {101, 229}, false, {}, {}, true, {100, 230}},
        SnapCase{"NoMidpointOfCircle", 5, {250, 100}, false, {}, {}, false, {}},
        SnapCase{"NearestDividesSegment", 6, {25, 0}, false, {}, {}, true, {25, 0}},
        SnapCase{"NearestOnCircleTowardsLastPoint", 6, {250, 100}, false, {}, {200, 300}, true, {200, 150}},
        SnapCase{"FirstVertexOfSegment", 7, {90, 0}, false, {}, {}, true, {0, 0}},
        SnapCase{"PerpendicularFromBase", 8, {151, 101}, true, {400, 100}, {}, true, {150, 100}},
        SnapCase{"PerpendicularWithoutBaseIsNearest", 8, {250, 100}, false, {}, {200, 300}, true, {200, 150}},
        SnapCase{"Quadrant", 9, {243, 125}, false, {}, {}, true, {250, 100}},
        SnapCase{"TangentFromBase", 10, {225, 143}, true, {300, 100}, {}, true, {225, 143.30127018922193}},
        SnapCase{"TangentOtherSide", 10, {225, 57}, true, {300, 100}, {}, true, {225, 56.69872981077807}},
        SnapCase{"NoTangentFromInside", 10, {250, 100}, true, {210, 100}, {}, false, {}},
        SnapCase{"TangentWithoutBaseIsNearest", 10, {250, 100}, false, {}, {300, 100}, true, {250, 100}},
        SnapCase{"ModeElevenGivesNothing", 11, {50, 0}, false, {}, {}, false, {}},
        SnapCase{"OutsideTheAperture", 3, {50, 6}, false, {}, {}, false, {}}),
    [](const ::testing::TestParamInfo<SnapCase>& i) { return std::string(i.param.name); });

// ---- Intersection with the previously snapped line or circle ----

TEST_F(SnapTest, IntersectionOfTwoLines) {
  line(0, 0, 100, 100);
  // At the second pick, (52,49), both lines are within the aperture, about 0.7 from this one and
  // 2.1 from the first, so the hit depends on the order of the list.
  line(0, 100, 100, 0);
  Point2 p;
  EXPECT_FALSE(snap(4, {10, 10}, p));  // nothing snapped before: the line becomes the reference
  ASSERT_TRUE(snap(4, {52, 49}, p));   // the newer line is hit first
  EXPECT_NEAR(p.x, 50, 1e-9);
  EXPECT_NEAR(p.y, 50, 1e-9);
}

// The vertical line runs through the centre and cuts the circle at (200,50) and (200,150). The
// entity hit by one pick becomes the reference of the next, so the circle found by the second pick
// is what the third pick's line is cut with. From (199,250) the crossings are about 100 and 200
// away, which decides for (200,150).
TEST_F(SnapTest, IntersectionOfCircleWithLineAndLineWithCircle) {
  line(200, 0, 200, 300);
  addArc(ctx, currentAttributes(ctx.sv), {200, 100}, {250, 100}, {250, 100});
  Point2 p;
  EXPECT_FALSE(snap(4, {200, 10}, p));
  ASSERT_TRUE(snap(4, {202, 148}, p));  // the circle against the line
  EXPECT_NEAR(p.x, 200, 1e-9);
  EXPECT_NEAR(p.y, 150, 1e-9);
  ASSERT_TRUE(snap(4, {199, 250}, p));  // the line against the circle, the nearer point of the two
  EXPECT_NEAR(p.x, 200, 1e-9);
  EXPECT_NEAR(p.y, 150, 1e-9);
}

// The two picks fail for different reasons: the first has no reference yet, the second has one but
// the lines never meet. The lines are 50 apart, so neither click can reach both.
TEST_F(SnapTest, ParallelLinesHaveNoIntersection) {
  line(0, 0, 100, 0);
  line(0, 50, 100, 50);
  Point2 p;
  EXPECT_FALSE(snap(4, {10, 0}, p));
  EXPECT_FALSE(snap(4, {10, 50}, p));
}

// ---- The pick itself ----

TEST_F(SnapTest, ApertureComesFromTheSystemVariable) {
  line(0, 0, 100, 0);
  Point2 p;
  // The click is 12 units from the line, beyond 5 but within 15. It is equally far from both ends,
  // so the test checks the hit and not which end is given.
  EXPECT_FALSE(snap(3, {50, 12}, p));
  sv.setI(Int::SnapAperture, 15);
  EXPECT_TRUE(snap(3, {50, 12}, p));
}

TEST_F(SnapTest, OffLayersAreNotSnappedButLockedOnesAre) {
  sv.setI(Int::CurrentLayer, 4);
  const EntityId e = line(0, 0, 100, 0);
  Point2 p;
  sv.setIntAt(448, static_cast<int32_t>(layerWord(sv, 4) | kLayerLocked));
  EXPECT_TRUE(snap(3, {90, 1}, p));
  EXPECT_EQ(drawing.snapEntity, e);
  // The flag is added to the word already stored, so the layer is now both locked and off, and off
  // decides.
  sv.setIntAt(448, static_cast<int32_t>(layerWord(sv, 4) | kLayerOff));
  EXPECT_FALSE(snap(3, {90, 1}, p));
}

TEST_F(SnapTest, SnapDoesNotSelect) {
  const EntityId e = line(0, 0, 100, 0);
  Point2 p;
  ASSERT_TRUE(snap(3, {90, 1}, p));
  EXPECT_FALSE(view(e).isSelected());
  EXPECT_EQ(drawing.selectionCount, 0);
  // The pick window reaches one aperture to each side of the click: 90 - 5 = 85.
  EXPECT_EQ(selection.snapWindow.xmin, 85);
}

TEST_F(SnapTest, InsertMembersSnapWhereTheyAreShown) {
  PolylineFields member;
  member.vertices = {{0, 0}, {10, 0}};
  BlockDefinition b;
  b.name = "B";
  // The member is reached through the block's head; the insert is what gets linked into the
  // drawing's list.
  b.head = allocateEntity(drawing, sv, makeEntity(member));
  drawing.blocks.push_back(b);
  InsertFields f;
  f.insertionPoint = {100, 100};
  f.xScale = f.yScale = 2;
  const EntityId ins = link(makeEntity(f));
  // The link is the index in drawing.blocks, and the block pushed above is the first.
  InsertView(drawing.bytes(ins)).setBlockLink(0);
  Point2 p;
  // The member's end (10,0) is shown at 100 + 2 * 10 = 120, so a click at x = 118 hits it there,
  // far from its stored coordinates.
  ASSERT_TRUE(snap(3, {118, 1 + 100}, p));
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 100);
  ASSERT_TRUE(snap(1, {101, 99}, p));  // an insert offers its insertion point
  EXPECT_EQ(p.x, 100);
}

// The counting of the markers the offer becomes is the session's (tests/render/markers_test.cpp).
TEST_F(SnapTest, MarkerModeOffersEveryCandidateAndTheLine) {
  line(0, 0, 100, 0);
  Point2 p{-1, -1};
  EXPECT_FALSE(snap(12, {50, 2}, p));  // no single point replaces the pick
  // A reference, not a copy, so the checks after the later picks read the offer as it then stands.
  const SnapOffer& o = selection.offered;
  ASSERT_EQ(o.points.size(), 3u);
  EXPECT_EQ(o.points[2].at.x, 50);
  EXPECT_EQ(o.points[2].label, kLabelMidpoint);
  EXPECT_EQ(o.points[0].label, kLabelEnd);
  ASSERT_EQ(o.geometry.size(), 1u);
  EXPECT_EQ(o.geometry[0].kind, SnapReference::Kind::Line);
  EXPECT_EQ(o.geometry[0].b.x, 100);
  snap(12, {50, 2}, p);  // each pick offers afresh
  EXPECT_EQ(o.points.size(), 3u);
  snap(12, {50, 40}, p);  // nothing hit: nothing offered
  EXPECT_TRUE(o.points.empty());
  EXPECT_TRUE(o.geometry.empty());
}

TEST_F(SnapTest, MarkerModeUsesItsOwnAperture) {
  line(0, 0, 100, 0);
  Point2 p;
  // Four units off the line would be a hit with the default aperture of 5.
  snap(12, {50, 4}, p);  // aperture 3
  EXPECT_TRUE(selection.offered.points.empty());
}

// ---- The pure computations ----

TEST(SnapGeometry, ArcCandidatesOfCircleAndArc) {
  std::vector<SnapCandidate> c;
  arcCandidates({{0, 0}, {1, 0}, {1, 0}, true}, c);
  EXPECT_EQ(c.size(), 5u);  // centre and four quadrants
  c.clear();
  // All four quadrants are offered although this quarter arc touches just two of them: 1 centre +
  // 2 ends + 1 midpoint + 4 quadrants = 8. The midpoint lies at 45 degrees, where both coordinates
  // are the square root of 0.5.
  arcCandidates({{0, 0}, {1, 0}, {0, 1}, false}, c);
  ASSERT_EQ(c.size(), 8u);  // plus both ends and the midpoint
  EXPECT_NEAR(c[3].at.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(c[3].at.y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(c[0].label, kLabelCentre);
  EXPECT_EQ(c[1].label, kLabelStart);
  EXPECT_EQ(c[2].label, kLabelEnd);
  EXPECT_EQ(c[3].label, kLabelMidpoint);
  EXPECT_EQ(c[4].label, kLabelQuadrant);
}

// The midpoint must follow the sweep. Averaging the angles 270 and 90 would give 180 and the point
// (-1,0); half the sweep of 180 degrees added to 270 gives 360, the point (1,0).
TEST(SnapGeometry, ArcMidpointAcrossZeroDegrees) {
  SnapInput in;
  in.mode = 5;
  Point2 p;
  ASSERT_TRUE(snapOnArc(in, {{0, 0}, {0, -1}, {0, 1}, false}, p));  // from 270 through 0 to 90 degrees
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
}

TEST(SnapGeometry, DegenerateInputsGiveNoPoint) {
  SnapInput in;
  in.mode = 6;
  in.last = {0, 0};  // the centre: no direction
  Point2 p;
  EXPECT_FALSE(snapOnArc(in, {{0, 0}, {1, 0}, {1, 0}, true}, p));
  in.mode = 8;
  // With the base on the centre there is no line through the two to cut the circle with, just as
  // the last point on the centre gives mode 6 no direction.
  in.hasBase = true;
  in.base = {0, 0};
  EXPECT_FALSE(snapOnArc(in, {{0, 0}, {1, 0}, {1, 0}, true}, p));
  in.mode = 6;
  in.pick = {3, 3};
  // A projection divided by the squared length would divide by zero here, so this input needs an
  // answer of its own.
  ASSERT_TRUE(snapOnSegment(in, {3, 3}, {3, 3}, p));  // a zero-length segment: its point
  EXPECT_EQ(p.x, 3);
}

}  // namespace
}  // namespace vk::test
