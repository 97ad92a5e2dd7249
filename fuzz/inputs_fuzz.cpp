// What kovir-replay and the start-up read from outside: key scripts and console fonts. The first
// byte chooses what the rest is: a key script, the bytes of a PSF1 font, or a console font file
// (gzip-packed or not, with or without its Unicode table). Each must be refused with its own
// error or read into something sound that reads back the same when written out again.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/console_fonts.h"
#include "platform/replay/key_script.h"
#include "shell/cp437.h"
#include "shell/font.h"

namespace {

using namespace kovir;

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

struct KeyName {
  ExtendedKey key;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {ExtendedKey::Up, "Up"},
    {ExtendedKey::Down, "Down"},
    {ExtendedKey::Left, "Left"},
    {ExtendedKey::Right, "Right"},
    {ExtendedKey::Home, "Home"},
    {ExtendedKey::End, "End"},
    {ExtendedKey::Delete, "Delete"},
    {ExtendedKey::F1, "F1"},
    {ExtendedKey::F2, "F2"},
    {ExtendedKey::F3, "F3"},
    {ExtendedKey::F4, "F4"},
    {ExtendedKey::F5, "F5"},
    {ExtendedKey::F6, "F6"},
    {ExtendedKey::F7, "F7"},
    {ExtendedKey::F8, "F8"},
    {ExtendedKey::F9, "F9"},
    {ExtendedKey::F10, "F10"},
    {ExtendedKey::F11, "F11"},
    {ExtendedKey::Insert, "Insert"},
    {ExtendedKey::PageUp, "PageUp"},
    {ExtendedKey::PageDown, "PageDown"},
};

const char* name_of(ExtendedKey key) {
  for (const KeyName& k : kKeyNames) {
    if (k.key == key) return k.name;
  }
  return nullptr;
}

// The steps written out as a script again: a character as its code page picture ("{{" for "{",
// Enter by its name), an extended key by its name, a wait with all its digits.
std::string script_of(const std::vector<ScriptStep>& steps) {
  std::string script;
  for (const ScriptStep& s : steps) {
    if (s.is_wait()) {
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", s.wait_s);
      script += std::string("{wait ") + number + "}";
    } else if (s.is_clock()) {
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", s.clock_s);
      script += std::string("{clock ") + number + "}";
    } else if (s.key.extended != ExtendedKey::None) {
      script += std::string("{") + name_of(s.key.extended) + "}";
    } else if (s.key.code == '{') {
      script += "{{";
    } else if (s.key.code == kEnter) {
      script += "{Enter}";
    } else {
      script += to_utf8(std::string(1, static_cast<char>(s.key.code)));
    }
  }
  return script;
}

void check_step(const ScriptStep& s, std::size_t at) {
  const std::string where = "script step " + std::to_string(at) + ": ";
  if (s.is_clock()) {
    if (!(s.clock_s >= 0 && s.clock_s < 86400)) broken(where + "a clock value past midnight");
    if (s.is_wait()) broken(where + "a clock value that is a wait too");
    return;
  }
  if (s.is_wait()) {
    if (!std::isfinite(s.wait_s)) broken(where + "a wait that never ends");
    if (s.key.code != 0 || s.key.extended != ExtendedKey::None) broken(where + "a wait with a key");
    return;
  }
  if (s.key.extended == ExtendedKey::None) {
    // A NUL byte is refused, so a character key has a code of 1 to 255.
    if (s.key.code < 1 || s.key.code > 255) {
      broken(where + "a character key of code " + std::to_string(s.key.code));
    }
  } else if (s.key.code != 0 || name_of(s.key.extended) == nullptr) {
    broken(where + "an extended key no script can name");
  }
}

void fuzz_key_script(std::string_view text) {
  std::vector<ScriptStep> steps;
  try {
    steps = parse_key_script(text);
  } catch (const KeyScriptError&) {
    return;  // refused with its message
  }
  for (std::size_t i = 0; i < steps.size(); ++i) check_step(steps[i], i);
  const std::string again = script_of(steps);
  std::vector<ScriptStep> reread;
  try {
    reread = parse_key_script(again);
  } catch (const KeyScriptError& e) {
    broken(std::string("the script written out again is refused: ") + e.what());
  }
  if (reread.size() != steps.size()) broken("the script written out again has other steps");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!(reread[i].key == steps[i].key) || reread[i].wait_s != steps[i].wait_s ||
        reread[i].clock_s != steps[i].clock_s) {
      broken("step " + std::to_string(i) + " reads back otherwise");
    }
  }
}

void check_font(const Font& font) {
  const int height = font.height_px();
  if (height < 1 || height > 32) broken("a font of glyph height " + std::to_string(height));
  // Every row of every glyph can be read (AddressSanitizer watches), and writing the font out
  // as PSF1 again reads back the same glyphs.
  std::vector<std::uint8_t> psf = {0x36, 0x04, 0x00, static_cast<std::uint8_t>(height)};
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < height; ++y)
      psf.push_back(font.row_bits(static_cast<unsigned char>(code), y));
  }
  const Font again = Font::from_psf1(psf);
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < height; ++y) {
      const auto c = static_cast<unsigned char>(code);
      if (again.row_bits(c, y) != font.row_bits(c, y)) broken("glyph rows read back otherwise");
    }
  }
}

void fuzz_psf(std::span<const std::uint8_t> bytes) {
  try {
    check_font(Font::from_psf1(bytes));
  } catch (const std::runtime_error&) {
  }
}

// The file the font bytes are written to, removed when the fuzzer ends.
struct FontFile {
  std::string path = "/tmp/kovir-fuzz-font-" + std::to_string(::getpid());
  FontFile() = default;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() { std::remove(path.c_str()); }
};

// A console font file as PSF1 bytes again: its glyphs, and its Unicode table when it has one
// (each glyph followed by the characters it is the first glyph for).
std::vector<std::uint8_t> psf1_of(const ConsoleFontFile& font) {
  const bool table = !font.glyph_of.empty();
  const auto mode =
      static_cast<std::uint8_t>((font.glyph_count == 512 ? 0x01 : 0) | (table ? 0x02 : 0));
  std::vector<std::uint8_t> psf = {0x36, 0x04, mode, static_cast<std::uint8_t>(font.height_px)};
  psf.insert(psf.end(), font.rows.begin(), font.rows.end());
  if (!table) return psf;
  std::vector<std::vector<char32_t>> drawn(static_cast<std::size_t>(font.glyph_count));
  for (const auto& [character, glyph] : font.glyph_of) {
    drawn[static_cast<std::size_t>(glyph)].push_back(character);
  }
  for (auto& characters : drawn) {
    std::sort(characters.begin(), characters.end());
    for (const char32_t c : characters) {
      psf.push_back(static_cast<std::uint8_t>(c & 0xFF));
      psf.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    psf.push_back(0xFF);
    psf.push_back(0xFF);
  }
  return psf;
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) broken("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) broken("cannot write " + path);
}

void check_font_file(const ConsoleFontFile& font) {
  if (font.height_px < 1 || font.height_px > 32)
    broken("a font file of glyph height " + std::to_string(font.height_px));
  if (font.glyph_count != 256 && font.glyph_count != 512)
    broken("a font file of " + std::to_string(font.glyph_count) + " glyphs");
  if (font.rows.size() !=
      static_cast<std::size_t>(font.glyph_count) * static_cast<std::size_t>(font.height_px)) {
    broken("a font file whose rows are not its glyphs");
  }
  for (const auto& [character, glyph] : font.glyph_of) {
    if (glyph < 0 || glyph >= font.glyph_count) broken("a Unicode table entry beyond the glyphs");
    if (character == 0xFFFF || character == 0xFFFE) broken("a separator read as a character");
  }
  for (int g = 0; g < font.glyph_count; ++g) {
    if (font.glyph(g).size() != static_cast<std::size_t>(font.height_px))
      broken("a glyph of the wrong height");
  }
}

// The same bytes as a console font file, read the way the start-up reads the console fonts;
// a font it reads, written out again, must read back the same.
void fuzz_font_file(std::span<const std::uint8_t> bytes) {
  static const FontFile file;
  const std::string& path = file.path;
  write_file(path, bytes);
  ConsoleFontFile font;
  try {
    font = read_console_font_file(path);
  } catch (const std::runtime_error& e) {
    if (std::string_view(e.what()).find(path) == std::string_view::npos) {
      broken(std::string("a font error that does not name the file: ") + e.what());
    }
    return;
  }
  check_font_file(font);
  write_file(path, psf1_of(font));
  const ConsoleFontFile again = read_console_font_file(path);
  if (again.height_px != font.height_px || again.glyph_count != font.glyph_count ||
      again.rows != font.rows || again.glyph_of != font.glyph_of) {
    broken("the font file written out again reads back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      fuzz_key_script(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
      break;
    case 1:
      fuzz_psf(rest);
      break;
    default:
      fuzz_font_file(rest);
      break;
  }
  return 0;
}
