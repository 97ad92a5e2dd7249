#pragma once
// Layouts as SVG for the run book, in the colours the layout screens show them: every unit
// square in its department's colour ringed in the screen's colour 0, an unused square hollow
// and yellow, the yellow frame round the grid, and in every square its department's letter as
// the printout writes it. A square is one unit of the SVG's user space, the grid's top left at
// (0, 0). Each department is one outline filled with its tile, a pattern of one square, so that
// a large grid costs its departments' outlines rather than its squares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/records.h"

namespace kovir {

// The RGB (0xRRGGBB) in which the layout screens show department `d` (0: an unused square's
// colour, the screens' colour 0) and their frames.
std::uint32_t layout_colour(int d);
std::uint32_t layout_frame_colour();
std::string css_colour(std::uint32_t rgb);
// The colour of a letter written on `rgb`: white on a dark colour, black on a light one.
std::string letter_colour(std::uint32_t rgb);

// The tiles of departments 0 to `departments`, in an SVG that shows nothing: the layouts of
// the page fill their departments' outlines with them.
std::string layout_tiles_svg(int departments);

// The SVG element of one layout: the whole squares of `grid` (rows and columns from 1) within a
// frame of `grid_columns` by `grid_rows`. `label` is its accessible name.
std::string layout_svg(const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                       const std::string& css_class, const std::string& label);

// The departments' outlines of that element, as made once for a layout and kept: a path for
// each department with a square, in the order of the departments.
std::string layout_paths(const Table<LayoutCell>& grid, GridSquares squares);
// Appends them to `text`.
void append_layout_paths(std::string& text, const Table<LayoutCell>& grid, GridSquares squares);
// Appends the SVG element of the layout whose `layout_paths` are `paths` to `text`.
void append_layout_svg(std::string& text, std::string_view paths, float grid_columns,
                       float grid_rows, std::string_view css_class, std::string_view label);
// That element in two parts, its outlines between them.
void append_layout_svg_head(std::string& text, float grid_columns, float grid_rows,
                            std::string_view css_class, std::string_view label);
void append_layout_svg_tail(std::string& text, float grid_columns, float grid_rows);

// The outline of every department's squares as an SVG path ("M x y h .. v .. z" for each
// loop, holes running the other way round), department 0 for the unused squares; empty for a
// department with no square. Each loop starts at its first corner by row, then column, and
// runs with its department on its right; loops come in the order of their first corners. Made
// from the corners of the outlines, found where the rows' departments change, so that it costs
// about what its text costs.
std::vector<std::string> department_outlines(const Table<LayoutCell>& grid, GridSquares squares,
                                             int departments);

// The same outlines made square by square: each unit edge between unlike squares, chained into
// loops. The outlines above take it for a department whose squares meet at a corner only.
std::vector<std::string> outlines_by_squares(const Table<LayoutCell>& grid, GridSquares squares,
                                             int departments);

}  // namespace kovir
