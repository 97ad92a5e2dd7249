/*
 * Turns the bytes of a problem file into a checked PlantProblem, or throws ProblemFileFaults.
 * parse_problem tests the length, the UTF-8 and the TOML in turn and stops at the first that
 * fails. After that, checked() runs one reader for each part of the file; they share a Read, which
 * gathers the problem and marks which parts are sound, and a Faults, which gathers complaints so
 * that one attempt can report several. The order matters: the chart, the flows and the names are
 * read only once the department count is known to be sound.
 */
#include "app/problem/problem_file.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/problem/problem_rules.h"
#include "app/problem/problem_typing.h"
#include "app/problem/toml_reading.h"
#include "entry/entry_rules.h"
#include "platform/files/input_file.h"
#include "shell/numbers.h"
#include "shell/records.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

// Adding a fault does not stop the reading; checked() looks at the end whether there are any and
// throws them together.
class Faults {
 public:
  void add(std::uint32_t line, std::string field, std::string why) {
    list_.push_back({std::max<std::uint32_t>(line, 1), std::move(field), std::move(why)});
  }
  void add(ProblemFault fault) { add(fault.line, std::move(fault.field), std::move(fault.why)); }
  bool any() const { return !list_.empty(); }
  // In the order of their lines; faults of one line in the order they were found.
  std::vector<std::string> messages(const std::string& name) {
    std::stable_sort(list_.begin(), list_.end(),
                     [](const ProblemFault& a, const ProblemFault& b) { return a.line < b.line; });
    std::vector<std::string> out;
    for (const ProblemFault& f : list_) {
      out.push_back(name + ":" + std::to_string(f.line) + ": " + f.field + ": " + f.why);
    }
    return out;
  }

 private:
  std::vector<ProblemFault> list_;
};

std::uint32_t line_of(const toml::node& node) {
  return node.source().begin.line;
}

// A number as the messages show it: as the program writes it, or its shortest text.
std::string shown(double value) {
  return shortest_decimal_text(value);
}
std::string shown(float value) {
  // Widened to a double, 0.1F is 0.10000000149011612; this overload keeps the value in single
  // precision while its text is made.
  return float_chars(value, FloatForm::Shortest);
}

std::string joined(std::initializer_list<std::string_view> words) {
  std::string text;
  for (const std::string_view w : words) text += (text.empty() ? "" : ", ") + std::string(w);
  return text;
}

// Reports each key that the table does not know, so that a misspelt optional field is not passed
// over in silence. An empty table_name stands for the root table, whose message names no table.
void only_fields(const toml::table& table, std::initializer_list<std::string_view> known,
                 const std::string& table_name, Faults& f) {
  for (auto&& [key, value] : table) {
    if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
    const std::string where = table_name.empty() ? "" : " of [" + table_name + "]";
    f.add(line_of(value), std::string(key.str()),
          "no such field" + where + " (its fields: " + joined(known) + ")");
  }
}

const toml::table* table_at(const toml::table& root, std::string_view key, bool required,
                            Faults& f) {
  const toml::node* node = root.get(key);
  const std::string name(key);
  if (node == nullptr) {
    if (required) f.add(1, name, "missing: the file needs a [" + name + "] table");
    return nullptr;
  }
  if (!node->is_table()) {
    f.add(line_of(*node), name, "needs to be a table, [" + name + "]");
    return nullptr;
  }
  return node->as_table();
}

// A number of the file held as the program holds its numbers, in single precision.
std::optional<float> number_of(const toml::node& node, const std::string& field, Faults& f) {
  double value = 0;
  // TOML keeps whole numbers and reals apart, and both are taken: 40 and 40.0 give the same value.
  if (const auto* whole = node.as_integer()) {
    value = static_cast<double>(whole->get());
  } else if (const auto* real = node.as_floating_point()) {
    value = real->get();
  } else {
    f.add(line_of(node), field, "needs a number");
    return std::nullopt;
  }
  // TOML allows nan and inf. The comparison is written negated so that nan, for which it is false,
  // is refused as well. The test has to come before the cast, which is undefined for a value out
  // of float's range.
  if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) {
    f.add(line_of(node), field, shown(value) + " is beyond the range of the program's numbers");
    return std::nullopt;
  }
  // A tiny value passes the range test and may become 0 here: 1e-50 does, and typed_value then
  // refuses it as not above 0.
  return static_cast<float>(value);
}

// A number typed as a numeric reply: the screens take only a reply that begins with one of the
// digits 1 to 9, read from its first `characters` characters.
std::optional<float> typed_value(const toml::node& node, const std::string& field,
                                 std::size_t characters, Faults& f) {
  const std::optional<float> value = number_of(node, field, f);
  if (!value) return std::nullopt;
  if (!(*value > 0)) {
    f.add(line_of(node), field,
          shown(*value) + " is not above 0: a reply begins with one of the digits 1 to 9");
    return std::nullopt;
  }
  if (!typed_number(*value, characters)) {
    // This second call leaves out the limit, to get the text whose full length the message tells.
    const std::string text = typed_number(*value).value_or(shown(*value));
    f.add(line_of(node), field,
          "the screen reads " + std::to_string(characters) + " characters of this reply, and " +
              text + " needs " + std::to_string(text.size()));
    return std::nullopt;
  }
  return value;
}

// Where the parts that later rules judge stand in the file, and whether they are sound.
struct Read {
  PlantProblem problem;
  bool plant = false;  // length, width and side
  bool count = false;
  bool areas = false;
  std::uint32_t side_line = 1;
  // In step with problem.areas: read_departments adds to both for each area, sound or not, so one
  // index serves both.
  std::vector<std::uint32_t> area_lines;
};

void check_version(const toml::table& root, Faults& f) {
  const toml::node* node = root.get("version");
  const std::string expected = std::to_string(kProblemFileVersion);
  if (node == nullptr) {
    f.add(1, "version", "missing: the file needs version = " + expected);
    return;
  }
  // The version has to be a TOML integer: a text or a real of the same value is refused. The rest
  // of the file is still read, so its faults are reported too.
  const auto* version = node->as_integer();
  if (version == nullptr || version->get() != kProblemFileVersion) {
    f.add(line_of(*node), "version", "this program reads version " + expected);
  }
}

void read_plant(const toml::table& root, Read& r, Faults& f) {
  const toml::table* plant = table_at(root, "plant", true, f);
  if (plant == nullptr) return;
  only_fields(*plant, {"length", "width", "unit_square_side"}, "plant", f);
  // Reads a field that has to be there. A missing one is reported at the line of the [plant]
  // table, and the result is then empty, as it is for a bad value.
  const auto required = [&](std::string_view key, const std::string& field) {
    const toml::node* node = plant->get(key);
    if (node == nullptr) f.add(line_of(*plant), field, "missing");
    return node != nullptr ? typed_value(*node, field, kPlantReplyCharacters, f) : std::nullopt;
  };
  const std::optional<float> length = required("length", "plant length");
  const std::optional<float> width = required("width", "plant width");
  std::optional<float> side = 10.0F;
  // When the file gives no side, a later complaint about the default of 10 points to the [plant]
  // table.
  r.side_line = line_of(*plant);
  if (const toml::node* node = plant->get("unit_square_side")) {
    r.side_line = line_of(*node);
    // A bad side replaces the default with nothing, so the plant is not marked sound below.
    side = typed_value(*node, "unit square side", kLongestReply, f);
  }
  if (length && width && !width_accepted(*width, *length)) {
    // The width has a value here, so its node exists and get() cannot give null.
    f.add(line_of(*plant->get("width")), "plant width",
          shown(*width) + " is above the length " + shown(*length));
    return;
  }
  // The three measures are stored together or not at all, and r.plant tells checked() whether the
  // side and area rules have anything to work on.
  if (!length || !width || !side) return;
  r.problem.plant_length = *length;
  r.problem.plant_width = *width;
  r.problem.unit_square_side = *side;
  r.plant = true;
}

void read_degree(const toml::node& node, Read& r, Faults& f) {
  const auto* text = node.as_string();
  // Rank 0 stands for no such code and covers a value that is not text as well. Small letters are
  // taken: "a" becomes "A", rank 1.
  const int rank = text != nullptr ? closeness_rank(in_capitals(text->get())) : 0;
  if (rank == 0) {
    f.add(line_of(node), "minimum degree", "needs one of \"A\" \"E\" \"I\" \"O\" \"U\" \"X\"");
    return;
  }
  r.problem.minimum_degree_rank = rank;
}

void read_parameters(const toml::table& root, Read& r, Faults& f) {
  const toml::table* parameters = table_at(root, "parameters", false, f);
  // The table and each field in it are optional; what is left out keeps the defaults of
  // PlantProblem: degree A, rating 0 and 1 layout.
  if (parameters == nullptr) return;
  only_fields(*parameters, {"minimum_degree", "minimum_rating", "layouts_per_iteration"},
              "parameters", f);
  if (const toml::node* node = parameters->get("minimum_degree")) read_degree(*node, r, f);
  if (const toml::node* node = parameters->get("minimum_rating")) {
    // 0 is the empty reply's; any other rating is typed, so it cannot be below 1 digit's worth.
    const std::optional<float> rating = number_of(*node, "minimum rating", f);
    // typed_value runs only after number_of has accepted the node, so a value that is no number is
    // reported once and not twice.
    if (rating && *rating != 0) {
      if (const auto typed = typed_value(*node, "minimum rating", kLongestReply, f)) {
        r.problem.minimum_rating = *typed;
      }
    }
  }
  if (const toml::node* node = parameters->get("layouts_per_iteration")) {
    if (const auto layouts = typed_value(*node, "layouts per iteration", kLongestReply, f)) {
      r.problem.layouts_per_iteration = *layouts;
    }
  }
}

// Why a free text of the file (a title, an author, notes, a name) is not one line of at most
// `longest` characters with no control character, if it is not. A control character would
// break the line of a message or of the run book; it is named by its code.
std::optional<std::string> line_text_fault(const std::string& text, std::size_t longest) {
  std::size_t characters = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    // A line break can get here through an escape in a quoted TOML text. It is tested ahead of the
    // other control characters to get a message of its own.
    if (byte == '\n' || byte == '\r') return "holds a line break: it is one line";
    // The control characters U+0080 to U+009F are two bytes in UTF-8, 0xC2 and then a byte equal
    // to the code itself: 0xC2 0x85 is U+0085. That is why the second byte serves as the code
    // below.
    const bool c1 = byte == 0xC2 && k + 1 < text.size() &&
                    static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(text[k + 1]) : byte;
      // The code is at most 0x9F, so the text is six characters and fits with its end mark.
      char hex[8];
      std::snprintf(hex, sizeof hex, "U+%04X", code);
      return std::string("holds the control character ") + hex + "; a text holds none";
    }
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is 0xC3 0xA9 and
    // counts as one.
    if ((byte & 0xC0U) != 0x80U) ++characters;
  }
  if (characters > longest) {
    return "is " + std::to_string(characters) + " characters long; at most " +
           std::to_string(longest);
  }
  return std::nullopt;
}

// The title, the author and the notes, each a text of one line.
void read_labels(const toml::table& root, Read& r, Faults& f) {
  // Ties a key of the file to its limit and to the member that takes it, so that one loop serves
  // all the labels.
  struct Label {
    std::string_view key;
    std::size_t longest;
    std::string ProblemLabels::*field;
  };
  static constexpr Label kLabels[] = {{"title", kLongestTitle, &ProblemLabels::title},
                                      {"author", kLongestAuthor, &ProblemLabels::author},
                                      {"notes", kLongestNotes, &ProblemLabels::notes}};
  for (const Label& label : kLabels) {
    const toml::node* node = root.get(label.key);
    if (node == nullptr) continue;
    const std::string field(label.key);
    const auto* text = node->as_string();
    if (text == nullptr) {
      f.add(line_of(*node), field, "needs a text, in double quotes");
      continue;
    }
    if (const auto why = line_text_fault(text->get(), label.longest)) {
      f.add(line_of(*node), field, *why);
      // A faulty label does not keep the ones after it from being read.
      continue;
    }
    // The dot in label.field binds tighter than .*, so this picks the member that the label names
    // out of labels.
    r.problem.labels.*label.field = text->get();
  }
}

// Takes the list whole or not at all: the first name at fault ends the reading, and the problem's
// names are set only after the last one has passed.
void read_names(const toml::node& node, int departments, Read& r, Faults& f) {
  const toml::array* names = node.as_array();
  if (names == nullptr) {
    f.add(line_of(node), "names", "needs a list of texts, one a department");
    return;
  }
  if (static_cast<int>(names->size()) != departments) {
    f.add(line_of(node), "names",
          std::to_string(names->size()) + " names for " + std::to_string(departments) +
              " departments");
    return;
  }
  std::vector<std::string> list;
  for (std::size_t d = 0; d < names->size(); ++d) {
    const auto* name = (*names)[d].as_string();
    const std::string field = "name of department " + std::to_string(d + 1);
    if (name == nullptr) {
      f.add(line_of((*names)[d]), field, "needs a text");
      return;
    }
    if (const auto why = line_text_fault(name->get(), kLongestName)) {
      f.add(line_of((*names)[d]), field, *why);
      return;
    }
    list.push_back(name->get());
  }
  r.problem.names = std::move(list);
}

// The department count: the number of areas, or `count` for a count with a fraction.
void read_count(const toml::table& departments, const toml::array& areas, Read& r, Faults& f) {
  const auto listed = static_cast<float>(areas.size());
  // Holds unless a sound count in the file replaces it further down.
  r.problem.department_count = listed;
  if (const toml::node* node = departments.get("count")) {
    const std::optional<float> count = typed_value(*node, "department count", kLongestReply, f);
    if (!count) return;
    // The range is tested first, so only an accepted count goes on to be compared with the areas.
    if (!department_count_accepted(*count)) {
      f.add(line_of(*node), "department count", shown(*count) + " is not from 2 to 15");
      return;
    }
    // The fraction has no area of its own: a count of 5.5 goes with 5 areas, and it is kept as
    // 5.5, not rounded.
    if (whole_departments(*count) != static_cast<int>(areas.size())) {
      f.add(line_of(*node), "department count",
            shown(*count) + " has " + std::to_string(whole_departments(*count)) +
                " whole departments, and there are " + std::to_string(areas.size()) + " areas");
      return;
    }
    r.problem.department_count = *count;
  } else if (!department_count_accepted(listed)) {
    // Here the list itself is the count, so a list of 1 area or of 16 is reported at the areas.
    f.add(line_of(areas), "areas",
          std::to_string(areas.size()) + " areas: a problem has 2 to 15 departments");
    return;
  }
  // Each failure above returns before this, which leaves the names, the area values, the chart and
  // the flows unread.
  r.count = true;
}

void read_departments(const toml::table& root, Read& r, Faults& f) {
  const toml::table* departments = table_at(root, "departments", true, f);
  if (departments == nullptr) return;
  only_fields(*departments, {"areas", "names", "count"}, "departments", f);
  const toml::node* node = departments->get("areas");
  // Null both when the key is missing and when it is no list; the message below tells the two
  // apart by node.
  const toml::array* areas = node != nullptr ? node->as_array() : nullptr;
  if (areas == nullptr) {
    f.add(node != nullptr ? line_of(*node) : line_of(*departments), "areas",
          node != nullptr ? "needs a list of numbers, one a department" : "missing");
    return;
  }
  read_count(*departments, *areas, r, f);
  if (!r.count) return;
  if (const toml::node* names = departments->get("names")) {
    read_names(*names, r.problem.departments(), r, f);
  }
  // The loop goes on past a bad area so that each one is reported, and the flag remembers that one
  // failed.
  bool sound = true;
  for (std::size_t d = 0; d < areas->size(); ++d) {
    const toml::node& area = (*areas)[d];
    r.area_lines.push_back(line_of(area));
    const auto value =
        typed_value(area, "area of department " + std::to_string(d + 1), kLongestReply, f);
    sound = sound && value.has_value();
    // A bad area still takes its place, as 0, so that those after it keep their index. The 0 is
    // not judged, since r.areas stays false.
    r.problem.areas.push_back(value.value_or(0));
  }
  r.areas = sound;
}

void read_chart(const toml::table& root, Read& r, Faults& f) {
  const toml::table* chart = table_at(root, "chart", true, f);
  if (chart == nullptr) return;
  only_fields(*chart, {"rows"}, "chart", f);
  const toml::node* node = chart->get("rows");
  const toml::array* rows = node != nullptr ? node->as_array() : nullptr;
  if (rows == nullptr) {
    f.add(node != nullptr ? line_of(*node) : line_of(*chart), "relations chart",
          node != nullptr ? "needs a list of texts, a row of codes a department"
                          : "missing: rows = [ ... ]");
    return;
  }
  std::vector<ChartRow> texts;
  for (const toml::node& row : *rows) {
    const auto* text = row.as_string();
    if (text == nullptr) {
      f.add(line_of(row), "relations chart", "needs a text of codes for each row");
      return;
    }
    // Each row keeps its own line, so that a fault in its codes can be reported where the row
    // stands.
    texts.push_back({text->get(), line_of(row)});
  }
  std::vector<ProblemFault> faults;
  r.problem.chart_codes = chart_codes(texts, r.problem.departments(), line_of(*node), faults);
  // Passing them through add() puts the chart's faults in one list with the others, to be sorted
  // by line.
  for (ProblemFault& fault : faults) f.add(std::move(fault));
}

// The optional from-to chart of flows: a row of numbers, 0 or above, for every department.
void read_flows(const toml::table& root, Read& r, Faults& f) {
  const toml::table* flows = table_at(root, "flows", false, f);
  if (flows == nullptr) return;
  only_fields(*flows, {"rows"}, "flows", f);
  const toml::node* node = flows->get("rows");
  const toml::array* rows = node != nullptr ? node->as_array() : nullptr;
  const int n = r.problem.departments();
  // The chart is square, its diagonal included: 3 departments need 3 rows of 3 numbers.
  if (rows == nullptr || static_cast<int>(rows->size()) != n) {
    f.add(node != nullptr ? line_of(*node) : line_of(*flows), "flows",
          "needs rows = [ ... ]: a list of numbers for each of the " + std::to_string(n) +
              " departments");
    return;
  }
  std::vector<std::vector<float>> chart;
  for (const toml::node& row_node : *rows) {
    const toml::array* row = row_node.as_array();
    // A row joins the chart only once it has been read, so the size so far plus 1 is the
    // department of this row.
    const std::string field = "flows of department " + std::to_string(chart.size() + 1);
    if (row == nullptr || static_cast<int>(row->size()) != n) {
      f.add(line_of(row_node), field, "needs a list of " + std::to_string(n) + " numbers");
      return;
    }
    std::vector<float> values;
    for (const toml::node& cell : *row) {
      // A flow is not a reply typed at a screen, so number_of reads it and not typed_value: 0 is
      // allowed, and there is no limit on its characters.
      const std::optional<float> value = number_of(cell, field, f);
      if (!value) return;
      if (!(*value >= 0)) {
        f.add(line_of(cell), field, shown(*value) + " is below 0: a flow is 0 or above");
        return;
      }
      values.push_back(*value);
    }
    chart.push_back(std::move(values));
  }
  // Set only when all rows are sound; any return above leaves the problem without flows.
  r.problem.flows = std::move(chart);
}

PlantProblem checked(const toml::table& root, const std::string& name) {
  Faults f;
  only_fields(root,
              {"version", "title", "author", "notes", "plant", "parameters", "departments", "chart",
               "flows"},
              "", f);
  check_version(root, f);
  Read r;
  read_labels(root, r, f);
  read_plant(root, r, f);
  read_parameters(root, r, f);
  read_departments(root, r, f);
  // The side is judged against the plant and the departments, so both have to be sound. The areas
  // are judged only once the side has passed and each area has been read, which avoids complaints
  // that merely follow from an earlier fault.
  if (r.plant && r.count) {
    if (std::optional<ProblemFault> side = side_fault(r.problem, r.side_line)) {
      f.add(std::move(*side));
    } else if (r.areas) {
      for (ProblemFault& area : area_faults(r.problem, r.area_lines)) f.add(std::move(area));
    }
  }
  if (r.count) read_chart(root, r, f);
  if (r.count) read_flows(root, r, f);
  // Nothing is returned while a fault stands, so a problem that comes out of here has passed each
  // rule that was applied to it.
  if (f.any()) throw ProblemFileFaults(f.messages(name));
  return r.problem;
}

// The line of the first byte of `text` that is not part of well-formed UTF-8, if any: a byte
// that begins no sequence, a sequence cut short, a character written in more bytes than it needs,
// a surrogate, or a code beyond U+10FFFF.
std::optional<std::uint32_t> line_not_utf8(std::string_view text) {
  std::uint32_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Counting on the first byte of a sequence is enough: a line break cannot be a continuation
    // byte, so it is not skipped inside a character.
    if (byte == '\n') ++line;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length, and the range its second byte must be in (the first byte's own
    // range leaves out the overlong forms, the surrogates and what lies beyond U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte sequences start at 0xC2.
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      // 0xE0 0xA0 0x80 is U+0800, the first code that needs three bytes; a lower second byte would
      // be overlong.
      if (byte == 0xE0) low = 0xA0;
      // 0xED 0x9F 0xBF is U+D7FF, the last code before the surrogates.
      if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      // 0xF0 0x90 0x80 0x80 is U+10000, the first code that needs four bytes.
      if (byte == 0xF0) low = 0x90;
      // 0xF4 0x8F 0xBF 0xBF is U+10FFFF, the last code there is.
      if (byte == 0xF4) high = 0x8F;
    } else {
      return line;
    }
    if (text.size() - i < length) return line;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // The narrowed range holds for the second byte alone; the third and fourth may be anything
      // from 0x80 to 0xBF.
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return line;
    }
    i += length;
  }
  return std::nullopt;
}

// A message as one line that the terminal and the page show as it is: a control character the
// file put there is written as an escape (\n, \t, \r, \x1b, \u009b for those beyond ASCII).
std::string without_controls(std::string_view message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    const auto next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
    char escape[8];
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", next);
      out += escape;
      ++i;
    } else {
      out += message[i];
    }
  }
  return out;
}

std::vector<std::string> one_line_each(std::vector<std::string> messages) {
  for (std::string& m : messages) m = without_controls(m);
  return messages;
}

// The line of the first table heading that holds no key ("[!]", "[[#", "[" at a line's end),
// which the reader stops at; 1 when none is found.
std::uint32_t heading_without_key(std::string_view text) {
  std::uint32_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    // A last line without a line break ends at the end of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view l = text.substr(start, end - start);
    std::size_t i = l.find_first_not_of(" \t");
    if (i != std::string_view::npos && l[i] == '[') {
      // Looks past one bracket, or two for an array of tables, and any blanks: "[ a ]" finds the
      // a, while "[" at a line's end finds nothing.
      i = l.find_first_not_of(" \t", i + (l.substr(i, 2) == "[[" ? 2 : 1));
      // A key begins with a letter, a digit, an underscore, a hyphen or a quote; anything else, a
      // carriage return included, means that the heading has none.
      const bool key = i != std::string_view::npos &&
                       (std::isalnum(static_cast<unsigned char>(l[i])) != 0 ||
                        std::string_view("_-\"']").find(l[i]) != std::string_view::npos);
      if (!key) return line;
    }
    start = end + 1;
  }
  return 1;
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace

// The base class is initialised before the member, so what() is built from a copy of the messages
// before the list is moved into the member. Both go through one_line_each, so the joined text has
// one line for each message.
ProblemFileFaults::ProblemFileFaults(std::vector<std::string> fault_messages)
    : std::runtime_error(joined_lines(one_line_each(fault_messages))),
      messages(one_line_each(std::move(fault_messages))) {}

PlantProblem parse_problem(std::string_view text, const std::string& name) {
  // The text may also be handed in directly, not through read_problem_file, so the limit is tested
  // here as well.
  if (text.size() > kLongestProblemFile) {
    throw ProblemFileFaults(
        {name + ": cannot be read: longer than " + std::to_string(kLongestProblemFile) + " bytes"});
  }
  // Done ahead of the TOML reader, so bad bytes get this message and line, and the texts that
  // line_text_fault counts are well formed.
  if (const std::optional<std::uint32_t> line = line_not_utf8(text)) {
    throw ProblemFileFaults({name + ":" + std::to_string(*line) + ": not UTF-8"});
  }
  toml::table root;
  try {
    root = toml::parse(text, std::string_view(name));
  } catch (const toml::parse_error& e) {
    throw ProblemFileFaults({name + ":" +
                             std::to_string(std::max<std::uint32_t>(e.source().begin.line, 1)) +
                             ": TOML: " + std::string(e.description())});
  } catch (const TomlReadingStopped&) {
    // This exception is caught without a position being taken from it, so the text is searched for
    // the heading that stopped the reader.
    throw ProblemFileFaults({name + ":" + std::to_string(heading_without_key(text)) +
                             ": TOML: a table heading needs a key"});
  }
  return checked(root, name);
}

PlantProblem read_problem_file(const std::string& path) {
  try {
    // The path also serves as the name that begins each message.
    return parse_problem(read_input_file(path, kLongestProblemFile), path);
  } catch (const InputFileUnreadable& e) {
    // A file that cannot be read comes out as the same exception as a faulty one, so a caller has
    // one type to catch.
    throw ProblemFileFaults({path + ": cannot be read: " + e.what()});
  }
}

}  // namespace kovir
