// The notices and questions the core raises, by number in the message table; the front end words and
// shows them, so that a reader or an edit tells the user something without knowing how.
#pragma once
#include <string_view>

namespace vk {

struct Prompter {
  enum class Kind { Info, Error, Question };

  virtual ~Prompter() = default;

  // The message's text followed by detail (a file or block name, a line number).
  void info(int message, std::string_view detail = {}) { prompt(Kind::Info, message, detail); }
  void error(int message, std::string_view detail = {}) { prompt(Kind::Error, message, detail); }
  // True when the answer is yes.
  bool ask(int message, std::string_view detail = {}) { return prompt(Kind::Question, message, detail); }

  // Shows the message; the result is the answer to a question and means nothing for the others.
  virtual bool prompt(Kind kind, int message, std::string_view detail) = 0;
};

// Shows nothing and answers no: a session with no front end.
struct QuietPrompter final : Prompter {
  bool prompt(Kind, int, std::string_view) override { return false; }
};

}  // namespace vk
