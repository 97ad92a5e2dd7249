#pragma once
// The program's icon as a scalable picture: the square of the title page that title_icon() scales,
// each run of page pixels of one colour a rectangle, stretched to a square as the window stretches
// the page to 4:3. It stays sharp at every size a desktop draws it at.

#include <string>

namespace kovir {

std::string title_icon_svg();

}  // namespace kovir
