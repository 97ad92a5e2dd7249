#pragma once
// Parts of the run book's page: the problem, the plot of the ratings, the pairs of the best
// layout, and the small texts they share.

#include <optional>
#include <string>
#include <vector>

#include "app/book/run_book_contents.h"

namespace kovir {

// Text for HTML: & < > " escaped.
std::string escaped(const std::string& text);
// A number as the program shows it, without the leading blank of a positive one.
std::string shown_number(float value);
// "A", "B", "C" for iterations 1 to 3.
std::string iteration_letter(int iteration);

// Parameters, departments and the relations chart as a coloured matrix.
std::string problem_section(const Records& problem, const std::vector<std::string>& names);
// The rating of every layout built, iteration by iteration, with the thresholds as lines and
// the best marked: one point a layout, filled when it was shown.
std::string ratings_section(const std::vector<BookLayout>& layouts,
                            std::optional<std::size_t> best);
// The pairs that touch in the best layout, their codes and what each adds, and their sum.
std::string pairs_table(const std::vector<TouchingPair>& pairs, const Records& problem,
                        const std::vector<std::string>& names, float rating);

}  // namespace kovir
