/*
 * Writes the section that sets the run's best beside what the method and the sweep can reach:
 * figures, the chance of each threshold, exchanges, flows if there are any, and the steps behind
 * the shown layouts. study_section takes a study made ahead or makes one, adds the exchanges to
 * it, and then calls one builder after another, which share one study::Layouts for the pictures
 * and the fill. worked_in_short gives a single layout's steps in the format append_worked writes.
 */
#include "app/book/run_book_study.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "app/book/layout_svg.h"
#include "app/book/run_book_parts.h"
#include "app/outputs/study_json.h"
#include "generation/selection.h"
#include "shell/random.h"
#include "study/study.h"
#include "study/worked_steps.h"

namespace kovir {

namespace {
std::string percent(double chance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g %%", 100 * chance);
  return text;
}

std::string order_text(const study::Order& order) {
  std::string text;
  for (const int d : order) text += (text.empty() ? "" : " ") + std::to_string(d);
  return text;
}

std::string row(const std::string& what, const std::string& value) {
  return "<tr><th>" + what + "</th><td>" + value + "</td></tr>";
}

std::string small_layout(study::Layouts& layouts, const Records& r, const study::Order& order,
                         const std::string& label) {
  return "<span style=\"display:inline-block;width:14em;vertical-align:middle\">" +
         layout_svg(layouts.grid(order), r.grid_columns, r.grid_rows, "layout", label) + "</span>";
}

// The run's best as the engine retains it, and its order.
const BookLayout* best_of(const RunBookContents& c) {
  // The pointer goes into c.layouts, so it holds only while the contents live unchanged. It is
  // null when there is no best.
  const std::optional<std::size_t> best = best_layout_index(c.layouts);
  return best ? &c.layouts[*best] : nullptr;
}

std::string figures(const RunBookContents& c, const study::Study& s, study::Layouts& layouts) {
  const Records& r = *c.problem;
  const BookLayout* best = best_of(c);
  const float run_best = best != nullptr ? best->rating : 0;
  std::string text = "<table class=\"pairs\">";
  text += row("The run's best", shown_number(run_best));
  // When the reach is not exact its figures are lower bounds, hence "at least", "or more" and the
  // share of layouts walked.
  text += row("The method's best",
              std::string(s.reach.exact ? "" : "at least ") + shown_number(s.reach.best_rating) +
                  " (" + std::to_string(s.reach.layouts) + (s.reach.exact ? "" : " or more") +
                  " layouts the selection can build" +
                  (s.reach.exact ? ")" : ", " + percent(s.reach.covered) + " of them walked)"));
  text += row("The sweep's best", shown_number(s.sweep.best_rating) +
                                      (s.sweep.proven ? " (proven)" : " (found, not proven)") +
                                      ", order " + order_text(s.sweep.order));
  std::string share;
  // The share is left out unless the bound is above 0, which also avoids dividing by 0. A run's
  // best of 45 under a bound of 60 is shown as 75 %.
  if (s.bound.rating > 0) share = ", the run's best is " + percent(run_best / s.bound.rating);
  text += row("No layout passes", shown_number(s.bound.rating) + share);
  text += "</table>";
  text += small_layout(layouts, r, s.sweep.order, "the sweep's best");
  return text;
}

// The chance that one layout reaches each threshold the run had, and that its iteration finds one.
std::string chances(const RunBookContents& c, const study::Study& s) {
  std::map<int, float> thresholds;
  // emplace keeps the first threshold met for each iteration, and the map puts the iterations in
  // order. A run without layouts still gets one row: iteration 1 with the study's minimum rating.
  for (const BookLayout& l : c.layouts) thresholds.emplace(l.iteration, l.threshold);
  if (thresholds.empty()) thresholds.emplace(1, s.minimum_rating);
  std::string text =
      "<table class=\"pairs\"><tr><th>Iteration</th><th>Threshold</th><th>One "
      "layout reaches it</th><th>The iteration finds one</th></tr>";
  const std::string at_least = s.reach.exact ? "" : "at least ";
  for (const auto& [iteration, threshold] : thresholds) {
    text += "<tr><td>" + iteration_letter(iteration) + "</td><td>" + shown_number(threshold) +
            "</td><td>" + at_least + percent(study::chance_at_least(s.reach, threshold)) +
            "</td><td>" + at_least +
            percent(study::chance_in(s.reach, threshold, s.layouts_per_iteration)) + "</td></tr>";
  }
  return text + "</table>";
}

std::string exchanges(const Records& r, const study::Study& s, study::Layouts& layouts) {
  std::string text = "<p>From the run's best (" + shown_number(s.exchange.start_rating) +
                     "), the best exchange of two departments in the placement order, again "
                     "and again:</p><ol>";
  for (const study::ExchangeStep& step : s.exchange.steps) {
    text += "<li>" + std::to_string(step.first) + " and " + std::to_string(step.second) +
            " exchanged: " + shown_number(step.rating) + " " +
            small_layout(layouts, r, step.order, "after the exchange") + "</li>";
  }
  if (s.exchange.steps.empty()) text += "<li>No exchange raises the rating.</li>";
  return text + "</ol>";
}

// A layout's steps in full: each position's department and why, then the sweep's fill.
std::string worked_in_full(const study::WorkedLayout& w, study::Layouts& layouts) {
  std::string text = "<ol>";
  for (const study::ChoiceStep& step : w.choices) {
    text += "<li>" + std::to_string(step.department) + ": " + escaped(study::reason_text(step)) +
            "</li>";
  }
  text += "</ol><p>The sweep's fill:";
  for (const study::FillStep& f : study::fill_of(layouts, w.order)) {
    // The last square is included, hence the - 1: 3 squares from square 5 are written 5–7.
    text += " " + std::to_string(f.department) + " on squares " + std::to_string(f.first_square) +
            "–" + std::to_string(f.first_square + f.squares - 1) + ";";
  }
  return text + "</p>";
}

// `value` with at least three characters, zeros put before its digits (after its sign), as
// printf's %03d writes it.
void append_thousandths(std::string& text, int value) {
  char digits[16];
  // Widened before the sign is turned, as the lowest int has no positive counterpart in int. The
  // sign counts towards the three characters: 7 gives 007 and -7 gives -07.
  const auto magnitude = value < 0 ? -static_cast<long long>(value) : value;
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const auto length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) text += '-';
  if (length < 3) text.append(static_cast<std::size_t>(3 - length), '0');
  text.append(digits, end);
}

// A layout's steps in short, a few characters a position: "2 A5" (found by A with the placed
// 5), "5 r.613" (drawn by r = 0.613), "+3" when three placed departments were drawn first.
void append_number(std::string& text, long long value) {
  // A long long takes at most 20 characters with its sign, so 24 are enough and to_chars cannot
  // run out of room.
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void append_worked_in_short(std::string& text, const study::WorkedLayout& w) {
  bool first = true;
  for (const study::ChoiceStep& step : w.choices) {
    if (!first) text += " · ";
    first = false;
    append_number(text, step.department);
    text += ' ';
    // At level 0 the department was drawn, and `draws` must then hold at least one entry, as
    // back() is read below: the last draw is the one that counted.
    if (step.level != 0) {
      text += kClosenessLetters[static_cast<std::size_t>(step.level)];
      append_number(text, step.with_placed);
      continue;
    }
    text += "r.";
    // The cast cuts off and does not round: 0.6139 is written r.613.
    append_thousandths(text, static_cast<int>(step.draws.back().r * 1000));
    if (step.draws.size() > 1) {
      text += " +";
      append_number(text, static_cast<long long>(step.draws.size()) - 1);
    }
  }
}

// The best layout in full, and every shown layout in short, appended to `text`.
void append_worked(std::string& text, const RunBookContents& c, study::Layouts& layouts) {
  const Records& r = *c.problem;
  const LevelPartners partners = level_partners(r);
  ProgramRandom random;
  const BookLayout* best = best_of(c);
  if (best != nullptr) {
    text += "<p>The best layout, " + std::to_string(best->number) + " of iteration " +
            iteration_letter(best->iteration) + ":</p>" +
            worked_in_full(study::worked_layout(r, partners, random, best->seed_s), layouts);
  }
  // Room for every line at once (one worked out again takes about as much as one made before).
  std::size_t room = text.size() + 1024;
  // The 24 covers the list tags, the iteration's letter, the number and the signs between them;
  // 256 is a guess for a line not made yet. Too low a sum costs a further allocation, not any
  // text.
  for (const BookLayout& l : c.layouts) {
    if (l.shown) room += (l.steps_in_short ? l.steps_in_short->size() : 256) + 24;
  }
  text.reserve(room);
  text +=
      "<p class=\"note\">Every shown layout in short, position by position: the department, "
      "then A5 for a department found by A with the placed 5, r.613 for one drawn by r = "
      "0.613 (+3: three placed departments drawn first).</p><ul>";
  for (const BookLayout& l : c.layouts) {
    if (!l.shown) continue;
    text += "<li>";
    text += iteration_letter(l.iteration);
    text += ' ';
    append_number(text, l.number);
    text += ": ";
    // A line made beforehand saves working the layout out again from its seed. Both ways must keep
    // one format, or the list would mix two; worked_in_short shares the writer used below for
    // that.
    if (l.steps_in_short) {
      text += *l.steps_in_short;
    } else {
      append_worked_in_short(text, study::worked_layout(r, partners, random, l.seed_s));
    }
    text += "</li>";
  }
  text += "</ul>";
}
}  // namespace

std::string worked_in_short(const Records& records, const LevelPartners& partners, Random& random,
                            double seed_s) {
  std::string text;
  append_worked_in_short(text, study::worked_layout(records, partners, random, seed_s));
  return text;
}

std::string study_section(const RunBookContents& c) {
  // Without a problem or departments there is nothing to study, and the page goes on without this
  // section. The test must come before c.problem is dereferenced.
  if (!c.problem || c.problem->departments() < 1) return "";
  const Records& r = *c.problem;
  const BookLayout* best = best_of(c);
  // Stays empty when the run has no best; the flow score below tests for that and prints 0 instead
  // of scoring.
  const study::Order start =
      best != nullptr ? study::order_of(best->placement_order, r.departments()) : study::Order{};
  const std::optional<Table<float>> flows = flows_table(c.flows);
  // A study made ahead is copied, since add_exchange changes it and the contents are const. When
  // one is made here, a null pointer tells it that there are no flows.
  study::Study s = c.study_before_exchange ? *c.study_before_exchange
                                           : study::study_before_exchange(
                                                 r, flows ? &*flows : nullptr, study::kInRunBudget);
  // Must come before exchanges(), which reads the start rating and steps. It is kept apart from
  // the rest of the study because it starts from the run's best order.
  study::add_exchange(s, r, start);
  study::Layouts layouts(r);
  std::string text =
      "<section id=\"study\"><h2>How good is it?</h2><p class=\"note\">"
      "Departments by number, as in the placement order: 1 is A, 2 is B, and so "
      "on.</p>";
  text += figures(c, s, layouts) + "<h3>The chance of each threshold</h3>" + chances(c, s);
  text += "<h3>Exchanges</h3>" + exchanges(r, s, layouts);
  if (s.flow) {
    // `flows` is dereferenced without a test, so a study made ahead that has a flow part must come
    // with contents whose flows give a table.
    study::FlowScore score(layouts, *flows);
    char line[160];
    std::snprintf(line, sizeof line,
                  "<h3>Flows</h3><p>The run's best scores %g; the lowest "
                  "along the sweep %s %g, order ",
                  start.empty() ? 0.0 : score.score(start), s.flow->proven ? "is" : "found is",
                  s.flow->best_score);
    // The order is added outside the buffer because its length grows with the number of
    // departments, while the buffer holds only fixed words and two numbers.
    text += line + order_text(s.flow->order) + ".</p>";
  }
  text += "<h3>Each shown layout worked out</h3>";
  append_worked(text, c, layouts);
  text += "</section>\n";
  return text;
}

}  // namespace kovir
