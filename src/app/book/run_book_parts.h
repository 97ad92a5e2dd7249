#pragma once
// Parts of the run book's page: the problem, the legend, the plot of the ratings, the pairs of
// the best layout, and the small texts they share.

#include <optional>
#include <string>
#include <vector>

#include "app/book/run_book_contents.h"

namespace kovir {

// Text for HTML: & < > " escaped; what HTML does not allow in a page replaced by U+FFFD, as
// the run report replaces it: a byte that is no part of well-formed UTF-8 (a file name need not
// be UTF-8), a control character other than tab and line ends (NUL, BEL, ESC, DEL, C1), a
// noncharacter.
std::string escaped(const std::string& text);
// A number as the program shows it, without the leading blank of a positive one.
std::string shown_number(float value);
// "A", "B", "C" for iterations 1 to 3.
std::string iteration_letter(int iteration);
// A department's name as the book shows it: its name, or "DEP d" as the screens call it.
std::string department_name(int d, const std::vector<std::string>& names);

// Parameters, departments and the relations chart as a coloured matrix.
std::string problem_section(const Records& problem, const std::vector<std::string>& names);
// The layouts' legend on the page's light ground: each department's square as the layouts
// draw it (its colour, its letter), its name and its area.
std::string legend_table(const Records& problem, const std::vector<std::string>& names);
// The rating of every layout built, iteration by iteration, with the thresholds as lines and
// the best marked and named: one point a layout, filled when it was shown. Ratings far below
// the thresholds (an X pair's -2048) stand in a band below the axis with their values, so that
// they do not squash the others.
std::string ratings_section(const std::vector<BookLayout>& layouts,
                            std::optional<std::size_t> best);
// The pairs that touch in the best layout, their codes and what each adds, and their sum.
std::string pairs_table(const std::vector<TouchingPair>& pairs, const Records& problem,
                        const std::vector<std::string>& names, float rating);

}  // namespace kovir
