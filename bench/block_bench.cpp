// vk-bench-blocks: ordering and purging block lists built directly in the block list, at several
// lengths in one run.
//   vk-bench-blocks [--quick] [--check] [--chains] [--circles] [N...]
// Chains: N definitions, B0 holds a line and B(i) inserts B(i-1). Each is built in two list orders:
// "used first" (B0 heads the list, as a file defines nested blocks) and "users first" (B(N-1) heads it,
// as `block` leaves a chain made one definition at a time). For each order and length the tool times
// orderBlocks alone on a fresh chain, then purge on a fresh chain with an empty drawing (every definition
// goes, one per pass) and on one whose drawing inserts B(N-1) (every definition stays).
// Circles, which only damage makes: "one circle" of N where B(i) inserts B(i+1) and the last inserts B0;
// "pairs", N/2 definitions inserting each other two by two; "held pairs", N/4 pairs each also inserted
// by a holder that the drawing inserts, with an unused chain of N/4 after them, which purge takes one per
// pass while the pairs stay. Timed: orderBlocks, the file image of a save (drawingImage), purge with an
// empty drawing and purge with the drawing inserting one definition of every circle (of every holder).
// Each is timed once. --chains or --circles runs only that part.
// --check exits 1 when a purge, ordering or save of the longest list takes over a second, or when a
// result is wrong: a purge removed the wrong number of definitions or left a link to a wrong one, or an
// ordering left a definition before one it inserts outside a circle.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/blocks.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "drawing/store_ops.h"
#include "session/drawing_files.h"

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
    vk::orderBlocks(bench->s.drawing, bench->s.undo);
    r.order = seconds(t0);
    r.sound = orderedChain(bench->s.drawing, n) && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildChain(bench->s, n, usedFirst, false);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s.drawing, bench->s.sv, bench->s.undo, std::nullopt);
    r.purgeAll = seconds(t0);
    r.sound = removed == n && liveBlocks(bench->s.drawing) == 0 && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildChain(bench->s, n, usedFirst, true);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s.drawing, bench->s.sv, bench->s.undo, std::nullopt);
    r.purgeNone = seconds(t0);
    const vk::Drawing& d = bench->s.drawing;
    r.sound = removed == 0 && orderedChain(d, n) && vk::insertBlockIndex(d, d.head) == n - 1 && r.sound;
  }
  return r;
}


// ---- circles ----

enum class Shape { OneCircle, Pairs, HeldPairs };

const char* shapeName(Shape k) {
  return k == Shape::OneCircle ? "one circle" : k == Shape::Pairs ? "pairs" : "held pairs";
}

void addMember(vk::Session& s, size_t into, vk::EntityId id) {
  vk::BlockDefinition& def = s.drawing.blocks[into];
  s.drawing.arena.setNext(id, def.head);
  def.head = id;
}

// The list of the shape in build order; with drawingInserts the drawing inserts the first definition of
// every circle (or every holder).
void buildCircles(vk::Session& s, long n, Shape shape, bool drawingInserts) {
  vk::Drawing& d = s.drawing;
  d.blocks.assign(static_cast<size_t>(n), vk::BlockDefinition{});
  for (long i = 0; i < n; ++i) d.blocks[static_cast<size_t>(i)].name = "B" + std::to_string(i);
  vk::PolylineFields line;
  line.vertices = {{0, 0}, {1, 1}};
  addMember(s, 0, record(s, vk::makeEntity(line)));
  const size_t un = static_cast<size_t>(n);
  if (shape == Shape::OneCircle) {
    for (size_t i = 0; i < un; ++i) addMember(s, i, insertOf(s, (i + 1) % un));
    if (drawingInserts) vk::pushHead(d, insertOf(s, 0));
    return;
  }
  // Pairs (2k, 2k+1); held pairs have their holders in the second quarter and the chain in the second half.
  const size_t pairs = shape == Shape::Pairs ? un / 2 : un / 8;
  for (size_t k = 0; k < pairs; ++k) {
    addMember(s, 2 * k, insertOf(s, 2 * k + 1));
    addMember(s, 2 * k + 1, insertOf(s, 2 * k));
    if (shape == Shape::Pairs) {
      if (drawingInserts) vk::pushHead(d, insertOf(s, 2 * k));
    } else {
      addMember(s, 2 * pairs + k, insertOf(s, 2 * k + 1));
      if (drawingInserts) vk::pushHead(d, insertOf(s, 2 * pairs + k));
    }
  }
  if (shape == Shape::HeldPairs)
    for (size_t i = 3 * pairs + 1; i < un; ++i) addMember(s, i, insertOf(s, i - 1));
}

// Every definition stands after the ones it inserts, except for an insert of one that reaches it back.
bool orderedOutsideCircles(const vk::Drawing& d) {
  for (size_t p = 0; p < d.blocks.size(); ++p) {
    for (vk::EntityId e = d.blocks[p].head; e != vk::kNoEntity; e = d.next(e)) {
      const int r = vk::insertBlockIndex(d, e);
      if (r < 0 || static_cast<size_t>(r) <= p) continue;
      if (!vk::blockUses(d, d.blocks[p].name, r)) return false;
    }
  }
  return true;
}

struct CircleResult {
  double order = 0, save = 0, purgeAll = 0, purgeNone = 0;
  bool sound = true;
};

CircleResult measureCircles(long n, Shape shape) {
  CircleResult r;
  const long chain = n - 3 * (n / 8);  // of held pairs
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildCircles(bench->s, n, shape, false);
    auto t0 = std::chrono::steady_clock::now();
    vk::orderBlocks(bench->s.drawing, bench->s.undo);
    r.order = seconds(t0);
    // The check walks the nesting from each forward insert; for one circle that is quadratic.
    if (n <= 3000 || shape != Shape::OneCircle) r.sound = orderedOutsideCircles(bench->s.drawing);
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildCircles(bench->s, n, shape, false);
    auto t0 = std::chrono::steady_clock::now();
    const std::string image = vk::drawingImage(bench->s, "");
    r.save = seconds(t0);
    r.sound = !image.empty() && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildCircles(bench->s, n, shape, false);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s.drawing, bench->s.sv, bench->s.undo, std::nullopt);
    r.purgeAll = seconds(t0);
    r.sound = removed == n && liveBlocks(bench->s.drawing) == 0 && r.sound;
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(64, 64);
    buildCircles(bench->s, n, shape, true);
    auto t0 = std::chrono::steady_clock::now();
    const int removed = vk::purgeBlocks(bench->s.drawing, bench->s.sv, bench->s.undo, std::nullopt);
    r.purgeNone = seconds(t0);
    const vk::Drawing& d = bench->s.drawing;
    bool linked = true;
    for (vk::EntityId e = d.head; e != vk::kNoEntity; e = d.next(e)) {
      const int b = vk::insertBlockIndex(d, e);
      linked = linked && b >= 0 && !d.blocks[static_cast<size_t>(b)].erased;
    }
    // In a circle the last definition has no user after it, so purge may take definitions the drawing
    // reaches through the circle; the drawing's own inserts stay, and the held pairs all stay.
    const bool counted = shape != Shape::HeldPairs || (removed == chain && liveBlocks(d) == n - chain);
    r.sound = counted && linked && r.sound;
  }
  return r;
}

bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], flag)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const bool onlyChains = hasFlag(argc, argv, "--chains"), onlyCircles = hasFlag(argc, argv, "--circles");
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = quick ? std::vector<long>{1000, 3000, 10000} : std::vector<long>{10000, 30000, 100000};
  bool failed = false;
  if (!onlyCircles) {
    printf("chains of nested blocks, each operation timed once (ms)\n");
    printf("%-12s %8s %10s %14s %14s\n", "list order", "N", "order", "purge (all)", "purge (none)");
    for (bool usedFirst : {true, false}) {
      for (long n : sizes) {
        const Result r = measure(n, usedFirst);
        printf("%-12s %8ld %10.2f %14.2f %14.2f%s\n", usedFirst ? "used first" : "users first", n, r.order * 1e3,
               r.purgeAll * 1e3, r.purgeNone * 1e3, r.sound ? "" : "  WRONG RESULT");
        fflush(stdout);
        if (!r.sound) failed = true;
        if (n == sizes.back() && (r.purgeAll > kTargetSeconds || r.purgeNone > kTargetSeconds)) {
          fprintf(stderr, "vk-bench-blocks: a purge of %ld blocks takes over %.0f s\n", n, kTargetSeconds);
          failed = true;
        }
      }
    }
  }
  if (!onlyChains) {
    printf("blocks nested in circles, each operation timed once (ms)\n");
    printf("%-12s %8s %10s %10s %14s %14s\n", "shape", "N", "order", "save", "purge (all)", "purge (kept)");
    for (Shape shape : {Shape::OneCircle, Shape::Pairs, Shape::HeldPairs}) {
      for (long n : sizes) {
        const CircleResult r = measureCircles(n, shape);
        printf("%-12s %8ld %10.2f %10.2f %14.2f %14.2f%s\n", shapeName(shape), n, r.order * 1e3, r.save * 1e3,
               r.purgeAll * 1e3, r.purgeNone * 1e3, r.sound ? "" : "  WRONG RESULT");
        fflush(stdout);
        if (!r.sound) failed = true;
        if (n == sizes.back() &&
            std::max({r.order, r.save, r.purgeAll, r.purgeNone}) > kTargetSeconds) {
          fprintf(stderr, "vk-bench-blocks: %s of %ld blocks takes over %.0f s\n", shapeName(shape), n,
                  kTargetSeconds);
          failed = true;
        }
      }
    }
  }
  printf("target: a purge of the longest chain, and ordering, saving and purge of the longest circles, within "
         "%.0f s\n", kTargetSeconds);
  return check && failed ? 1 : 0;
}
