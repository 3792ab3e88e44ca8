// A generated ASCII DXF drawing for the import benchmark: a LAYER table of several layers, blocks with
// attribute definitions, and an ENTITIES section of lines, polylines (some with bulges), circles, arcs,
// texts and inserts (some with attributes), up to a given size. Written as R12 groups, which every reader
// under comparison accepts; the same seed gives the same file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace vk::bench {

// Builds the drawing by printing group pairs, a code line and then a value line, straight to an
// open stdio file. The tables and blocks go first, so that the layer and block names used by the
// entities are already defined. A loop then draws random entities and adds to the caller's tallies
// until the file position reaches the target. All random values come from one engine, so an extra
// or moved draw changes everything written after it. The tallies are added to and not reset, and
// vertices and attributes stay out of the entity total because they belong to a polyline or an
// insert.
struct DxfCounts {
  long lines = 0, polylines = 0, vertices = 0, circles = 0, arcs = 0, texts = 0, inserts = 0, attribs = 0;
  long entities() const { return lines + polylines + circles + arcs + texts + inserts; }
};

class DxfWriter {
 public:
  explicit DxfWriter(std::FILE* f) : f_(f) {}
  // The type of the value picks the overload and so the format: 0 is written as an integer, 0.0 as
  // 0.000000.
  void group(int code, const char* value) {
    std::fprintf(f_, "%3d\n%s\n", code, value);
  }
  void group(int code, double value) {
    std::fprintf(f_, "%3d\n%.6f\n", code, value);
  }
  void group(int code, int value) {
    std::fprintf(f_, "%3d\n%d\n", code, value);
  }
  // Code 10 gives groups 10, 20 and 30, code 11 gives 11, 21 and 31; z is always 0.
  void point(int code, double x, double y) {
    group(code, x);
    group(code + 10, y);
    group(code + 20, 0.0);
  }
  // The stream position counts text still in the stdio buffer, so no flush is needed.
  long bytes() const { return std::ftell(f_); }

 private:
  // Borrowed: writeBenchDxf opens and closes it.
  std::FILE* f_;
};

constexpr int kDxfLayers = 8, kDxfBlocks = 16;

inline std::string dxfLayerName(int k) { return "LAYER_" + std::to_string(k); }
inline std::string dxfBlockName(int k) { return "PART_" + std::to_string(k); }

// Writes the drawing to path until it holds about targetBytes; false when the file cannot be written.
inline bool writeBenchDxf(const std::string& path, long targetBytes, DxfCounts& counts, uint64_t seed = 20261218) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coord(0, 10000), small(1, 50), angle(0, 360), unit(0, 1);
  DxfWriter w(f);
  char text[64];

  w.group(0, "SECTION");
  w.group(2, "HEADER");
  w.group(9, "$ACADVER");
  w.group(1, "AC1009");
  w.group(0, "ENDSEC");

  w.group(0, "SECTION");
  w.group(2, "TABLES");
  w.group(0, "TABLE");
  w.group(2, "LTYPE");
  w.group(70, 2);
  for (const char* lt : {"CONTINUOUS", "DASHED"}) {
    w.group(0, "LTYPE");
    w.group(2, lt);
    w.group(70, 0);
    w.group(3, lt);
    w.group(72, 65);
    const bool dashed = lt[0] == 'D';
    w.group(73, dashed ? 2 : 0);
    // The pattern length is the sum of the dash and the gap without its sign: 0.5 + 0.25 = 0.75.
    w.group(40, dashed ? 0.75 : 0.0);
    if (dashed) {
      w.group(49, 0.5);
      w.group(49, -0.25);
    }
  }
  w.group(0, "ENDTAB");
  w.group(0, "TABLE");
  w.group(2, "LAYER");
  w.group(70, kDxfLayers);
  for (int k = 0; k < kDxfLayers; ++k) {
    w.group(0, "LAYER");
    w.group(2, dxfLayerName(k).c_str());
    w.group(70, 0);
    w.group(62, 1 + k);
    w.group(6, k % 3 == 2 ? "DASHED" : "CONTINUOUS");
  }
  w.group(0, "ENDTAB");
  w.group(0, "ENDSEC");

  w.group(0, "SECTION");
  w.group(2, "BLOCKS");
  for (int k = 0; k < kDxfBlocks; ++k) {
    const std::string name = dxfBlockName(k);
    w.group(0, "BLOCK");
    w.group(8, "0");
    w.group(2, name.c_str());
    // Flag 2 says that the block has attribute definitions, here the ATTDEF below.
    w.group(70, 2);
    w.point(10, 0, 0);
    w.group(3, name.c_str());
    for (int i = 0; i < 4; ++i) {
      w.group(0, "LINE");
      w.group(8, "0");
      w.point(10, i * 2.0, 0);
      w.point(11, i * 2.0 + 1.5, 3);
    }
    w.group(0, "CIRCLE");
    w.group(8, "0");
    w.point(10, 4, 4);
    // Radii run from 1.5 to 3.0, so no two blocks have the same geometry.
    w.group(40, 1.5 + k * 0.1);
    w.group(0, "ATTDEF");
    w.group(8, "0");
    w.point(10, 0, -2);
    w.group(40, 1.0);
    w.group(1, "?");
    w.group(3, "Part number");
    w.group(2, "NUMBER");
    w.group(70, 0);
    w.group(0, "ENDBLK");
    w.group(8, "0");
  }
  w.group(0, "ENDSEC");

  w.group(0, "SECTION");
  w.group(2, "ENTITIES");
  // The size is tested before each entity, so the file ends past the target by up to one entity
  // and the closing groups. A target smaller than the tables and blocks gives no entities.
  while (w.bytes() < targetBytes) {
    const std::string layer = dxfLayerName(static_cast<int>(rng() % kDxfLayers));
    const double x = coord(rng), y = coord(rng);
    // Twenty equal chances set the mix: 8 lines, 3 polylines, 3 circles, 2 arcs, 2 texts and 2
    // inserts.
    const unsigned kind = static_cast<unsigned>(rng() % 20);
    if (kind < 8) {
      w.group(0, "LINE");
      w.group(8, layer.c_str());
      w.point(10, x, y);
      w.point(11, x + small(rng), y + small(rng));
      ++counts.lines;
    } else if (kind < 11) {
      w.group(0, "POLYLINE");
      w.group(8, layer.c_str());
      // Announces the VERTEX records, which run up to SEQEND; the point after it is a placeholder.
      w.group(66, 1);
      w.point(10, 0, 0);
      const bool closed = kind == 10;
      w.group(70, closed ? 1 : 0);
      // 3 to 8 vertices.
      const int n = 3 + static_cast<int>(rng() % 6);
      for (int i = 0; i < n; ++i) {
        w.group(0, "VERTEX");
        w.group(8, layer.c_str());
        w.point(10, x + small(rng), y + small(rng));
        // Vertices 1, 4 and 7 get a bulge from -0.5 to 0.5, whose sign sets the side to which the
        // segment curves.
        if (i % 3 == 1) w.group(42, unit(rng) - 0.5);
        ++counts.vertices;
      }
      w.group(0, "SEQEND");
      w.group(8, layer.c_str());
      ++counts.polylines;
    } else if (kind < 14) {
      w.group(0, "CIRCLE");
      w.group(8, layer.c_str());
      w.point(10, x, y);
      w.group(40, small(rng));
      ++counts.circles;
    } else if (kind < 16) {
      w.group(0, "ARC");
      w.group(8, layer.c_str());
      w.point(10, x, y);
      w.group(40, small(rng));
      w.group(50, angle(rng));
      // Drawn independently of the start, so the end may be the smaller angle and the arc then
      // passes through 0.
      w.group(51, angle(rng));
      ++counts.arcs;
    } else if (kind < 18) {
      w.group(0, "TEXT");
      w.group(8, layer.c_str());
      w.point(10, x, y);
      w.group(40, 2.5);
      std::snprintf(text, sizeof text, "Label %lu", static_cast<unsigned long>(rng() % 100000));
      w.group(1, text);
      w.group(50, kind == 17 ? angle(rng) : 0.0);
      ++counts.texts;
    } else {
      const bool withAttribute = kind == 19;
      w.group(0, "INSERT");
      w.group(8, layer.c_str());
      if (withAttribute) w.group(66, 1);
      w.group(2, dxfBlockName(static_cast<int>(rng() % kDxfBlocks)).c_str());
      w.point(10, x, y);
      w.group(41, 1.0 + unit(rng));
      w.group(42, 1.0 + unit(rng));
      w.group(50, angle(rng));
      if (withAttribute) {
        w.group(0, "ATTRIB");
        w.group(8, layer.c_str());
        w.point(10, x, y - 2);
        w.group(40, 1.0);
        std::snprintf(text, sizeof text, "P-%lu", static_cast<unsigned long>(rng() % 10000));
        w.group(1, text);
        // The same tag as the block's ATTDEF, which ties the value to its definition.
        w.group(2, "NUMBER");
        w.group(70, 0);
        w.group(0, "SEQEND");
        w.group(8, layer.c_str());
        ++counts.attribs;
      }
      ++counts.inserts;
    }
  }
  w.group(0, "ENDSEC");
  w.group(0, "EOF");
  // Read before fclose, after which the stream may not be used; fclose comes first in the return
  // so that it runs even after an error, and its own result covers the last flush.
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace vk::bench
