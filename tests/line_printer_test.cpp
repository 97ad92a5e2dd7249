#include "shell/line_printer.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_printer.h"

namespace kovir {
namespace {

using testing::FakePrinter;

// A printout left in the middle of a line, by any of the ways a job can close, must not push the
// next printout's first item onto a line of its own or wrap it early.
TEST(LinePrinter, EveryJobStartsAtTheFirstColumn) {
  struct Case {
    const char* how;
    std::function<void(LinePrinter&)> close;
  };
  const Case cases[] = {
      {"cancelled", [](LinePrinter& p) { p.cancel_job(); }},
      {"ended", [](LinePrinter& p) { p.end_job(); }},
  };
  for (const Case& c : cases) {
    FakePrinter printer;
    LinePrinter line_printer(printer);
    line_printer.item(std::string(75, 'A'), false);
    c.close(line_printer);
    printer.text.clear();
    line_printer.item("BBBBBBBBBB", false);
    EXPECT_EQ(printer.text, "BBBBBBBBBB") << c.how;
    EXPECT_EQ(line_printer.column(), 11) << c.how;
  }
}

TEST(LinePrinter, AFailedPieceKeepsTheColumnForItsRetry) {
  FakePrinter printer;
  LinePrinter line_printer(printer);
  line_printer.item(std::string(75, 'A'), false);
  printer.other_failures = 1;
  EXPECT_THROW(line_printer.item("BBBBBBBBBB", false), PrinterFault);
  line_printer.item("BBBBBBBBBB", false);
  EXPECT_EQ(printer.text, std::string(75, 'A') + "\nBBBBBBBBBB");
}

}  // namespace
}  // namespace kovir
