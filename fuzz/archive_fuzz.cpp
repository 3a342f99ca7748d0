// Any bytes as the viewed file: an archive is listed and its text loaded
// (Enter in a pick list), any other file loaded as text. Whatever the
// bytes, the store holds at most 64000 lines of at most
// LineStore::kMaxText bytes, and a refusal is one line naming the file.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "fuzz/support.h"
#include "tests/support/scripted_terminal.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/viewedfile.h"
#include "viewer/view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::MemFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  static const std::string swap = "/tmp/zembrik-archive-fuzz-" + std::to_string(::getpid()) + ".$$$";
  auto created = viewer::LineStore::Create(swap, 64 * 1024);
  FUZZ_CHECK(created.store != nullptr);
  ui::Screen screen{25, 80};
  ui::Palette palette;
  viewer::ViewState view;
  config::CurrentBbs bbs;
  viewer::FileEntry entry;
  viewer::Viewer v{screen, palette, *created.store, view, bbs, entry};
  ui::ScriptedTerminal term;
  term.Push(ui::Key::Char(ui::chr::Enter));
  bool found = false;
  std::string text, name;
  try {
    viewer::LoadViewedFile(v, term, file.name(), found, text, name);
    FUZZ_CHECK(view.LineCount >= 0 && view.LineCount <= viewer::LineStore::kMaxLines);
    for (int n = 1; n <= view.LineCount; n += 97)
      FUZZ_CHECK(viewer::ReadStoredLine(*created.store, n).size() <= viewer::LineStore::kMaxText);
    FUZZ_CHECK(screen.windowCount() == 0);
  } catch (const base::FatalCondition& f) {
    const std::string prefix = file.name() + ": ";
    FUZZ_CHECK(f.message.starts_with(prefix) || f.message.starts_with("Error while"));
    FUZZ_CHECK(f.message.size() > prefix.size() || f.message.starts_with("Error while"));
  }
  created.store->Dispose();
  return 0;
}
