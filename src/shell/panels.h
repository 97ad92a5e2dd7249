#pragma once
// The page colours and the panel that several screens share, so that the screens that belong
// together look alike.

#include "shell/page.h"

namespace kovir {

// The text colour and the display colour of colour 0 of a screen, as set_colours takes them.
struct ScreenColours {
  int text = 0;
  int background = 0;
};

// The title, help and parameters screens: yellow on bright blue.
inline constexpr ScreenColours kBrightBlueScreen{14, 9};
// The department areas and relations chart screens: yellow on blue.
inline constexpr ScreenColours kBlueScreen{14, 1};

// The yellow panel the help and parameters screens write on.
inline constexpr PixelBox kYellowPanel{15, 155, 620, 330};
inline constexpr int kYellowPanelColour = 14;

inline void fill_yellow_panel(Page& page) {
  page.fill_box(kYellowPanel.x1, kYellowPanel.y1, kYellowPanel.x2, kYellowPanel.y2,
                kYellowPanelColour);
}

}  // namespace kovir
