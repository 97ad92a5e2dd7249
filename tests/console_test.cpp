/*
 * Drives a Console with scripted keys and reads the outcome back off the page it draws on. A test
 * queues its keys first, because read_line takes them straight from the queue, then sets the
 * position with locate and checks the text, row and column that result. Rows and columns count
 * from 1, and a line has 80 columns.
 */
#include "shell/console.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/files/console_fonts.h"
#include "platform/replay/key_script.h"
#include "support/screen_reader.h"

namespace kovir {
namespace {

class ScriptedKeys final : public KeySource {
 public:
  // Appends to the queue, so keys from several calls or pushed directly are read in the order they
  // were added.
  void type(std::string_view script) {
    for (const ScriptStep& s : parse_key_script(script)) keys.push_back(s.key);
  }
  Key read_key() override {
    // Running out of keys throws, so a reply that its script never ends fails the test instead of
    // waiting forever.
    if (keys.empty()) throw std::runtime_error("no key left");
    const Key k = keys.front();
    keys.pop_front();
    return k;
  }
  void show_input_cursor(std::optional<InputCursor> c) override { cursor = c; }

  std::deque<Key> keys;
  std::optional<InputCursor> cursor;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // The page and keys must stay declared before the console, which is constructed from them.
  Page page{large_console_font(), small_console_font()};
  ScriptedKeys keys;
  Console console{page, keys};
  std::string text(int row, int column, int length) {
    return testing::ScreenReader(page).text(row, column, length);
  }
};

TEST_F(ConsoleTest, AnItemThatDoesNotFitStartsTheNextRow) {
  console.locate(5, 75);
  console.write("123456");  // 6 characters on the 6 columns left: fits
  EXPECT_EQ(text(5, 75, 6), "123456");
  EXPECT_EQ(console.column(), 81);  // reaching column 80 does not end the line
  console.write("ab");
  EXPECT_EQ(console.row(), 6);
  EXPECT_EQ(text(6, 1, 2), "ab");
  console.locate(7, 78);
  console.write("xyz4");  // does not fit on the 3 columns left
  EXPECT_EQ(text(7, 78, 3), "   ");
  EXPECT_EQ(text(8, 1, 4), "xyz4");
  console.locate(9, 1);
  // Columns 1 to 80 of row 9 take 80 characters and the other 5 go to row 10, followed by a blank.
  console.write(std::string(85, 'q'));  // longer than a line from column 1: runs on
  EXPECT_EQ(text(9, 80, 1), "q");
  EXPECT_EQ(text(10, 1, 6), "qqqqq ");
}

TEST_F(ConsoleTest, LineEndsAndNumbersWithTheirBlanks) {
  console.locate(3, 1);
  console.write("Layout");
  // A number that is not negative has a blank in the sign's place and one after it, so 2 adds " 2
  // " while -1024 puts its minus right against the B.
  console.write_number(2);
  console.write("B");
  console.write_number(-1024);
  console.new_line();
  EXPECT_EQ(text(3, 1, 15), "Layout 2 B-1024");
  EXPECT_EQ(text(3, 16, 1), " ");
  EXPECT_EQ(console.row(), 4);
  EXPECT_EQ(console.column(), 1);
  console.locate(2, 1);
  console.write(std::string(80, '.'));
  console.new_line();  // after a full line, one line end goes to the next row only
  EXPECT_EQ(console.row(), 3);
}

TEST_F(ConsoleTest, EchoEditingAndBlanksDropped) {
  const struct {
    const char* keys;
    const char* reply;
  } cases[] = {
      {"100{Enter}", "100"},
      {"  42  {Enter}", "42"},
      {"12{Backspace}3{Enter}", "13"},
      {"ac{Left}b{Enter}", "abc"},
      {"bc{Home}a{End}d{Enter}", "abcd"},
      {"abcd{Home}{Delete}{Right}{Delete}{Enter}", "bd"},
      {"{Backspace}{Left}{Delete}x{Enter}", "x"},
      {"abc{Esc}z{Enter}", "z"},
      {"a{Up}{F1}b{Enter}", "ab"},
      {"{Enter}", ""},
      {"\"a,b\"{Enter}", "\"a,b\""},
  };
  // The cases share one console and one key queue, so each read must use up its keys through Enter
  // or the rest would spill into the next case.
  for (const auto& c : cases) {
    keys.type(c.keys);
    console.locate(10, 20);
    EXPECT_EQ(console.read_line(), c.reply) << c.keys;
    EXPECT_EQ(console.row(), 11) << c.keys;
    EXPECT_EQ(console.column(), 1) << c.keys;
  }
}

TEST_F(ConsoleTest, EchoShowsThereplyAsTypedAndTheCursorFollows) {
  keys.type("abcd{Backspace}{Backspace}");
  keys.keys.push_back(Key::character(kEnter));
  console.set_colour(14);
  console.locate(4, 10);
  console.read_line();
  EXPECT_EQ(text(4, 10, 4), "ab  ");
  EXPECT_EQ(testing::ScreenReader(page).glyph_colour(4, 10), 14);
  EXPECT_FALSE(keys.cursor.has_value());  // hidden once the reply is in
}

TEST_F(ConsoleTest, ReplyIsAtMost255Characters) {
  keys.type(std::string(300, '7') + "{Enter}");
  console.locate(1, 1);
  EXPECT_EQ(console.read_line(), std::string(255, '7'));
  // 255 is three full rows of 80 and 15 characters more.
  EXPECT_EQ(console.row(), 5);  // 255 characters from row 1 end on row 4
}

TEST_F(ConsoleTest, ACommaOutsideQuotesIsRefusedWithRedoFromStart) {
  keys.type("1,5{Enter}15{Enter}");
  console.locate(10, 30);
  // One call reads both lines: the refused one ends on row 10, the message takes row 11 and the
  // new reply starts at column 1 of row 12.
  EXPECT_EQ(console.read_line(), "15");
  EXPECT_EQ(text(11, 1, 15), "Redo from start");
  EXPECT_EQ(text(12, 1, 2), "15");
  EXPECT_EQ(console.row(), 13);
}

}  // namespace
}  // namespace kovir
