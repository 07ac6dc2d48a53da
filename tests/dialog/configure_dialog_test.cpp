// The configuration dialog (dialog 2003 with ScreenSaverConfigureDialog) through the Win32 API,
// on both targets: what it shows from the settings, what "Ok" stores, what "Annulla" and Esc
// leave alone, and what merely opening it writes.
#include "dialog/dialog_driver.h"

#include "files/paths.h"
#include "settings/pSetting.h"
#include "settings/regSettings.h"
#include "settings/settings_testing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <optional>
#include <vector>

namespace {

// Each test prepares the registry key settingsKeyPath or leaves it absent, runs the dialog with a
// lambda as its script, and then compares results. The lambda copies control texts and states into
// locals, because the window no longer exists when runConfigureDialog returns; the registry is
// examined after that. Stored values are compared by type and exact bytes, so a right text with a
// wrong type or without its terminator still fails. The fixture deletes the key and resets the
// settings caches before and after each test, which keeps the tests independent of their order.
struct Value {
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

// GoogleTest prints a Value through this when a comparison fails. It shows no content, so two
// different texts of equal length look alike in the message.
std::ostream& operator<<(std::ostream& out, const Value& v) {
  out << "type " << v.type << ", " << v.data.size() << " bytes";
  return out;
}

Value text(const WString& t) {
  // The buffer is zeroed and one WCHAR longer than the text, and that last WCHAR stays as the
  // terminator: "list.txt" gives (8 + 1) * 2 = 18 bytes.
  Value v{REG_SZ, std::vector<BYTE>((t.size() + 1) * sizeof(WCHAR), 0)};
  std::memcpy(v.data.data(), t.data(), t.size() * sizeof(WCHAR));
  return v;
}

Value number(DWORD n) {
  Value v{REG_DWORD, std::vector<BYTE>(4)};
  std::memcpy(v.data.data(), &n, 4);
  return v;
}

// The order fixes the positions in snapshot(). A new setting has to be added here for the closing
// tests to watch it.
const WCHAR* const kNames[] = {TEXT("Path"), TEXT("File"), TEXT("GraphicMode"), TEXT("Opacity"),
                               TEXT("Z_OrderMode")};

class ConfigureDialog : public testing::Test {
 protected:
  void SetUp() override {
    resetSettingsCachesForTesting();
    // An absent key is the first-run state. The call simply fails when there is no key, so its
    // result is ignored.
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, settingsKeyPath);
    resetSettingsCachesForTesting();
  }

  // The value as the registry holds it, or nullopt when either the key or the value is missing;
  // the two cases are not told apart.
  static std::optional<Value> stored(LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<Value> out;
    // The first query passes no buffer and only learns the type and size; the second fills a
    // buffer of that size.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      Value v{type, std::vector<BYTE>(size)};
      if (RegQueryValueExW(key, name, nullptr, &type, v.data.data(), &size) == ERROR_SUCCESS)
        out = v;
    }
    RegCloseKey(key);
    return out;
  }

  // Creates the key if needed, else opens it. A failed ASSERT returns from this function only: the
  // test is marked as failed but its body goes on.
  static void store(LPCWSTR name, const Value& v) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, settingsKeyPath, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, v.type, v.data.data(), DWORD(v.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The folder and file name are the same for all callers; only the three numbers vary.
  static void storeAll(DWORD mode, DWORD opacity, DWORD zOrder) {
    store(TEXT("Path"), text(TEXT("C:\\pictures")));
    store(TEXT("File"), text(TEXT("list.txt")));
    store(TEXT("GraphicMode"), number(mode));
    store(TEXT("Opacity"), number(opacity));
    store(TEXT("Z_OrderMode"), number(zOrder));
  }

  // One entry per name in kNames, with nullopt for a missing value, so comparing two snapshots
  // also finds values that were added or removed.
  static std::vector<std::optional<Value>> snapshot() {
    std::vector<std::optional<Value>> out;
    for (LPCWSTR name : kNames) out.push_back(stored(name));
    return out;
  }

  static WString moduleFolder() {
    WCHAR buffer[MAX_PATH];
    getModuleFolder(MAX_PATH, buffer);
    return buffer;
  }
};

TEST_F(ConfigureDialog, FirstRunShowsTheDefaultsAndCancelLeavesOnlyPathAndFile) {
  WString path, file, opacity;
  bool d3d = false;
  INT_PTR result = runConfigureDialog([&](HWND dialog) {
    path = dialogText(dialog, idcPath);
    file = dialogText(dialog, idcFile);
    opacity = dialogText(dialog, idcOpacity);
    d3d = isChecked(dialog, idcDirect3D);
    click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(toUtf8(path), toUtf8(moduleFolder()));
  EXPECT_EQ(toUtf8(file), "qvScreenSaver.txt");
  EXPECT_EQ(toUtf8(opacity), "0") << "a missing opacity shows 0";
  EXPECT_TRUE(d3d) << "a missing mode reads as 0, Direct3D";
  // Opening the dialog on an absent key has already written these two, although it was cancelled;
  // the three numbers stay unwritten.
  EXPECT_EQ(stored(TEXT("Path")), text(moduleFolder()));
  EXPECT_EQ(stored(TEXT("File")), text(TEXT("qvScreenSaver.txt")));
  for (LPCWSTR name : {TEXT("GraphicMode"), TEXT("Opacity"), TEXT("Z_OrderMode")})
    EXPECT_FALSE(stored(name).has_value()) << toUtf8(name);
}

TEST_F(ConfigureDialog, TheCaptionAndTheStoredTextsAreShown) {
  storeAll(2, 77, 0);
  WString caption, path, file, opacity;
  runConfigureDialog([&](HWND dialog) {
    caption = dialogText(dialog, 0);
    path = dialogText(dialog, idcPath);
    file = dialogText(dialog, idcFile);
    opacity = dialogText(dialog, idcOpacity);
    click(dialog, IDCANCEL);
  });
  EXPECT_EQ(toUtf8(caption), "Lumivo Saver Setup");
  EXPECT_EQ(toUtf8(path), "C:\\pictures");
  EXPECT_EQ(toUtf8(file), "list.txt");
  EXPECT_EQ(toUtf8(opacity), "77");
}

struct ModeCase {
  DWORD stored;
  int checked;     // the radio button that shows it, 0 for none
  DWORD afterOk;   // what "Ok" stores without a change
};

class ConfigureDialogModes : public ConfigureDialog, public testing::WithParamInterface<ModeCase> {};

TEST_P(ConfigureDialogModes, TheStoredModeSelectsItsButtonAndOkStoresIt) {
  const ModeCase& c = GetParam();
  storeAll(c.stored, 10, 0);
  // Collects each checked button, so two buttons checked at once would fail as well as the wrong
  // one.
  std::vector<int> checked;
  INT_PTR result = runConfigureDialog([&](HWND dialog) {
    for (int id : {idcDirect3D, idcDirectDraw, idcGdi})
      if (isChecked(dialog, id)) checked.push_back(id);
    click(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  // A case with 0 expects an empty list, meaning no button is checked.
  EXPECT_EQ(checked, c.checked ? std::vector<int>{c.checked} : std::vector<int>{});
  EXPECT_EQ(stored(TEXT("GraphicMode")), number(c.afterOk));
}

// Modes 0 to 2 come back unchanged. 5 and 0xFFFFFFFF match no button, and "Ok" with no button
// checked stores 2, the GDI mode.
INSTANTIATE_TEST_SUITE_P(All, ConfigureDialogModes,
                         testing::Values(ModeCase{0, idcDirect3D, 0}, ModeCase{1, idcDirectDraw, 1},
                                         ModeCase{2, idcGdi, 2}, ModeCase{5, 0, 2},
                                         ModeCase{0xFFFFFFFFu, 0, 2}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return "Stored" + std::to_string(info.param.stored);
                         });

struct OpacityCase {
  const char* typed;  // ASCII, typed into the emptied field
  DWORD stored;
};

class ConfigureDialogOpacity : public ConfigureDialog,
                               public testing::WithParamInterface<OpacityCase> {};

TEST_P(ConfigureDialogOpacity, OkStoresTheFieldAsTyped) {
  // No case expects 99, so a field that was not stored would be noticed.
  storeAll(0, 99, 0);
  runConfigureDialog([&](HWND dialog) {
    // WM_CHAR inserts into the text already there, so the 99 is removed first.
    SetDlgItemTextW(dialog, idcOpacity, TEXT(""));
    WString typed;
    for (const char* p = GetParam().typed; *p; ++p) typed += WCHAR(*p);
    typeInto(dialog, idcOpacity, typed);
    click(dialog, IDOK);
  });
  EXPECT_EQ(stored(TEXT("Opacity")), number(GetParam().stored));
}

// The field takes digits only, and nothing checks the range: 300 is stored as 300.
INSTANTIATE_TEST_SUITE_P(All, ConfigureDialogOpacity,
                         testing::Values(OpacityCase{"", 0}, OpacityCase{"300", 300},
                                         OpacityCase{"42", 42}, OpacityCase{"1x2", 12},
                                         OpacityCase{"-5", 5}),
                         [](const testing::TestParamInfo<OpacityCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and wants them unique. Other characters become underscores and the
                           // index is added: "-5" at index 4 gives "Typed_5_4", and the empty text
                           // at index 0 gives "Typed_0".
                           std::string name = "Typed";
                           for (const char* p = info.param.typed; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST_F(ConfigureDialog, OkStoresEveryChangedValue) {
  // Everything but the folder is changed below to a value different from the one stored here, so
  // each expectation proves a write.
  storeAll(0, 10, 0);
  runConfigureDialog([&](HWND dialog) {
    SetDlgItemTextW(dialog, idcFile, TEXT("other.txt"));
    click(dialog, idcDirectDraw);
    click(dialog, idcZOrder);
    SetDlgItemTextW(dialog, idcOpacity, TEXT("200"));
    click(dialog, IDOK);
  });
  EXPECT_EQ(stored(TEXT("Path")), text(TEXT("C:\\pictures")));
  EXPECT_EQ(stored(TEXT("File")), text(TEXT("other.txt")));
  EXPECT_EQ(stored(TEXT("GraphicMode")), number(1));
  EXPECT_EQ(stored(TEXT("Z_OrderMode")), number(1));
  EXPECT_EQ(stored(TEXT("Opacity")), number(200));
}

TEST_F(ConfigureDialog, AnEmptyFileNameIsStoredAsTheEmptyString) {
  storeAll(0, 10, 0);
  runConfigureDialog([&](HWND dialog) {
    SetDlgItemTextW(dialog, idcFile, TEXT(""));
    click(dialog, IDOK);
  });
  std::optional<Value> file = stored(TEXT("File"));
  // Stops here if the value is missing, before the optional is dereferenced. An empty name must
  // still leave a value behind, not delete it.
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->type, DWORD(REG_SZ));
  EXPECT_EQ(file->data.size(), 2u) << "the terminator alone";
}

TEST_F(ConfigureDialog, OkOnAFirstRunStoresAllFiveValues) {
  // With no key and nothing touched, "Ok" also writes the three numbers that cancelling leaves
  // out, each as 0.
  runConfigureDialog([&](HWND dialog) { click(dialog, IDOK); });
  EXPECT_EQ(stored(TEXT("Path")), text(moduleFolder()));
  EXPECT_EQ(stored(TEXT("File")), text(TEXT("qvScreenSaver.txt")));
  EXPECT_EQ(stored(TEXT("GraphicMode")), number(0));
  EXPECT_EQ(stored(TEXT("Z_OrderMode")), number(0));
  EXPECT_EQ(stored(TEXT("Opacity")), number(0));
}

TEST_F(ConfigureDialog, TheDepthOrderSwitchFollowsAnyNonZeroValue) {
  // 2 shows as a checked box, but the box has only two states, so "Ok" stores it as 1.
  storeAll(0, 10, 2);
  bool shown = false;
  runConfigureDialog([&](HWND dialog) {
    shown = isChecked(dialog, idcZOrder);
    click(dialog, IDOK);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(stored(TEXT("Z_OrderMode")), number(1));
}

struct CloseCase {
  const char* name;
  // A plain function pointer, which the lambdas below convert to because they capture nothing.
  void (*close)(HWND dialog);
};

class ConfigureDialogClosing : public ConfigureDialog, public testing::WithParamInterface<CloseCase> {};

TEST_P(ConfigureDialogClosing, ClosingWithoutOkStoresNothing) {
  // The script changes the file name, the mode from 1 to GDI, the depth order from on to off and
  // the opacity from 50 to 3, so a write of any of them would show in the snapshot.
  storeAll(1, 50, 1);
  // Taken before the dialog opens, so writes made by opening it would count too.
  auto before = snapshot();
  bool controllerWhileOpen = false;
  INT_PTR result = runConfigureDialog([&](HWND dialog) {
    // Has to be read inside the script, as the pointer is null again once the dialog has closed.
    controllerWhileOpen = theSetting != nullptr;
    SetDlgItemTextW(dialog, idcFile, TEXT("changed.txt"));
    click(dialog, idcGdi);
    click(dialog, idcZOrder);
    SetDlgItemTextW(dialog, idcOpacity, TEXT("3"));
    // The click closes the dialog at once. The Esc keys and the posted command are handled only
    // after the script returns, when the modal loop fetches them.
    GetParam().close(dialog);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(controllerWhileOpen);
  EXPECT_EQ(theSetting, nullptr) << "the controller goes with the dialog";
  EXPECT_EQ(snapshot(), before);
}

// Four ways to the same end: the button itself, Esc from an edit and from a button, which the
// dialog manager turns into IDCANCEL, and the bare command without any button.
INSTANTIATE_TEST_SUITE_P(
    All, ConfigureDialogClosing,
    testing::Values(CloseCase{"Annulla", [](HWND d) { click(d, IDCANCEL); }},
                    CloseCase{"EscInTheFileField", [](HWND d) { pressKey(d, idcFile, VK_ESCAPE); }},
                    CloseCase{"EscOnTheCheckBox", [](HWND d) { pressKey(d, idcZOrder, VK_ESCAPE); }},
                    CloseCase{"CancelCommand",
                              [](HWND d) { PostMessageW(d, WM_COMMAND, IDCANCEL, 0); }}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigureDialog, TheFolderFieldCannotBeTypedInto) {
  storeAll(0, 10, 0);
  WString path;
  runConfigureDialog([&](HWND dialog) {
    typeInto(dialog, idcPath, TEXT("xyz"));
    pressKey(dialog, idcPath, VK_BACK);
    path = dialogText(dialog, idcPath);
    // "Ok" stores the folder the dialog holds, so typed characters that got through would reach
    // the registry as well.
    click(dialog, IDOK);
  });
  EXPECT_EQ(toUtf8(path), "C:\\pictures");
  EXPECT_EQ(stored(TEXT("Path")), text(TEXT("C:\\pictures")));
}

TEST_F(ConfigureDialog, ChoosingARadioButtonClearsTheOthers) {
  storeAll(0, 10, 0);
  std::vector<bool> after;
  runConfigureDialog([&](HWND dialog) {
    click(dialog, idcGdi);
    for (int id : {idcDirect3D, idcDirectDraw, idcGdi}) after.push_back(isChecked(dialog, id));
    click(dialog, IDOK);
  });
  // In the order of the loop above: Direct3D, DirectDraw, GDI.
  EXPECT_EQ(after, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(stored(TEXT("GraphicMode")), number(2));
}

}  // namespace
