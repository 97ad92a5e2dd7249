/*
 * Builds the book's HTML from its contents: the head with its style sheet, the header and, where
 * there is a problem, the tiles, best layout, problem, ratings and cards; the study section and
 * the page's end are appended after that. One template writes this either into a single string or
 * into a PageParts, which keeps views of cards already made instead of copying them. One
 * ShownLayouts lays grids again for the best layout and for cards that came without outlines, each
 * over the one before.
 */
#include "app/book/run_book_page.h"

#include <algorithm>

#include "app/book/layout_svg.h"
#include "app/book/run_book_parts.h"
#include "app/book/run_book_study.h"
#include "generation/iterations.h"
#include "shell/numbers.h"

namespace kovir {

namespace {

// How wide a layout is drawn, in millimetres: its squares large enough for their letters to
// read (10 mm for the best layout, 5 mm on a card), within the page's column of 180 mm.
double best_width_mm(const Records& r) {
  return std::clamp(static_cast<double>(r.grid_columns) * 10, 60.0, 115.0);
}
double card_width_mm(const Records& r) {
  // Ten columns give 52.5 mm; eight would give 42.5 and are widened to 45, forty would give 202.5
  // and are held to 180.
  return std::clamp(static_cast<double>(r.grid_columns) * 5 + 2.5, 45.0, 180.0);
}

std::string mm(double value) {
  return decimal_text(value, DecimalForm::Fixed, 1) + "mm";
}

// The layout screens' colour 0 and frame, the relations chart's colours by code, the page's
// type and measures: A4 and Letter both hold a column of 180 mm within margins of 12 mm. In
// print a layout, a figure and a table row are never cut by a page's end, a heading stays with
// what follows it, and the best layout stands on the first page.
std::string style(const Records* problem) {
  // The browser may skip drawing cards that are off the screen (content-visibility), 40 mm
  // standing for their height until they are drawn; the print rules turn this off. The frame's
  // stroke does not scale, so it stays 1.5px wide at whatever size the layout is drawn.
  std::string css =
      "*{box-sizing:border-box}"
      "body{font:10.5pt/1.4 'DejaVu Sans',Verdana,Arial,sans-serif;color:#111;background:#fff;"
      "margin:0 auto;max-width:180mm;padding:8mm 4mm;-webkit-print-color-adjust:exact;"
      "print-color-adjust:exact}"
      "h1{font-size:17pt;margin:0}"
      "h2{font-size:12.5pt;border-bottom:1px solid #999;margin:7mm 0 2mm;break-after:avoid}"
      "p{margin:1mm 0}.note{color:#444;font-size:9pt}.byline{font-size:11.5pt}"
      ".lead{break-after:avoid}"
      ".notes{font-style:italic}"
      ".tiles{position:absolute}"
      "svg.layout{display:block;height:auto;break-inside:avoid;background:" +
      css_colour(layout_colour(0)) +
      "}"
      "svg .frame{fill:none;stroke:" +
      css_colour(layout_frame_colour()) +
      ";stroke-width:1.5px;vector-effect:non-scaling-stroke}"
      ".best{display:flex;flex-wrap:wrap;gap:4mm;align-items:flex-start;break-inside:avoid}"
      ".best svg.layout{max-width:100%}"
      ".cards{display:flex;flex-wrap:wrap;gap:4mm 3mm}"
      "figure{margin:0;break-inside:avoid}"
      ".card{max-width:100%;content-visibility:auto;contain-intrinsic-size:auto 40mm}"
      ".card svg.layout{width:100%}"
      "table{border-collapse:collapse;font-size:9pt;margin:1mm 0 3mm}"
      "tr,thead{break-inside:avoid}"
      "th,td{border:1px solid #aaa;padding:.4mm 1.6mm;text-align:right;vertical-align:middle}"
      "th{background:#eee}td.l,th.l{text-align:left}"
      ".sw{display:inline-block;min-width:5mm;height:5mm;line-height:5mm;text-align:center;"
      "font-weight:bold;font-size:8.5pt;outline:1px solid #555}"
      ".legend{margin:0}.legend td{padding:.5mm 1.6mm}"
      "table.facts{width:100%;margin:1mm 0 0;font-size:7.5pt}"
      ".facts th,.facts td{padding:.2mm .6mm;text-align:center}"
      ".facts.best td.r{font-weight:bold;color:#c62828}"
      ".chart td,.chart th{width:6.5mm;text-align:center;padding:.4mm 0}"
      ".chart td{font-weight:bold}.chart td.self{background:#444}"
      ".cA{background:#c62828;color:#fff}.cE{background:#ef6c00;color:#fff}"
      ".cI{background:#2e7d32;color:#fff}.cO{background:#1565c0;color:#fff}"
      ".cU{background:#fff;color:#111}.cX{background:#5d4037;color:#fff}"
      "tr.total td{font-weight:bold;border-top:2px solid #111}"
      "svg.plot{width:100%;height:auto;display:block;font-size:16px;break-inside:avoid}"
      ".plot .axis{stroke:#555;stroke-width:1;fill:none}"
      ".plot .sep{stroke:#bbb;stroke-dasharray:4 3}"
      ".plot .th{stroke:#c62828;stroke-width:1.5}.plot .s{fill:#1565c0}"
      ".plot .h{fill:none;stroke:#888;stroke-width:1}"
      ".plot .mark{fill:none;stroke:#c62828;stroke-width:2}"
      ".plot .best{fill:#c62828;font-weight:bold}.plot .far{font-size:13px;fill:#444}"
      "@page{size:auto;margin:12mm}"
      "@media print{body{padding:0}.card{content-visibility:visible}}";
  // Class d3 is filled from url(#t3), an element the page must hold under that id; numbers above
  // 15 get no rule, so a larger department count needs a higher bound.
  for (int d = 0; d <= 15; ++d) {
    css += ".d" + std::to_string(d) + "{fill:url(#t" + std::to_string(d) + ")}";
  }
  if (problem != nullptr) {
    css += ".best svg.layout{width:" + mm(best_width_mm(*problem)) +
           "}.card{width:" + mm(card_width_mm(*problem)) + "}";
  }
  return css;
}

// The page's name: the problem's title, where it has one.
std::string page_title(const RunBookContents& c) {
  return c.title.empty() ? "KOVIR run book" : escaped(c.title) + " · KOVIR run book";
}

// Texts from the contents pass through escaped before they join the markup, and an empty author,
// notes or problem file leaves out its paragraph. Without a title the book's name is the heading,
// and the note below does not repeat it.
std::string header(const RunBookContents& c) {
  std::string text = "<header><h1>" +
                     (c.title.empty() ? std::string("KOVIR run book") : escaped(c.title)) + "</h1>";
  if (!c.author.empty()) text += "<p class=\"byline\">" + escaped(c.author) + "</p>";
  if (!c.notes.empty()) text += "<p class=\"notes\">" + escaped(c.notes) + "</p>";
  text += "<p class=\"note\">" + std::string(c.title.empty() ? "" : "KOVIR run book · ") +
          "KOVIR " + escaped(c.version) + " · written " + escaped(c.date) + "</p>";
  if (!c.problem_file.empty()) {
    text += "<p class=\"note\">Problem file: <code>" + escaped(c.problem_file) + "</code></p>";
  }
  // A key script given with --keys can be long: the page shows its beginning.
  constexpr std::size_t kLongestCommand = 600;
  std::string command = c.command;
  if (command.size() > kLongestCommand) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to a
    // character's first byte: a three-byte one starting at 599 moves it from 600 to 599. Cutting
    // before escaping keeps entities whole.
    std::size_t cut = kLongestCommand;
    while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0U) == 0x80U) --cut;
    command = command.substr(0, cut) + " …";
  }
  text += "<p class=\"note\">Command: <code>" + escaped(command) + "</code></p>";
  if (!c.problem) {
    text +=
        "<p>The run ended before the relations chart was confirmed: there is no problem "
        "and no layout.</p>";
  } else if (!c.finished) {
    text +=
        "<p>The run ended before generation was over: this book holds the layouts built "
        "until then.</p>";
  }
  return text + "</header>\n";
}

std::string caption(const BookLayout& l) {
  return "Iteration " + iteration_letter(l.iteration) + " · layout " + std::to_string(l.number) +
         " · threshold " + shown_number(l.threshold) + " · rating " + shown_number(l.rating);
}

// A shown layout's figures, in a compact table under it.
std::string facts_table(const BookLayout& l, bool best, bool printed) {
  return "<table class=\"facts" + std::string(best ? " best" : "") +
         "\"><tr><th>Iter.</th><th>No.</th><th>Threshold</th>"
         "<th>Rating</th></tr><tr><td>" +
         iteration_letter(l.iteration) + "</td><td>" + std::to_string(l.number) + "</td><td>" +
         shown_number(l.threshold) + "</td><td class=\"r\">" + shown_number(l.rating) +
         (best ? " best" : "") + "</td></tr>" +
         (printed ? "<tr><td colspan=\"4\" class=\"p\">printed</td></tr>" : "") + "</table>";
}

// Serves as the figure's id and as its drawing's accessible name, so iteration and number together
// must be unique among the cards.
std::string layout_id(const BookLayout& l) {
  return "L-" + iteration_letter(l.iteration) + "-" + std::to_string(l.number);
}

// Every shown layout laid again, in order, from its placement order on one grid, as the engine
// laid them into its own.
class ShownLayouts {
 public:
  // The maker is built from the copy, so records_ has to stay declared before maker_; the copy
  // lets placement orders change without touching the book's problem.
  explicit ShownLayouts(const Records& problem) : records_(problem), maker_(records_) {}
  // Returns the one grid kept here, which the next call lays over: use it before asking for
  // another layout.
  const Table<LayoutCell>& laid(const BookLayout& l) {
    records_.placement_order = l.placement_order;
    maker_.lay(records_, records_.layout_grid);
    return records_.layout_grid;
  }
  const Records& records() const { return records_; }

 private:
  Records records_;
  LayoutMaker maker_;
};

std::string best_section(const RunBookContents& c, ShownLayouts& shown) {
  std::string text = "<section id=\"best\"><h2>Best layout</h2>";
  const std::optional<std::size_t> best = best_layout_index(c.layouts);
  if (!best) {
    return text + "<p>No layout reached the threshold of its iteration.</p></section>\n";
  }
  const BookLayout& l = c.layouts[*best];
  const Records& r = shown.records();
  // Nothing below calls laid again, so the drawing and the pairs are taken from the same grid.
  const Table<LayoutCell>& grid = shown.laid(l);
  text += "<p><b>Total closeness rating " + shown_number(l.rating) + "</b> · " +
          escaped(caption(l)) + "</p><div class=\"best\">" +
          layout_svg(grid, r.grid_columns, r.grid_rows, "layout", "best layout") +
          legend_table(r, c.names) + "</div>";
  text += pairs_table(touching_pairs(grid, r.grid_squares(), r.closeness_value_chart), r, c.names,
                      l.rating);
  return text + "</section>\n";
}

// Where the page goes: one text, or its parts.
struct WholePage {
  std::string& page;
  std::string& text() { return page; }
  void share(std::string_view text) { page += text; }
};

template <typename Page>
void append_layouts_section(Page& to, const RunBookContents& c, ShownLayouts& shown) {
  // Good only until the first share: with PageParts, later text goes into a new part, and the
  // growing list of parts may move this string. Hence to.text() is asked for again in the loop and
  // after it.
  std::string& page = to.text();
  const auto count = std::count_if(c.layouts.begin(), c.layouts.end(),
                                   [](const BookLayout& l) { return l.shown; });
  page += "<section id=\"layouts\"><h2>Shown layouts</h2><p class=\"note\">" +
          std::to_string(count) + " of the " + std::to_string(c.layouts.size()) +
          " layouts built reached the threshold of their iteration and were shown.</p>"
          "<div class=\"cards\">\n";
  const std::optional<std::size_t> best = best_layout_index(c.layouts);
  const Records& r = shown.records();
  for (std::size_t k = 0; k < c.layouts.size(); ++k) {
    const BookLayout& l = c.layouts[k];
    if (!l.shown) continue;
    const bool printed = l.printed || (best == k && c.best_printed);
    // A ready card was made with neither best nor printed set, so it fits only a layout that is
    // neither; when there is no best layout, the empty optional differs from every k.
    if (l.card && best != k && !printed) {
      to.share(*l.card);
      continue;
    }
    // Laid again only where no outlines came with the layout; the view below points into this
    // string, so it must last until the card is written.
    const std::string laid =
        l.paths ? std::string() : layout_paths(shown.laid(l), r.grid_squares());
    append_shown_card(to.text(), l, l.paths ? std::string_view(*l.paths) : std::string_view(laid),
                      r.grid_columns, r.grid_rows, best == k, printed);
  }
  to.text() += "</div></section>\n";
}

}  // namespace

namespace {
// The callback writes the outlines between the drawing's head and tail, so both forms of
// append_shown_card share one markup, and the form that starts from a grid needs no separate
// string for them.
template <typename AppendPaths>
void append_card(std::string& page, const BookLayout& l, float grid_columns, float grid_rows,
                 bool best, bool printed, const AppendPaths& append_paths) {
  const std::string id = layout_id(l);
  page += "<figure class=\"card\" id=\"";
  page += id;
  page += "\">";
  append_layout_svg_head(page, grid_columns, grid_rows, "layout", id);
  append_paths();
  append_layout_svg_tail(page, grid_columns, grid_rows);
  page += facts_table(l, best, printed);
  page += "</figure>\n";
}
}  // namespace

void append_shown_card(std::string& page, const BookLayout& l, std::string_view paths,
                       float grid_columns, float grid_rows, bool best, bool printed) {
  append_card(page, l, grid_columns, grid_rows, best, printed, [&] { page += paths; });
}

// Tells where the outlines stand by offset and length rather than by a view, since the page may
// move as the rest of the card is appended. If they bring a page of 300 bytes to 1100, `at` is 300
// and `size` 800. Best and printed are false here, which append_layouts_section relies on when it
// reuses the card.
Stretch append_shown_card(std::string& page, const BookLayout& l, const Table<LayoutCell>& grid,
                          float grid_columns, float grid_rows) {
  Stretch paths;
  append_card(page, l, grid_columns, grid_rows, false, false, [&] {
    paths.at = page.size();
    append_layout_paths(page, grid, grid_squares_of(grid_columns, grid_rows));
    paths.size = page.size() - paths.at;
  });
  return paths;
}

namespace {
// `whole`: the page is one text, which makes room for all of it.
template <typename Page>
void append_page_before_study(Page& to, const RunBookContents& c, bool whole) {
  // Can be held through the sections below only because nothing is shared before the last call, to
  // append_layouts_section.
  std::string& page = to.text();
  page +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<title>" +
      page_title(c) + "</title><style>" + style(c.problem ? &*c.problem : nullptr) +
      "</style></head><body>\n" + header(c);
  if (c.problem) {
    const Records& r = *c.problem;
    // Room for the whole page at once: each shown layout's card and line of its steps, each
    // layout's point of the ratings chart, and the rest; in parts, room for what is not shared.
    std::size_t room = page.size() + 65536 + c.layouts.size() * 64;
    // An estimate, 2048 bytes standing for outlines not yet made; a shortfall costs only a
    // reallocation. Outlines of 1500 bytes without a card add 1500 + 512 + 512 = 2524 to a whole
    // page and 2012 to one in parts; a ready card of 3000 adds 3512 and nothing.
    for (const BookLayout& l : c.layouts) {
      if (!l.shown) continue;
      if (whole) {
        room += (l.card ? l.card->size() : (l.paths ? l.paths->size() : 2048) + 512) + 512;
      } else if (!l.card) {
        room += (l.paths ? l.paths->size() : 2048) + 512;
      }
    }
    page.reserve(room);
    ShownLayouts shown(r);
    page += layout_tiles_svg(r.departments());
    page += best_section(c, shown);
    page += problem_section(r, c.names);
    page += ratings_section(c.layouts, best_layout_index(c.layouts));
    append_layouts_section(to, c, shown);
  }
}

}  // namespace

std::string page_before_study(const RunBookContents& c) {
  std::string page;
  WholePage to{page};
  append_page_before_study(to, c, true);
  return page;
}

// The page may hold views of cards owned by `c`, so these must outlive it; RunBook keeps the
// contents beside the page for this.
void page_before_study(PageParts& page, const RunBookContents& c) {
  append_page_before_study(page, c, false);
}

// Opens a new part at the start or after a shared one and otherwise continues the last, so that
// text stays in the order written. Do not keep the reference past the next share.
std::string& PageParts::text() {
  if (parts_.empty() || !parts_.back().is_own) parts_.emplace_back();
  return parts_.back().own;
}

// Keeps no copy: the owner of the text must leave it unchanged for as long as this page is read.
void PageParts::share(std::string_view text) {
  parts_.push_back({{}, text, false});
}

// Views of own parts point into this object's strings, so they hold only until the page is changed
// or destroyed.
std::vector<std::string_view> PageParts::parts() const {
  std::vector<std::string_view> views;
  views.reserve(parts_.size());
  for (const Part& p : parts_) views.push_back(p.is_own ? std::string_view(p.own) : p.shared);
  return views;
}

std::string PageParts::joined() const {
  std::size_t size = 0;
  for (const Part& p : parts_) size += p.is_own ? p.own.size() : p.shared.size();
  std::string page;
  page.reserve(size);
  for (const Part& p : parts_) page += p.is_own ? std::string_view(p.own) : p.shared;
  return page;
}

// Appends the same pieces in the same order as RunBook::make_page_beside; a section added to one
// must be added to the other, or the two ways give different pages.
std::string run_book_html(const RunBookContents& c) {
  std::string page = page_before_study(c);
  page += study_section(c);
  page += kPageEnd;
  return page;
}

}  // namespace kovir
