/*
 * Builds FidoNet message headers and stores messages as numbered ".msg" files in a netmail
 * directory. PendingMessage carries one message through: Begin picks a number and opens a hidden
 * temporary file, Write puts the bytes on disk and closes it, and Place gives it the first free
 * number from there on. Finish is Write followed by Place. Until Place succeeds the object owns
 * the temporary file, and its destructor or a failing step removes it. SendingOf later reads the
 * attribute word back from a stored message.
 */
#include "fido/message.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/clock.h"
#include "base/fileio.h"
#include "base/filename.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/address.h"

namespace fido {

namespace {

// The highest number a message file gets: message numbers are 16-bit words.
constexpr int kMaxMsgNumber = 65535;

// Keeps at least one zero byte at the end of the field, provided `out` was zeroed before: a
// 40-byte name in a field of 36 is cut to 35. As many bytes are replaced as are put in, so later
// offsets do not move.
void PutText(std::string& out, std::size_t offset, std::size_t width, std::string_view text) {
  const std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  out.replace(offset, n, text.substr(0, n));
}

// Low byte first on every machine: 5000 (0x1388) is stored as 88 13.
void PutWord(std::string& out, std::size_t offset, std::uint16_t w) {
  out[offset] = static_cast<char>(w & 0xFF);
  out[offset + 1] = static_cast<char>(w >> 8);
}

bool IsMessageName(std::string_view name) {
  return name.size() > 4 && name[0] != '.' && base::SameWithoutCase(name.substr(name.size() - 4), ".msg");
}

// A regular file, or a link to one: what a tosser would read.
bool IsOrdinary(int dirFd, const dirent* e) {
  if (e->d_type == DT_REG) return true;
  // Some file systems report no type (DT_UNKNOWN), so fstatat decides for them. It follows links,
  // and a link to nothing fails and is not counted.
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// The reply-to word of `name` ("1.msg" in any letter case), where the
// tossers keep their highwater mark; 0 without one.
std::uint16_t HighwaterMark(int dirFd, const char* name) {
  // Not through a link and without blocking, so a planted link or a FIFO
  // of that name cannot make the program open a device or hold it.
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return 0;
  std::uint16_t mark = 0;
  struct stat st;
  unsigned char w[2];
  // Offset 184 is where BuildMsgHeader puts ReplyTo. A file too short to hold the word leaves the
  // mark at 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, w, 2, 184) == 2)
    mark = static_cast<std::uint16_t>(w[0] | w[1] << 8);
  ::close(fd);
  return mark;
}

std::string MessageName(const std::string& prefix, int number) {
  std::string name = prefix;
  name += std::to_string(number);
  name += ".msg";
  return name;
}

// The attribute word's place in the header, and its bit for a message sent.
constexpr std::size_t kAttributeAt = 186;
constexpr std::uint16_t kSentBit = 0x0008;

}  // namespace

// Gone covers every failed open and a directory of that name. Unreadable is left for other file
// types and for files that end before byte 188. An attribute word of 0x0109 has bit 8 set and
// gives Sent, 0x0101 gives Unsent.
MsgSending SendingOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return MsgSending::Gone;
  struct stat st;
  unsigned char w[2];
  MsgSending s = MsgSending::Unreadable;
  if (::fstat(fd, &st) != 0) s = MsgSending::Unreadable;
  else if (S_ISDIR(st.st_mode)) s = MsgSending::Gone;
  else if (S_ISREG(st.st_mode) && ::pread(fd, w, 2, kAttributeAt) == 2)
    s = ((w[0] | w[1] << 8) & kSentBit) != 0 ? MsgSending::Sent : MsgSending::Unsent;
  ::close(fd);
  return s;
}

std::string BuildMsgHeader(const MsgHeader& h) {
  std::string out(kMsgHeaderSize, '\0');
  PutText(out, 0, 36, h.FromName);
  PutText(out, 36, 36, h.ToName);
  PutText(out, 72, 72, h.Subject);
  // The date must fill exactly 19 bytes, or every field after it would shift. Byte 163 stays zero
  // and ends the text; bytes 176 to 183 are not written and stay zero as well.
  out.replace(144, 19, base::PaddedLeftTo(std::string_view(h.Date).substr(0, 19), 19));
  PutWord(out, 164, h.TimesRead);
  PutWord(out, 166, h.DestNode);
  PutWord(out, 168, h.OrigNode);
  PutWord(out, 170, h.Cost);
  PutWord(out, 172, h.OrigNet);
  PutWord(out, 174, h.DestNet);
  PutWord(out, 184, h.ReplyTo);
  PutWord(out, kAttributeAt, h.Attribute);
  PutWord(out, 188, h.NextReply);
  return out;
}

std::string MsgDate(const base::DateTime& now) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 is shown as "Jan" rather than read past the table.
  const int m = now.month >= 1 && now.month <= 12 ? now.month - 1 : 0;
  std::string s = base::TwoDigits(now.day);
  s += ' ';
  s += kMonths[m];
  s += ' ';
  s += base::TwoDigits(now.year % 100);
  s += "  ";
  s += base::TwoDigits(now.hour);
  s += ':';
  s += base::TwoDigits(now.minute);
  s += ':';
  s += base::TwoDigits(now.second);
  return s;
}

// The bits of all known words are joined and unknown words are passed over: "Pvt Loc FReq" gives 1
// + 256 + 2048 = 2305.
std::uint16_t ParseAttributes(std::string_view attrib) {
  static constexpr struct {
    const char* name;
    std::uint16_t bit;
  } kNames[] = {{"Pvt", 1},     {"Crsh", 2},   {"Rcvd", 4},   {"Sent", 8},    {"Attch", 16},
                {"Trnst", 32},  {"Orphn", 64}, {"K/S", 128},  {"Loc", 256},   {"Hold", 512},
                {"FReq", 2048}, {"RRQ", 4096}, {"CPT", 8192}, {"ARQ", 16384}, {"URQ", 32768}};
  std::uint16_t word = 0;
  for (const std::string_view w : base::Words(attrib))
    for (const auto& n : kNames)
      if (base::SameWithoutCase(w, n.name)) word |= n.bit;
  return word;
}

std::uint32_t MsgSerialValue(const base::DateTime& now) {
  // The day is packed as DOS does it, with years counted from 1980: 15 March 2024 is 44 * 512 + 3
  // * 32 + 15 = 22639, or 0x586F, and becomes the upper half of the serial.
  const auto date = static_cast<std::uint16_t>((now.year - 1980) * 512 + now.month * 32 + now.day);
  const auto time =
      static_cast<std::uint16_t>((now.hour * 3600 + now.minute * 60 + now.hundredths / 2) % 65536);
  return static_cast<std::uint32_t>(date) << 16 | time;
}

std::string SerialText(std::uint32_t serial) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(serial));
  return buf;
}

std::string MsgDirPrefix(std::string_view netMail) {
  // Not cut to a DOS path length: a shorter path would name another directory.
  std::string prefix(netMail);
  // An empty prefix stays empty and means the current directory; a "/" would turn it into the
  // root.
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  return prefix;
}

// Never returns less than 1, even for an empty or unreadable directory, so Begin starts at 2 there
// and leaves 1.msg to the highwater mark. The mark counts like a message: with files up to 40 and
// a mark of 57 the result is 57, and the new message becomes 58, above what a tosser has already
// passed.
std::uint16_t HighestMsgNumber(std::string_view netMail) {
  const std::string dir = netMail.empty() ? std::string(".") : std::string(netMail);
  if (!base::UsableName(dir)) return 1;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 1;
  const int dirFd = ::dirfd(d);
  std::int16_t highest = 0;
  std::uint16_t mark = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    // Read as the messages are counted: without regard to case.
    if (base::SameWithoutCase(name, "1.msg")) mark = std::max(mark, HighwaterMark(dirFd, e->d_name));
    if (!IsMessageName(name) || !IsOrdinary(dirFd, e)) continue;
    const auto number = static_cast<std::int16_t>(ParseNumber(name.substr(0, name.find('.'))).value_or(0));
    if (number > highest) highest = number;
  }
  ::closedir(d);
  std::uint16_t result = highest > 0 ? static_cast<std::uint16_t>(highest) : 1;
  if (mark > result) result = mark;
  return result;
}

// Returns 0 or an errno value. EEXIST means that `to` is taken, on which Place tries the next
// number. `first` picks the method to start with, and the later ones serve as fallbacks.
int PlaceWithoutReplacing(const std::string& from, const std::string& to, Placing first) {
  if (first == Placing::Rename) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these codes say that the method is not supported; any other, EEXIST above all, is the
    // answer itself and must not lead to a fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  }
  // The file system cannot rename without replacing: a second link.
  if (first != Placing::Reserve) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  }
  // Nor link: the name is taken exclusively first, and only that empty
  // file of ours is replaced.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // Saved because unlink may change errno. The reserved name is removed so that no empty message
    // stays behind for a tosser.
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

// Works between Begin and Write; once Write has closed the file it does nothing. If the mode
// cannot be set, the message is given up rather than left readable by others.
void PendingMessage::KeepFromOthers() {
  if (fd_ >= 0 && ::fchmod(fd_, 0640) != 0) Stop(number_, errno);
}

PendingMessage PendingMessage::Begin(std::string_view netMail) {
  PendingMessage m;
  m.prefix_ = MsgDirPrefix(netMail);
  m.number_ = HighestMsgNumber(netMail) + 1;
  const std::string finalName = MessageName(m.prefix_, m.number_);
  // Checked before a file is created: a highest number of 65535 would make this one 65536, which
  // no longer fits a word.
  if (m.number_ > kMaxMsgNumber) throw base::IoErrorStop{finalName, EOVERFLOW};
  if (!base::UsableName(m.prefix_)) throw base::IoErrorStop{finalName, EINVAL};

  // A hidden name without ".msg": no tosser reads it, numbering skips it.
  const std::string base = m.prefix_ + ".zembrik-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string temp = base;
    temp += std::to_string(attempt);
    temp += ".tmp";
    // The umask's mode, and for a tosser of a group-writable directory's
    // group, writable by it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      base::ShareWithDirectory(std::string(base::DirectoryOf(temp)), fd, temp);
      m.fd_ = fd;
      m.tempName_ = std::move(temp);
      return m;
    }
    if (errno == EINTR) {
      // Cancels the loop's increment, so an interrupted open is tried again with the same name and
      // uses up no attempt.
      --attempt;
      continue;
    }
    if (errno != EEXIST) throw base::IoErrorStop{finalName, errno};
  }
  throw base::IoErrorStop{finalName, EEXIST};
}

PendingMessage::PendingMessage(PendingMessage&& other) noexcept
    : prefix_(std::move(other.prefix_)),
      tempName_(std::move(other.tempName_)),
      number_(other.number_),
      fd_(other.fd_) {
  // A moved-from string may still hold its text. Without the clear, the destructor of `other`
  // would delete the file that now belongs to this object.
  other.tempName_.clear();
  other.fd_ = -1;
}

PendingMessage::~PendingMessage() { Discard(); }

// Can be called repeatedly, as both members are reset. After a successful Place the name is empty,
// so the finished message is not touched.
void PendingMessage::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  tempName_.clear();
}

// Does not return. `error` is passed by value, so the calls in Discard cannot overwrite the errno
// being reported.
void PendingMessage::Stop(int number, int error) {
  Discard();
  throw base::IoErrorStop{MessageName(prefix_, number), error};
}

std::string PendingMessage::Finish(std::string_view bytes) {
  Write(bytes);
  return Place();
}

void PendingMessage::Write(std::string_view bytes) {
  if (fd_ < 0) Stop(number_, EBADF);
  if (!base::WriteAll(fd_, bytes)) Stop(number_, errno);
  // On the disk before it has a name the tosser reads.
  if (::fsync(fd_) != 0 && errno != EINVAL) Stop(number_, errno);
  // The descriptor is given up before close, since Stop would otherwise close the same number a
  // second time through Discard.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Stop(number_, errno);
}

std::string PendingMessage::Place() {
  if (tempName_.empty()) Stop(number_, EBADF);
  // The number from Begin is only a first guess, as another program may have taken it since. If
  // 58.msg exists by now, 59.msg is tried, and so on up to 65535.
  for (int number = number_;; ++number) {
    if (number > kMaxMsgNumber) Stop(number, EOVERFLOW);
    std::string name = MessageName(prefix_, number);
    const int error = PlaceWithoutReplacing(tempName_, name);
    if (error == EEXIST) continue;
    if (error != 0) Stop(number, error);
    tempName_.clear();
    return name;
  }
}

}  // namespace fido
