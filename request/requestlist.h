// The marked lines: their numbers in slots 1..count, not kept in order.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/terminal.h"
#include "viewer/view.h"

namespace request {

class History;

struct RequestList {
  static constexpr int kMax = 100;
  std::array<int, kMax + 1> slots{};  // slots[1..count], line numbers of any size
  int count = 0;

  bool Full() const { return count >= kMax; }
  void Append(int line) { slots[++count] = line; }
  // The first slot holding `line` takes the last entry.
  void Remove(int line);
};

// What marking and the list editor work on.
struct Marking {
  viewer::Viewer v;
  ui::Terminal& terminal;
  RequestList& list;
  const std::string& requestLine;
  // The request dialog, once the program has one; may be empty.
  std::function<void()> requestDialog;
  int& pickChoice;
  // Files requested before; may be null.
  History* history = nullptr;
};

void ToggleMark(Marking& m);
void QueueLine(Marking& m, const std::string& text);
void UnqueueLine(Marking& m, int lineNumber, const std::string& text);
std::string RequestItemText(Marking& m, int item);
void EditRequestList(Marking& m);

}  // namespace request
