// Every glyph cell of the two fonts draws its code page 437 character.
#include "platform/files/console_fonts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "shell/cp437.h"

namespace kovir {
namespace {

using Glyph = std::vector<std::uint8_t>;

// The character a byte stands for in a code page, as glibc's iconv reads it.
std::optional<char32_t> code_page_character(const char* code_page, unsigned char byte) {
  const iconv_t cd = iconv_open("UTF-32LE", code_page);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* in_p = in;
  char* out_p = reinterpret_cast<char*>(out);
  std::size_t in_left = 1;
  std::size_t out_left = 4;
  const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok || out_left != 0) return std::nullopt;
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

// Every glyph that a Debian console font of this height gives for each character: through the
// font's Unicode table, or for a code page font without one, through its code page.
std::map<char32_t, std::set<Glyph>> reference_glyphs(int height_px) {
  std::map<char32_t, std::set<Glyph>> glyphs;
  for (const auto& entry : std::filesystem::directory_iterator(kConsoleFontFolder)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".psf.gz")) continue;
    ConsoleFontFile font;
    try {
      font = read_console_font_file(entry.path().string());
    } catch (const std::runtime_error&) {
      continue;  // PSF2 and other files this program does not read
    }
    if (font.height_px != height_px) continue;
    const auto add = [&](char32_t character, int index) {
      const auto g = font.glyph(index);
      glyphs[character].insert(Glyph(g.begin(), g.end()));
    };
    if (!font.glyph_of.empty()) {
      for (const auto& [character, index] : font.glyph_of) add(character, index);
    } else if (name.starts_with("cp850-") || name.starts_with("cp865-")) {
      const std::string code_page = name.substr(0, 5);
      for (int cell = 128; cell < 256; ++cell) {
        const auto character =
            code_page_character(code_page.c_str(), static_cast<unsigned char>(cell));
        if (character) add(*character, cell);
      }
    }
  }
  return glyphs;
}

struct FontCase {
  const char* name;
  const Font& (*font)();
  const char* base_file;
  const char* base_code_page;  // the code page the base file was drawn for
};

class ConsoleFonts : public ::testing::TestWithParam<FontCase> {};

// A cell draws its character when some font with a known character set draws it the same way.
// Where no other font draws it so (the base file's own look), the cell must be the base file's
// glyph, in a cell where the base file's code page has the same character as code page 437.
TEST_P(ConsoleFonts, EveryCellDrawsItsCodePage437Character) {
  const FontCase& c = GetParam();
  const Font& font = c.font();
  const auto references = reference_glyphs(font.height_px());
  const ConsoleFontFile base =
      read_console_font_file(std::string(kConsoleFontFolder) + c.base_file);
  ASSERT_EQ(base.height_px, font.height_px());
  int foreign_cells_in_base = 0;
  for (int cell = 0; cell < 256; ++cell) {
    const auto code = static_cast<unsigned char>(cell);
    Glyph glyph;
    for (int y = 0; y < font.height_px(); ++y) glyph.push_back(font.row_bits(code, y));
    const auto base_glyph = base.glyph(cell);
    const char32_t character = cp437_to_unicode(code);
    // Below 128 the code pages agree (iconv knows no pictures for the control codes).
    const auto in_base_code_page = code_page_character(c.base_code_page, code);
    const bool base_differs_here = cell >= 128 && in_base_code_page != character;
    if (base_differs_here) ++foreign_cells_in_base;
    const auto it = references.find(character);
    if (it != references.end() && it->second.count(glyph) != 0) continue;
    EXPECT_TRUE(Glyph(base_glyph.begin(), base_glyph.end()) == glyph && !base_differs_here)
        << c.name << " cell " << cell << " (U+" << std::hex << static_cast<unsigned>(character)
        << ") draws no glyph that any font gives its character";
  }
  EXPECT_GT(foreign_cells_in_base, 40) << "the base file's code page is not the one described";
}

INSTANTIATE_TEST_SUITE_P(
    BothSizes, ConsoleFonts,
    ::testing::Values(FontCase{"8x14", &large_console_font, "alt-8x14.psf.gz", "CP866"},
                      FontCase{"8x8", &small_console_font, "gr8x8.psf.gz", "CP737"}),
    [](const auto& case_info) {
      return std::string("Font") + (case_info.index == 0 ? "8x14" : "8x8");
    });

TEST(ConsoleFonts, AFileThatIsNoFontIsRefusedWithItsName) {
  const auto temp = std::filesystem::temp_directory_path() / "kovir-not-a-font.psf.gz";
  { std::ofstream(temp) << "not a font"; }
  try {
    read_console_font_file(temp.string());
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(temp.string()), std::string::npos);
  }
  std::filesystem::remove(temp);
}

}  // namespace
}  // namespace kovir
