// probe.h -- what a backend's test rig does as a user would, for the rule tables that hold on
// every backend: put a window on screen, give a control the keyboard, press Tab and Return,
// answer the question. Each backend's test program links its own probe; the tables use only this
// and the public header.
#pragma once

#include "toolkit/libtavo.h"

#include <memory>
#include <string>

namespace rig {

// Shows the window and waits until it is on screen and sized.
bool show_on_screen(libtavo::Window &window);
// Gives the control the keyboard and waits until it has it.
bool focus_and_wait(libtavo::FormControl &control);
// Whether the control has the keyboard of its window.
bool has_keyboard(libtavo::FormControl &control);
// Moves the keyboard on in `window` as Tab does.
void press_tab(libtavo::Window &window);
// Presses and lets go Return, or the keypad's Enter, as the keyboard delivers it to what has
// the keyboard in `window`, and waits until the window has handled both.
void press_return(libtavo::Window &window, bool keypad);

// How a user answers the question: a click on Yes or on No, or Return on what has the focus.
enum class Reply { yes, no, enter };
// One of the question's buttons, none when no button is meant.
enum class Answer { none, yes, no };

// What the question showed, noted once it had the keyboard.
struct QuestionSeen {
  bool seen = false;
  std::string title, text;
  libtavo::NativeHandle owner = nullptr;
  Answer default_answer = Answer::none; // what Return presses
  Answer focused = Answer::none;        // the button that has the keyboard
};

// Answers the next question of this process as `reply` while Toolkit::ask runs.
class QuestionProbe {
public:
  virtual ~QuestionProbe() = default;
  // What the question showed; call it once ask has returned.
  virtual QuestionSeen seen() = 0;
};
std::unique_ptr<QuestionProbe> answer_next_question(Reply reply);

} // namespace rig
