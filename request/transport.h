// A request as one value, and the transports that carry it to the BBS:
// each plans the request into parcels and delivers them one at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "request/requestlist.h"
#include "viewer/linestore.h"

namespace request {

struct RequestedFile {
  int line = 0;            // in the line store
  std::string text;        // the line without its marker
  std::string name;
  std::string description;
};

// What one G asks of the BBS: the request line as typed and the marked
// lines in the order of their slots.
struct FileRequest {
  std::string requestLine;
  std::vector<RequestedFile> files;
};

// Reads the marked lines and parses their entries.
FileRequest TakeRequest(viewer::LineStore& store, const RequestList& list, const std::string& requestLine);

// What one delivery carries: files of the request (indexes into its
// files) and, for NetMail, the subject.
struct Parcel {
  std::vector<std::size_t> files;
  std::string subject;
  bool requestLine = false;  // carries names of the request line
};

enum class Delivery { Delivered, Busy };

class Transport {
 public:
  virtual ~Transport() = default;
  // The parcels, in the order they go out.
  virtual std::vector<Parcel> Plan(const FileRequest& request) = 0;
  // Delivers one parcel. `settle` (marking, log lines, the list) is called
  // once the parcel exists and before it is handed over for good, so
  // nothing is marked or logged for a parcel that was never made. Busy:
  // nothing was written and `settle` was not called. I/O errors stop the
  // run (base::IoErrorStop).
  virtual Delivery Deliver(const FileRequest& request, const Parcel& parcel,
                           const std::function<void()>& settle) = 0;
};

}  // namespace request
