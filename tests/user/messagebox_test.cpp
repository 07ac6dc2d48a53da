// Conformance of MessageBoxW as the tests see it through MessageBoxCapture, and (Linux only)
// the layer's hook and its fallback without a display.
#include "support/message_box_capture.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/testing.h"

#include <cstdlib>
#include <string>
#endif

namespace {

// A MessageBoxCapture stays alive while MessageBoxW is called, and the box it recorded is read
// back afterwards. The type is compared only where seesType() says the capture can see it. The
// Linux cases below go round the capture: one installs a hook that supplies the answer, the other
// removes the display and reads what reaches stderr.
TEST(MessageBoxes, CaptureSeesCaptionAndText) {
  MessageBoxCapture capture;
  const WString text = TEXT("Nessuna immagine trovata nella cartella \u00ABfoto\u00BB.");
  EXPECT_EQ(IDOK, MessageBoxW(nullptr, text.c_str(), TEXT("qvScreenSaver"), MB_OK | MB_ICONEXCLAMATION));
  ASSERT_EQ(1u, capture.shown().size());
  EXPECT_EQ(WString(TEXT("qvScreenSaver")), capture.shown()[0].caption);
  EXPECT_EQ(text, capture.shown()[0].text);
  if (MessageBoxCapture::seesType()) {
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), capture.shown()[0].type);
  }
}

#ifndef _WIN32
class MessageBoxHook : public testing::Test {
 protected:
  // Clearing the hook here rather than in the test body also covers a failed ASSERT, which returns
  // early. A hook left behind would keep references to the finished test's locals.
  ~MessageBoxHook() override { qvtest::setMessageBoxHook(nullptr); }
};

TEST_F(MessageBoxHook, ReturnsWhatTheHookAnswers) {
  UINT seenType = 0;
  qvtest::setMessageBoxHook([&](HWND, LPCWSTR, LPCWSTR, UINT type) {
    seenType = type;
    return IDNO;
  });
  EXPECT_EQ(IDNO, MessageBoxW(nullptr, TEXT("Continue?"), TEXT("Question"), MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), seenType);
}

TEST_F(MessageBoxHook, WithoutADisplayWritesTwoLinesAndAnswersTheDefaultButton) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct Case {
    UINT type;
    int result;
  };
  // MB_DEFBUTTON2 moves the default to the second button: OK/Cancel then answers IDCANCEL and
  // Yes/No answers IDNO. Without it the first button counts, and the icon flags change nothing.
  const Case cases[] = {
      {MB_OK | MB_ICONHAND, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    testing::internal::CaptureStderr();
    int result = MessageBoxW(nullptr, TEXT("Opacit\u00E0 non valida"), TEXT("qvScreenSaver"), c.type);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.result, result);
    // The caption comes first, then the text, each ending in a newline. U+00E0 must arrive as the
    // UTF-8 bytes C3 A0.
    EXPECT_EQ("qvScreenSaver\nOpacit\xC3\xA0 non valida\n", printed);
  }
  // Without a caption Windows titles the box "Error".
  testing::internal::CaptureStderr();
  MessageBoxW(nullptr, TEXT("x"), nullptr, MB_OK);
  EXPECT_EQ("Error\nx\n", testing::internal::GetCapturedStderr());
}
#endif

}  // namespace
