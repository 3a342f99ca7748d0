// The colour slots of the program, each a PC text attribute (background in
// the high nibble; bit 7 is a bright background, never blinking).
#pragma once
#include <cstdint>

namespace ui {

struct Palette {
  std::uint8_t TextAttr = 0x1B;
  std::uint8_t FrameAttr = 0x30;
  std::uint8_t HeaderAttr = 0x30;
  std::uint8_t QueuedAttr = 0x1E;
  std::uint8_t RequestedAttr = 0x17;
  std::uint8_t CursorAttr = 0x30;
  std::uint8_t CursorQueuedAttr = 0x3E;
  std::uint8_t CursorRequestedAttr = 0x38;
  // Lines of files requested in an earlier run: still waiting or sent,
  // and received.
  std::uint8_t WaitingAttr = 0x1D;
  std::uint8_t ReceivedAttr = 0x1A;
  std::uint8_t CursorWaitingAttr = 0x35;
  std::uint8_t CursorReceivedAttr = 0x32;
  std::uint8_t EntryPromptAttr = 0x1B;
  std::uint8_t EntryFieldAttr = 0x1F;
  std::uint8_t EntryEditAttr = 0x1E;
  std::uint8_t ShadowAttr = 0x07;
  // The text a search found, on the cursor line.
  std::uint8_t HitAttr = 0x4E;
};

}  // namespace ui
