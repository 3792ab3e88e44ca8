// vk-bench-dxflib FILE: the bare parse of a DXF file by dxflib, whose callbacks only count, for the DXF
// import benchmark. Prints "seconds entities peak_kib_over_start" on one line.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/proc_status.h"

namespace {

struct Counter : DL_CreationAdapter {
  long entities = 0;
  void addPoint(const DL_PointData&) override { ++entities; }
  void addLine(const DL_LineData&) override { ++entities; }
  void addArc(const DL_ArcData&) override { ++entities; }
  void addCircle(const DL_CircleData&) override { ++entities; }
  void addPolyline(const DL_PolylineData&) override { ++entities; }
  void addText(const DL_TextData&) override { ++entities; }
  void addInsert(const DL_InsertData&) override { ++entities; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vk-bench-dxflib FILE\n");
    return 2;
  }
  const long start = vk::bench::statusKib("VmRSS");
  Counter counter;
  DL_Dxf dxf;
  const auto t0 = std::chrono::steady_clock::now();
  if (!dxf.in(argv[1], &counter)) {
    std::fprintf(stderr, "vk-bench-dxflib: cannot read %s\n", argv[1]);
    return 1;
  }
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.6f %ld %ld\n", t, counter.entities, vk::bench::statusKib("VmHWM") - start);
  return 0;
}
