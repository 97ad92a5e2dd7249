#pragma once
// The PC's character set. Source files write the program's characters as themselves in UTF-8
// (■ ► ◄ ╔ ═ ╗ ║ ╚ ╝); the page, the font and the printer work in code page 437 bytes.

#include <string>
#include <string_view>

namespace kovir {

char32_t cp437_to_unicode(unsigned char code);
// The code page 437 byte of a code point, or -1 when the code page has no such character.
int unicode_to_cp437(char32_t code_point);
// UTF-8 text to code page 437 bytes; characters outside the code page become '?'.
std::string to_cp437(std::string_view utf8);
// Code page 437 bytes to UTF-8 as the screen shows them: every byte is its picture (10 is ◙;
// byte 0 reads as a blank).
std::string to_utf8(std::string_view cp437);
// Code page 437 bytes to UTF-8 text for a printer: the control codes below 32 stay themselves, so
// "\n" ends a line; the other bytes are their characters.
std::string to_printer_utf8(std::string_view cp437);

}  // namespace kovir
