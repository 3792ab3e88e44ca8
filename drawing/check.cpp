#include "drawing/check.h"

#include <unordered_set>

namespace vk {
namespace {

class Checker {
 public:
  explicit Checker(const Drawing& d) : d_(d) {}

  // Walks one list; `where` names it in the fault. Each record is visited once over all lists, so a
  // loop or a shared tail stops the walk at the second visit.
  std::string list(EntityId head, const std::string& where) {
    size_t n = 0;
    for (EntityId e = head; e != kNoEntity; e = d_.next(e)) {
      ++n;
      std::string fault = record(e);
      if (!fault.empty()) return where + ", record " + std::to_string(n) + ": " + fault;
    }
    return {};
  }

 private:
  std::string record(EntityId e) {
    if (!seen_.insert(e).second) return "reached a second time (a loop or a record in two lists)";
    if (d_.bytes(e).empty()) return "not a live record";
    if (std::string fault = checkEntity(d_.bytes(e)); !fault.empty()) return fault;
    return link(e);
  }

  std::string link(EntityId e) const {
    const ConstInsertView v(d_.bytes(e));
    if (!v.isInsert()) return {};
    const uint32_t b = v.blockLink();
    if (b >= d_.blocks.size()) return "insert of block " + std::to_string(b) + " of " + std::to_string(d_.blocks.size());
    if (d_.blocks[b].erased) return "insert of the erased block \"" + d_.blocks[b].name + "\"";
    return {};
  }

  const Drawing& d_;
  std::unordered_set<EntityId> seen_;
};

bool inMainList(const Drawing& d, EntityId id) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if (e == id) return true;
  return false;
}

}  // namespace

std::string checkDrawing(const Drawing& d) {
  Checker c(d);
  if (std::string fault = c.list(d.head, "main list"); !fault.empty()) return fault;
  for (size_t b = 0; b < d.blocks.size(); ++b) {
    if (d.blocks[b].erased) continue;
    if (std::string fault = c.list(d.blocks[b].head, "block \"" + d.blocks[b].name + "\""); !fault.empty())
      return fault;
  }
  // Only after the walk: the main list is known to end.
  if (d.boundary != kNoEntity && !inMainList(d, d.boundary)) return "the operation boundary is not in the main list";
  return {};
}

}  // namespace vk
