// The nodelists the settings name, read plain or straight from their
// archives as file lists are. A packed list's text is kept in the cache
// directory, so a later start does not unpack it again while it is the same.
#pragma once
#include <string>
#include <vector>

#include "fido/nodelist.h"

namespace viewer {

struct NodelistText {
  std::string text;
  std::string problem;  // why it is missing or cut; empty when read whole
};

// Reads one nodelist file: a regular file only (a FIFO or a device is
// refused, never waited for), at most fido::Nodelist::kMaxBytes; in an
// archive, its largest text. A damaged archive gives what could be read.
// `cacheDir` empty: no cache.
NodelistText ReadNodelistFile(const std::string& fileName, const std::string& cacheDir);

struct Nodelists {
  std::vector<fido::Nodelist> lists;  // the newest file first
  std::vector<std::string> problems;  // "NAME: what went wrong", one a file; then lines skipped
};

// Every Nodelist setting: a file, or a base name of which the newest file
// that can be read is taken (fido::ResolveNodelist); what could not be
// read is said in `problems`.
Nodelists LoadNodelists(const std::vector<std::string>& settings, const std::string& cacheDir);

}  // namespace viewer
