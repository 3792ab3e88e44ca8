#include "session/drawing_files.h"

#include <cmath>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/edit.h"
#include "files/backups.h"
#include "session/preview.h"
#include "render/entity_draw.h"
#include "render/view.h"
#include "session/autosave.h"
#include "session/lock.h"
#include "session/missing_files.h"
#include "session/drawing_ops.h"
#include "session/session.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

VkdReadTarget readTarget(Session& s) {
  return {s.drawing, s.sv, s.render.lineStyles, s.render.layerZoom, *s.prompter};
}

VkdWriteSource writeSource(const Session& s) {
  return {s.drawing, s.sv, s.render.lineStyles, s.render.layerZoom, s.render.extents};
}

// A load into the session: the file read becomes the current drawing, its view is taken over, undo sees
// the load, and a referenced file that has gone is looked for.
class LoadHooks final : public VkdReadHooks {
 public:
  LoadHooks(Session& s, std::string_view resolvedName) : s_(s), name_(resolvedName) {}

  void settingsApplied(bool olderGeneration) override {
    switchDrawingLock(s_, name_);
    s_.drawing.fileName = std::string(name_);
    s_.sv.setSw(Sw::NewDrawing, false);
    if (olderGeneration) return;
    updateView(s_.renderer());
    s_.render.redraw.viewChanged = true;
    const int32_t blink = s_.sv.i(Int::BlinkInterval);
    s_.toolkit.setTimer(platform::EventLoop::Timer::Blink, blink > 0 ? blink : 0);
  }
  void beginOperation() override { vk::beginOperation(s_); }
  void recordOperation(int kind) override { vk::recordOperation(s_, kind); }
  ReferencedFile locateReferencedFile(std::span<uint8_t> buffer, size_t& size) override {
    return vk::locateReferencedFile(s_, s_.drawingFiles.missingFileDirectory, buffer, size);
  }

 private:
  Session& s_;
  std::string_view name_;
};

VkdReadOptions loadOptions(Session& s, std::string_view blockName, bool readSettings) {
  return {blockName, readSettings && blockName.empty(), &s.drawingFiles.warnDuplicateBlocks};
}

// A referenced file drawn in place: each record placed by the reference, given its selection and the
// attributes it overrides, and drawn. References inside the file are not followed, which also keeps a
// file that refers to itself from drawing forever.
class ReferenceHooks final : public VkdReadHooks {
 public:
  ReferenceHooks(Session& s, std::span<const uint8_t> reference, bool erase)
      : s_(s), ref_(reference.begin(), reference.end()), erase_(erase) {
    const ConstVkdrefView v(ref_);
    place_.ip = v.insertionPoint();
    place_.d = place_.ip;  // the referenced drawing's origin lands on the insertion point
    place_.sx = v.xScale();
    place_.sy = v.yScale();
    place_.angle = v.rotation();
    place_.cosA = std::cos(place_.angle);
    place_.sinA = std::sin(place_.angle);
  }

  void drawRecord(std::span<uint8_t> record) override {
    const EntityView v(record);
    if (v.classCode() == kClassVkdref) {
      s_.render.nestedReferenceMet = true;
      return;
    }
    placeMember(s_.sv, v.bytes(), place_);
    const ConstEntityView r(ref_);
    v.setStatusBit(kEntitySelected, r.isSelected());
    if (v.layer() == 0) v.setLayer(r.layer());
    if (r.colour() != 0) v.setColour(r.colour());
    if (r.width() != 0) v.setWidth(r.width());
    drawEntity(s_.renderer(), v.bytes(), erase_);
  }

 private:
  Session& s_;
  std::vector<uint8_t> ref_;
  bool erase_;
  InsertPlacement place_;
};

// The file's name part.
std::string_view baseName(std::string_view path) {
  const size_t k = path.find_last_of("\\/");
  return k == std::string_view::npos ? path : path.substr(k + 1);
}

// Drawing a drawing reference keeps its file's definitions in the store while it is drawn.
bool holdsDrawingReferences(const Drawing& d) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if ((d.arena.type(e) >> 4) == kClassVkdref && !d.isErased(e)) return true;
  return false;
}

}  // namespace

bool isNonameDrawing(std::string_view resolvedName) {
  const std::string_view base = baseName(resolvedName);
  constexpr std::string_view kNoname = "NONAME.VKD";
  if (base.size() != kNoname.size()) return false;
  for (size_t i = 0; i < base.size(); ++i) {
    char c = base[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kNoname[i]) return false;
  }
  return true;
}

std::string drawingImage(Session& s, std::string_view blockName) {
  orderBlocks(s.drawing, s.undo);
  if (!blockName.empty() && findBlock(s.drawing, blockName) < 0) return {};
  if (s.sv.on(Sw::SaveSettings) && !drawingEmpty(s.drawing)) computeExtents(s.renderer());
  return vkdImage(writeSource(s), blockName);
}

void saveDrawing(Session& s, std::string_view blockName, std::string_view fileName) {
  if (fileName.find_first_not_of(" \t") == std::string_view::npos) return;
  const std::string name = resolvePath(s.shell.home, ".VKD", fileName);
  if (!blockName.empty() && findBlock(s.drawing, blockName) < 0) return;
  const std::string path = hostPath(name);
  if (!saveLockAllows(s, path)) return;
  // The extents serve the file's extents box and the preview.
  const bool settings = s.sv.on(Sw::SaveSettings);
  if (settings) computeExtents(s.renderer());
  orderBlocks(s.drawing, s.undo);
  std::string head;
  appendVkdHead(head, writeSource(s), blockName);
  const bool withIndex = vkdRecordsCarryIndex(s.sv);
  const Drawing* records = blockName.empty() ? &s.drawing : nullptr;
  uint32_t attrs = 0;
  const bool existed = getFileAttributes(path, attrs) == kIoOk;
  int32_t r = kIoOk;
  const auto writeFile = [&] {
    r = writeWithBackups(
        path, [&](ByteFile& f) { return writeVkdFile(f, std::move(head), records, withIndex); },
        s.drawingFiles.saveFault);
  };
  // The records go out on a thread of their own while the preview is drawn (the header is written, so the
  // preview's temporary view does not reach the file), unless drawing could change the store meanwhile.
  PreviewPicture preview;
  std::thread writer;
  if (settings && blockName.empty() && !holdsDrawingReferences(s.drawing)) {
    try {
      writer = std::thread(writeFile);
    } catch (const std::system_error&) {
      // no thread to be had: written after the preview
    }
  }
  if (settings) preview = drawPreview(s, true);
  if (writer.joinable()) {
    writer.join();
  } else {
    writeFile();
  }
  s.setIoResult(r);
  if (r != kIoOk) return;
  writePreview(s, name, preview);
  if (existed && (attrs & ~uint32_t{kAttrArchive}) != 0) setFileAttributes(path, attrs);
  if (!blockName.empty()) return;
  lockSavedDrawing(s, name, path);
  if (!isNonameDrawing(name)) s.drawing.fileName = name;
  s.sv.setDrawingModified(false);
  noteSaveTime(s);
}

VkdReadResult readDrawingImage(Session& s, std::string_view image, std::string_view blockName, bool readSettings,
                               std::string_view resolvedName) {
  LoadHooks hooks(s, resolvedName);
  return readVkd(readTarget(s), image, loadOptions(s, blockName, readSettings), hooks);
}

void drawReferencedDrawing(Session& s, std::span<const uint8_t> reference, bool erase) {
  if (reference.size() < kEntityHeaderSize || !ConstEntityView(reference).is(EntityClass::Vkdref)) return;
  const std::string name = resolvePath(s.shell.home, ".VKD", ConstVkdrefView(reference).fileName());
  SequentialReader file;
  if (!file.open(hostPath(name))) return;  // a missing file draws only the marker
  ReferenceHooks hooks(s, reference, erase);
  readVkdForDrawing(readTarget(s), file, hooks);
}

VkdReadResult loadDrawing(Session& s, std::string_view blockName, std::string_view fileName) {
  const std::string name = resolvePath(s.shell.home, ".VKD", fileName);
  const std::string path = hostPath(name);
  SequentialReader file;
  std::string temp;
  bool opened = file.open(path);
  if (!opened && fileExists(path)) {
    // A file held open by another program may still be copied.
    temp = makeTempFile(".tmp");
    opened = !temp.empty() && copyFile(path, temp) == kIoOk && file.open(temp);
  }
  const bool settings = s.sv.on(Sw::NewDrawing) && blockName.empty();
  const bool lock = planOpenLock(s, path, settings);
  const bool emptyBefore = drawingEmpty(s.drawing);
  VkdReadResult r;
  if (opened) {
    LoadHooks hooks(s, name);
    r = readVkd(readTarget(s), file, loadOptions(s, blockName, s.sv.on(Sw::NewDrawing)), hooks);
  } else {
    r.status = kVkdUnreadable;
  }
  file.close();
  if (!temp.empty()) deleteFile(temp);
  s.setIoResult(r.status);
  if (!opened) return r;
  finishOpenLock(s, path, lock, r.settingsRead);
  // Opening a drawing into an empty one that it leaves unchanged counts as a save.
  if (blockName.empty() && emptyBefore && r.status != kVkdWrongMagic && !s.sv.drawingModified())
    noteSaveTime(s);
  if (r.settingsRead || r.records > 0) {
    s.render.redraw.viewChanged = true;
    redraw(s.renderer());
  }
  return r;
}

}  // namespace vk
