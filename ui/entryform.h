// A data-entry form: text and number fields edited one after another,
// ended with Done, Quit, PageUp or PageDown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/key.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace ui {

struct EntryColours {
  std::uint8_t prompt = 0x1B;  // prompts
  std::uint8_t field = 0x1F;   // fields not being edited
  std::uint8_t edit = 0x1E;    // the field being edited
};

enum class FormExit { Done, Quit, PageUp, PageDown };

class EntryForm {
 public:
  explicit EntryForm(EntryColours colours) : colours_(colours) {}

  // The picture gives the capacity, one character per position ("X" is
  // any character); an empty picture is "X" repeated to the width. A field
  // narrower than its capacity scrolls sideways.
  void AddText(std::string prompt, int promptRow, int promptCol, std::string picture, int fieldRow,
               int fieldCol, int width, std::string& variable);
  // Digit positions "9"; the width is the picture's length; values outside
  // low..high are refused with the error tone.
  void AddNumber(std::string prompt, int promptRow, int promptCol, std::string picture, int fieldRow,
                 int fieldCol, long low, long high, std::uint16_t& variable);

  // A key that runs `action` while the form is edited: the field being
  // edited is stored first (refused like a move when it is no acceptable
  // number), and afterwards every field is shown again from its variable.
  void OnKey(Key key, std::function<void()> action);
  // Called each time a field has been stored into its variable.
  void OnStore(std::function<void()> stored);

  // Draws the form (variables longer than their capacity are cut) and
  // edits it from the first field until a command ends it.
  FormExit Run(Screen& screen, Terminal& terminal);

 private:
  struct Field {
    std::string prompt;
    int promptRow, promptCol;
    std::string picture;
    int row, col, width;
    std::size_t capacity;
    std::string* text = nullptr;      // text field
    std::uint16_t* number = nullptr;  // number field
    long low = 0, high = 0;
  };
  class Editor;  // one run of the form
  struct HotKey {
    Key key;
    std::function<void()> action;
  };
  EntryColours colours_;
  std::vector<Field> fields_;
  std::vector<HotKey> hotKeys_;
  std::function<void()> stored_;
};

}  // namespace ui
