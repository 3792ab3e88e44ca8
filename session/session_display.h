// The session's display of drawing operations: the screen through the renderer and the toolkit.
#pragma once
#include <memory>

#include "drawing/drawing_context.h"

namespace vk {

struct Session;
class BulkRedraw;

class SessionDisplay final : public EntityDisplay {
 public:
  explicit SessionDisplay(Session& s);
  ~SessionDisplay() override;
  void draw(EntityId id, bool erase) override;
  void drawRecord(std::span<const uint8_t> record, bool erase) override;
  void redrawAll() override;
  void redrawView() override;
  void hideDrawingCursor() override;
  void progress(std::string_view text) override;
  void processEvents() override;
  bool stopRequested() override;
  bool beginBulk(double draws) override;
  void endBulk() override;

 private:
  Session& s_;
  std::unique_ptr<BulkRedraw> bulk_;
};

}  // namespace vk
