#pragma once
// The run book's page: one self-contained HTML file (inline CSS and SVG, no script, nothing
// fetched) that a browser shows and prints on A4 or Letter. The best layout large at the top
// with the pairs that touch in it and what each adds to its rating; the problem (plant, unit
// square, parameters, the departments with their letters, colours, areas and squares, the
// relations chart as a coloured matrix); a plot of the rating of every layout built, iteration
// by iteration, with the three thresholds and the best marked; and every shown layout.

#include <string>

#include "app/book/run_book_contents.h"

namespace kovir {

std::string run_book_html(const RunBookContents& contents);

}  // namespace kovir
