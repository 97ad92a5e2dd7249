// Checks how the window shows the page, from an X screenshot and the page itself (an F12
// snapshot):
//   sharp_check SCREEN.png LEFT TOP WIDTH HEIGHT PAGE.png
// The page fills WIDTH x HEIGHT at (LEFT, TOP) of the screen. Each screen column is taken to show
// the page column under its left edge, mixed with the next one by a share that is read from the
// pixels themselves; rows likewise. The check fails when a screen pixel is not explained by its
// two-by-two page pixels with those shares (a colour from elsewhere, a blur over more than two
// pixels), when a mix stands away from the edge between the two pixels, or when the page
// columns' shares of the screen (the shares summed) differ by more than 10 %, or the rows'.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/png_file.h"

namespace {

struct Rgb {
  double c[3];
};

Rgb at(const kovir::RgbImage& image, int x, int y) {
  const auto* p = image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {{double(p[0]), double(p[1]), double(p[2])}};
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {{a.c[0] + (b.c[0] - a.c[0]) * t, a.c[1] + (b.c[1] - a.c[1]) * t,
           a.c[2] + (b.c[2] - a.c[2]) * t}};
}

double distance2(const Rgb& a, const Rgb& b) {
  double d = 0;
  for (int k = 0; k < 3; ++k) d += (a.c[k] - b.c[k]) * (a.c[k] - b.c[k]);
  return d;
}

// Accumulates the least-squares share t of b in samples s = a + (b - a) t.
struct ShareFit {
  double num = 0;
  double den = 0;
  void add(const Rgb& s, const Rgb& a, const Rgb& b) {
    for (int k = 0; k < 3; ++k) {
      num += (s.c[k] - a.c[k]) * (b.c[k] - a.c[k]);
      den += (b.c[k] - a.c[k]) * (b.c[k] - a.c[k]);
    }
  }
  double share() const { return den > 0 ? std::clamp(num / den, 0.0, 1.0) : 0.0; }
};

// Checks that every share of the screen is the same within 10 %; prints the extremes.
bool equal_shares(const char* what, const std::vector<double>& shares) {
  if (shares.size() < 10) return false;
  const double low = *std::min_element(shares.begin(), shares.end());
  const double high = *std::max_element(shares.begin(), shares.end());
  std::printf("%s: shares of the screen from %.3f to %.3f screen pixels\n", what, low, high);
  return high <= low * 1.10;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: sharp_check SCREEN.png LEFT TOP WIDTH HEIGHT PAGE.png\n", stderr);
    return 2;
  }
  const kovir::RgbImage screen = kovir::read_png(argv[1]);
  const int left = std::atoi(argv[2]);
  const int top = std::atoi(argv[3]);
  const int width = std::atoi(argv[4]);
  const int height = std::atoi(argv[5]);
  const kovir::RgbImage page = kovir::read_png(argv[6]);
  const int pw = page.width;
  const int ph = page.height;
  const auto column_of = [&](int sx) { return std::min(pw - 2, int(long(sx) * pw / width)); };
  const auto row_of = [&](int sy) { return std::min(ph - 2, int(long(sy) * ph / height)); };
  const auto shot = [&](int sx, int sy) { return at(screen, left + sx, top + sy); };

  // The shares, read from the pixels: across, then down with the shares across, and so on; a
  // share stays unknown where the two page pixels never differ.
  std::vector<double> tx(width, 0.0), ty(height, 0.0);
  std::vector<bool> tx_known(width, false), ty_known(height, false);
  for (int round = 0; round < 4; ++round) {
    for (int sx = 0; sx < width; ++sx) {
      ShareFit fit;
      const int a = column_of(sx);
      for (int sy = 0; sy < height; ++sy) {
        const int b = row_of(sy);
        fit.add(shot(sx, sy), mix(at(page, a, b), at(page, a, b + 1), ty[sy]),
                mix(at(page, a + 1, b), at(page, a + 1, b + 1), ty[sy]));
      }
      tx[sx] = fit.share();
      tx_known[sx] = fit.den > 0;
    }
    for (int sy = 0; sy < height; ++sy) {
      ShareFit fit;
      const int b = row_of(sy);
      for (int sx = 0; sx < width; ++sx) {
        const int a = column_of(sx);
        fit.add(shot(sx, sy), mix(at(page, a, b), at(page, a + 1, b), tx[sx]),
                mix(at(page, a, b + 1), at(page, a + 1, b + 1), tx[sx]));
      }
      ty[sy] = fit.share();
      ty_known[sy] = fit.den > 0;
    }
  }

  int unexplained = 0;
  for (int sy = 0; sy < height; ++sy) {
    const int b = row_of(sy);
    for (int sx = 0; sx < width; ++sx) {
      const int a = column_of(sx);
      const Rgb want = mix(mix(at(page, a, b), at(page, a + 1, b), tx[sx]),
                           mix(at(page, a, b + 1), at(page, a + 1, b + 1), tx[sx]), ty[sy]);
      if (distance2(want, shot(sx, sy)) > 3 * 4.0 * 4.0) {
        if (unexplained++ < 5)
          std::printf("screen pixel (%d, %d) is no mix of its page pixels\n", sx, sy);
      }
    }
  }
  // A mix stands only on the screen pixel that the edge between the two page pixels crosses (or
  // touches).
  int misplaced = 0;
  const auto check_edges = [&](const std::vector<double>& t, const std::vector<bool>& known,
                               int screen_px, int page_px, auto of) {
    for (int s = 0; s < screen_px; ++s) {
      if (!known[s] || t[s] < 0.02 || t[s] > 0.98) continue;
      const double edge = double(of(s) + 1) * screen_px / page_px;
      if (edge < s - 0.01 || edge > s + 1.01) {
        if (misplaced++ < 5)
          std::printf("a mix at screen line %d stands %.2f from its edge\n", s, edge - s);
      }
    }
  };
  check_edges(tx, tx_known, width, pw, column_of);
  check_edges(ty, ty_known, height, ph, row_of);

  // A page pixel whose share is not known (its neighbour looks the same all along) is left out.
  std::vector<double> column_share(pw, 0.0), row_share(ph, 0.0);
  std::vector<bool> column_known(pw, true), row_known(ph, true);
  for (int sx = 0; sx < width; ++sx) {
    column_share[column_of(sx)] += 1 - tx[sx];
    column_share[column_of(sx) + 1] += tx[sx];
    if (!tx_known[sx]) column_known[column_of(sx)] = column_known[column_of(sx) + 1] = false;
  }
  for (int sy = 0; sy < height; ++sy) {
    row_share[row_of(sy)] += 1 - ty[sy];
    row_share[row_of(sy) + 1] += ty[sy];
    if (!ty_known[sy]) row_known[row_of(sy)] = row_known[row_of(sy) + 1] = false;
  }
  const auto known_only = [](std::vector<double> shares, const std::vector<bool>& known) {
    std::vector<double> kept;
    for (std::size_t i = 1; i + 1 < shares.size(); ++i) {
      if (known[i]) kept.push_back(shares[i]);
    }
    return kept;
  };
  column_share = known_only(column_share, column_known);
  row_share = known_only(row_share, row_known);
  std::printf("%zu page columns and %zu page rows measured\n", column_share.size(),
              row_share.size());
  const bool columns_ok = equal_shares("columns", column_share);
  const bool rows_ok = equal_shares("rows", row_share);
  std::printf("%d screen pixels unexplained, %d mixes away from their edge\n", unexplained,
              misplaced);
  return unexplained == 0 && misplaced == 0 && columns_ok && rows_ok ? 0 : 1;
}
