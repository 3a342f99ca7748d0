// Preloaded into the program by the tests: dlopen as the system has it,
// except that libarchive.so.13 is not found, or is the library that
// DLOPEN_SHIM_ARCHIVE names.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
  using Open = void* (*)(const char*, int);
  static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
  if (file != nullptr && std::strcmp(file, "libarchive.so.13") == 0) {
    const char* instead = std::getenv("DLOPEN_SHIM_ARCHIVE");
    if (instead == nullptr || *instead == '\0') return nullptr;
    file = instead;
  }
  return real(file, mode);
}
