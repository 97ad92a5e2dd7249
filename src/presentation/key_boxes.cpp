#include "presentation/key_boxes.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/cp437.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
// A box's lines in code page 437, made once for each box.
const std::array<std::string, 4>& cp437_lines(const KeyBox& box) {
  static std::mutex made;
  static std::map<const KeyBox*, std::array<std::string, 4>> lines;
  const std::lock_guard<std::mutex> lock(made);
  auto found = lines.find(&box);
  if (found == lines.end()) {
    std::array<std::string, 4> cp437;
    for (std::size_t k = 0; k < box.size(); ++k) cp437[k] = to_cp437(box[k]);
    found = lines.emplace(&box, std::move(cp437)).first;
  }
  return found->second;
}

void draw_box(Machine& m, const KeyBox& box, int column) {
  const std::array<std::string, 4>& lines = cp437_lines(box);
  for (int line = 0; line < 4; ++line) {
    m.console().locate(20 + line, column);
    m.console().write_cp437(lines[static_cast<std::size_t>(line)]);
    m.console().new_line();
  }
}
}  // namespace

void draw_key_boxes(Machine& m, const KeyBox& right) {
  m.console().set_colour(15);
  draw_box(m, kPrintBox, 1);
  draw_box(m, right, 69);
}

void erase_key_boxes(Machine& m) {
  constexpr std::string_view kBlanks = "            ";
  for (int row = 20; row <= 23; ++row) {
    write_at(m, row, 1, kBlanks.substr(0, 11));
    write_at(m, row, 69, kBlanks.substr(0, 12));
  }
}

}  // namespace kovir
