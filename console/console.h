// The text console: every screen output of the program and its one keyboard
// test go through here. It keeps its own logical cursor, the current colour
// attribute and a text window (rows 1 to R-1), and places text items by the
// fit rule and the byte rules that the program's two screens count on.
//
// Terms used here and by the screens built on the console:
// - the pending column: column W+1, one past the last column of a screen W
//   columns wide. A glyph written in column W leaves the cursor there; the
//   next glyph goes to column 1 of the next row first.
// - the fit rule: an item that does not fit in what is left of the row (its
//   length in bytes, a TAB counting one, against the free columns; any
//   item over 255 bytes never fits) starts on a new row, unless the cursor
//   is in column 1 already.
//
// When standard output is redirected, items go to standard output as a byte
// stream with a column count in place of the cursor; when standard input is
// redirected, key polls read it byte by byte. The stream is gathered and
// handed over at once (Present), before anything else can reach standard
// output: a key poll, the failure report, the end of the run.
#ifndef TROVANE_CONSOLE_CONSOLE_H_
#define TROVANE_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <type_traits>

#include "base/fixed_bytes.h"
#include "platform/platform.h"

namespace trovane {

class Console {
 public:
  // The redirected output gathered before it is handed over.
  static constexpr size_t kStreamBufferSize = 2048;

  // Does not touch the screen: the picture found at start stays until the
  // program clears it.
  explicit Console(Platform& platform);

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Reads once whether handles 0 and 1 are the console (start-up check).
  void SettleFlags();
  bool stdin_is_console() const { return stdin_is_console_; }
  bool stdout_is_console() const { return stdout_is_console_; }

  // Current attribute = (background AND 7) * 16 + (foreground AND 15), plus
  // the blink bit 80h when foreground is 16 or more. Cells already on the
  // screen keep theirs.
  void SetColours(int foreground, int background);
  // Every cell, row R included, becomes a space in the current attribute;
  // the cursor goes to row 1, column 1. Acts on the screen even when
  // standard output is redirected.
  void ClearScreen();
  // One text item by the fit rule and the byte rules; no line end follows.
  void WriteItem(const Text& text);
  // WriteItem, then EndLine.
  void WriteItemLine(const Text& text);
  // Column 1 of the next row; on the bottom row of the text window the
  // window scrolls up one row instead.
  void EndLine();
  // Never waits: empty when no key is waiting, else the key as one byte (its
  // character code) or two (00h and its scan code). Keys with neither form
  // are dropped and report nothing. Makes the screen visible first. With
  // standard input redirected it returns the next byte of it and raises the
  // end of input at its end.
  Text PollKey();

  // Bytes of DOS standard output (the failure report and its prompt).
  // Where the system has DOS character output they go through it, the BIOS
  // cursor first placed at the output position when the console moved it.
  // Elsewhere, with standard output redirected they go out unchanged;
  // otherwise they show as DOS character output shows them: glyphs at the
  // output position in the attribute already in the cell, CR to column 1,
  // LF one row down (scrolling the whole screen on row R), a glyph in
  // column W moving on to column 1 of the next row. The output position
  // starts at the logical cursor and follows the DOS output from then on.
  // Presents the screen.
  void WriteStandardOutput(const Text& bytes);
  // The logical cursor's move for a line end of the failure report: column
  // 1 of the next row, or of the same row on the bottom row of the text
  // window. Scrolls nothing and writes nothing.
  void MoveCursorForLineEnd();
  // A line of standard error that DOS writes on the screen (through its
  // own console output, at its cursor), after the report: DOS's cursor is
  // put at the logical cursor first where the report has not put it there
  // (standard output redirected, the report in its file), as the line
  // belongs where the report would stand. Writes nothing.
  void PlaceScreenLine();
  // The logical cursor's move for that line: `columns` glyphs from the
  // logical cursor, which the video BIOS wraps at the screen's width, then
  // its line end; so a line longer than a row moves it by every row it
  // takes, each as a line end of the report moves it (none below the text
  // window's bottom row).
  void MoveCursorForScreenLine(size_t columns);
  // End of run: the screen cursor shown again in its shape from start and
  // placed at the logical cursor; a cursor in the pending column is moved
  // on to column 1 of the next row first, as the PC's BIOS leaves it (on
  // the screen's last row the screen scrolls up one row). Safe to repeat.
  void Restore();
  // Makes what was drawn visible: the screen's changes, and the redirected
  // output gathered so far, handed to standard output in one write. Whoever
  // writes to standard output past the console presents first, so that
  // the bytes keep their order.
  void Present();
  // The first failure of a write of redirected output to standard output
  // (ok() when every byte arrived); output gathered after it is dropped.
  const DosError& OutputFailure() const { return output_failure_; }

  // The logical cursor; column W+1 is the pending column.
  int row() const { return row_; }
  int column() const { return column_; }
  // The column count kept for redirected standard output.
  int output_column() const { return output_column_; }
  uint8_t attribute() const { return attribute_; }

 private:
  int Width() const;
  int Height() const;
  // Bottom row of the text window.
  int WindowBottom() const;
  void HideScreenCursor();
  // Byte rules on the screen.
  void PutByte(uint8_t byte);
  void PutGlyph(uint8_t byte);
  void ScreenEndLine();
  // Byte stream on redirected standard output.
  void StreamByte(uint8_t byte);
  void StreamEndLine();
  // Redirected output is gathered and handed over once, at the next
  // Present, not a system call per item: a transfer's summary or the usage
  // text is one write.
  void Emit(const char* bytes, size_t n);
  void FlushStream();
  // DOS character output onto the screen (teletype rules).
  void TeletypeByte(uint8_t byte);
  void TeletypeLineFeed();
  void SyncTeletype();

  Platform& platform_;
  bool stdin_is_console_ = true;
  bool stdout_is_console_ = true;
  uint8_t attribute_ = 0x07;
  int row_ = 1;
  int column_ = 1;
  int output_column_ = 1;
  bool cursor_hidden_ = false;
  // DOS output position; re-taken from the logical cursor after any move of
  // the console's own.
  bool teletype_synced_ = false;
  int teletype_row_ = 1;
  int teletype_column_ = 1;
  // Redirected output not yet handed over: room for the usage text (about
  // 1.2 KiB) and the summary, so that each goes out whole; only more than
  // this goes out in pieces.
  FixedBytes<kStreamBufferSize> stream_;
  DosError output_failure_;
};

// The console outlives every attempt of a run, and a raise may leave it
// without running its destructor.
static_assert(std::is_trivially_destructible_v<Console>,
              "the console may own nothing that needs giving back");

}  // namespace trovane

#endif  // TROVANE_CONSOLE_CONSOLE_H_
