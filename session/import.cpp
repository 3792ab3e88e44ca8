#include "session/import.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "drawing/create.h"
#include "drawing/undo.h"
#include "files/dxf/dxf_groups.h"
#include "session/drawing_ops.h"
#include "session/session.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

// The import between its undo boundary and its undo kind; the log is written (emptied) on every run.
DxfReadResult importDxfFrom(Session& s, dxf::LineSource& source, std::string_view resolvedName) {
  beginOperation(s);
  DrawingContext c = s.drawingContext();
  DxfReadResult r = readDxf(c, s.program, source, resolvedName);
  TextFile log;
  if (log.create(hostPath(resolvePath(s.shell.home, "", "DXFIN.LOG"))) == kIoOk) {
    if (!r.log.empty()) log.write(r.log);
    log.close();
  }
  recordOperation(s, kOpDxfIn);
  return r;
}

}  // namespace

DxfReadResult importDxfImage(Session& s, std::string_view image, std::string_view resolvedName) {
  dxf::LineSource source(image);
  return importDxfFrom(s, source, resolvedName);
}

DxfReadResult importDxf(Session& s, std::string_view fileName) {
  const std::string name = resolvePath(s.shell.home, ".DXF", fileName);
  const std::string path = hostPath(name);
  // The file status tells the script whether there was a file to read.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec) {
    s.setIoResult(ioResultFromErrno(ec.value()));
    return {};
  }
  // Only a regular file: a device or a pipe could be read without end.
  if (!std::filesystem::is_regular_file(st)) {
    s.setIoResult(kIoAccessDenied);
    return {};
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    s.setIoResult(ioResultFromErrno(errno));
    return {};
  }
  s.setIoResult(kIoOk);
  // Read through the buffer, not into memory: a file larger than the memory left still imports.
  dxf::LineSource source(f);
  return importDxfFrom(s, source, name);
}

}  // namespace vk
