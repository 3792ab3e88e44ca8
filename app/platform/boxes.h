// The toolkit's modal message boxes.
#pragma once
#include <string>

namespace vk::platform {

enum class BoxKind { Error, Info, Question, Confirmation, Message };

struct MessageBox {
  BoxKind kind = BoxKind::Message;
  std::string caption;  // Windows-1250
  std::string text;     // Windows-1250, CR LF for line breaks
  std::string picture;  // host path of the picture, may be empty
  std::string hint;     // Windows-1250, CR LF for line breaks
  std::string buttons[3];
  int buttonCount = 1;
  int defaultButton = 1;
};

class Boxes {
 public:
  virtual ~Boxes() = default;

  // Shows a modal box and returns the button pressed (1..3), or 0 when it was dismissed. With no one to
  // ask, the default button answers.
  virtual int showMessageBox(const MessageBox& box) { return box.defaultButton; }
};

}  // namespace vk::platform
