// Stored messages: the 190-byte header, the date text, the attribute word,
// the serial, and the numbered files of the NetMail directory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace fido {

inline constexpr std::size_t kMsgHeaderSize = 190;
// The most a subject holds: its field of 72 bytes ends in a NUL.
inline constexpr std::size_t kMaxSubject = 71;

struct MsgHeader {
  std::string FromName;  // at most 35 characters are kept
  std::string ToName;    // at most 35
  std::string Subject;   // at most kMaxSubject
  std::string Date;      // right-aligned in 19 characters
  std::uint16_t TimesRead = 0;
  std::uint16_t DestNode = 0;
  std::uint16_t OrigNode = 0;
  std::uint16_t Cost = 0;
  std::uint16_t OrigNet = 0;
  std::uint16_t DestNet = 0;
  std::uint16_t ReplyTo = 0;
  std::uint16_t Attribute = 0;
  std::uint16_t NextReply = 0;
};

// The 190 bytes, words least significant byte first.
std::string BuildMsgHeader(const MsgHeader& h);

// "dd Mon yy  hh:mm:ss", always 19 characters.
std::string MsgDate(const base::DateTime& now);

// The OR of the bits of the attribute names in `attrib`, any letter case;
// unknown words add nothing.
std::uint16_t ParseAttributes(std::string_view attrib);

// What a stored message file tells of its sending: the Sent bit of its
// attribute word, which a tosser sets once it has packed the message and
// kept the file.
enum class MsgSending : std::uint8_t {
  Gone,        // no such file (or none we may open)
  Unreadable,  // there, but no header to read: not a regular file, short, a read failed
  Unsent,
  Sent,
};
MsgSending SendingOf(const std::string& path);

// The packed DOS date, then the time value, as one number; and a serial
// as eight upper-case hex digits.
std::uint32_t MsgSerialValue(const base::DateTime& now);
std::string SerialText(std::uint32_t serial);

// The serials of one run of the program: each lies above the one before,
// so two messages of the same moment (or of two requests in the same
// minute) never share a MSGID, which receivers take for a duplicate.
struct SerialCounter {
  bool taken = false;
  std::uint32_t last = 0;
  std::uint32_t Next(std::uint32_t now) {
    if (taken && now <= last) now = last + 1;
    taken = true;
    last = now;
    return now;
  }
};

// The NetMail setting with a "/" unless it is empty or ends in one.
std::string MsgDirPrefix(std::string_view netMail);

// The highest message number in the directory, at least 1: regular files
// (links to them too) whose names end in ".msg" in any case and do not
// begin with "."; the part before the first "." read by the number rule,
// compared as a signed 16-bit value. A highwater mark in "1.msg" (its
// reply-to word) counts as a number too, so the tosser sends what follows.
std::uint16_t HighestMsgNumber(std::string_view netMail);

// Gives `from` the name `to` unless `to` exists, trying from `first` on:
// a rename that does not replace, a second link, or the name taken
// exclusively and then renamed over. 0, EEXIST on a clash, else the error.
enum class Placing { Rename, Link, Reserve };
int PlaceWithoutReplacing(const std::string& from, const std::string& to, Placing first = Placing::Rename);

// A message being written under a hidden name in the NetMail directory,
// so a tosser never sees half of it. Dropped unfinished, the hidden file
// is removed.
class PendingMessage {
 public:
  // The next number after HighestMsgNumber. Stops the run with
  // base::IoErrorStop (naming the message file) when the directory cannot take
  // the file.
  static PendingMessage Begin(std::string_view netMail);

  PendingMessage(PendingMessage&& other) noexcept;
  PendingMessage& operator=(PendingMessage&&) = delete;
  ~PendingMessage();

  // Writes `bytes`, then gives the file the name "N.msg", never replacing
  // a file: on a clash the next number is taken. Returns the name. An
  // error removes the hidden file and stops the run with base::IoErrorStop.
  std::string Finish(std::string_view bytes);
  // The same in two steps: the bytes on the disk under the hidden name,
  // then the name. An error of either removes the hidden file and stops
  // the run with base::IoErrorStop.
  void Write(std::string_view bytes);
  std::string Place();
  // For a message holding a password: not for everyone to read.
  void KeepFromOthers();

 private:
  PendingMessage() = default;
  void Discard();
  // Discards the hidden file and stops the run, naming message `number`.
  [[noreturn]] void Stop(int number, int error);

  std::string prefix_;
  std::string tempName_;
  int number_ = 0;
  int fd_ = -1;
};

}  // namespace fido
