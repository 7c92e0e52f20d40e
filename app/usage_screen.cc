#include "app/usage_screen.h"

namespace trovane {

namespace {

// Frame characters of code page 437.
constexpr char kSingleLine = '\xC4';  // ─
constexpr char kDoubleLine = '\xCD';  // ═
constexpr char kOpenQuote = '\xAE';   // «
constexpr char kCloseQuote = '\xAF';  // »

// A line of the frame: `text` padded with spaces to 79 bytes, then "]".
Text Framed(const Text& text) {
  Text line = text;
  line.resize(79, ' ');
  return line + "]";
}

Text TitleRule() {
  return "[ Trovane " + Text(69, kSingleLine) + "]";
}

Text UsageRule() {
  return "[ Usage " + Text(2, kDoubleLine) + Text(69, kSingleLine) + "]";
}

Text Prompt() {
  const Text edge_left =
      Text("--") + kSingleLine + kSingleLine + kDoubleLine + kDoubleLine;
  const Text edge_right =
      Text() + kDoubleLine + kDoubleLine + kSingleLine + kSingleLine + "--";
  return edge_left + "[ Press ENTER to continue ]" + edge_right;
}

}  // namespace

void ShowUsageScreen(Console& console) {
  // Yellow on blue: the title block.
  console.SetColours(14, 1);
  console.WriteItemLine(TitleRule());
  console.WriteItemLine(Framed("[ A BGFAX   To Mcmail Lastuser Utility !"));
  console.WriteItemLine(TitleRule());
  console.WriteItemLine("");

  // Bright white on blue: how to call the program.
  console.SetColours(15, 1);
  const Text empty = Framed("[");
  console.WriteItemLine(UsageRule());
  console.WriteItemLine(
      Framed("[ Using Trovane is pretty simple, run it like this:"));
  console.WriteItemLine(empty);
  console.WriteItemLine(Framed("[ TROVANE tt"));
  console.WriteItemLine(empty);
  console.WriteItemLine(Framed(Text("[ where ") + kOpenQuote + "tt" +
                               kCloseQuote +
                               " is a *TWO* digit task number... for "
                               "example.. for task one:"));
  console.WriteItemLine(empty);
  console.WriteItemLine(Framed("[ C:\\Bgfax\\Trovane 01"));
  console.WriteItemLine(empty);
  console.WriteItemLine(UsageRule());

  // Bright white on black: the prompt.
  console.SetColours(15, 0);
  console.WriteItemLine("");
  console.WriteItemLine(Prompt());
  console.SetColours(7, 0);
}

void WaitForKey(Console& console) {
  while (console.PollKey().empty()) {
  }
}

}  // namespace trovane
