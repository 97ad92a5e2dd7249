#pragma once
// The run book's page: one self-contained HTML file (inline CSS and SVG, no script, nothing
// fetched) that a browser shows and prints on A4 or Letter. The best layout large at the top
// with the pairs that touch in it and what each adds to its rating; the problem (plant, unit
// square, parameters, the departments with their letters, colours, areas and squares, the
// relations chart as a coloured matrix); a plot of the rating of every layout built, iteration
// by iteration, with the three thresholds and the best marked; and every shown layout.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/book/run_book_contents.h"

namespace kovir {

std::string run_book_html(const RunBookContents& contents);

// The page in the parts that can be made side by side: all before its study section
// (study_section in run_book_study.h), the study section, and the page's end.
// run_book_html(c) is page_before_study(c) + study_section(c) + kPageEnd.
std::string page_before_study(const RunBookContents& contents);

// A page as its parts, in order: texts of its own, and texts shared with the contents it was
// made from (the shown layouts' cards made beside the run), which must outlive its parts.
class PageParts {
 public:
  // The page's own text at its end, to be appended to.
  std::string& text();
  void share(std::string_view text);
  std::vector<std::string_view> parts() const;
  std::string joined() const;

 private:
  struct Part {
    std::string own;
    std::string_view shared;
    bool is_own = true;
  };
  std::deque<Part> parts_;
};
// The same page before its study section, in parts.
void page_before_study(PageParts& page, const RunBookContents& contents);
inline constexpr std::string_view kPageEnd = "</body></html>\n";

// Appends the card of the shown layout `l` to the page's shown layouts: its picture, drawn from
// its outlines `paths` (layout_paths) on a grid of `grid_columns` by `grid_rows`, and its figures,
// marked the best or printed.
void append_shown_card(std::string& page, const BookLayout& l, std::string_view paths,
                       float grid_columns, float grid_rows, bool best, bool printed);
// The same card, neither the best nor printed, its outlines made from the squares of `grid`
// straight into it; where in `page` they stand.
struct Stretch {
  std::size_t at = 0;
  std::size_t size = 0;
};
Stretch append_shown_card(std::string& page, const BookLayout& l, const Table<LayoutCell>& grid,
                          float grid_columns, float grid_rows);

}  // namespace kovir
