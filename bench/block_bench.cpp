// vk-bench-blocks: ordering and purging chains of nested block definitions built directly in the block
// list, at several lengths in one run.
//   vk-bench-blocks [--quick] [--check] [N...]
// A chain of N definitions: B0 holds a line and B(i) inserts B(i-1). It is built in two list orders:
// "used first" (B0 heads the list, as a file defines nested blocks) and "users first" (B(N-1) heads it,
// as `block` leaves a chain made one definition at a time). For each order and length the tool times
// orderBlocks alone on a fresh chain, then purge on a fresh chain with an empty drawing (every definition
// goes, one per pass) and on one whose drawing inserts B(N-1) (every definition stays). Each is timed once.
// --check exits 1 when a purge of the longest chain takes over a second, or when a purge removed the
// wrong number of definitions or left a link to a wrong one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/session.h"
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/blocks.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "drawing/store_ops.h"

namespace {

constexpr double kTargetSeconds = 1;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

vk::EntityId record(vk::Session& s, const std::vector<uint8_t>& bytes) {
  const vk::EntityId id = vk::allocateEntity(s.drawing, s.sv, bytes);
  if (id == vk::kNoEntity) {
    fprintf(stderr, "vk-bench-blocks: out of record memory\n");
    std::exit(2);
  }
  s.drawing.arena.setNext(id, vk::kNoEntity);
  return id;
}

vk::EntityId insertOf(vk::Session& s, size_t block) {
  std::vector<uint8_t> r = vk::makeEntity(vk::InsertFields{});
  vk::InsertView(std::span<uint8_t>(r)).setBlockLink(static_cast<uint32_t>(block));
  return record(s, r);
}

// Where B(i) stands in the list.
size_t slot(long n, long i, bool usedFirst) { return static_cast<size_t>(usedFirst ? i : n - 1 - i); }

void buildChain(vk::Session& s, long n, bool usedFirst, bool drawingInsertsTop) {
  vk::Drawing& d = s.drawing;
  d.blocks.assign(static_cast<size_t>(n), vk::BlockDefinition{});
  for (long i = 0; i < n; ++i) {
    vk::BlockDefinition& def = d.blocks[slot(n, i, usedFirst)];
    def.name = "B" + std::to_string(i);
    if (i == 0) {
      vk::PolylineFields line;
      line.vertices = {{0, 0}, {1, 1}};
      def.head = record(s, vk::makeEntity(line));
    } else {
      def.head = insertOf(s, slot(n, i - 1, usedFirst));
    }
  }
  if (drawingInsertsTop) vk::pushHead(d, insertOf(s, slot(n, n - 1, usedFirst)));
}

long liveBlocks(const vk::Drawing& d) {
  long n = 0;
  for (const vk::BlockDefinition& b : d.blocks) n += !b.erased;
  return n;
}

// After ordering, B(i) should stand at i and insert B(i-1).
bool orderedChain(const vk::Drawing& d, long n) {
  for (long i = 1; i < n; ++i) {
    const vk::BlockDefinition& b = d.blocks[static_cast<size_t>(i)];
    if (b.name != "B" + std::to_string(i) || vk::insertBlockIndex(d, b.head) != i - 1) return false;
  }
  return true;
}

struct Result {
  double order = 0, purgeAll = 0, purgeNone = 0;
  bool sound = true;
};

Result measure(long n, bool usedFirst) {
  Result r;
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildChain(bench->s, n, usedFirst, false);
    auto t0 = std::chrono::steady_clock::now();
    vk::orderBlocks(bench->s);
    r.order = seconds(t0);
    r.sound = orderedChain(bench->s.drawing, n) && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildChain(bench->s, n, usedFirst, false);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s, std::nullopt);
    r.purgeAll = seconds(t0);
    r.sound = removed == n && liveBlocks(bench->s.drawing) == 0 && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildChain(bench->s, n, usedFirst, true);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s, std::nullopt);
    r.purgeNone = seconds(t0);
    const vk::Drawing& d = bench->s.drawing;
    r.sound = removed == 0 && orderedChain(d, n) && vk::insertBlockIndex(d, d.head) == n - 1 && r.sound;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = quick ? std::vector<long>{1000, 3000, 10000} : std::vector<long>{10000, 30000, 100000};
  bool failed = false;
  printf("chains of nested blocks, each operation timed once (ms)\n");
  printf("%-12s %8s %10s %14s %14s\n", "list order", "N", "order", "purge (all)", "purge (none)");
  for (bool usedFirst : {true, false}) {
    for (long n : sizes) {
      const Result r = measure(n, usedFirst);
      printf("%-12s %8ld %10.2f %14.2f %14.2f%s\n", usedFirst ? "used first" : "users first", n, r.order * 1e3,
             r.purgeAll * 1e3, r.purgeNone * 1e3, r.sound ? "" : "  WRONG RESULT");
      if (!r.sound) failed = true;
      if (n == sizes.back() && (r.purgeAll > kTargetSeconds || r.purgeNone > kTargetSeconds)) {
        fprintf(stderr, "vk-bench-blocks: a purge of %ld blocks takes over %.0f s\n", n, kTargetSeconds);
        failed = true;
      }
    }
  }
  printf("target: a purge of the longest chain within %.0f s\n", kTargetSeconds);
  return check && failed ? 1 : 0;
}
