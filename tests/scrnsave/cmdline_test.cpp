// The screen-saver command line as a table: every switch form, handles, and the clear refusal
// of bad handles and unknown switches.
#include "scrnsave/library.h"
#include "scrnsave/switches.h"

#include "support/wide.h"

#include <gtest/gtest.h>

namespace {

using qvscrnsave::Mode;

// One row of a table: the input pair, then what the parser must return for it. Rows are filled by
// position, so a change in the order of these members changes the meaning of every table below.
struct Case {
  const WCHAR* text;
  // Null and an empty string are separate inputs: the Linux table has a row for a variable that is
  // set but empty.
  const WCHAR* variable;  // XSCREENSAVER_WINDOW, or null
  Mode mode;
  // The handle as a plain number, 0 where no window is expected. It is compared in every mode,
  // refusals included.
  ULONG_PTR window;
  // Must not be null in a Mode::invalid row, because check() hands it to find() without a test.
  const WCHAR* errorPart;  // for Mode::invalid: a part of the message
};

// Parses one row and compares mode, window and message. The expectations are not fatal, so one
// wrong row does not hide the rows after it.
void check(const Case& c) {
  qvscrnsave::CommandLine parsed = qvscrnsave::parseCommandLine(c.text, c.variable);
  // The quotes make blank rows readable in a failure: the row of three spaces shows as "   ".
  std::string what = std::string("\"") + toUtf8(c.text) + "\"";
  // Compared as int so that a failure prints numbers. The parser's own message is added, which
  // gives the reason when a good line is refused.
  EXPECT_EQ(int(parsed.mode), int(c.mode)) << what << " " << toUtf8(parsed.error.c_str());
  // A refused line must not leave a half-parsed handle behind: "/p 1 2" expects 0, although 1
  // alone would be accepted.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(parsed.window), c.window) << what;
  if (c.mode == Mode::invalid) {
    // Only a part of the message is searched for, so the wording around it may change without
    // touching the tables.
    EXPECT_NE(parsed.error.find(c.errorPart), WString::npos)
        << what << " said: " << toUtf8(parsed.error.c_str());
  } else {
    // A line that is accepted must carry no message at all.
    EXPECT_TRUE(parsed.error.empty()) << what;
  }
}

// Accepted on both platforms, with no variable set. The letter may have either case and a slash, a
// dash or nothing before it; blanks, a colon or nothing may part it from the handle. Handles are
// decimal or hexadecimal: 0x1A2b is 6699. 4294967295 is the largest accepted, and one more is in
// the refused table. "/c" and "/a" may stand without a handle, "/p" may not.
const Case documented[] = {
    {TEXT(""), nullptr, Mode::configure, 0, nullptr},
    {TEXT("   "), nullptr, Mode::configure, 0, nullptr},
    {TEXT("/s"), nullptr, Mode::fullScreen, 0, nullptr},
    {TEXT("/S"), nullptr, Mode::fullScreen, 0, nullptr},
    {TEXT("-s"), nullptr, Mode::fullScreen, 0, nullptr},
    {TEXT("s"), nullptr, Mode::fullScreen, 0, nullptr},
    {TEXT("  /s  "), nullptr, Mode::fullScreen, 0, nullptr},
    {TEXT("/p 1234"), nullptr, Mode::preview, 1234, nullptr},
    {TEXT("/P 1234"), nullptr, Mode::preview, 1234, nullptr},
    {TEXT("-p 0x1A2b"), nullptr, Mode::preview, 0x1A2B, nullptr},
    {TEXT("/l 99"), nullptr, Mode::preview, 99, nullptr},
    {TEXT("L 99"), nullptr, Mode::preview, 99, nullptr},
    {TEXT("/p:77"), nullptr, Mode::preview, 77, nullptr},
    {TEXT("/p : 77"), nullptr, Mode::preview, 77, nullptr},
    {TEXT("/p77"), nullptr, Mode::preview, 77, nullptr},
    {TEXT("/p 4294967295"), nullptr, Mode::preview, 0xFFFFFFFFu, nullptr},
    {TEXT("/c"), nullptr, Mode::configure, 0, nullptr},
    {TEXT("/c:"), nullptr, Mode::configure, 0, nullptr},
    {TEXT("/c:1234"), nullptr, Mode::configure, 1234, nullptr},
    {TEXT("/C 55"), nullptr, Mode::configure, 55, nullptr},
    {TEXT("-c:0x10"), nullptr, Mode::configure, 0x10, nullptr},
    {TEXT("/a"), nullptr, Mode::changePassword, 0, nullptr},
    {TEXT("/a 321"), nullptr, Mode::changePassword, 321, nullptr},
    {TEXT("/A:321"), nullptr, Mode::changePassword, 321, nullptr},
};

// The message shows how far the parser came. "/screen" is read as /s with text after it, by the
// same rule that lets "/p77" pass, while "/x" fails at the switch itself. "-l " is reported as /l
// whatever prefix was typed. The number of 23 digits is beyond 64 bits too, so it must be refused
// and not wrap round to some valid handle.
const Case refused[] = {
    {TEXT("/s extra"), nullptr, Mode::invalid, 0, TEXT("Unexpected text after /s")},
    {TEXT("/screen"), nullptr, Mode::invalid, 0, TEXT("Unexpected text after /s")},
    {TEXT("/p"), nullptr, Mode::invalid, 0, TEXT("/p needs the handle of a window")},
    {TEXT("-l "), nullptr, Mode::invalid, 0, TEXT("/l needs the handle of a window")},
    {TEXT("/p 0"), nullptr, Mode::invalid, 0, TEXT("\"0\" is not a window handle")},
    {TEXT("/p abc"), nullptr, Mode::invalid, 0, TEXT("\"abc\" is not a window handle")},
    {TEXT("/p 12x"), nullptr, Mode::invalid, 0, TEXT("\"12x\" is not a window handle")},
    {TEXT("/p 0x"), nullptr, Mode::invalid, 0, TEXT("is not a window handle")},
    {TEXT("/p -5"), nullptr, Mode::invalid, 0, TEXT("\"-5\" is not a window handle")},
    {TEXT("/p 4294967296"), nullptr, Mode::invalid, 0, TEXT("is not a window handle")},
    {TEXT("/p 99999999999999999999999"), nullptr, Mode::invalid, 0, TEXT("is not a window handle")},
    {TEXT("/p 1 2"), nullptr, Mode::invalid, 0, TEXT("Unexpected text after the window handle")},
    {TEXT("/c:zz"), nullptr, Mode::invalid, 0, TEXT("\"zz\" is not a window handle")},
    {TEXT("/a junk"), nullptr, Mode::invalid, 0, TEXT("\"junk\" is not a window handle")},
    {TEXT("/x"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"/x\"")},
    {TEXT("-z 12"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-z\"")},
    {TEXT("/"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"/\"")},
    {TEXT("-"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-\"")},
    {TEXT("/?"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"/?\"")},
    {TEXT("hello"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"hello\"")},
};

TEST(ScrnsaveCommandLine, DocumentedSwitches) {
  for (const Case& c : documented) check(c);
}

TEST(ScrnsaveCommandLine, BadHandlesAndUnknownSwitchesAreRefusedClearly) {
  for (const Case& c : refused) check(c);
}

// A null line must act like an empty one. It is parsed directly because check() builds its label
// from the row's text.
TEST(ScrnsaveCommandLine, NullMeansNoArguments) {
  qvscrnsave::CommandLine parsed = qvscrnsave::parseCommandLine(nullptr, nullptr);
  EXPECT_EQ(int(parsed.mode), int(Mode::configure));
}

#ifdef _WIN32

// The same words that the Linux table accepts must be unknown switches here.
TEST(ScrnsaveCommandLine, XScreenSaverFormsAreLinuxOnly) {
  check({TEXT("-root"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-root\"")});
  check({TEXT("-window-id 42"), nullptr, Mode::invalid, 0, TEXT("Unknown switch")});
  check({TEXT("-fps"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-fps\"")});
}

#else

// Which source of the window wins. The variable counts for -root and for an empty line; an
// explicit handle beats it ("/p 5" with 123 gives 5) and /s ignores it. An unset variable leaves
// -root with window 0, but a variable holding "0" or garbage is refused, so a bad value never
// turns silently into the desktop.
const Case xscreensaver[] = {
    {TEXT("-root"), nullptr, Mode::preview, 0, nullptr},  // the desktop
    {TEXT("-root"), TEXT("0x400007"), Mode::preview, 0x400007, nullptr},
    {TEXT(""), TEXT("123"), Mode::preview, 123, nullptr},
    {TEXT(""), TEXT(""), Mode::configure, 0, nullptr},  // set but empty: as if unset
    {TEXT("/s"), TEXT("123"), Mode::fullScreen, 0, nullptr},
    {TEXT("/p 5"), TEXT("123"), Mode::preview, 5, nullptr},
    {TEXT("-window-id 0x2a"), nullptr, Mode::preview, 42, nullptr},
    {TEXT("--window-id 42"), nullptr, Mode::preview, 42, nullptr},
    {TEXT("-window-id=42"), nullptr, Mode::preview, 42, nullptr},
    {TEXT("-window-id 42"), TEXT("7"), Mode::preview, 42, nullptr},
    {TEXT("-root extra"), nullptr, Mode::invalid, 0, TEXT("Unexpected text after -root")},
    {TEXT("-rootx"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-rootx\"")},
    {TEXT("-root"), TEXT("garbage"), Mode::invalid, 0, TEXT("XSCREENSAVER_WINDOW=\"garbage\"")},
    {TEXT(""), TEXT("0"), Mode::invalid, 0, TEXT("does not name a window")},
    {TEXT("-window-id"), nullptr, Mode::invalid, 0, TEXT("-window-id needs the handle")},
    {TEXT("-window-id 0"), nullptr, Mode::invalid, 0, TEXT("is not a window handle")},
    {TEXT("-window-id 1 2"), nullptr, Mode::invalid, 0, TEXT("Unexpected text")},
    {TEXT("-window"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-window\"")},
    {TEXT("--root"), nullptr, Mode::preview, 0, nullptr},
    {TEXT("--root"), TEXT("0x99"), Mode::preview, 0x99, nullptr},
    {TEXT("--rooted"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"--rooted\"")},
};

TEST(ScrnsaveCommandLine, XScreenSaverForms) {
  for (const Case& c : xscreensaver) check(c);
}

// -fps combines with every mode, in any position; the rest of the line parses as without it.
struct FrameRateCase {
  const WCHAR* text;
  const WCHAR* variable;
  Mode mode;
  ULONG_PTR window;
  // Expected to be false in refused rows, even where -fps stands in the line, as in "/s -fps
  // extra".
  bool showFrameRate;
};

TEST(ScrnsaveCommandLine, FrameRateSwitchCombinesWithEveryMode) {
  // "--fps" alone behaves like an empty line: with the variable at 123 it gives a preview in
  // window 123, without it the configuration.
  const FrameRateCase cases[] = {
      {TEXT("--root --fps"), TEXT("0x400007"), Mode::preview, 0x400007, true},
      {TEXT("-fps -root"), nullptr, Mode::preview, 0, true},
      {TEXT("-window-id 42 -fps"), nullptr, Mode::preview, 42, true},
      {TEXT("/s -fps"), nullptr, Mode::fullScreen, 0, true},
      {TEXT("-fps   /p   77"), nullptr, Mode::preview, 77, true},
      {TEXT("--fps"), TEXT("123"), Mode::preview, 123, true},
      {TEXT("-fps"), nullptr, Mode::configure, 0, true},
      {TEXT("--root"), nullptr, Mode::preview, 0, false},
      {TEXT("/s"), nullptr, Mode::fullScreen, 0, false},
      // Not the switch: the words must match whole.
      {TEXT("-fpsx"), nullptr, Mode::invalid, 0, false},
      {TEXT("/s -fps extra"), nullptr, Mode::invalid, 0, false},
  };
  for (const FrameRateCase& c : cases) {
    // Repeats the comparisons of check(), which has no place for the flag. The message of a
    // refused row is printed on failure but not compared.
    qvscrnsave::CommandLine parsed = qvscrnsave::parseCommandLine(c.text, c.variable);
    std::string what = std::string("\"") + toUtf8(c.text) + "\"";
    EXPECT_EQ(int(parsed.mode), int(c.mode)) << what << " " << toUtf8(parsed.error.c_str());
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(parsed.window), c.window) << what;
    EXPECT_EQ(parsed.showFrameRate, c.showFrameRate) << what;
  }
}

// -v turns the diagnostic lines on, with every mode and beside -fps.
TEST(ScrnsaveCommandLine, VerboseSwitchCombinesWithEveryMode) {
  // Has no window or variable: these rows test the two flags and the mode, so the handle 5 of "/p
  // 5" is not compared.
  struct VerboseCase {
    const WCHAR* text;
    Mode mode;
    bool verbose, showFrameRate;
  };
  // Both flags may stand in one line. The long form needs two dashes: "-verbose" is refused, as is
  // "-vv", and a refused line leaves both flags false.
  const VerboseCase cases[] = {
      {TEXT("/s -v"), Mode::fullScreen, true, false},
      {TEXT("--verbose -root"), Mode::preview, true, false},
      {TEXT("-v -fps /p 5"), Mode::preview, true, true},
      {TEXT("-v"), Mode::configure, true, false},
      {TEXT("/s"), Mode::fullScreen, false, false},
      {TEXT("-verbose"), Mode::invalid, false, false},
      {TEXT("/s -vv"), Mode::invalid, false, false},
  };
  for (const VerboseCase& c : cases) {
    qvscrnsave::CommandLine parsed = qvscrnsave::parseCommandLine(c.text, nullptr);
    std::string what = std::string("\"") + toUtf8(c.text) + "\"";
    EXPECT_EQ(int(parsed.mode), int(c.mode)) << what << " " << toUtf8(parsed.error.c_str());
    EXPECT_EQ(parsed.verbose, c.verbose) << what;
    EXPECT_EQ(parsed.showFrameRate, c.showFrameRate) << what;
  }
}

// Help and the version win wherever they stand; -h is not a letter switch of the saver.
TEST(ScrnsaveCommandLine, HelpAndVersionAnswerWhateverElseTheLineHolds) {
  // Help beats version, and both beat a switch that would otherwise be refused: "--bogus -h" gives
  // help, with no message and without the window 123 from the variable. The words must match whole
  // and in case, so "--helpme" and "-H" are unknown.
  const Case cases[] = {
      {TEXT("--help"), nullptr, Mode::help, 0, nullptr},
      {TEXT("-h"), nullptr, Mode::help, 0, nullptr},
      {TEXT("/s --help"), nullptr, Mode::help, 0, nullptr},
      {TEXT("--bogus -h"), TEXT("123"), Mode::help, 0, nullptr},
      {TEXT("--version"), nullptr, Mode::version, 0, nullptr},
      {TEXT("-fps --version"), nullptr, Mode::version, 0, nullptr},
      {TEXT("--version --help"), nullptr, Mode::help, 0, nullptr},
      {TEXT("--helpme"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"--helpme\"")},
      {TEXT("-H"), nullptr, Mode::invalid, 0, TEXT("Unknown switch \"-H\"")},
      {TEXT("-version"), nullptr, Mode::invalid, 0, TEXT("--help lists every switch")},
  };
  for (const Case& c : cases) check(c);
}

// Every row of the table is in the usage, and every form that the parser takes is a row's.
TEST(ScrnsaveCommandLine, TheUsageListsEverySwitchOfTheTable) {
  std::string usage = qvscrnsave::usageText("qvScreenSaver");
  // rfind with position 0 can match only at the very start, so this tests the beginning of the
  // text without searching the rest.
  EXPECT_EQ(usage.rfind("Usage: qvScreenSaver", 0), 0u) << usage;
  for (std::size_t i = 0; i < qvscrnsave::kSwitchCount; ++i) {
    const qvscrnsave::Switch& s = qvscrnsave::kSwitches[i];
    for (const char* name : s.names) {
      // The array of names has a fixed size; a null entry is an unused place.
      if (name) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
      }
    }
    // The help text must appear unbroken, so wrapping it over lines in the usage would fail here.
    EXPECT_NE(usage.find(s.help), std::string::npos) << s.help;
    // A row with this action needs a flag that is not null; rows with other actions are not held
    // to that.
    if (s.action == qvscrnsave::SwitchAction::flag) {
      EXPECT_NE(s.flag, nullptr) << s.names[0];
    }
  }
}

#endif

}  // namespace
