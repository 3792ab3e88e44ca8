// The printer: its page, the print document and its dialogs. A toolkit without one has no page (0 by 0
// pixels), which makes printing end silently, and its dialogs answer "cancelled".
#pragma once
#include <cstdint>
#include <string>

namespace vk::platform {

// The device capabilities a script can ask for, in the platform's units.
struct PrinterCapabilities {
  int technology = 0;
  int widthMm = 0, heightMm = 0;
  int widthPixels = 0, heightPixels = 0;
  int pixelsPerInchX = 0, pixelsPerInchY = 0;
  int bitsPerPixel = 0, planes = 0;
  int physicalWidth = 0, physicalHeight = 0;
  int offsetX = 0, offsetY = 0;
};

// The settings the print dialog starts from and leaves.
struct PrintSettings {
  int orientation = 0;  // 0 portrait, 1 landscape
  int copies = 1;
  bool toFile = false;
  std::string title;
};

class Printer {
 public:
  virtual ~Printer() = default;

  virtual int pageWidth() { return 0; }
  virtual int pageHeight() { return 0; }
  // False when the document could not begin (or the user aborted it).
  virtual bool beginDocument(const std::string& /*title*/) { return false; }
  virtual void newPage() {}
  virtual void endDocument() {}
  virtual bool aborted() { return true; }
  virtual PrinterCapabilities capabilities() { return {}; }
  // True when the user confirmed; the settings are updated from the dialog.
  virtual bool printDialog(PrintSettings& /*settings*/) { return false; }
  virtual void printerSetupDialog() {}
};

}  // namespace vk::platform
