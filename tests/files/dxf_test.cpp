// DXF import: the group reader, every converted entity over small files written by ezdxf
// (tests/fixtures/dxf/make_fixtures.py), blocks in two passes, attributes, layers, the log's text, the
// questions asked and damaged input, all over plain state. The file found in the home directory, DXFIN.LOG
// on disk, undo and the message boxes' texts belong to the session (tests/session/import_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/store.h"
#include "files/dxf/dxf.h"
#include "files/dxf/dxf_groups.h"
#include "files/vkd/vkd.h"
#include "state/program.h"
#include "state/sysvars.h"
#include "support/text.h"
#include "tests/drawing_check.h"
#include "tests/files/dxf_plain.h"
#include "tests/recording_hosts.h"
#include "tests/support/temp_dir.h"

namespace vk::test {
namespace {

constexpr double kPi = std::numbers::pi;

std::string fixture(std::string_view name) { return dxfFixture(name); }

// ---- the group reader ----------------------------------------------------------------------------------

struct GroupRun {
  std::vector<std::pair<int, std::string>> groups;
  dxf::GroupFault fault = dxf::GroupFault::None;
  long faultLine = 0;
};

GroupRun readGroups(dxf::LineSource& source) {
  GroupRun out;
  dxf::GroupReader r(source);
  dxf::Group g;
  while (r.next(g)) out.groups.emplace_back(g.code, std::string(g.text()));
  out.fault = r.fault();
  out.faultLine = r.faultLine();
  return out;
}

GroupRun readGroups(std::string_view image) {
  dxf::LineSource source(image);
  return readGroups(source);
}

TEST(DxfGroupReader, LineEndsBlanksAndNumbers) {
  const GroupRun lf = readGroups("  0\nSECTION\n  2\n ENTITIES \n 10\n1.5\n");
  const GroupRun crlf = readGroups("  0\r\nSECTION\r\n  2\r\n ENTITIES \r\n 10\r\n1.5\r\n");
  const std::vector<std::pair<int, std::string>> want = {{0, "SECTION"}, {2, "ENTITIES"}, {10, "1.5"}};
  EXPECT_EQ(lf.groups, want);
  EXPECT_EQ(crlf.groups, want);
  EXPECT_EQ(lf.fault, dxf::GroupFault::EndOfFile);
  EXPECT_EQ(lf.faultLine, 7);

  dxf::LineSource source(std::string_view(" 62\n  -7.6\n 40\n1e3\n"));
  dxf::GroupReader r(source);
  dxf::Group g;
  ASSERT_TRUE(r.next(g));
  EXPECT_EQ(g.integer, -8);
  ASSERT_TRUE(r.next(g));
  EXPECT_EQ(g.number, 1000);
  EXPECT_EQ(r.line(), 4);
}

TEST(DxfGroupReader, ValueIsCutAt127Characters) {
  const std::string longValue(300, 'x');
  const GroupRun run = readGroups("1\n" + longValue + "\n");
  ASSERT_EQ(run.groups.size(), 1u);
  EXPECT_EQ(run.groups[0].second, std::string(127, 'x'));
}

struct FaultCase {
  const char* name;
  const char* image;
  dxf::GroupFault fault;
  long line;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DxfGroupFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DxfGroupFaults, NameTheLine) {
  const GroupRun run = readGroups(GetParam().image);
  EXPECT_EQ(run.fault, GetParam().fault);
  EXPECT_EQ(run.faultLine, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfGroupFaults,
    ::testing::Values(FaultCase{"CodeNotInteger", "0\nSECTION\nabc\nx\n", dxf::GroupFault::BadCode, 3},
                      FaultCase{"CodeWithFraction", "0\nSECTION\n1.5\nx\n", dxf::GroupFault::BadCode, 3},
                      FaultCase{"CodeBeyondInt", "99999999999\nx\n", dxf::GroupFault::BadCode, 1},
                      FaultCase{"EmptyCodeLine", "0\nA\n\nB\n", dxf::GroupFault::BadCode, 3},
                      FaultCase{"ValueMissing", "0\nSECTION\n2", dxf::GroupFault::EndOfFile, 4},
                      FaultCase{"CodeBelowInt", "-2147483649\nx\n", dxf::GroupFault::BadCode, 1}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

struct ValueCase {
  const char* name;
  const char* image;  // one group
  int code;
  double number;
  int integer;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DxfGroupValues : public ::testing::TestWithParam<ValueCase> {};

// A value line is never damage: what is no number reads as 0, and the rounded integer keeps 32 bits
// (beyond them it is 0, from 2^31 on it runs into the negative ones).
TEST_P(DxfGroupValues, ReadWithoutFault) {
  const ValueCase& c = GetParam();
  dxf::LineSource source{std::string_view(c.image)};
  dxf::GroupReader r(source);
  dxf::Group g;
  ASSERT_TRUE(r.next(g));
  EXPECT_EQ(g.code, c.code);
  EXPECT_EQ(g.number, c.number);
  EXPECT_EQ(g.integer, c.integer);
  EXPECT_FALSE(r.next(g));
  EXPECT_EQ(r.fault(), dxf::GroupFault::EndOfFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfGroupValues,
    ::testing::Values(ValueCase{"NotANumber", "10\nabc\n", 10, 0, 0},
                      ValueCase{"EmptyNumber", "40\n\n", 40, 0, 0},
                      ValueCase{"TrailingWord", "62\n5 red\n", 62, 0, 0},
                      ValueCase{"LowestInteger", "70\n-2147483648\n", 70, -2147483648.0, INT32_MIN},
                      ValueCase{"HighestInteger", "70\n2147483647\n", 70, 2147483647.0, INT32_MAX},
                      ValueCase{"PastTheHighest", "70\n2147483648\n", 70, 2147483648.0, INT32_MIN},
                      ValueCase{"CountBeyond32Bits", "70\n4294967296\n", 70, 4294967296.0, 0},
                      ValueCase{"HugeCount", "90\n1e40\n", 90, 1e40, 0},
                      ValueCase{"BelowTheLowest", "62\n-2147483649\n", 62, -2147483649.0, 0},
                      ValueCase{"HalfRoundsAway", "71\n-2.5\n", 71, -2.5, -3},
                      ValueCase{"LowestCode", "-2147483648\n1\n", INT32_MIN, 0, 0}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.name); });

// The file form refills its buffer: lines across the buffer's end and a line longer than the buffer.
TEST(DxfGroupReader, FileSourceAcrossTheBuffer) {
  TempDir dir;
  std::string image;
  const size_t padding = dxf::LineSource::kBufferSize - 5;
  image += "999\n" + std::string(padding, 'c') + "\n";  // ends just past the buffer's end
  image += "1\n" + std::string(3 * dxf::LineSource::kBufferSize, 'v') + "\r\n";
  image += "  8\r\nLayer\r\n";
  const std::string path = dir.write("big.dxf", image);
  dxf::LineSource source(std::fopen(path.c_str(), "rb"));
  const GroupRun run = readGroups(source);
  ASSERT_EQ(run.groups.size(), 3u);
  EXPECT_EQ(run.groups[0].second, std::string(127, 'c'));
  EXPECT_EQ(run.groups[1].second, std::string(127, 'v'));
  EXPECT_EQ(run.groups[2], (std::pair<int, std::string>{8, "Layer"}));
  EXPECT_EQ(run.faultLine, 7);
}

// ---- import --------------------------------------------------------------------------------------------

void expectNear(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// The point halfway along the counter-clockwise arc of a record.
Point2 arcMiddle(const ConstArcView& a) {
  const Point2 c = a.centre(), s = a.start(), e = a.end();
  const double r = std::hypot(s.x - c.x, s.y - c.y);
  const double from = std::atan2(s.y - c.y, s.x - c.x);
  double sweep = std::atan2(e.y - c.y, e.x - c.x) - from;
  if (sweep <= 0) sweep += 2 * kPi;
  return {c.x + r * std::cos(from + sweep / 2), c.y + r * std::sin(from + sweep / 2)};
}


// CR LF line ends, and a UTF-8 byte-order mark before the first line, give the records of the plain file.
TEST_F(DxfPlainImport, CrLfFileGivesTheSameRecords) {
  import("lines.dxf");
  std::vector<std::vector<uint8_t>> lf;
  for (EntityId e : inOrder()) lf.push_back(bytes(e));
  ASSERT_EQ(lf.size(), 4u);
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "CR LF" : "byte-order mark");
    clearDrawing(d());
    if (variant == 0) {
      import("lines_crlf.dxf");
    } else {
      EXPECT_EQ(importText("\xEF\xBB\xBF" + fixture("lines.dxf")).errorLine, 0);
    }
    std::vector<std::vector<uint8_t>> other;
    for (EntityId e : inOrder()) other.push_back(bytes(e));
    ASSERT_EQ(other.size(), lf.size());
    for (size_t i = 0; i < lf.size(); ++i) {
      // The index fields differ; the rest must not.
      EXPECT_TRUE(std::equal(lf[i].begin() + 8, lf[i].end(), other[i].begin() + 8, other[i].end())) << i;
    }
  }
}

TEST_F(DxfPlainImport, NamedLayersContinueAfterTheLastOneGiven) {
  names.set(745, "Walls");
  names.set(747, "Taken");
  import("lines.dxf");
  const auto e = inOrder();
  EXPECT_EQ(str(746), "Defpoints");  // the first empty name
  EXPECT_EQ(view(e[1]).layer(), 1);  // found
  EXPECT_EQ(view(e[3]).layer(), 4);  // after the last one given, past the taken 747
  EXPECT_EQ(str(748), "Doors");
}

// Every layer name outside the LAYER table is mapped, wherever it stands: the header's current layer, an
// entity of a BLOCKS section that is not read.
TEST_F(DxfPlainImport, LayerNamesOutsideTheSectionsReadAreMappedToo) {
  sv.setI(Int::DxfSettings, sv.i(Int::DxfSettings) & ~8);
  const std::string image =
      "0\nSECTION\n2\nHEADER\n9\n$CLAYER\n8\nWalls\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n8\nBlockLayer\n0\nLINE\n8\nInBlock\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nDoors\n11\n1\n0\nLINE\n8\nWalls\n11\n2\n0\nENDSEC\n0\nEOF\n";
  importText(image);
  EXPECT_EQ(str(745), "Walls");
  EXPECT_EQ(str(746), "BlockLayer");
  EXPECT_EQ(str(747), "InBlock");
  EXPECT_EQ(str(748), "Doors");
  EXPECT_EQ(findBlock(d(), "B"), -1);
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(view(e[0]).layer(), 4);
  EXPECT_EQ(view(e[1]).layer(), 1);
}

TEST_F(DxfPlainImport, ArcsAndCircles) {
  import("arcs.dxf");
  const auto e = inOrder();
  ASSERT_GE(e.size(), 3u);
  const ConstArcView circle(d().bytes(e[0]));
  EXPECT_TRUE(circle.isCircle());
  expectNear(circle.start(), 3, 1);
  const ConstArcView toFull(d().bytes(e[1]));
  EXPECT_FALSE(toFull.isCircle());
  expectNear(toFull.start(), 0, 1);
  EXPECT_EQ(toFull.end().x, 1);  // 360 degrees counts as 0: exactly cos 0
  EXPECT_EQ(toFull.end().y, 0);
  const ConstArcView quarter(d().bytes(e[2]));
  expectNear(quarter.start(), 1, 0);
  expectNear(quarter.end(), 0, 1);
  // The circle of thickness 2: outline at 0, copy at 2, and 65 joining lines.
  ASSERT_EQ(e.size(), 3u + 2 + 65);
  EXPECT_EQ(poly(e[3]).vertexCount(), 65);
  EXPECT_EQ(poly(e[3]).vertex(0).z, 0);
  EXPECT_EQ(poly(e[4]).vertex(10).z, 2);
  EXPECT_EQ(poly(e[5]).count(), 1);
  EXPECT_EQ(poly(e[5]).vertex(1).z, 2);
}

TEST_F(DxfPlainImport, FixedArcSegmentCountShapesTheOutlines) {
  sv.setI(Int::FixedArcSegments, 8);
  import("arcs.dxf");
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 3u + 2 + 9);
  EXPECT_EQ(poly(e[3]).vertexCount(), 9);
}

TEST_F(DxfPlainImport, SolidsTracesAndFaces) {
  sv.setR(Real::HatchSpacing, 7.5);
  import("solids.dxf");
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 5u + 2 + 4);
  EXPECT_EQ(poly(e[0]).count(), 2);
  EXPECT_EQ(poly(e[0]).hatchPattern(), 31);
  EXPECT_EQ(poly(e[0]).size(), 7.5f);
  // Corners 3 and 4 trade places, so the outline runs round.
  ASSERT_EQ(poly(e[1]).count(), 3);
  EXPECT_EQ(poly(e[1]).vertex(2).x, 1);
  EXPECT_EQ(poly(e[1]).vertex(2).y, 1);
  EXPECT_EQ(poly(e[1]).vertex(3).x, 0);
  EXPECT_EQ(poly(e[1]).vertex(3).y, 1);
  EXPECT_EQ(poly(e[2]).count(), 3);  // TRACE
  EXPECT_EQ(view(e[3]).classCode(), kClassPolyline3D);
  EXPECT_EQ(poly(e[3]).count(), 2);  // last two corners equal
  EXPECT_EQ(poly(e[4]).count(), 3);
  EXPECT_EQ(poly(e[4]).hatchPattern(), 31);
  // The raised triangle: closed outline, its copy at 3, a line from each of its four vertices.
  EXPECT_EQ(view(e[5]).classCode(), kClassPolyline3D);
  EXPECT_EQ(poly(e[5]).vertexCount(), 4);
  EXPECT_EQ(poly(e[5]).hatchPattern(), 0);
  EXPECT_EQ(poly(e[6]).vertex(0).z, 3);
  EXPECT_EQ(poly(e[7]).count(), 1);
}

TEST_F(DxfPlainImport, SolidWithoutFourthCornerIsATriangle) {
  importText("0\nSECTION\n2\nENTITIES\n0\nSOLID\n10\n1\n20\n1\n11\n2\n21\n1\n12\n2\n22\n2\n0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(poly(d().head).count(), 2);
}

TEST_F(DxfPlainImport, Polylines) {
  import("polylines.dxf");
  const auto e = inOrder();
  // closed: 4 vertices; bulged: arc, line, arc (pieces of fewer than two vertices give nothing);
  // 300 vertices: 256 + 45; 3D; mesh.
  ASSERT_EQ(e.size(), 1u + 3 + 2 + 1 + 1);
  EXPECT_EQ(poly(e[0]).vertexCount(), 4);
  expectNear({poly(e[0]).vertex(3).x, poly(e[0]).vertex(3).y}, 0, 0);

  const ConstArcView up(d().bytes(e[1]));
  ASSERT_EQ(view(e[1]).classCode(), kClassArc);
  expectNear(up.centre(), 1, 0);
  expectNear(up.start(), 0, 0);  // bulge 1: counter-clockwise from the first vertex
  expectNear(up.end(), 2, 0);
  EXPECT_EQ(view(e[1]).layer(), 2);  // the polyline's layer, after Defpoints
  EXPECT_EQ(poly(e[2]).count(), 1);
  const ConstArcView down(d().bytes(e[3]));
  ASSERT_EQ(view(e[3]).classCode(), kClassArc);
  expectNear(down.centre(), 2, 3);
  expectNear(down.start(), 2, 4);  // negative bulge: start and end swapped
  expectNear(down.end(), 2, 2);

  EXPECT_EQ(poly(e[4]).vertexCount(), 256);
  EXPECT_EQ(poly(e[5]).vertexCount(), 45);
  EXPECT_EQ(poly(e[5]).vertex(0).x, poly(e[4]).vertex(255).x);
  EXPECT_EQ(poly(e[5]).vertex(44).x, 299);

  EXPECT_EQ(view(e[6]).classCode(), kClassPolyline3D);
  EXPECT_EQ(poly(e[6]).vertex(2).z, 2);

  // Mesh of 3 x 3: one filled record, vertices reordered pairwise.
  const ConstPolylineView mesh = poly(e[7]);
  EXPECT_EQ(mesh.vertexCount(), 9);
  EXPECT_EQ(mesh.hatchPattern(), 31);
  std::vector<std::pair<double, double>> order;
  for (int i = 0; i < 9; ++i) order.emplace_back(mesh.vertex(i).x, mesh.vertex(i).y);
  // File order is (m, n) row by row; the swaps of i = 1..7 over v = i, i + 2, ... move the first
  // vertex after the first into the last place, and so on.
  std::vector<std::pair<double, double>> file;
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) file.emplace_back(m, n);
  std::vector<std::pair<double, double>> want = file;
  for (int i = 1; i <= 7; ++i)
    for (int v = i; v < 8; v += 2) std::swap(want[size_t(v)], want[size_t(v + 1)]);
  EXPECT_EQ(order, want);
}

TEST_F(DxfPlainImport, Texts) {
  sv.setI(Int::CurrentFont, 3);  // current font
  import("texts.dxf");
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 4u);
  const ConstTextView plain(d().bytes(e[0]));
  EXPECT_EQ(plain.text(), "Plain");
  expectNear(plain.alignmentPoint(), 1, 2);
  EXPECT_NEAR(plain.angle(), kPi / 2, 1e-12);
  EXPECT_EQ(plain.height(), 2.5);
  EXPECT_EQ(plain.charWidth(), 2.5);
  EXPECT_EQ(plain.flags(), 0x30);

  const ConstTextView centred(d().bytes(e[1]));
  expectNear(centred.alignmentPoint(), 5, 5);
  EXPECT_EQ(centred.hAlign(), 1);
  EXPECT_EQ(centred.vAlign(), 2);
  EXPECT_EQ(centred.charWidth(), 0.5);

  const ConstTextView backwards(d().bytes(e[2]));
  EXPECT_EQ(backwards.charWidth(), -2);
  EXPECT_EQ(backwards.height(), -2);

  const ConstTextView mtext(d().bytes(e[3]));
  EXPECT_EQ(mtext.text(), "First Second");
  EXPECT_EQ(mtext.flags() & 0x0F, 9);  // attachment 5: middle centre
  EXPECT_NEAR(mtext.angle(), kPi / 2, 1e-12);
}

TEST_F(DxfPlainImport, MtextCodesStayBeforeVersion14) {
  sv.setI(Int::DxfSettings, (sv.i(Int::DxfSettings) & 0xFF) | (12 << 8));
  import("texts.dxf");
  EXPECT_EQ(ConstTextView(d().bytes(ids().front())).text(), "\\A1;\\pxqc;First\\PSecond");
}


// LWPOLYLINE bulges make arcs as those of POLYLINE do, the closing segment's too; mirrored, they turn.
TEST_F(DxfPlainImport, LwpolylineBulgesMakeArcs) {
  const std::string image =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLWPOLYLINE\n90\n3\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n10\n2\n20\n3\n"
      "0\nLWPOLYLINE\n90\n3\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n10\n2\n20\n3\n"
      "210\n0\n220\n0\n230\n-1\n"
      "0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n10\n2\n20\n0\n10\n2\n20\n2\n42\n-0.5\n"
      "0\nENDSEC\n0\nEOF\n";
  importText(image);
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 6u);
  ASSERT_EQ(view(e[0]).classCode(), kClassArc);
  const ConstArcView plain(d().bytes(e[0]));
  expectNear(plain.centre(), 1, 0);
  expectNear(plain.start(), 0, 0);
  expectNear(plain.end(), 2, 0);
  expectNear(arcMiddle(plain), 1, -1);
  ASSERT_EQ(poly(e[1]).vertexCount(), 2);
  EXPECT_EQ(poly(e[1]).vertex(1).y, 3);

  const ConstArcView mirrored(d().bytes(e[2]));
  expectNear(mirrored.centre(), -1, 0);
  expectNear(arcMiddle(mirrored), -1, -1);
  EXPECT_EQ(poly(e[3]).vertex(1).x, -2);

  // Closed, with the bulge on the closing segment: the pline of the straight sides, then that arc.
  ASSERT_EQ(poly(e[4]).vertexCount(), 3);
  ASSERT_EQ(view(e[5]).classCode(), kClassArc);
  const ConstArcView closing(d().bytes(e[5]));
  expectNear(closing.start(), 0, 0);
  expectNear(closing.end(), 2, 2);
}


TEST_F(DxfPlainImport, BlockDefinedAfterItsUserTakesASecondPass) {
  prompter.answers = {false};
  const DxfReadResult r = import("blocks.dxf");
  EXPECT_EQ(r.passes, 2);
  EXPECT_EQ(r.blocks, 4u);  // with the file's two empty layout blocks
  const int outer = findBlock(d(), "OUTER"), inner = findBlock(d(), "INNER");
  ASSERT_GE(outer, 0);
  ASSERT_GE(inner, 0);
  // Each definition went to the head of the list as it ended: OUTER, in the second pass, last.
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(d().blocks[size_t(inner)].base.x, 1);
  std::vector<int> classes;
  for (EntityId m = d().blocks[size_t(outer)].head; m != kNoEntity; m = d().next(m))
    classes.push_back(view(m).classCode());
  EXPECT_EQ(classes, (std::vector<int>{kClassInsert, kClassPolyline}));
  EXPECT_EQ(ConstInsertView(d().bytes(d().blocks[size_t(outer)].head)).blockLink(), uint32_t(inner));
  // The drawing: the insert of OUTER; MISSING is dropped after the question.
  ASSERT_EQ(ids().size(), 1u);
  const ConstInsertView ins(d().bytes(d().head));
  EXPECT_EQ(ins.blockLink(), uint32_t(outer));
  EXPECT_EQ(ins.xScale(), 2);
  EXPECT_EQ(ins.yScale(), 3);
  EXPECT_NEAR(ins.rotation(), kPi / 2, 1e-12);
  expectNear(ins.insertionPoint(), 10, 10);
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Question, kMsgUnknownBlock, "MISSING"}}));
}

TEST_F(DxfPlainImport, SecondImportSkipsDefinedBlocksUntilConfirmed) {
  prompter.answers = {false, false, true};
  import("blocks.dxf");
  prompter.prompts.clear();
  const DxfReadResult r = import("blocks.dxf");
  EXPECT_EQ(r.blocks, 0u);
  EXPECT_EQ(r.passes, 1);
  // The second question is confirmed, which switches the warning off for the rest of the import.
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Question, kMsgDuplicateBlock, "$Model_Space"},
                                                  {Prompter::Kind::Question, kMsgDuplicateBlock, "$Paper_Space"},
                                                  {Prompter::Kind::Question, kMsgUnknownBlock, "MISSING"}}));
  EXPECT_EQ(d().blocks.size(), 4u);
}

TEST_F(DxfPlainImport, BlockInsertingAnUndefinedBlockIsDroppedWithoutEndlessPasses) {
  const std::string image =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nLINE\n0\nENDBLK\n"
      "0\nBLOCK\n2\nGHOST\n0\nINSERT\n2\nNOWHERE\n0\nENDBLK\n"
      "0\nBLOCK\n2\nPLAIN\n0\nLINE\n11\n1\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n";
  const DxfReadResult r = importText(image);
  EXPECT_EQ(r.passes, 2);  // PLAIN was defined while two were skipped; the second pass adds nothing
  EXPECT_EQ(r.blocks, 1u);
  EXPECT_EQ(findBlock(d(), "SELF"), -1);
  EXPECT_EQ(findBlock(d(), "GHOST"), -1);
  ASSERT_EQ(findBlock(d(), "PLAIN"), 0);
  EXPECT_NE(d().blocks[0].head, kNoEntity);
}

// ---- definitions that insert blocks defined after them --------------------------------------------------

// A BLOCKS section from a list of definitions "NAME:ITEM ITEM ..." separated by ';'. An item inserts the
// block of that name, except "-" (a LINE) and "?" (a HATCH, which the log takes); a definition without
// items holds a LINE. The section stands after one empty section of the given name, so that the file
// reads the same whether that is HEADER or ENTITIES.
std::string definitionsFile(std::string_view definitions, std::string_view entities = "", std::string_view first = "HEADER") {
  std::string out = "0\nSECTION\n2\n" + std::string(first) + "\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
  std::stringstream defs{std::string(definitions)};
  std::string def;
  while (std::getline(defs, def, ';')) {
    const size_t colon = def.find(':');
    out += "0\nBLOCK\n2\n" + def.substr(0, colon) + "\n10\n0\n20\n0\n";
    std::stringstream items(colon == std::string::npos ? std::string() : def.substr(colon + 1));
    std::string item;
    bool any = false;
    while (items >> item) {
      any = true;
      if (item == "-") out += "0\nLINE\n8\nWALL\n10\n0\n20\n0\n11\n1\n21\n1\n";
      else if (item == "?") out += "0\nHATCH\n8\nFLOOR\n";
      else out += "0\nINSERT\n2\n" + item + "\n10\n1\n20\n2\n";
    }
    if (!any) out += "0\nLINE\n11\n1\n";
    out += "0\nENDBLK\n";
  }
  out += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  std::stringstream inserts{std::string(entities)};
  std::string name;
  while (inserts >> name) out += "0\nINSERT\n2\n" + name + "\n10\n5\n20\n5\n";
  return out + "0\nENDSEC\n0\nEOF\n";
}

// The block list in its order: each definition with what its members insert ("-" for anything else), in
// member order.
std::string blockList(const Drawing& d) {
  std::string out;
  for (const BlockDefinition& b : d.blocks) {
    if (b.erased) continue;
    out += (out.empty() ? "" : " ") + b.name + "(";
    for (EntityId m = b.head; m != kNoEntity; m = d.next(m)) {
      const ConstInsertView v(d.bytes(m));
      out += m == b.head ? "" : " ";
      out += v.isInsert() && v.blockLink() < d.blocks.size() ? d.blocks[v.blockLink()].name : "-";
    }
    out += ")";
  }
  return out;
}

struct ChainCase {
  const char* name;
  const char* definitions;
  const char* blocks;  // the block list afterwards
  int passes;
  std::vector<Prompt> prompts = {};
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class DxfLaterBlocks : public DxfPlainImport, public ::testing::WithParamInterface<ChainCase> {};

// Each definition goes to the head of the list at its ENDBLK; one that inserts a block not yet defined
// is skipped and read again by the next pass, until a pass defines none or skips none.
TEST_P(DxfLaterBlocks, TakeTheOrderOfRepeatedPasses) {
  const ChainCase& c = GetParam();
  const DxfReadResult r = importText(definitionsFile(c.definitions));
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_EQ(blockList(d()), c.blocks);
  EXPECT_EQ(r.passes, c.passes);
  EXPECT_EQ(prompter.prompts, c.prompts);
}

const Prompt kDuplicateA{Prompter::Kind::Question, kMsgDuplicateBlock, "A"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfLaterBlocks,
    ::testing::Values(
        ChainCase{"ChainDefinedBeforeUse", "C;B:C;A:B", "A(B) B(C) C(-)", 1},
        ChainCase{"ChainDefinedAfterUse", "A:B;B:C;C", "A(B) B(C) C(-)", 3},
        ChainCase{"ChainInBothDirections", "B:C;D;A:B;C:D", "A(B) B(C) C(D) D(-)", 2},
        ChainCase{"DiamondRootFirst", "A:B C;B:D;C:D;D", "A(C B) C(D) B(D) D(-)", 3},
        ChainCase{"DiamondRootLast", "B:D;C:D;D;A:B C", "A(C B) C(D) B(D) D(-)", 2},
        ChainCase{"Cycle", "A:B;B:A;P", "P(-)", 2},
        ChainCase{"CycleHoldsUpItsUsers", "C:A;A:B;B:A;P;Q:P", "Q(P) P(-)", 2},
        ChainCase{"MissingBlock", "A:X;B:A;P", "P(-)", 2},
        ChainCase{"InsertsItself", "S:S;P", "P(-)", 2},
        ChainCase{"NothingDefinedInTheFirstPass", "A:B;B:X", "", 1},
        // The skipped first A is refused silently on the second pass: the plain one came first.
        ChainCase{"LaterNamesakeDefinedFirst", "A:Z;A;Z", "Z(-) A(-)", 2},
        ChainCase{"EarlierNamesakeOfTheSamePassWins", "A:Y;A:Z;Z;Y:Z", "A(Y) Y(Z) Z(-)", 2},
        ChainCase{"NamesakeOfAnEarlierPassWins", "A:B;B:C;A:C;C", "A(C) B(C) C(-)", 3},
        // Only the first pass asks about a name already defined.
        ChainCase{"NamesakesAreQuestionedInTheFirstPassOnly", "A:Z;A;Z;A", "Z(-) A(-)", 2, {kDuplicateA}}),
    [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

// The records of the main list and of every definition, with the link and the running number cleared
// (they depend on the store, not on the file).
std::vector<std::vector<uint8_t>> records(const Drawing& d) {
  std::vector<std::vector<uint8_t>> out;
  const auto add = [&](EntityId e) {
    const auto b = d.bytes(e);
    std::vector<uint8_t> r(b.begin(), b.end());
    std::fill(r.begin(), r.begin() + 8, 0);
    out.push_back(std::move(r));
  };
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) add(e);
  for (const BlockDefinition& b : d.blocks)
    for (EntityId e = b.head; e != kNoEntity; e = d.next(e)) add(e);
  return out;
}

// A section read before the blocks makes the reader go over the file again for every pass; an empty one
// changes nothing else. Random sets of definitions (repeated names, cycles, missing blocks, unknown
// entities in the log) must come out the same both ways.
TEST_F(DxfPlainImport, LaterDefinitionsMatchReadingTheFileAgain) {
  const char* blockNames[] = {"A", "B", "C", "D", "E", "F", "X"};
  uint32_t seed = 12345;
  const auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int multiPass = 0;
  for (int round = 0; round < 500; ++round) {
    std::string chain, entities;
    const uint32_t definitions = 1 + next(9);
    for (uint32_t k = 0; k < definitions; ++k) {
      chain += (k ? ";" : "") + std::string(blockNames[next(6)]) + ":";
      for (uint32_t items = next(4); items > 0; --items) {
        const uint32_t pick = next(10);
        chain += " " + std::string(pick < 7 ? blockNames[pick] : pick == 7 ? "?" : "-");
      }
    }
    for (uint32_t k = next(3); k > 0; --k) entities += std::string(blockNames[next(7)]) + " ";
    struct Outcome {
      DxfReadResult r;
      std::string blocks, log, layers;
      std::vector<std::vector<uint8_t>> records;
      std::vector<Prompt> prompts;
    };
    const auto importAs = [&](std::string_view first) {
      clearDrawing(d());
      prompter.prompts.clear();
      for (int n = 745; n <= 999; ++n) names.set(n, "");
      Outcome o;
      o.r = importText(definitionsFile(chain, entities, first));
      o.blocks = blockList(d());
      o.records = records(d());
      o.log = o.r.log;
      o.layers = str(745) + "," + str(746);
      o.prompts = prompter.prompts;
      return o;
    };
    const Outcome reread = importAs("ENTITIES");
    const Outcome once = importAs("HEADER");
    SCOPED_TRACE(chain + " | " + entities);
    ASSERT_EQ(once.blocks, reread.blocks);
    ASSERT_EQ(once.r.passes, reread.r.passes);
    ASSERT_EQ(once.r.blocks, reread.r.blocks);
    ASSERT_EQ(once.r.entities, reread.r.entities);
    ASSERT_EQ(once.records, reread.records);
    ASSERT_EQ(once.log, reread.log);
    ASSERT_EQ(once.layers, reread.layers);
    ASSERT_EQ(once.prompts, reread.prompts);
    multiPass += once.r.passes > 2;
  }
  EXPECT_GT(multiPass, 20);  // the sets do reach chains of three passes and more
}

// An entity between definitions is read again, and stored again, by every pass.
TEST_F(DxfPlainImport, EntitiesBetweenDefinitionsComeOncePerPass) {
  std::string image = definitionsFile("A:B;B:C;C");
  const size_t second = image.find("0\nBLOCK\n2\nB\n");
  image.insert(second, "0\nLINE\n11\n1\n");
  const DxfReadResult r = importText(image);
  EXPECT_EQ(r.passes, 3);
  EXPECT_EQ(blockList(d()), "A(B) B(C) C(-)");
  EXPECT_EQ(ids().size(), 3u);
}

// A file read again for its definitions is read 16 times at the most: the definitions still skipped by
// then stay undefined, and the drawing's insert of one is an unknown block.
TEST_F(DxfPlainImport, ReadingsForLaterDefinitionsAreBounded) {
  std::string chain;
  for (int i = 0; i < 20; ++i) chain += "A" + std::to_string(i) + ":A" + std::to_string(i + 1) + ";";
  chain += "A20";
  const DxfReadResult r = importText(definitionsFile(chain, "A0 A5", "ENTITIES"));
  EXPECT_EQ(r.passes, 16);
  std::string expected;
  for (int i = 5; i < 20; ++i) expected += "A" + std::to_string(i) + "(A" + std::to_string(i + 1) + ") ";
  EXPECT_EQ(blockList(d()), expected + "A20(-)");
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Question, kMsgUnknownBlock, "A0"}}));
  EXPECT_EQ(ids().size(), 1u);  // the insert of A5
}

TEST_F(DxfPlainImport, DimensionAndShapeOfAFile) {
  const DxfReadResult r = import("dimensions.dxf");
  EXPECT_EQ(r.errorLine, 0);
  const int block = findBlock(d(), "*D1");
  ASSERT_GE(block, 0);
  EXPECT_NE(d().blocks[size_t(block)].head, kNoEntity);
  ASSERT_EQ(ids().size(), 1u);
  const ConstInsertView ins(d().bytes(d().head));
  EXPECT_EQ(ins.blockLink(), uint32_t(block));
  EXPECT_EQ(ins.xScale(), 1);
  EXPECT_EQ(ins.yScale(), 1);
  // The shape names no block.
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Question, kMsgUnknownBlock, "BOLT"}}));
}

// A dimension's 41 is its text's line spacing and 42 its measurement: neither scales the insert.
TEST_F(DxfPlainImport, DimensionBecomesAnUnscaledInsertOfItsBlock) {
  const std::string image =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\n*D0\n10\n0\n20\n0\n0\nLINE\n11\n25\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nDIMENSION\n2\n*D0\n10\n9\n20\n9\n12\n0\n22\n0\n41\n1.5\n42\n25\n50\n30\n"
      "0\nENDSEC\n0\nEOF\n";
  importText(image);
  ASSERT_EQ(ids().size(), 1u);
  const ConstInsertView ins(d().bytes(d().head));
  EXPECT_EQ(ins.blockLink(), uint32_t(findBlock(d(), "*D0")));
  EXPECT_EQ(ins.xScale(), 1);
  EXPECT_EQ(ins.yScale(), 1);
  EXPECT_EQ(ins.rotation(), 0);
  expectNear(ins.insertionPoint(), 0, 0);
}

TEST_F(DxfPlainImport, LayersRunOutToLayerZero) {
  for (int n = 745; n <= 999; ++n) names.set(n, "L" + std::to_string(n));
  import("lines.dxf");
  for (EntityId e : ids()) EXPECT_EQ(view(e).layer(), view(e).classCode() == kClassPolyline && poly(e).count() == 1 ? 12 : 0);
}


TEST_F(DxfPlainImport, InsertCarriesItsAttributes) {
  names.set(2, "stale");
  import("attributes.dxf");
  const int b = findBlock(d(), "TAGGED");
  ASSERT_GE(b, 0);
  // Attribute definitions first, in file order.
  std::vector<std::string> tags;
  for (EntityId m = d().blocks[size_t(b)].head; m != kNoEntity; m = d().next(m))
    tags.push_back(view(m).classCode() == kClassAtrdef ? std::string(ConstAtrdefView(d().bytes(m)).tag()) : "-");
  EXPECT_EQ(tags, (std::vector<std::string>{"NAME", "KIND", "-"}));
  const ConstAtrdefView kindDef(d().bytes(d().next(d().blocks[size_t(b)].head)));
  EXPECT_FALSE(kindDef.isVariable());
  EXPECT_EQ(kindDef.defaultValue(), "fixed");
  const ConstAtrdefView nameDef(d().bytes(d().blocks[size_t(b)].head));
  EXPECT_EQ(nameDef.prompt(), "Name?");
  EXPECT_EQ(nameDef.attributeFlags(), 0x7F);

  ASSERT_EQ(ids().size(), 1u);
  const ConstInsertView ins(d().bytes(d().head));
  ASSERT_EQ(ins.attributeCount(), 2);
  EXPECT_EQ(ins.attributeValue(0), "Pump 7");
  EXPECT_EQ(ins.attributeValue(1), "");
  expectNear(ins.attributePosition(0), 10, 1);
  expectNear(ins.attributePosition(1), 10, 2);  // from the definition, no ATTRIB
  EXPECT_EQ(str(1), "Pump 7");
  EXPECT_EQ(str(2), "");
}

// What the file puts into the string variables is data, never program lines: the attribute values (and
// the variables emptied for them) and the names given to new layers; a name the program stored stays its own.
TEST_F(DxfPlainImport, ValuesFromTheFileAreDataLines) {
  import("attributes.dxf");
  EXPECT_TRUE(names.isData(1));
  EXPECT_TRUE(names.isData(2));  // emptied, no ATTRIB for it
  EXPECT_EQ(str(1), "Pump 7");
  names.set(745, "Walls");
  import("lines.dxf");
  EXPECT_FALSE(names.isData(745));
  EXPECT_TRUE(names.isData(746));
  EXPECT_EQ(str(746), "Defpoints");
}

TEST_F(DxfPlainImport, LayerTableSetsColourOffAndLineType) {
  names.set(486, "/DASHDOT/DASHED/");
  import("layers.dxf");
  const int red = 2, hidden = 3, dashed = 4;  // Defpoints is 1
  EXPECT_EQ(str(744 + red), "Red");
  EXPECT_EQ(str(744 + hidden), "Hidden");
  EXPECT_EQ(str(744 + dashed), "Dashed");
  EXPECT_EQ(layerWord(sv, red), 0x00010101u);
  EXPECT_EQ(layerWord(sv, hidden), kLayerOff | 0x00010105u);
  EXPECT_EQ(layerWord(sv, dashed), 0x00030104u);
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(poly(d().head).lineType(), 3);
  EXPECT_EQ(view(d().head).layer(), dashed);
}

TEST_F(DxfPlainImport, LayerTableIsLeftWhenItsBitIsOff) {
  sv.setI(Int::DxfSettings, sv.i(Int::DxfSettings) & ~4);
  import("layers.dxf");
  EXPECT_EQ(layerWord(sv, 1), 0x00010101u);
  EXPECT_EQ(str(745), "Dashed");  // named by the line alone
}

TEST_F(DxfPlainImport, Utf8TextsBecomeWindows1250) {
  import("unicode.dxf");
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(ConstTextView(d().bytes(d().head)).text(), fromUtf8("Žluťoučký kůň"));
  EXPECT_EQ(str(746), fromUtf8("Vrstva č. 1"));
}

TEST_F(DxfPlainImport, EscapedCharactersOfOlderFilesBecomeWindows1250) {
  importText("0\nSECTION\n2\nENTITIES\n0\nTEXT\n40\n1\n1\nK\\U+016Fn \\U+00\n0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(ConstTextView(d().bytes(d().head)).text(), fromUtf8("Kůn \\U+00"));
}







// Every cut of a file at a line end stops with message 121 naming the line after the cut, and keeps what
// was complete before it.
TEST_F(DxfPlainImport, TruncationAtEveryLine) {
  const std::string image = fixture("polylines.dxf");
  std::vector<size_t> ends;
  for (size_t i = 0; i < image.size(); ++i)
    if (image[i] == '\n') ends.push_back(i + 1);
  ASSERT_GT(ends.size(), 100u);
  for (size_t k = 0; k + 1 < ends.size(); ++k) {
    clearDrawing(d());
    prompter.prompts.clear();
    const DxfReadResult r = importText(image.substr(0, ends[k]));
    EXPECT_DRAWING_SOUND(drawing);
    ASSERT_EQ(r.errorLine, long(k + 2)) << "cut after line " << k + 1;
    ASSERT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Error, kMsgDxfError, std::to_string(k + 2)}}));
  }
  clearDrawing(d());
  EXPECT_EQ(importText(image).errorLine, 0);
  EXPECT_DRAWING_SOUND(drawing);
}

TEST_F(DxfPlainImport, DamageKeepsWhatWasReadBefore) {
  const std::string head = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
  const std::string image = head + "0\nLINE\n1O\n5\n0\nENDSEC\n0\nEOF\n";
  const DxfReadResult r = importText(image);
  EXPECT_EQ(r.errorLine, 17);
  EXPECT_EQ(ids().size(), 1u);
  EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Error, kMsgDxfError, "17"}}));

}

// A value that is no number, or no 32-bit integer, is read as such a value and the import goes on.
TEST_F(DxfPlainImport, BadValuesAreReadAndTheImportGoesOn) {
  const std::string image =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n10\nabc\n20\n2\n11\n3\n21\n4\n62\n-2147483648\n"
      "0\nLWPOLYLINE\n90\n1e300\n10\n1\n20\n1\n10\n2\n20\nx\n62\n4294967295\n"
      "0\nLINE\n11\n1\n62\n-3\n0\nENDSEC\n0\nEOF\n";
  const DxfReadResult r = importText(image);
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_TRUE(prompter.prompts.empty());
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 3u);
  const auto at = [&](EntityId id, int i) { return Point2{poly(id).vertex(i).x, poly(id).vertex(i).y}; };
  expectNear(at(e[0], 0), 0, 2);
  expectNear(at(e[0], 1), 3, 4);
  EXPECT_EQ(view(e[0]).colour(), 0);  // the lowest integer's magnitude 2^31 keeps no byte
  ASSERT_EQ(poly(e[1]).count(), 1);  // two vertices
  expectNear(at(e[1], 1), 2, 0);
  EXPECT_EQ(view(e[1]).colour(), 1);  // 4294967295 is -1 in 32 bits
  EXPECT_EQ(view(e[2]).colour(), 3);
}

// ---- mirrored entities ---------------------------------------------------------------------------------

// mirrored.expect: per line a name and the world points ezdxf computes for that entity, three numbers each.
std::map<std::string, std::vector<Vertex3>> expectedPoints() {
  std::map<std::string, std::vector<Vertex3>> out;
  std::istringstream in(fixture("mirrored.expect"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    Vertex3 v;
    while (words >> v.x >> v.y >> v.z) out[name].push_back(v);
  }
  return out;
}

void expectNear(Point2 p, const Vertex3& v) { expectNear(p, v.x, v.y); }

// A text's baseline and upward direction as the record places them: the height's sign turns the latter.
void expectDirections(double angle, double height, const Vertex3& baseline, const Vertex3& up) {
  EXPECT_NEAR(std::cos(angle), baseline.x, 1e-9);
  EXPECT_NEAR(std::sin(angle), baseline.y, 1e-9);
  const double sign = height < 0 ? -1 : 1;
  EXPECT_NEAR(-sign * std::sin(angle), up.x, 1e-9);
  EXPECT_NEAR(sign * std::cos(angle), up.y, 1e-9);
}

TEST_F(DxfPlainImport, MirroredEntitiesLandWhereTheirObjectSystemPutsThem) {
  const auto want = expectedPoints();
  ASSERT_EQ(want.size(), 10u);
  import("mirrored.dxf");
  const auto e = inOrder();
  // arc; circle of thickness 2 (outline, copy, 65 joins); lwpolyline; bulged polyline (arc, line); text;
  // centred text; mtext; insert; solid; ellipse.
  ASSERT_EQ(e.size(), 1u + 67 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 1);
  size_t i = 0;

  {  // ARC 30..120 degrees: in the world from the file's end to its start, through the same middle.
    SCOPED_TRACE("arc");
    const auto& w = want.at("arc");
    const ConstArcView a(d().bytes(e[i++]));
    expectNear(a.centre(), w[0]);
    expectNear(a.start(), w[3]);
    expectNear(a.end(), w[1]);
    expectNear(arcMiddle(a), w[2]);
  }
  {  // CIRCLE raised by its thickness along the extrusion direction: downwards.
    SCOPED_TRACE("circle");
    const Vertex3& c = want.at("circle")[0];
    const ConstPolylineView outline = poly(e[i]), copy = poly(e[i + 1]);
    ASSERT_EQ(outline.vertexCount(), 65);
    for (int k = 0; k < 65; k += 16) {
      EXPECT_NEAR(std::hypot(outline.vertex(k).x - c.x, outline.vertex(k).y - c.y), 1, 1e-9);
      EXPECT_EQ(outline.vertex(k).z, 0);
      EXPECT_NEAR(copy.vertex(k).z, c.z, 1e-12);
    }
    i += 67;
  }
  {
    SCOPED_TRACE("lwpolyline");
    const auto& w = want.at("lwpolyline");
    const ConstPolylineView p = poly(e[i++]);
    ASSERT_EQ(p.vertexCount(), 3);
    for (int k = 0; k < 3; ++k) expectNear({p.vertex(k).x, p.vertex(k).y}, w[size_t(k)]);
  }
  {  // The bulge turns with the mirror: the arc bends to the same side as in the file's own picture.
    SCOPED_TRACE("polyline");
    const auto& w = want.at("polyline");
    ASSERT_EQ(view(e[i]).classCode(), kClassArc);
    const ConstArcView a(d().bytes(e[i++]));
    expectNear(a.centre(), w[3]);
    expectNear(arcMiddle(a), w[4]);
    const bool forwards = std::hypot(a.start().x - w[0].x, a.start().y - w[0].y) < 1e-9;
    expectNear(forwards ? a.end() : a.start(), w[1]);
    const ConstPolylineView rest = poly(e[i++]);
    ASSERT_EQ(rest.vertexCount(), 2);
    expectNear({rest.vertex(0).x, rest.vertex(0).y}, w[1]);
    expectNear({rest.vertex(1).x, rest.vertex(1).y}, w[2]);
  }
  {
    SCOPED_TRACE("text");
    const auto& w = want.at("text");
    const ConstTextView t(d().bytes(e[i++]));
    expectNear(t.alignmentPoint(), w[0]);
    expectDirections(t.angle(), t.height(), w[1], w[2]);
    EXPECT_EQ(std::fabs(t.height()), 1.5);
    EXPECT_EQ(t.charWidth(), 1.5);
  }
  {
    SCOPED_TRACE("centred");
    const ConstTextView t(d().bytes(e[i++]));
    expectNear(t.alignmentPoint(), want.at("centred")[0]);
    EXPECT_EQ(t.hAlign(), 1);
    EXPECT_EQ(t.vAlign(), 2);
  }
  {  // MTEXT: the insertion point lies in the world, its rotation in the object system.
    SCOPED_TRACE("mtext");
    const auto& w = want.at("mtext");
    const ConstTextView t(d().bytes(e[i++]));
    expectNear(t.alignmentPoint(), w[0]);
    expectDirections(t.angle(), t.height(), w[1], w[2]);
  }
  {  // INSERT: block points through the insert's own placement end where ezdxf's block matrix puts them.
    SCOPED_TRACE("insert");
    const auto& w = want.at("insert");
    const ConstInsertView ins(d().bytes(e[i++]));
    const int b = findBlock(d(), "ARROW");
    ASSERT_GE(b, 0);
    EXPECT_EQ(ins.blockLink(), uint32_t(b));
    const InsertPlacement t = insertPlacement(ins, d().blocks[size_t(b)].base);
    expectNear(t({0, 0}), w[0]);
    expectNear(t({2, 0}), w[1]);
    expectNear(t({0, 1}), w[2]);
    ASSERT_EQ(ins.attributeCount(), 1);
    EXPECT_EQ(ins.attributeValue(0), "value");
    expectNear(ins.attributePosition(0), w[3]);
  }
  {  // SOLID: ezdxf too gives the corners round the outline (1, 2, 4, 3).
    SCOPED_TRACE("solid");
    const auto& w = want.at("solid");
    const ConstPolylineView p = poly(e[i++]);
    ASSERT_EQ(p.vertexCount(), 4);
    for (int k = 0; k < 4; ++k) expectNear({p.vertex(k).x, p.vertex(k).y}, w[size_t(k)]);
  }
  {  // ELLIPSE: its minor axis stands on the other side of the major one.
    SCOPED_TRACE("ellipse");
    const auto& w = want.at("ellipse");
    const ConstPolylineView p = poly(e[i++]);
    ASSERT_EQ(p.vertexCount(), 65);
    expectNear({p.vertex(0).x, p.vertex(0).y}, w[0]);
    expectNear({p.vertex(32).x, p.vertex(32).y}, w[1]);
    expectNear({p.vertex(64).x, p.vertex(64).y}, w[2]);
  }
}

// A whole-circle ARC (0..360) and a CIRCLE stay circles when mirrored; a mirrored DIMENSION's block lies
// in the dimension's object system, so its insert mirrors it.
TEST_F(DxfPlainImport, MirroredCirclesAndDimensions) {
  const std::string mirror = "210\n0\n220\n0\n230\n-1\n";
  const std::string image =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\n*D0\n10\n0\n20\n0\n0\nLINE\n11\n25\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nARC\n10\n2\n20\n1\n40\n3\n50\n0\n51\n360\n" + mirror +
      "0\nCIRCLE\n10\n2\n20\n1\n40\n3\n" + mirror +
      "0\nDIMENSION\n2\n*D0\n12\n4\n22\n1\n" + mirror + "0\nENDSEC\n0\nEOF\n";
  importText(image);
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    const ConstArcView a(d().bytes(e[size_t(k)]));
    EXPECT_TRUE(a.isCircle()) << k;
    expectNear(a.centre(), -2, 1);
  }
  expectNear(ConstArcView(d().bytes(e[1])).start(), 1, 1);  // a circle starts at angle 0, as always
  const ConstInsertView ins(d().bytes(e[2]));
  const InsertPlacement t = insertPlacement(ins, {0, 0});
  expectNear(t({0, 0}), -4, 1);
  expectNear(t({25, 0}), -29, 1);
  EXPECT_EQ(ins.rotation(), 0);
}

// Only (0, 0, -1) is converted; any other direction, or one with a part that is not a number, imports as
// before.
TEST_F(DxfPlainImport, OtherExtrusionDirectionsImportUnconverted) {
  const char* directions[] = {"210\n1\n220\n0\n230\n0\n", "210\n0\n220\n0.6\n230\n-0.8\n",
                              "210\nnan\n220\n0\n230\n-1\n",
                              "230\n1\n"};
  for (const char* dir : directions) {
    clearDrawing(d());
    const std::string image = "0\nSECTION\n2\nENTITIES\n0\nARC\n10\n2\n20\n1\n40\n1\n50\n0\n51\n90\n" +
                              std::string(dir) + "0\nLWPOLYLINE\n10\n1\n20\n1\n10\n2\n20\n1\n" + dir +
                              "0\nENDSEC\n0\nEOF\n";
    EXPECT_EQ(importText(image).errorLine, 0) << dir;
    const auto e = inOrder();
    ASSERT_EQ(e.size(), 2u) << dir;
    const ConstArcView a(d().bytes(e[0]));
    expectNear(a.centre(), 2, 1);
    expectNear(a.start(), 3, 1);
    expectNear(a.end(), 2, 2);
    EXPECT_EQ(poly(e[1]).vertex(0).x, 1) << dir;
  }
}

// Angles and parameters far beyond one turn still give one outline, and quickly.
TEST_F(DxfPlainImport, HugeAnglesEndTheirArcs) {
  const std::string image =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n41\n1e300\n"
      "0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n41\ninf\n42\n-inf\n"
      "0\nARC\n10\n0\n20\n0\n40\n1\n50\n1e308\n51\n-1e308\n39\n1\n"
      "0\nARC\n10\n0\n20\n0\n40\n1\n50\n1e300\n51\n5\n38\n2\n0\nENDSEC\n0\nEOF\n";
  EXPECT_EQ(importText(image).errorLine, 0);
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 2u + 2 + 65 + 1);
  EXPECT_EQ(poly(e[0]).vertexCount(), 65);
  EXPECT_EQ(poly(e[1]).vertexCount(), 65);
}

// ---- versions and code pages ---------------------------------------------------------------------------

class DxfVersionTest : public DxfPlainImport, public ::testing::WithParamInterface<const char*> {};

// The same drawing as R12 and R2000 write it (in the code page; the R2000 file with CR LF) and as R2007
// and R2018 write it (UTF-8): the text and the layer name arrive as the same Windows-1250 bytes.
TEST_P(DxfVersionTest, CzechTextArrivesInWindows1250) {
  const DxfReadResult r = import(GetParam());
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_TRUE(prompter.prompts.empty());
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(poly(e[0]).count(), 1);
  EXPECT_EQ(ConstTextView(d().bytes(e[1])).text(), "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
  const int layer = view(e[1]).layer();
  EXPECT_EQ(view(e[0]).layer(), layer);
  EXPECT_EQ(str(744 + layer), "Vrstva \xE8. 1");
  EXPECT_EQ(r.log, "");
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfVersionTest,
                         ::testing::Values("czech_r12.dxf", "czech_r2000.dxf", "czech_r2007.dxf", "czech_r2018.dxf"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n(i.param);
                           return n.substr(6, n.size() - 10);
                         });

}  // namespace
}  // namespace vk::test
