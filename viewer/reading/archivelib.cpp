#include "viewer/reading/archivelib.h"

#include <dlfcn.h>

namespace viewer {

namespace {

struct Loaded {
  ArchiveLib lib{};
  bool ok = false;
  std::string why;
};

template <typename F>
bool Resolve(void* handle, const char* name, F& into, std::string& why) {
  void* p = ::dlsym(handle, name);
  if (p == nullptr) {
    if (why.empty()) why = std::string("no ") + name + " in " + kArchiveLibName;
    return false;
  }
  into = reinterpret_cast<F>(p);
  return true;
}

Loaded Load() {
  Loaded l;
  // Never unloaded: the pointers are used until the end of the run.
  void* h = ::dlopen(kArchiveLibName, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    l.why = kArchiveLibName;  // the loader's own words do not fit the one line
    return l;
  }
  ArchiveLib& a = l.lib;
  std::string& w = l.why;
  bool ok = true;
#define ZEMBRIK_RESOLVE(field, symbol) ok = Resolve(h, #symbol, a.field, w) && ok;
  ZEMBRIK_ARCHIVE_SYMBOLS(ZEMBRIK_RESOLVE)
#undef ZEMBRIK_RESOLVE
  l.ok = ok;
  return l;
}

}  // namespace

const ArchiveLib* LoadArchiveLib(std::string* why) {
  static const Loaded loaded = Load();
  if (why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace viewer
