// The close-time promotion of the real main window under Wine: the prompt it
// shows, the page it opens, and the counter it keeps in the registry, with the
// registry in memory, a dialog port that records and answers, and a system
// whose version, edition and year the test sets (the window's shared fixture).
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <wincodec.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "base/utf.h"
#include "promotions/promotion_settings.h"
#include "promotions/rotation.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "scratch_files.h"
#include "support/memory_backend.h"
#include "win/dialog_port.h"
#include "win/wide_text.h"
#include "wine/main_form_fixture.h"

namespace lumaret {
namespace {

using test::Dword;

using main_form_test::Event;

constexpr char16_t kKey[] = u"Software\\Morvane\\Lumaret";

RegValue Text(const std::u16string& text) {
    RegValue value{ValueType::Sz, {}};
    for (char16_t c : text + u'\0') {
        value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return value;
}

// "type 4: 1 0 0 0", or "(missing)": readable in a failure message.
std::string Describe(const std::optional<RegValue>& value) {
    if (!value)
        return "(missing)";
    std::string text = "type " + std::to_string(static_cast<unsigned>(value->type)) + ":";
    for (std::uint8_t byte : value->data)
        text += " " + std::to_string(byte);
    return text;
}

class MainFormPromotionTest : public main_form_test::MainFormTest {
protected:
    void SetUp() override {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        MainFormTest::SetUp();
        // A year in which the rotation runs.
        system_.year = 2030;
    }

    void TearDown() override {
        MainFormTest::TearDown();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // A "Photos" folder with one picture in it, so the banner is set up and
    // shows without a warning.
    void WithPhotos() {
        WithPhotosFolder();
        ASSERT_TRUE(testing_files::Encode(win::ToWide(programDirectory_) + L"\\Photos\\one.bmp",
                                          GUID_ContainerFormatBmp, testing_files::TestPattern(16, 12)));
    }

    // A window on the fixture's registry; the window of before goes first.
    TMainForm& CreateForm() {
        form_.reset();
        return CreateFormOn(registry_);
    }

    // An empty registry for the next case of a table; the window of the
    // previous case goes first.
    MemoryRegistryBackend& FreshRegistry() {
        events_.clear();
        form_.reset();
        caseRegistry_ = std::make_unique<MemoryRegistryBackend>();
        return *caseRegistry_;
    }

    // Closes the window through its close box, as the user would; returns the
    // window's handle as it was.
    HWND Close() {
        HWND window = form_->Handle();
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window)) << "the window did not close";
        return window;
    }

    std::optional<RegValue> Stored(const MemoryRegistryBackend& registry) const {
        return registry.Get(RootKey::CurrentUser, kKey, u"Rotation");
    }
    std::optional<RegValue> Stored() const { return Stored(registry_); }

    std::unique_ptr<MemoryRegistryBackend> caseRegistry_;
    HRESULT com_ = E_FAIL;
};

// One close from a stored counter: the prompt (or none), the page opened (or
// none) with its show flag, and the counter stored afterwards as a REG_DWORD.
TEST_F(MainFormPromotionTest, OneCloseFromEachKindOfStoredCounter) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> stored;
        int answer;
        const char16_t* caption;  // nullptr: no prompt
        std::u16string opened;    // empty: nothing opened
        int showCommand;
        std::int32_t storedAfter;
    };
    const Case cases[] = {
        {"first run, No", std::nullopt, mb::kIdNo, u"Offering", {}, -1, 1},
        {"first run, Yes", std::nullopt, mb::kIdYes, u"Offering", SlideshowPageAddress(), sw::kHide, 1},
        {"negative counts as 0", -5, mb::kIdNo, u"Offering", {}, -1, 1},
        {"step 3, Yes: the Windows 10 product page", 2, mb::kIdYes, u"Product Orientation", ProductPageSites()[7],
         sw::kHide, 3},
        {"step 25, Yes", 24, mb::kIdYes, u"Product Orientation", RotationAddresses()[20], sw::kShow, 25},
        {"step 30 opens at once", 29, mb::kIdNo, nullptr, RotationAddresses()[25], sw::kShow, 0},
        {"beyond the rotation", 100, mb::kIdYes, nullptr, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend& registry = FreshRegistry();
        if (c.stored)
            registry.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(*c.stored));
        dialogs_.yesNoAnswer = c.answer;
        CreateFormOn(registry);
        ASSERT_TRUE(events_.empty()) << "creation showed something";
        const HWND window = Close();

        const std::vector<Event> boxes = Events("box");
        if (c.caption) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, c.caption);
            EXPECT_FALSE(boxes[0].text.empty());
            EXPECT_EQ(boxes[0].flags, mb::kYesNo) << "Yes and No, no icon";
            EXPECT_EQ(boxes[0].owner, window);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        const std::vector<Event> opened = Events("open");
        if (c.opened.empty()) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(ToUtf8(opened[0].text), ToUtf8(c.opened));
            EXPECT_EQ(opened[0].showCommand, c.showCommand);
            EXPECT_EQ(opened[0].owner, window);
        }
        EXPECT_EQ(Describe(Stored(registry)), Describe(Dword(c.storedAfter)));
    }
}

// The product page is worked out only after the Yes, and the edition name it
// needs is asked for then and kept on the window.
TEST_F(MainFormPromotionTest, TheProductPageAsksForTheEditionOnlyAfterYes) {
    registry_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(2));
    dialogs_.yesNoAnswer = mb::kIdNo;
    CreateForm();
    Close();
    EXPECT_EQ(system_.editionQueries, 0);
    EXPECT_TRUE(form_->WindowsEditionName().empty());

    dialogs_.yesNoAnswer = mb::kIdYes;
    CreateForm();
    Close();
    EXPECT_EQ(system_.editionQueries, 1);
    EXPECT_EQ(ToUtf8(form_->WindowsEditionName()), "Microsoft Windows 10 Pro");
    EXPECT_EQ(Describe(Stored()), Describe(Dword(4)));
}

// Loading reads without the 64-bit view flag and saving creates the key with
// full access without it, also when the program runs under WOW64; neither
// leaves a key open.
TEST_F(MainFormPromotionTest, TheCounterKeyIsOpenedWithoutTheViewFlag) {
    system_.wow64 = true;
    registry_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(5));
    CreateForm();
    Close();

    std::vector<BackendCall> kinds;
    for (const BackendCallRecord& call : registry_.Calls()) {
        if ((call.kind != BackendCall::OpenKey && call.kind != BackendCall::CreateKey) ||
            ToUtf8(call.path) != ToUtf8(kKey))
            continue;
        kinds.push_back(call.kind);
        EXPECT_EQ(call.root, RootKey::CurrentUser);
        EXPECT_EQ(call.mask, call.kind == BackendCall::OpenKey ? kKeyRead : kKeyAllAccess) << std::hex << call.mask;
    }
    EXPECT_EQ(kinds, (std::vector<BackendCall>{BackendCall::OpenKey, BackendCall::CreateKey}));
    EXPECT_EQ(registry_.OpenHandleCount(), 0u);
    EXPECT_EQ(Describe(Stored()), Describe(Dword(6)));
}

// A "Rotation" of another type counts as missing: no error, the whole of the
// creation runs (the banner is set up from "Photos", the year reaches the
// bottom label), the first close shows the first prompt, and the save
// replaces the value with a REG_DWORD.
TEST_F(MainFormPromotionTest, ARotationOfAnotherTypeStillGivesAWholeWindow) {
    WithPhotos();
    ASSERT_FALSE(HasFatalFailure());
    registry_.Set(RootKey::CurrentUser, kKey, u"Rotation", Text(u"12"));
    TMainForm& form = CreateForm();

    EXPECT_TRUE(events_.empty()) << "creation showed something: " << ToUtf8(events_.front().text);
    EXPECT_EQ(form.RotationCounter(), 0);
    EXPECT_TRUE(IsWindowEnabled(form.Control(ids::kPicShow)));
    EXPECT_TRUE(IsWindowVisible(form.Control(ids::kPicShow)));
    ASSERT_TRUE(form.ImageFiles());
    EXPECT_EQ(form.ImageFiles()->size(), 1u);
    const std::u16string notice = win::GetWindowTextOf(form.Control(ids::kLblBottom));
    EXPECT_NE(notice.find(u"2030"), std::u16string::npos) << ToUtf8(notice);
    EXPECT_EQ(notice.find(u"2021"), std::u16string::npos) << ToUtf8(notice);

    Close();
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Offering");
    EXPECT_EQ(Describe(Stored()), Describe(Dword(1)));
}

// The close goes ahead when the counter cannot be kept, whether the write or
// the key fails; nothing is reported.
TEST_F(MainFormPromotionTest, AFailingSaveStillClosesWithoutABox) {
    struct Case {
        const char* name;
        bool keyFails;
    };
    for (const Case& c : {Case{"the write fails", false}, Case{"the key cannot be created", true}}) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend& registry = FreshRegistry();
        // A missing key whose creation fails: its parent cannot be opened.
        if (c.keyFails)
            registry.FailOpen(RootKey::CurrentUser, u"Software\\Morvane");
        else
            registry.FailSetValue(RootKey::CurrentUser, kKey);
        CreateFormOn(registry);
        Close();

        const std::vector<Event> boxes = Events("box");
        ASSERT_EQ(boxes.size(), 1u) << "only the prompt, no error box";
        EXPECT_EQ(boxes[0].caption, u"Offering");
        EXPECT_FALSE(Stored(registry)) << Describe(Stored(registry));
    }
}

// A counter that is there but cannot be read is not a rotation begun anew:
// the close shows no prompt, opens nothing and stores nothing over it.
TEST_F(MainFormPromotionTest, ACounterThatCannotBeReadIsLeftAsItIs) {
    MemoryRegistryBackend& registry = FreshRegistry();
    registry.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(12));
    registry.FailQueryValue(RootKey::CurrentUser, kKey, u"Rotation");
    TMainForm& form = CreateFormOn(registry);
    EXPECT_EQ(form.RotationCounter(), std::nullopt);
    Close();

    EXPECT_TRUE(Events("box").empty()) << ToUtf8(Events("box").front().text);
    EXPECT_TRUE(Events("open").empty());
    EXPECT_EQ(Describe(Stored(registry)), Describe(Dword(12)));
}

// The product page of an old system can fail to be worked out: the error is
// shown once, the step still counts, the counter is saved and the window
// closes.
TEST_F(MainFormPromotionTest, AFailingProductPageIsShownOnceAndTheCloseGoesOn) {
    system_.productInfoFails = true;
    registry_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(2));
    dialogs_.yesNoAnswer = mb::kIdYes;
    CreateForm();
    const HWND window = Close();

    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Product Orientation");
    EXPECT_EQ(ToUtf8(boxes[1].text), "Failed to get data for 'ProductType'");
    EXPECT_EQ(boxes[1].caption, u"Lumaret");
    EXPECT_EQ(boxes[1].flags, mb::kOk | mb::kIconError);
    EXPECT_EQ(boxes[1].owner, window);
    EXPECT_TRUE(Events("open").empty());
    EXPECT_EQ(Describe(Stored()), Describe(Dword(3)));
}

// In 2021 no prompt is shown and nothing opens, but the counter is still
// written back as it was loaded; the year after, the rotation runs again.
TEST_F(MainFormPromotionTest, In2021TheCounterIsSavedUnchanged) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t storedAfter;
    };
    system_.year = 2021;
    for (const Case& c : {Case{std::nullopt, 0}, Case{29, 29}, Case{-5, -5}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("none stored"));
        MemoryRegistryBackend& registry = FreshRegistry();
        if (c.stored)
            registry.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(*c.stored));
        CreateFormOn(registry);
        registry.ClearCalls();
        Close();

        EXPECT_TRUE(events_.empty());
        EXPECT_EQ(Describe(Stored(registry)), Describe(Dword(c.storedAfter)));
        int writes = 0;
        for (const BackendCallRecord& call : registry.Calls()) {
            if (call.kind == BackendCall::SetValue && call.name == u"Rotation" && call.status == RegStatus::Ok)
                ++writes;
        }
        EXPECT_EQ(writes, 1) << "the counter is written on every close";
    }

    system_.year = 2022;
    registry_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(29));
    CreateForm();
    Close();
    EXPECT_EQ(Events("open").size(), 1u);
    EXPECT_EQ(Describe(Stored()), Describe(Dword(0)));
}

}  // namespace
}  // namespace lumaret
