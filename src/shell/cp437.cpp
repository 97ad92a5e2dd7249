/*
 * Translates text between UTF-8 and code page 437 through one table indexed by code. Towards the
 * code page, to_cp437 decodes a code point at a time and looks it up in a reverse map built from
 * that table; what cannot be decoded becomes U+FFFD, which the map lacks, and so ends as '?' like
 * any other foreign character. Towards UTF-8, both public functions share utf8_of and differ only
 * in how they treat codes below 32.
 */
#include "shell/cp437.h"

#include <array>
#include <unordered_map>

namespace kovir {

namespace {
// The code points of the 256 characters of code page 437, with the PC's pictures for the
// control codes (1 to 31 and 127), so that 16 is the right-pointing triangle and 254 the square.
constexpr std::array<char32_t, 256> kCodePoints = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Built on the first call and kept for the rest of the run. Going down from 255 lets the lowest
// code win should a code point stand in the table twice, since later assignments overwrite earlier
// ones.
const std::unordered_map<char32_t, unsigned char>& reverse_table() {
  static const std::unordered_map<char32_t, unsigned char> table = [] {
    std::unordered_map<char32_t, unsigned char> map;
    for (int code = 255; code >= 0; --code)
      map[kCodePoints[code]] = static_cast<unsigned char>(code);
    map[U'\u00B7'] = 250;  // middle dot
    return map;
  }();
  return table;
}

// Decodes one UTF-8 sequence starting at text[i]; advances i. Bad bytes read as U+FFFD, a byte
// at a time; so do the forms UTF-8 forbids: a character written in more bytes than it needs (so
// that C0 80 is no NUL), a surrogate half and anything past U+10FFFF.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  // Needs i to be within the text. The cast keeps bytes from 0x80 up positive where char is
  // signed, as the range tests below expect.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    // A continuation byte without a lead (0x80 to 0xBF) or a byte from 0xF8 up cannot start a
    // sequence.
    ++i;
    return 0xFFFD;
  }
  // Tested before the continuation bytes are read, so the loop below stays inside the text.
  if (i + extra >= text.size()) {
    i = text.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence gets its own reading: C3 41
      // gives U+FFFD and then 'A'.
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits. For E2 96 A0 the value goes from 0x2 to 0x96 to
    // 0x25A0, the square.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The least value that needs each number of extra bytes, indexed by that number. C0 80 decodes
  // to 0, below 0x80, and is refused; the 80 is then read alone and refused too.
  constexpr std::array<char32_t, 4> kLeast{0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[static_cast<std::size_t>(extra)] || (cp >= 0xD800 && cp <= 0xDFFF) ||
      cp > 0x10FFFF) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}
}  // namespace

char32_t cp437_to_unicode(unsigned char code) {
  return kCodePoints[code];
}

// The result is an int so that -1 stays apart from code 255. Control characters such as a line
// feed are not found, because the table holds pictures at their codes.
int unicode_to_cp437(char32_t code_point) {
  // The printable ASCII characters are themselves in the code page, as most text is.
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  const auto& table = reverse_table();
  const auto found = table.find(code_point);
  return found == table.end() ? -1 : found->second;
}

std::string to_cp437(std::string_view utf8) {
  std::string out;
  // Each decoded character takes at least one byte and yields exactly one, so the result never
  // outgrows this.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const int code = unicode_to_cp437(next_code_point(utf8, i));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

namespace {
std::string utf8_of(std::string_view cp437, bool control_codes_as_themselves) {
  std::string out;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // With the flag set, 10 stays a line feed; without it, 10 becomes U+25D9, written E2 97 99.
    // Code 127 is above the limit and becomes its picture either way.
    if (control_codes_as_themselves && code < 32) {
      out += c;
      continue;
    }
    const char32_t cp = kCodePoints[code];
    if (cp < 0x80) {
      out += static_cast<char>(cp == 0 ? ' ' : cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are enough, as no entry of the table lies above U+FFFF.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
}  // namespace

std::string to_utf8(std::string_view cp437) {
  return utf8_of(cp437, false);
}

std::string to_printer_utf8(std::string_view cp437) {
  return utf8_of(cp437, true);
}

}  // namespace kovir
