/*
 * Hands a decoder the byte strings a terminal sends and checks the status, the key and the number
 * of bytes consumed. The first half is table-driven: rows of bytes with their expected result run
 * through parameterized suites, one decode per call. The second half looks at streams: units cut
 * short, units too long, and a burst decoded from one buffer and then byte by byte. The flag
 * passed to Decode beside the bytes says whether more input may still come; a unit cut short is
 * expected to give NeedMore when it is true and a final result when it is false. The caller holds
 * the pending bytes and removes what was consumed.
 */
#include "ui/keydecode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ui {

// Must stay in ui itself: gtest finds PrintTo by argument-dependent lookup, which would not look
// into the unnamed namespace below for a type of ui. The cast to int makes the code print as a
// number and not as a character. Ext or Char has to be shown, since the same number can be either:
// 0x84 is both the scan code of Ctrl-PgUp and the letter "Д".
void PrintTo(const Key& k, std::ostream* os) {
  *os << (k.extended() ? "Ext(0x" : "Char(0x") << std::hex << int(k.extended() ? k.scan : k.ch) << ")";
}

// Whatever is neither Key nor Ignored prints as NeedMore, so a status added to the enum needs its
// own name here.
void PrintTo(KeyDecode::Status s, std::ostream* os) {
  *os << (s == KeyDecode::Status::Key ? "Key" : s == KeyDecode::Status::Ignored ? "Ignored" : "NeedMore");
}

namespace {

using Status = KeyDecode::Status;

// Writes bytes as spaced hex pairs for failure traces, as raw escape sequences would act on the
// terminal showing the log. ESC [ A becomes "1b 5b 41".
std::string Hex(std::string_view bytes) {
  std::string out;
  const char* digits = "0123456789abcdef";
  // Unsigned, or a byte such as 0xd0 could be negative and index outside the digits. As it is,
  // 0xd0 gives 13 and 0, hence "d0".
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One row of a table: the bytes of a unit and what a single Decode call must make of them.
struct Case {
  const char* name;
  // A std::string built from a plain literal ends at its first NUL, so the Ctrl-Space row builds
  // its one NUL byte by count.
  std::string bytes;
  Status status;
  // Compared only when status is Key; the Ignored rows leave it default.
  Key key;
  // Less than the length of bytes when the tail belongs to the next unit: ESC O followed by Enter
  // consumes 2 of 3 and leaves the Enter.
  std::size_t consumed;
};

// A row whose bytes are one key and are consumed whole.
Case K(const char* name, std::string bytes, Key key) {
  // Taken before the move: a braced list is evaluated left to right, so a size() written as its
  // last element would read a moved-from string.
  std::size_t n = bytes.size();
  return {name, std::move(bytes), Status::Key, key, n};
}
// A row that is consumed whole and gives no key.
Case I(const char* name, std::string bytes) {
  std::size_t n = bytes.size();
  return {name, std::move(bytes), Status::Ignored, {}, n};
}
// For rows where only the first bytes are dropped. A lead byte 0xd0 followed by "a" has consumed
// 1, so the "a" is still there to be decoded as a letter.
Case I(const char* name, std::string bytes, std::size_t consumed) {
  return {name, std::move(bytes), Status::Ignored, {}, consumed};
}

// E and C keep the tables short and make the kind of code visible in each row: E for extended scan
// codes, C for character codes.
Key E(std::uint8_t s) { return Key::Ext(s); }
Key C(std::uint8_t c) { return Key::Char(c); }

// Takes the input apart from the row, so that a caller can append further bytes while the expected
// result stays that of the row alone. A decoder that swallowed the appended bytes would fail on
// consumed.
void ExpectDecodes(const KeyDecoder& d, const Case& c, std::string_view bytes, bool more) {
  KeyDecode r = d.Decode(bytes, more);
  SCOPED_TRACE(Hex(bytes) + (more ? " (more)" : " (no more)"));
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.consumed, c.consumed);
  // The key of an Ignored result is left unchecked, as it carries no meaning.
  if (c.status == Status::Key) {
    EXPECT_EQ(r.key, c.key);
  }
}

// Every unit of a terminal's input, with display code page 437.
const std::vector<Case> kUnits = {
    // Cursor keys, CSI and SS3 forms.
    K("Up", "\x1b[A", E(scan::Up)),
    K("Down", "\x1b[B", E(scan::Down)),
    K("Right", "\x1b[C", E(scan::Right)),
    K("Left", "\x1b[D", E(scan::Left)),
    K("Ss3Up", "\x1bOA", E(scan::Up)),
    K("Ss3Down", "\x1bOB", E(scan::Down)),
    K("Ss3Right", "\x1bOC", E(scan::Right)),
    K("Ss3Left", "\x1bOD", E(scan::Left)),
    K("CtrlLeft", "\x1b[1;5D", E(scan::CtrlLeft)),
    K("CtrlRight", "\x1b[1;5C", E(scan::CtrlRight)),
    K("RxvtCtrlLeft", "\x1bOd", E(scan::CtrlLeft)),
    K("RxvtCtrlRight", "\x1bOc", E(scan::CtrlRight)),
    // Home and End in their four spellings each, and with Ctrl.
    K("HomeCsi", "\x1b[H", E(scan::Home)),
    K("HomeSs3", "\x1bOH", E(scan::Home)),
    K("HomeVt220", "\x1b[1~", E(scan::Home)),
    K("HomeRxvt", "\x1b[7~", E(scan::Home)),
    K("EndCsi", "\x1b[F", E(scan::End)),
    K("EndSs3", "\x1bOF", E(scan::End)),
    K("EndVt220", "\x1b[4~", E(scan::End)),
    K("EndRxvt", "\x1b[8~", E(scan::End)),
    K("CtrlHome", "\x1b[1;5H", E(scan::CtrlHome)),
    K("CtrlHomeRxvt", "\x1b[7^", E(scan::CtrlHome)),
    K("CtrlEnd", "\x1b[1;5F", E(scan::CtrlEnd)),
    K("CtrlEndRxvt", "\x1b[8^", E(scan::CtrlEnd)),
    // The editing block.
    K("Ins", "\x1b[2~", E(scan::Ins)),
    K("Del", "\x1b[3~", E(scan::Del)),
    K("PgUp", "\x1b[5~", E(scan::PgUp)),
    K("PgDn", "\x1b[6~", E(scan::PgDn)),
    K("CtrlPgUp", "\x1b[5;5~", E(scan::CtrlPgUp)),
    K("CtrlPgUpRxvt", "\x1b[5^", E(scan::CtrlPgUp)),
    K("CtrlPgDn", "\x1b[6;5~", E(scan::CtrlPgDn)),
    K("CtrlPgDnRxvt", "\x1b[6^", E(scan::CtrlPgDn)),
    // Function keys.
    K("F1Ss3", "\x1bOP", E(scan::F1)),
    K("F2Ss3", "\x1bOQ", E(scan::F2)),
    K("F3Ss3", "\x1bOR", E(scan::F3)),
    K("F4Ss3", "\x1bOS", E(scan::F4)),
    K("F1Vt220", "\x1b[11~", E(scan::F1)),
    K("F2Vt220", "\x1b[12~", E(scan::F2)),
    K("F3Vt220", "\x1b[13~", E(scan::F3)),
    K("F4Vt220", "\x1b[14~", E(scan::F4)),
    K("F1Linux", "\x1b[[A", E(scan::F1)),
    K("F2Linux", "\x1b[[B", E(scan::F2)),
    K("F3Linux", "\x1b[[C", E(scan::F3)),
    K("F4Linux", "\x1b[[D", E(scan::F4)),
    K("F5Linux", "\x1b[[E", E(scan::F5)),
    K("F5", "\x1b[15~", E(scan::F5)),
    K("F6", "\x1b[17~", E(scan::F6)),
    K("F7", "\x1b[18~", E(scan::F7)),
    K("F8", "\x1b[19~", E(scan::F8)),
    K("F9", "\x1b[20~", E(scan::F9)),
    K("F10", "\x1b[21~", E(scan::F10)),
    K("ShiftF7", "\x1b[18;2~", E(scan::ShiftF7)),
    K("ShiftF7Rxvt", "\x1b[31~", E(scan::ShiftF7)),
    K("ShiftTab", "\x1b[Z", E(scan::ShiftTab)),
    // Enter and Ctrl-Enter.
    K("Enter", "\r", C(chr::Enter)),
    K("CtrlJ", "\n", C(chr::CtrlEnter)),
    K("CtrlEnterModifyOtherKeys", "\x1b[27;5;13~", C(chr::CtrlEnter)),
    K("CtrlShiftEnterModifyOtherKeys", "\x1b[27;6;13~", C(chr::CtrlEnter)),
    K("CtrlEnterCsiU", "\x1b[13;5u", C(chr::CtrlEnter)),
    K("CtrlShiftEnterCsiU", "\x1b[13;6u", C(chr::CtrlEnter)),
    K("KeypadEnter", "\x1bOM", C(chr::Enter)),
    // Keys with modifiers as modifyOtherKeys and the kitty keyboard
    // protocol report them: the keys the plain terminal sends.
    K("ShiftEnter", "\x1b[27;2;13~", C(chr::Enter)),
    K("ShiftEnterCsiU", "\x1b[13;2u", C(chr::Enter)),
    K("EscCsiU", "\x1b[27u", C(chr::Esc)),
    K("CtrlJCsiU", "\x1b[106;5u", C(chr::CtrlEnter)),
    K("CtrlKCsiU", "\x1b[107;5u", C(0x0B)),
    K("CtrlDCsiU", "\x1b[100;5u", C(0x04)),
    K("CtrlShiftDCsiU", "\x1b[100;6u", C(0x04)),
    K("CtrlCModifyOtherKeys", "\x1b[27;5;99~", C(0x03)),
    K("CtrlHCsiU", "\x1b[104;5u", C(chr::Backspace)),
    K("CtrlBracketCsiU", "\x1b[91;5u", C(chr::Esc)),
    K("TabCsiU", "\x1b[9;5u", C(chr::Tab)),
    K("ShiftTabCsiU", "\x1b[9;2u", E(scan::ShiftTab)),
    K("BackspaceCsiU", "\x1b[127;5u", C(chr::Backspace)),
    K("ShiftLetterCsiU", "\x1b[103;2u", C('G')),
    K("CapsLockLetterCsiU", "\x1b[103;65u", C('g')),
    K("CyrillicCsiU", "\x1b[1076u", C(0xA4)),
    K("ShiftedSubFieldCsiU", "\x1b[103:71;2u", C('G')),
    K("ShiftedWithTextCsiU", "\x1b[103;2;71u", C('G')),
    K("KittyF1", "\x1b[P", E(scan::F1)),
    K("KittyF2", "\x1b[Q", E(scan::F2)),
    K("KittyF4", "\x1b[S", E(scan::F4)),
    I("AltLetterCsiU", "\x1b[103;3u"),
    I("SuperEnterCsiU", "\x1b[13;9u"),
    I("CtrlSpaceCsiU", "\x1b[32;5u"),
    I("CtrlDigitCsiU", "\x1b[49;5u"),
    I("KeypadZeroPrivateUse", "\x1b[57399u"),
    I("HugeCodeCsiU", "\x1b[99999999999;5u"),
    I("AltEnterModifyOtherKeys", "\x1b[27;3;13~"),
    K("KeypadZero", "\x1bOp", C('0')),
    K("KeypadPlus", "\x1bOk", C('+')),
    // Control bytes.
    K("Tab", "\t", C(chr::Tab)),
    K("BackspaceDel", "\x7f", C(chr::Backspace)),
    K("BackspaceCtrlH", "\x08", C(chr::Backspace)),
    K("CtrlA", "\x01", C(0x01)),
    K("CtrlC", "\x03", C(0x03)),
    K("CtrlQ", "\x11", C(0x11)),
    K("CtrlR", "\x12", C(0x12)),
    K("CtrlS", "\x13", C(0x13)),
    K("CtrlZ", "\x1a", C(0x1A)),
    K("Ctrl1C", "\x1c", C(0x1C)),
    K("Ctrl1D", "\x1d", C(0x1D)),
    K("Ctrl1E", "\x1e", C(0x1E)),
    K("Ctrl1F", "\x1f", C(0x1F)),
    I("CtrlSpace", std::string(1, '\0')),
    // Printable ASCII.
    K("Space", " ", C(chr::Space)),
    K("LetterG", "g", C('g')),
    K("CapitalG", "G", C('G')),
    K("Digit", "0", C('0')),
    K("Tilde", "~", C('~')),
    K("Bracket", "[", C('[')),
    // Known keys with modifiers the program does not use.
    I("ShiftUp", "\x1b[1;2A"),
    I("CtrlUp", "\x1b[1;5A"),
    I("AltHome", "\x1b[1;3H"),
    I("AltPgUp", "\x1b[5;3~"),
    I("CtrlF5", "\x1b[15;5~"),
    I("ShiftF1", "\x1b[1;2P"),
    I("ShiftF1OldXterm", "\x1bO2P"),
    I("CtrlF1Rxvt", "\x1b[11^"),
    I("ShiftDelRxvt", "\x1b[3$"),
    I("ShiftInsRxvt", "\x1b[2$"),
    // Reports and markers that are no keys.
    I("FocusIn", "\x1b[I"),
    I("FocusOut", "\x1b[O"),
    I("PasteStart", "\x1b[200~"),
    I("PasteEnd", "\x1b[201~"),
    I("DeviceAttributes", "\x1b[?1;2c"),
    I("CsiWithIntermediate", "\x1b[2 q"),
    I("UnknownSs3", "\x1bOE"),
    I("UnknownSs3Lower", "\x1bOz"),
    I("UnknownLinux", "\x1b[[Z"),
    // Terminal strings, a terminal's answers: one unit each, never keys.
    I("ColourReplyBel", "\x1b]11;rgb:0000/0000/0000\x07"),
    I("ColourReplySt", "\x1b]11;rgb:0000/0000/0000\x1b\\"),
    I("DcsReply", "\x1bP1$r0;1m\x1b\\"),
    I("ApcReply", "\x1b_Gi=1;OK\x1b\\"),
    I("PmString", "\x1b^private\x1b\\"),
    I("SosString", "\x1bXstart of string\x1b\\"),
    I("StringWithUtf8", "\x1b]2;\xd0\x94G\x07"),
    // Alt with a key.
    I("AltG", "\x1bg"),
    I("AltShiftG", "\x1bG"),
    I("AltEnter", "\x1b\r"),
    I("AltBackspace", "\x1b\x7f"),
    I("AltCyrillic", "\x1b\xd0\xbf"),
    I("AltUpRxvt", "\x1b\x1b[A"),
    I("AltUpRxvtKeypadMode", "\x1b\x1bOA"),
    // Two Escs together are two Esc keys, one at a time.
    {"EscThenG", "\x1b\x1bg", Status::Key, C(chr::Esc), 1},
    {"EscThenEsc", "\x1b\x1b\x1b", Status::Key, C(chr::Esc), 1},
    I("AltStrayByte", "\x1b\x80"),
    I("AltBadUtf8",
      "\x1b\xd0"
      "a",
      2),
    I("Ss3Broken", "\x1bO\r", 2),
    I("CsiBroken", "\x1b[1\r", 3),
    // UTF-8: Cyrillic from code page 866, the rest from 437.
    K("CyrillicPe", "\xd0\xbf", C(0xAF)),
    K("CyrillicCapitalPe", "\xd0\x9f", C(0x8F)),
    K("CyrillicDe", "\xd0\xb4", C(0xA4)),
    K("CyrillicCapitalDe", "\xd0\x94", C(0x84)),
    K("CyrillicTe", "\xd1\x82", C(0xE2)),
    K("CyrillicCapitalA", "\xd0\x90", C(0x80)),
    K("CyrillicYo", "\xd1\x91", C(0xF1)),
    K("CyrillicCapitalYo", "\xd0\x81", C(0xF0)),
    K("SharpS", "\xc3\x9f", C(0xE1)),
    K("EAcute", "\xc3\xa9", C(0x82)),
    K("CCedilla", "\xc3\x87", C(0x80)),
    K("NoBreakSpace", "\xc2\xa0", C(0xFF)),
    K("BoxVertical", "\xe2\x94\x82", C(0xB3)),
    I("UkrainianYe", "\xd0\x84"),
    I("Euro", "\xe2\x82\xac"),
    I("Emoji", "\xf0\x9f\x98\x80"),
    I("ArrowGlyph", "\xe2\x86\x90"),
    I("SmileGlyph", "\xe2\x98\xba"),
    I("HouseGlyph", "\xe2\x8c\x82"),
    I("C1Control", "\xc2\x85"),
    // Invalid UTF-8: the bad bytes only.
    I("StrayContinuation", "\x80"),
    I("StrayContinuationHigh", "\xbf"),
    I("OverlongTwo", "\xc0\xaf"),
    I("OverlongTwoHigh", "\xc1\xbf"),
    I("OverlongThree", "\xe0\x80\xaf"),
    I("Surrogate", "\xed\xa0\x80"),
    I("BeyondUnicode", "\xf4\x90\x80\x80"),
    I("LeadF8", "\xf8"),
    I("LeadFF", "\xff"),
    I("TruncatedThenLead", "\xd0\xd0\xbf", 1),
    I("TruncatedThenAscii",
      "\xd0"
      "a",
      1),
    I("TruncatedThreeThenAscii",
      "\xe2\x94"
      "a",
      2),
    I("TruncatedFourThenAscii",
      "\xf0\x9f\x98"
      "a",
      3),
};

// Columns and rows count from 1; a report with column 0 is expected to be ignored. The X10 form
// sends each number as a byte 32 higher: in "a*%" the bytes 97, 42 and 37 give 65, the wheel
// turned down, at column 10, row 5. The SGR form writes decimals, so it reaches cells such as 300,
// 200.
Key M(ui::Pointer::Act act, int col, int row) {
  ui::Pointer p;
  p.act = act;
  p.col = static_cast<std::uint16_t>(col);
  p.row = static_cast<std::uint16_t>(row);
  return Key::Mouse(p);
}
using Act = ui::Pointer::Act;

// Mouse reports are events of their own, never keys; only a press of the
// first button and the wheel come through.
const std::vector<Case> kMouse = {
    K("SgrPress", "\x1b[<0;10;5M", M(Act::Press, 10, 5)),
    K("SgrPressWithCtrl", "\x1b[<16;10;5M", M(Act::Press, 10, 5)),
    K("SgrWheelUp", "\x1b[<64;3;4M", M(Act::WheelUp, 3, 4)),
    K("SgrWheelDown", "\x1b[<65;3;4M", M(Act::WheelDown, 3, 4)),
    K("SgrFarCell", "\x1b[<0;300;200M", M(Act::Press, 300, 200)),
    K("X10Press", "\x1b[M !!", M(Act::Press, 1, 1)),
    K("X10WheelDown", "\x1b[Ma*%", M(Act::WheelDown, 10, 5)),
    I("SgrRelease", "\x1b[<0;10;5m"),
    I("SgrRightButton", "\x1b[<2;10;5M"),
    I("SgrMiddleButton", "\x1b[<1;10;5M"),
    I("SgrDrag", "\x1b[<32;10;5M"),
    I("SgrNoCell", "\x1b[<0;0;5M"),
    I("SgrTooFewNumbers", "\x1b[<0;10M"),
    I("X10Release", "\x1b[M#!!"),
};

// Adds nothing to the gtest base; it is a type of its own so that the mouse table gets its own
// suite.
class MouseTest : public ::testing::TestWithParam<Case> {};

// Each report must be complete by itself: it is decoded at once although more may come, and the
// same result must stand with a letter behind it.
TEST_P(MouseTest, DecodesReports) {
  const Case& c = GetParam();
  KeyDecoder d(CodePage::Cp437);
  ExpectDecodes(d, c, c.bytes, true);
  // The X10 form has no final byte, only three bytes after the M, so the "x" checks that the count
  // stops after the third.
  ExpectDecodes(d, c, c.bytes + "x", false);
}

// The row's name becomes part of the test's name. gtest wants such names unique within the suite
// and made of letters, digits and underscores, so a new row must be named without spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(Terminal, MouseTest, ::testing::ValuesIn(kMouse),
                         [](const auto& info) { return std::string(info.param.name); });

// Typed characters in the terminal's own set become bytes of the code page:
// "Д" and "é" as UTF-8, KOI8-R, CP1251 and ISO-8859-1 send them.
struct Typed {
  const char* name;
  // The terminal's character set by name, as Charset::Named takes it.
  const char* set;
  // The code page whose byte the key must carry, independent of the set the bytes came in.
  CodePage cp;
  std::string bytes;
  Status status;
  // The expected byte; 0 in the Ignored rows, where it is not compared.
  std::uint8_t ch;
};

// Keeps gtest from dumping the raw memory of the row. It may live in the unnamed namespace because
// Typed does too, so lookup finds it there.
void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

// Separate from the other fixtures because its parameter is a Typed, which also names a character
// set.
class TypedTest : public ::testing::TestWithParam<Typed> {};

// A byte goes through two steps: the set turns it into a character, the code page turns that into
// a byte. KOI8-R 0xe4 is "Д", which is 0x84 in the result for code page 866 and for 437 alike. A
// character without a byte in the code page, such as the euro sign for 866, must come out as
// Ignored.
TEST_P(TypedTest, DecodesBySetIntoTheCodePage) {
  const Typed& t = GetParam();
  KeyDecoder d(t.cp, Charset::Named(t.set));
  // The "x" shows that a single-byte set takes one byte only: 0xe4 would open a three-byte
  // character in UTF-8, but in KOI8-R it is complete.
  const KeyDecode r = d.Decode(t.bytes + "x", false);
  EXPECT_EQ(r.status, t.status);
  EXPECT_EQ(r.consumed, t.bytes.size());
  if (t.status == Status::Key) {
    EXPECT_EQ(r.key, C(t.ch));
  }
}

// The row for ANSI_X3.4-1968, the name of plain ASCII, expects two UTF-8 bytes to be read as one
// letter. The last row puts ESC before a KOI8-R letter: Alt with a letter, dropped as one unit of
// two bytes.
INSTANTIATE_TEST_SUITE_P(
    Sets, TypedTest,
    ::testing::Values(Typed{"Utf8De866", "UTF-8", CodePage::Cp866, "\xd0\x94", Status::Key, 0x84},
                      Typed{"Koi8De866", "KOI8-R", CodePage::Cp866, "\xe4", Status::Key, 0x84},
                      Typed{"Koi8SmallO866", "KOI8-R", CodePage::Cp866, "\xcf", Status::Key, 0xAE},
                      Typed{"Koi8SmallKa866", "KOI8-R", CodePage::Cp866, "\xcb", Status::Key, 0xAA},
                      Typed{"Koi8Yo866", "KOI8-R", CodePage::Cp866, "\xb3", Status::Key, 0xF0},
                      Typed{"Koi8De437", "KOI8-R", CodePage::Cp437, "\xe4", Status::Key, 0x84},
                      Typed{"Koi8Box437", "KOI8-R", CodePage::Cp437, "\x81", Status::Key, 0xB3},
                      Typed{"Cp1251De866", "CP1251", CodePage::Cp866, "\xc4", Status::Key, 0x84},
                      Typed{"Cp1251SmallYa866", "CP1251", CodePage::Cp866, "\xff", Status::Key, 0xEF},
                      Typed{"Cp1251Euro", "CP1251", CodePage::Cp866, "\x88", Status::Ignored, 0},
                      Typed{"Latin1EAcute437", "ISO-8859-1", CodePage::Cp437, "\xe9", Status::Key, 0x82},
                      Typed{"Latin1C1Control", "ISO-8859-1", CodePage::Cp437, "\x85", Status::Ignored, 0},
                      Typed{"AsciiTakesUtf8", "ANSI_X3.4-1968", CodePage::Cp866, "\xd0\x94", Status::Key,
                            0x84},
                      Typed{"AltKoi8", "KOI8-R", CodePage::Cp866, "\x1b\xe4", Status::Ignored, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the large table with display code page 437; the shorter table for 866 has its own fixture.
class UnitTest : public ::testing::TestWithParam<Case> {};

// A row here must be decided by its own bytes, whatever the flag says and whatever comes next.
// Input that has to wait, such as a lone ESC, would fail the first check and belongs in kPartials.
TEST_P(UnitTest, DecodesWhateverFollows) {
  const Case& c = GetParam();
  KeyDecoder d(CodePage::Cp437);
  ExpectDecodes(d, c, c.bytes, true);
  ExpectDecodes(d, c, c.bytes, false);
  // A following key does not change the first one.
  for (std::string after : {"x", "\x1b[B", "\r"}) {
    // The three followers are a printable letter, the start of another sequence and a control
    // byte, the ways in which a next unit can begin to look like part of this one.
    ExpectDecodes(d, c, c.bytes + after, true);
    ExpectDecodes(d, c, c.bytes + after, false);
  }
}

// Names follow the same gtest rule as in the mouse suite: a duplicate or a space in a new row's
// name is refused.
INSTANTIATE_TEST_SUITE_P(Terminal, UnitTest, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-PgUp and "Д" share the number 0x84, so a comparison by number alone would take one for the
// other.
TEST(KeyDecoderTest, ExtendedAndCharacterCodesStayApart) {
  KeyDecoder d;
  KeyDecode ctrl_pgup = d.Decode("\x1b[5;5~", false);
  KeyDecode de = d.Decode("\xd0\x94", false);
  // ASSERT and not EXPECT, since the keys read below mean something only if both decodes gave a
  // key.
  ASSERT_EQ(ctrl_pgup.status, Status::Key);
  ASSERT_EQ(de.status, Status::Key);
  // Establishes that the numbers do collide; without it the inequality after it could hold for the
  // wrong reason.
  EXPECT_EQ(ctrl_pgup.key.scan, de.key.ch);
  EXPECT_NE(ctrl_pgup.key, de.key);
}

// The display code page decides the characters outside Cyrillic only.
const std::vector<Case> kUnits866 = {
    K("CyrillicPe", "\xd0\xbf", C(0xAF)),
    K("CyrillicCapitalDe", "\xd0\x94", C(0x84)),
    K("CyrillicYo", "\xd1\x91", C(0xF1)),
    K("UkrainianYe", "\xd0\x84", C(0xF2)),
    K("Numero", "\xe2\x84\x96", C(0xFC)),
    K("BoxVertical", "\xe2\x94\x82", C(0xB3)),
    K("LetterG", "g", C('g')),
    I("SharpS", "\xc3\x9f"),
    I("EAcute", "\xc3\xa9"),
};

// A fixture of its own so that the same row names can be used again for the other code page.
class Unit866Test : public ::testing::TestWithParam<Case> {};

// The rows that differ from code page 437 matter most: "Є" has the byte 0xF2 here but is ignored
// there, while "ß" and "é" have a byte there and are ignored here. The Cyrillic letters of Russian
// give the same bytes in both.
TEST_P(Unit866Test, DecodesForCodePage866) {
  const Case& c = GetParam();
  KeyDecoder d(CodePage::Cp866);
  ExpectDecodes(d, c, c.bytes, true);
  ExpectDecodes(d, c, c.bytes + "x", false);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Unit866Test, ::testing::ValuesIn(kUnits866),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that stop in the middle of something: they wait while more may
// come, and resolve when nothing does.
struct Partial {
  const char* name;
  std::string bytes;
  // The result once nothing more comes. NeedMore has no place here, as with the flag false the
  // decoder must decide.
  Status resolved;
  Key key;
};

// Only the lone ESC resolves to a key. Two ESCs are left out on purpose: they resolve to a key
// that consumes one byte, while the test of this table wants all bytes consumed.
const std::vector<Partial> kPartials = {
    {"LoneEsc", "\x1b", Status::Key, C(chr::Esc)},
    {"CsiStart", "\x1b[", Status::Ignored, {}},
    {"CsiParameter", "\x1b[1", Status::Ignored, {}},
    {"CsiSemicolon", "\x1b[1;", Status::Ignored, {}},
    {"CsiModifier", "\x1b[1;5", Status::Ignored, {}},
    {"ModifiedEnter", "\x1b[27;5;13", Status::Ignored, {}},
    {"CsiU", "\x1b[13;5", Status::Ignored, {}},
    {"PasteMarker", "\x1b[200", Status::Ignored, {}},
    {"Ss3Start", "\x1bO", Status::Ignored, {}},
    {"Ss3Parameter", "\x1bO2", Status::Ignored, {}},
    {"LinuxStart", "\x1b[[", Status::Ignored, {}},
    {"MouseX10", "\x1b[M", Status::Ignored, {}},
    {"MouseX10Part", "\x1b[M !", Status::Ignored, {}},
    {"MouseSgr", "\x1b[<0;1", Status::Ignored, {}},
    {"EscCsiStart", "\x1b\x1b[", Status::Ignored, {}},
    {"EscCsiPart", "\x1b\x1b[1;", Status::Ignored, {}},
    {"EscSs3Start", "\x1b\x1bO", Status::Ignored, {}},
    {"AltUtf8", "\x1b\xd0", Status::Ignored, {}},
    {"AltUtf8Four", "\x1b\xf0\x9f\x98", Status::Ignored, {}},
    {"OscStart", "\x1b]", Status::Ignored, {}},
    {"OscBody", "\x1b]11;rgb:00", Status::Ignored, {}},
    {"OscBeforeItsSt", "\x1b]11;rgb:0000/0000/0000\x1b", Status::Ignored, {}},
    {"DcsBody", "\x1bP1$r", Status::Ignored, {}},
    {"Utf8Two", "\xd0", Status::Ignored, {}},
    {"Utf8Three", "\xe2\x94", Status::Ignored, {}},
    {"Utf8Four", "\xf0\x9f", Status::Ignored, {}},
};

// Parameterized by Partial, whose rows hold one status for the silent line; the waiting status is
// the same for all and stands in the test.
class PartialTest : public ::testing::TestWithParam<Partial> {};

// Asks twice about the same bytes, first as if more may come, then as if the line fell silent. The
// second call gets the full bytes again, since NeedMore leaves them with the caller.
TEST_P(PartialTest, WaitsThenResolvesWhole) {
  const Partial& p = GetParam();
  KeyDecoder d;
  SCOPED_TRACE(Hex(p.bytes));
  EXPECT_EQ(d.Decode(p.bytes, true).status, Status::NeedMore);
  KeyDecode r = d.Decode(p.bytes, false);
  EXPECT_EQ(r.status, p.resolved);
  // Everything must go at once; a remainder such as "1;5" of a cut sequence would otherwise be
  // decoded as typed characters.
  EXPECT_EQ(r.consumed, p.bytes.size());
  if (p.resolved == Status::Key) {
    EXPECT_EQ(r.key, p.key);
  }
}

// As with the other suites, each row's name must be unique and plain.
INSTANTIATE_TEST_SUITE_P(Terminal, PartialTest, ::testing::ValuesIn(kPartials),
                         [](const auto& info) { return std::string(info.param.name); });

// What a cut unit leaves to drop, and how much of the bytes after it that
// is: a control sequence to its final byte, a terminal string to its BEL
// or ST; anything else that breaks in starts afresh.
TEST(KeyDecoderTest, TheRestOfACutUnitIsDroppedToItsEnd) {
  using Rest = KeyDecode::Rest;
  // Local to this test and hides the Case above, as it describes input that follows a cut unit and
  // not a unit.
  struct Case {
    const char* what;
    std::string bytes;
    // What the cut unit left to drop, as handed to DropRest.
    Rest rest;
    std::size_t consumed;
    // What is still to be dropped after these bytes; None means that decoding may start again with
    // the next byte.
    Rest after;
    // True only where the last byte is an ESC inside a string: it may begin the ST that ends the
    // string or a new sequence, so it stays unconsumed until its next byte is known.
    bool needMore;
  };
  // In "0;5Mx" the M ends the sequence, so 4 bytes go and the "x" stays. In "12" followed by ESC [
  // A only 2 go, so the arrow key survives whole. Inside a string, letters and Enter are content:
  // "G", Enter and "q" are all dropped and the string goes on.
  const Case cases[] = {
      {"digits then the final byte", "0;5Mx", Rest::Sequence, 4, Rest::None, false},
      {"only digits so far", "0123", Rest::Sequence, 4, Rest::Sequence, false},
      {"an ESC breaks in", "12\x1b[A", Rest::Sequence, 2, Rest::None, false},
      {"a control breaks in", "12\r", Rest::Sequence, 2, Rest::None, false},
      {"a string to its BEL", "gb:0000\x07x", Rest::String, 8, Rest::None, false},
      {"a string to its ST", "gb:0000\x1b\\x", Rest::String, 9, Rest::None, false},
      {"a string ended by another sequence", "gb\x1b[A", Rest::String, 2, Rest::None, false},
      {"a string whose ESC came last", "gb\x1b", Rest::String, 2, Rest::String, true},
      {"a string holding letters and Enter", "G\rq", Rest::String, 3, Rest::String, false},
      {"nothing to drop", "G", Rest::None, 0, Rest::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // DropRest gets the bytes and the rest and nothing else, so whoever calls it has to carry the
    // rest from one read to the next.
    const RestDrop r = DropRest(c.bytes, c.rest);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.rest, c.after);
    EXPECT_EQ(r.needMore, c.needMore);
  }
}

// A sequence or string too long to be a key is dropped whole: the bytes
// past the bound are not decoded afresh (the G of a hundred digits then G
// wrote a request).
TEST(KeyDecoderTest, AnOverlongUnitIsDroppedWithItsRest) {
  using Rest = KeyDecode::Rest;
  KeyDecoder d;
  // Long enough to pass the decoder's bound for a sequence; the numbers expected below add the two
  // opening bytes to these hundred.
  const std::string digits(100, '1');
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t consumed;
    // None when the final byte was found in the same input; otherwise what the bytes still to come
    // belong to.
    Rest rest;
  };
  // With the final byte the count is 2 + 100 + 1 = 103, or 105 where ";2u" ends it. The string
  // rows have 2 + 600 bytes; an ESC behind them is not counted in the 602, since it may be the
  // first half of the ST.
  const Case cases[] = {
      {"a CSI with its final byte", "\x1b[" + digits + "G", 103, Rest::None},
      {"a CSI-u report with its final byte", "\x1b[" + digits + ";2u", 105, Rest::None},
      {"an SS3 with its final byte", "\x1bO" + digits + "P", 103, Rest::None},
      {"a CSI without its final byte yet", "\x1b[" + digits, 102, Rest::Sequence},
      {"a string past its bound", "\x1b]" + std::string(600, 'g'), 602, Rest::String},
      {"a string past its bound, its ST begun", "\x1b]" + std::string(600, 'g') + "\x1b", 602, Rest::String},
  };
  // Both values of the flag must agree: past the bound the decoder no longer answers NeedMore,
  // unlike for the short cut units of kPartials.
  for (const Case& c : cases)
    for (bool more : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (more ? " (more)" : " (no more)"));
      // The "x" goes only behind finished units, to show that it is left alone. Behind an
      // unfinished CSI it would be the final byte itself, and behind an open string it would be
      // one more byte of content.
      const KeyDecode r = d.Decode(c.bytes + (c.rest == Rest::None ? "x" : ""), more);
      EXPECT_EQ(r.status, Status::Ignored);
      EXPECT_EQ(r.consumed, c.consumed);
      EXPECT_EQ(r.rest, c.rest);
    }
}

// Esc pressed twice, arriving together: two Esc keys. While a sequence may
// still follow the second ESC, the decoder waits.
TEST(KeyDecoderTest, TwoEscsAreTwoEscKeys) {
  KeyDecoder d;
  EXPECT_EQ(d.Decode("\x1b\x1b", true).status, Status::NeedMore);
  // Without more input the two ESCs suffice. With more to come, a byte that opens no sequence has
  // to follow before the first ESC can be told to be a key, hence the "x".
  for (bool more : {false, true}) {
    std::string pending = more ? "\x1b\x1bx" : "\x1b\x1b";
    KeyDecode first = d.Decode(pending, more);
    EXPECT_EQ(first.status, Status::Key);
    EXPECT_EQ(first.key, C(chr::Esc));
    // One byte only, so the second ESC remains in the caller's buffer for the next call.
    EXPECT_EQ(first.consumed, 1u);
  }
  KeyDecode second = d.Decode("\x1b", false);
  EXPECT_EQ(second.key, C(chr::Esc));
}

// No beginning of a sequence, cut off by the Esc time, is ever Esc: Esc
// ends the program. (ESC ESC cut off is two Escs, above.)
TEST(KeyDecoderTest, CutSequencesWaitAndNeverBecomeEsc) {
  KeyDecoder d;
  for (const Case& c : kUnits) {
    // Leaves out units that do not begin with ESC, those of two bytes, whose only cut is the lone
    // ESC, and those that do not consume all their bytes, such as a broken CSI, whose beginnings
    // follow other rules.
    if (c.bytes.size() < 3 || c.bytes[0] != '\x1b' || c.consumed != c.bytes.size()) continue;
    // Cuts start at two bytes because one ESC alone is the Esc key, and at three after a double
    // ESC because that pair is two Esc keys. For ESC [ 1 ; 5 H, six bytes long, the cuts are 2, 3,
    // 4 and 5 bytes; the whole unit is not a cut.
    for (std::size_t n = c.bytes[1] == '\x1b' ? 3 : 2; n < c.bytes.size(); ++n) {
      std::string_view cut = std::string_view(c.bytes).substr(0, n);
      SCOPED_TRACE(std::string(c.name) + ": " + Hex(cut));
      EXPECT_EQ(d.Decode(cut, true).status, Status::NeedMore);
      KeyDecode r = d.Decode(cut, false);
      EXPECT_EQ(r.status, Status::Ignored);
      // The whole cut goes at once, so that none of its bytes comes back as a typed character.
      EXPECT_EQ(r.consumed, n);
    }
  }
}

// A result reduced to what a user of the stream would notice. The consumed count is left out; the
// drivers below check its range and use it to move on.
struct Decoded {
  Status status;
  Key key;
  // Compares the key for every status, so results that are no key must hold a default key to be
  // equal.
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Prints the key only when there is one, which keeps a failed comparison of whole lists readable.
void PrintTo(const Decoded& d, std::ostream* os) {
  ui::PrintTo(d.status, os);
  if (d.status == Status::Key) {
    *os << ' ';
    ui::PrintTo(d.key, os);
  }
}

// Got and kIgnored build the expected lists; kIgnored holds the default key that the drivers store
// for anything that is not a key.
Decoded Got(Key k) { return {Status::Key, k}; }
const Decoded kIgnored{Status::Ignored, {}};

// Decodes a whole buffer that holds everything that came.
std::vector<Decoded> DecodeAll(const KeyDecoder& d, std::string_view bytes) {
  std::vector<Decoded> out;
  while (!bytes.empty()) {
    // Nothing follows the buffer, so the flag is false and an ESC at its very end counts as the
    // Esc key.
    KeyDecode r = d.Decode(bytes, false);
    // A count of 0 would loop for ever, and one beyond the buffer would make remove_prefix
    // undefined. Either fails the test and stops the loop.
    if (r.consumed == 0 || r.consumed > bytes.size()) {
      ADD_FAILURE() << "consumed " << r.consumed << " of " << Hex(bytes);
      break;
    }
    // Replaces the key of a non-key result by the default one, so that equality does not depend on
    // what Decode left in the field.
    out.push_back({r.status, r.status == Status::Key ? r.key : Key{}});
    bytes.remove_prefix(r.consumed);
  }
  return out;
}

// Feeds the bytes one at a time, as a slow line would bring them, and
// flushes what is left when the line falls silent.
std::vector<Decoded> DecodeByteByByte(const KeyDecoder& d, std::string_view bytes) {
  std::vector<Decoded> out;
  std::string pending;
  // Takes as many units as the pending bytes hold, since one new byte can settle more than one:
  // 0xd0 waits, then "N" arrives, the 0xd0 is dropped as a bad byte, and the next turn gives "N".
  auto drain = [&](bool more) {
    while (!pending.empty()) {
      KeyDecode r = d.Decode(pending, more);
      // Leaves pending as it is, so the next byte is added to it and the unit is decoded again
      // from its start. After the last byte there is nothing to wait for, so NeedMore is then a
      // failure.
      if (r.status == Status::NeedMore) {
        if (!more) ADD_FAILURE() << "NeedMore without more for " << Hex(pending);
        return;
      }
      if (r.consumed == 0 || r.consumed > pending.size()) {
        ADD_FAILURE() << "consumed " << r.consumed << " of " << Hex(pending);
        // Without this the same bytes would stay in front and fail again with each byte that
        // arrives.
        pending.clear();
        return;
      }
      out.push_back({r.status, r.status == Status::Key ? r.key : Key{}});
      pending.erase(0, r.consumed);
    }
  };
  for (char c : bytes) {
    pending += c;
    drain(true);
  }
  // Stands for the line falling silent: whatever still waits is decided now. In kBurst this is the
  // last ESC.
  drain(false);
  return out;
}

// The pieces are chosen to meet at awkward places: a cut UTF-8 letter before "N", a double ESC
// before an arrow, text between paste markers. The lone ESC has to stay last, because any byte
// behind it would make it the start of another unit.
const std::string kBurst =
    "\x1b[A"
    "g"
    "\xd0\xbf"
    "\x1b[1;5H"
    "\r"
    "\x1b[200~"
    "ab"
    "\x1b[201~"
    "\x1bx"
    "\x03"
    "\x7f"
    "\x1b[I"
    "\n"
    "\xd0"
    "N"
    "\x1b[[A"
    "\x1b\x1b[B"
    "\x1bOP"
    "\x1b[18;2~"
    "\x1b";

// One entry for each unit, the ignored ones included, so a unit split in two or a byte lost shows
// as a shifted list. The "a" and "b" between the paste markers are ordinary keys; only the markers
// are ignored.
const std::vector<Decoded> kBurstKeys = {
    Got(E(scan::Up)),   Got(C('g')),
    Got(C(0xAF)),       Got(E(scan::CtrlHome)),
    Got(C(chr::Enter)), kIgnored,
    Got(C('a')),        Got(C('b')),
    kIgnored,           kIgnored,
    Got(C(0x03)),       Got(C(chr::Backspace)),
    kIgnored,           Got(C(chr::CtrlEnter)),
    kIgnored,           Got(C('N')),
    Got(E(scan::F1)),   kIgnored,
    Got(E(scan::F1)),   Got(E(scan::ShiftF7)),
    Got(C(chr::Esc)),
};

// Checks the list against one full buffer; the test after it uses the same list, which ties the
// two ways of arrival together.
TEST(KeyDecoderTest, DecodesABurstKeyAfterKey) {
  KeyDecoder d;
  EXPECT_EQ(DecodeAll(d, kBurst), kBurstKeys);
}

// Here nearly every sequence passes through NeedMore at each of its bytes, so a decision taken too
// early would show up as extra entries.
TEST(KeyDecoderTest, BytesArrivingOneByOneGiveTheSameKeys) {
  KeyDecoder d;
  EXPECT_EQ(DecodeByteByByte(d, kBurst), kBurstKeys);
}

// The single ignored entry says that neither an Esc nor a "q" came out; the same ESC with nothing
// behind it is the Esc key.
TEST(KeyDecoderTest, AnEscFollowedByAKeyInTimeIsAltNotEsc) {
  KeyDecoder d;
  EXPECT_EQ(DecodeAll(d, "\x1bq"), std::vector<Decoded>{kIgnored});
  EXPECT_EQ(DecodeAll(d, "\x1b"), std::vector<Decoded>{Got(C(chr::Esc))});
}

// Alt-F, the one Alt key of the program (another list), as the PC gives
// it, in either case; Alt with another letter stays no key.
TEST(KeyDecoderTest, AltFIsTheExtendedKeyOfThePc) {
  KeyDecoder d;
  // The literal is split because "f" is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(DecodeAll(d,
                      "\x1b"
                      "f"),
            std::vector<Decoded>{Got(E(scan::AltF))});
  EXPECT_EQ(DecodeAll(d,
                      "\x1b"
                      "F"),
            std::vector<Decoded>{Got(E(scan::AltF))});
  EXPECT_EQ(DecodeAll(d,
                      "\x1b"
                      "g"),
            std::vector<Decoded>{kIgnored});
  // The letter without ESC must remain a plain character.
  EXPECT_EQ(DecodeAll(d, "f"), std::vector<Decoded>{Got(C('f'))});
}

// The table that AddSequence changes belongs to one decoder. The override applies to the exact
// bytes given, so another spelling of the same key and a second decoder both keep F1.
TEST(KeyDecoderTest, AnAddedSequenceReplacesTheBuiltIn) {
  KeyDecoder d;
  d.AddSequence("\x1bOP", E(scan::F5));
  ExpectDecodes(d, K("F1", "\x1bOP", E(scan::F5)), "\x1bOP", true);
  // The other spellings of F1 stay.
  ExpectDecodes(d, K("F1", "\x1b[11~", E(scan::F1)), "\x1b[11~", true);
  // Another decoder keeps its own table.
  KeyDecoder fresh;
  ExpectDecodes(fresh, K("F1", "\x1bOP", E(scan::F1)), "\x1bOP", true);
}

TEST(KeyDecoderTest, AddedSequencesAreDecoded) {
  KeyDecoder d;
  // ESC [ 2 $ is ignored by a decoder without additions; the entry turns the same bytes into a
  // key.
  d.AddSequence("\x1b[2$", E(scan::Ins));
  d.AddSequence("\x1b[25~", E(scan::F3));
  // An added entry may be a single byte outside ESC, here in place of the built-in Backspace.
  d.AddSequence("\x7f", E(scan::Del));
  ExpectDecodes(d, K("Ins", "\x1b[2$", E(scan::Ins)), "\x1b[2$x", true);
  ExpectDecodes(d, K("F3", "\x1b[25~", E(scan::F3)), "\x1b[25~", false);
  ExpectDecodes(d, K("Del", "\x7f", E(scan::Del)), "\x7f", true);
  // The beginning of an added sequence waits for its rest like that of a built-in one.
  EXPECT_EQ(d.Decode("\x1b[25", true).status, Status::NeedMore);
}

// The added bytes are the beginning of longer sequences, and the longer one must win. If ESC [ 1
// matched at once, ESC [ 1 ; 5 H would give F9 and then ";5H" as typed characters.
TEST(KeyDecoderTest, AnAddedSequenceDoesNotCutALongerOne) {
  KeyDecoder d;
  d.AddSequence("\x1b[1", E(scan::F9));
  ExpectDecodes(d, I("ShiftUp", "\x1b[1;2A"), "\x1b[1;2A", true);
  ExpectDecodes(d, K("CtrlHome", "\x1b[1;5H", E(scan::CtrlHome)), "\x1b[1;5H", true);
  // The added sequence itself has to wait while more may come, since the next byte can still make
  // it a longer one.
  EXPECT_EQ(d.Decode("\x1b[1", true).status, Status::NeedMore);
}

}  // namespace
}  // namespace ui
