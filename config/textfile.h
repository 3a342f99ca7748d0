// The routines every auxiliary text file goes through: a name bound to a
// file, opening for reading, creating, appending, closing, with their
// one-line messages. Lines are written with CR LF.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/textreader.h"

namespace config {

// Where the routines' one-line messages go (the console before the main
// window exists, a line at the cursor after).
using MessageSink = std::function<void(std::string_view line)>;

struct NamedTextFile {
  std::string name;
  int result = 0;  // errno of the last OpenText/CreateText/AppendText, 0 for success
  // The mode a file created here gets, less the umask: 0600 for one that
  // may hold a secret.
  unsigned createMode = 0666;

  // Platform side.
  int fd = -1;
  bool writing = false;
  std::string out;                     // write buffer
  std::unique_ptr<TextReader> reader;  // while open for reading

  NamedTextFile() = default;
  NamedTextFile(const NamedTextFile&) = delete;
  NamedTextFile& operator=(const NamedTextFile&) = delete;
  ~NamedTextFile();  // closes without reporting
};

void BindText(std::string_view name, NamedTextFile& file);
// Failing, each writes its line through `sink` and leaves result non-zero.
void OpenText(NamedTextFile& file, const MessageSink& sink);
void CreateText(NamedTextFile& file, const MessageSink& sink);
void AppendText(NamedTextFile& file, const MessageSink& sink);

// The steps below throw base::IoErrorStop on an I/O error.
// Next line by the DOS rules; false at the end of the text.
bool ReadText(NamedTextFile& file, std::string& line);
void WriteText(NamedTextFile& file, std::string_view text);      // no line end
void WriteTextLine(NamedTextFile& file, std::string_view text);  // then CR LF
void CloseText(NamedTextFile& file);

}  // namespace config
