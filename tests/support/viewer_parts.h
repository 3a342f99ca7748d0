// What a viewer is made of, for tests that load a list: a store in a
// directory of its own whose pages soon reach the swap file (64 KiB in
// memory), a screen, the view and the BBS.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "tests/support/tempdir.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "viewer/reading/linestore.h"
#include "viewer/view.h"

namespace testsupport {

struct ViewerParts {
  ViewerParts() : store(viewer::LineStore::Create(dir / "swap", 64 * 1024).store) {}
  viewer::Viewer viewer() { return viewer::Viewer{screen, palette, *store, view, bbs, entry}; }
  // The stored lines, 1 to the line count.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int n = 1; n <= view.LineCount; ++n) out.push_back(viewer::ReadStoredLine(*store, n));
    return out;
  }
  TempDir dir;
  std::unique_ptr<viewer::LineStore> store;
  ui::Screen screen{25, 80};
  ui::Palette palette;
  viewer::ViewState view;
  config::CurrentBbs bbs;
  viewer::FileEntry entry;
};

}  // namespace testsupport
