#include "platform/replay/key_script.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kovir {
namespace {

TEST(KeyScript, NamesBracesAndWaits) {
  const auto steps = parse_key_script("a{Enter}{{{Left}{F10}{wait 2.5}é");
  ASSERT_EQ(steps.size(), 7U);
  EXPECT_EQ(steps[0].key, Key::character('a'));
  EXPECT_EQ(steps[1].key, Key::character(13));
  EXPECT_EQ(steps[2].key, Key::character('{'));
  EXPECT_EQ(steps[3].key, Key::special(ExtendedKey::Left));
  EXPECT_EQ(steps[4].key, Key::special(ExtendedKey::F10));
  EXPECT_DOUBLE_EQ(steps[5].wait_s, 2.5);
  EXPECT_EQ(steps[6].key, Key::character(0x82));  // é in code page 437
  EXPECT_THROW(parse_key_script("{Bogus}"), KeyScriptError);
  // Line breaks of a key file separate keys and type nothing.
  const auto lines = parse_key_script("a{Enter}\nb\r\nc\n");
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[2].key, Key::character('b'));
  EXPECT_EQ(lines[3].key, Key::character('c'));
  EXPECT_THROW(parse_key_script("{Enter"), KeyScriptError);
}

// A key file's line breaks only separate keys, but the pictures that share their codes type
// themselves, and a NUL byte is no key at all.
TEST(KeyScript, LineBreaksSeparateAndPicturesTypeThemselves) {
  const auto steps = parse_key_script("1\r\n2\n◙♪");
  ASSERT_EQ(steps.size(), 4U);
  EXPECT_EQ(steps[0].key, Key::character('1'));
  EXPECT_EQ(steps[1].key, Key::character('2'));
  EXPECT_EQ(steps[2].key, Key::character(10));
  EXPECT_EQ(steps[3].key, Key::character(13));
  EXPECT_THROW(parse_key_script(std::string_view("a\0b", 3)), KeyScriptError);
}

// UTF-8's forbidden forms are bad bytes, each a '?': a NUL written in two bytes is no way
// around the refused NUL byte, and no other overlong form, surrogate half or code past U+10FFFF
// types the character it would spell.
TEST(KeyScript, ForbiddenUtf8FormsAreBadBytes) {
  const struct {
    std::string_view bytes;
    std::size_t keys;
  } cases[] = {
      {"\xC0\x80", 2},          // NUL in two bytes
      {"\xC1\xA1", 2},          // 'a' in two bytes
      {"\xE0\x81\xA1", 3},      // 'a' in three bytes
      {"\xE0\x83\xA9", 3},      // é in three bytes
      {"\xF0\x80\x81\xA1", 4},  // 'a' in four bytes
      {"\xED\xA0\x80", 3},      // a surrogate half
      {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    const auto steps = parse_key_script(c.bytes);
    ASSERT_EQ(steps.size(), c.keys) << testing::PrintToString(std::string(c.bytes));
    for (const ScriptStep& step : steps) EXPECT_EQ(step.key, Key::character('?'));
  }
  // The shortest forms still type their characters.
  EXPECT_EQ(parse_key_script("\xC3\xA9").at(0).key, Key::character(0x82));      // é
  EXPECT_EQ(parse_key_script("\xE2\x96\xA0").at(0).key, Key::character(0xFE));  // ■
}

TEST(KeyScript, AWaitIsSecondsWithAPointFromNoneToADay) {
  EXPECT_DOUBLE_EQ(parse_key_script("{wait 86400}")[0].wait_s, 86400);
  EXPECT_DOUBLE_EQ(parse_key_script("{wait 1e3}")[0].wait_s, 1000);
  EXPECT_TRUE(parse_key_script("{wait 0}").empty());
  for (const char* bad : {"{wait 86400.5}", "{wait 1e9}", "{wait -1}", "{wait 1,5}", "{wait }",
                          "{wait nan}", "{wait inf}", "{wait 2s}"}) {
    EXPECT_THROW(parse_key_script(bad), KeyScriptError) << bad;
  }
}

// A message names a long bad token by its first few dozen characters only, in UTF-8.
TEST(KeyScript, AMessageShowsOnlyTheStartOfALongToken) {
  const struct {
    std::string name;
    std::string shown;  // the first 40 characters
  } cases[] = {
      {std::string(10'000'000, 'A'), std::string(40, 'A')},
      {"wait " + std::string(1000, '9'), "wait " + std::string(35, '9')},
      {"clock " + std::string(500, 'x'), "clock " + std::string(34, 'x')},
      {std::string(39, 'A') + "é" + std::string(100, 'B'), std::string(39, 'A') + "é"},
  };
  for (const auto& c : cases) {
    try {
      parse_key_script("{" + c.name + "}");
      ADD_FAILURE() << "taken: " << c.shown;
    } catch (const KeyScriptError& e) {
      const std::string message = e.what();
      EXPECT_LT(message.size(), 120U) << message;
      EXPECT_NE(message.find("{" + c.shown + "…}"), std::string::npos) << message;
    }
  }
}

// Clock values of a recording: each read before the next key takes the next value, time goes on
// from the last one, and a value no read took sets the time as its key is pressed.
TEST(KeyScript, ClockValuesAreSecondsSinceMidnight) {
  const auto steps = parse_key_script("{clock 3600.125}a{clock 0}");
  ASSERT_EQ(steps.size(), 3U);
  EXPECT_TRUE(steps[0].is_clock());
  EXPECT_DOUBLE_EQ(steps[0].clock_s, 3600.125);
  EXPECT_TRUE(steps[1].is_key());
  EXPECT_TRUE(steps[2].is_clock());
  EXPECT_DOUBLE_EQ(steps[2].clock_s, 0.0);
  for (const char* bad : {"{clock}", "{clock -1}", "{clock 86400}", "{clock 12x}"}) {
    EXPECT_THROW(parse_key_script(bad), KeyScriptError) << bad;
  }
}

}  // namespace
}  // namespace kovir
