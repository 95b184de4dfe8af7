/*
 * Runs the program under test as a separate process and operates it from outside through its
 * windows. ProgramFolder lays out a folder with a copy of the executable and pictures, RunningApp
 * starts that copy, and WaitForMainWindow stores the main window that the control lookups, clicks
 * and key presses rely on. Windows are found by process id and read with messages that have a time
 * limit, while waits go through one polling helper. For the Default-apps program this test
 * executable copies itself into a system folder; the copy reports its start through a record file
 * in the temporary folder, which the test reads.
 */
#include "e2e/driver.h"

#include <gtest/gtest.h>
#include <wincodec.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <thread>

#include "app/control_ids.h"
#include "commands/default_apps.h"
#include "wow64_file_system.h"

namespace lumaret::e2e {

namespace {

// Pause between two checks of PollUntil. A wait can outlast its timeout by about this much, plus
// the time the last check takes.
constexpr Milliseconds kPollInterval{10};
// How long one cross-process message may take before the program counts as
// stuck for that call.
constexpr UINT kMessageTimeoutMs = 5000;

// The first call returns the size with the terminating null, the second the length without it: for
// "win7" 5 and then 4, so the resize drops the null. An unset variable and an empty one both come
// back as an empty string.
std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}

// wchar_t has 16 bits on Windows, so copying unit by unit keeps the text intact, surrogate pairs
// included.
std::wstring ToWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string ToU16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// GetTempPathW ends its result with a backslash. It is removed because the callers append parts
// that begin with one.
std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, length);
    if (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

// The sizes are compared first because this form of std::equal takes no end for the second range
// and would read past a shorter b.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

// Creates `folder` and every missing folder above it.
bool CreateFolders(const std::wstring& folder) {
    if (folder.empty()) {
        return false;
    }
    // Something that already exists under this name settles the answer: true for a folder, false
    // for a file.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    const std::size_t slash = folder.find_last_of(L'\\');
    // Stops the recursion at the drive root. For "C:\a\b" the last backslash is at index 4, so
    // "C:\a" is made first; for "C:\a" it is at index 2 and nothing above is tried.
    if (slash != std::wstring::npos && slash > 2) {
        // The result can be ignored: if the parent could not be made, creating the folder itself
        // fails below and reports it.
        CreateFolders(folder.substr(0, slash));
    }
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The condition is checked before the clock, so it runs at least once even with a zero timeout,
// and once more after the last sleep.
template <typename Predicate>
bool PollUntil(Milliseconds timeout, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Window enumeration callbacks are stdcall on 32-bit Windows, which a
// lambda cannot be: named functions serve both builds.
struct WindowsOfProcess {
    // Carries the process id into the enumeration callback and the matching windows out of it,
    // through the callback's single LPARAM.
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOfProcess(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowsOfProcess*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid) {
        search->found.push_back(window);
    }
    // Returning FALSE would end the enumeration at this window.
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
    WindowsOfProcess search{pid, {}};
    // EnumWindows returns after the last callback, so passing the address of a local is fine. The
    // handles are a snapshot, and a window may be gone by the time it is used.
    EnumWindows(CollectWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every descendant of `parent`, depth first, in z-order.
std::vector<HWND> DescendantsOf(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A timeout or a vanished window gives 0, the same as a message answered with 0. Callers therefore
// read a failure as no text, not checked or no icon. The text messages used here are carried
// across the process border by Windows itself, so local buffers can be passed.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result)) {
        return 0;
    }
    return static_cast<LRESULT>(result);
}

bool IsPushButton(HWND window) {
    if (!EqualsNoCase(ClassNameOf(window), L"Button")) {
        return false;
    }
    // Check boxes and radio buttons share the "Button" class. The type is a number in the low
    // style bits and not a set of flags, so it is masked and compared. The default button of a
    // dialog has a type of its own and counts as well.
    const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) {
            p_->Release();
        }
    }
    // Two copies would each release the same reference.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    // Meant for an empty holder: a pointer written through this address replaces the old one
    // without releasing it.
    T** Out() { return &p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

bool WritePng(const std::wstring& path, int width, int height, int stride, const BYTE* pixels) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, meaning COM was already initialised on this thread, also counts as success and
    // needs its matching CoUninitialize. If the thread has another apartment model the call fails,
    // COM can still be used, and nothing is to be undone.
    const bool uninitialize = SUCCEEDED(init);
    bool ok = false;
    {
        // The inner block ends the life of these holders before CoUninitialize runs; interfaces
        // must not be released after COM has been shut down on the thread.
        ComRef<IWICImagingFactory> factory;
        ComRef<IWICStream> stream;
        ComRef<IWICBitmapEncoder> encoder;
        ComRef<IWICBitmapFrameEncode> frame;
        ComRef<IPropertyBag2> properties;
        // SetPixelFormat writes back the format the encoder will really use. The captured pixels
        // are three bytes each in the order blue, green, red, so any other answer is treated as a
        // failure.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        // Each step needs the object made by an earlier one, and the chain of && stops at the
        // first failure, so no null interface is called.
        ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(factory.Out()))) &&
             SUCCEEDED(factory->CreateStream(stream.Out())) &&
             SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
             SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) &&
             SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
             SUCCEEDED(encoder->CreateNewFrame(frame.Out(), properties.Out())) &&
             SUCCEEDED(frame->Initialize(properties.Get())) && SUCCEEDED(frame->SetSize(width, height)) &&
             SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
             SUCCEEDED(frame->WritePixels(height, stride, stride * height, const_cast<BYTE*>(pixels))) &&
             SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    if (uninitialize) {
        CoUninitialize();
    }
    // The stream may already have created the file. Removing it leaves no broken PNG beside the
    // bitmap that SaveScreenshot writes instead.
    if (!ok) {
        DeleteFileW(path.c_str());
    }
    return ok;
}

// The caller's rows must already be padded to a multiple of four bytes, as stride says. A picture
// 3 pixels wide and 2 high has a stride of 12 and 24 bytes of pixels; with 14 and 40 bytes of
// headers the file has 78 bytes.
bool WriteBitmapFile(const std::wstring& path, int width, int height, int stride, const BYTE* topDownPixels) {
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;  // top-down rows, as captured
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD imageSize = static_cast<DWORD>(stride) * static_cast<DWORD>(height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + imageSize;

    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // WriteFile's own result and the byte count are both checked, so a short write is reported as
    // a failure.
    bool ok = WriteFile(handle, &file, sizeof(file), &written, nullptr) && written == sizeof(file) &&
              WriteFile(handle, &info, sizeof(info), &written, nullptr) && written == sizeof(info) &&
              WriteFile(handle, topDownPixels, imageSize, &written, nullptr) && written == imageSize;
    CloseHandle(handle);
    return ok;
}

// Where a started stand-in of the Default-apps program records its start.
std::wstring StandInRecord() {
    return TempFolder() + L"\\lumaret-e2e\\default-apps-started.txt";
}

// Which copy of the stand-in this is: a copy of this program gets the name of
// the system folder it is put into patched over the dashes of its file (eight
// characters, as "system32" and "syswow64"), so copies in different folders
// tell which of them ran. Read through volatile so the text stays in the image.
volatile const char kStandInTag[] = "lumaret-stand-in-folder:--------";
// The terminating null is taken off, which leaves 24 characters. The whole tag has 32, so
// kTagLength comes to 8, the number of dashes.
constexpr std::size_t kTagPrefix = sizeof("lumaret-stand-in-folder:") - 1;
constexpr std::size_t kTagLength = sizeof(kStandInTag) - 1 - kTagPrefix;

// Serves both sides: in the test program it gives the text with the dashes, which is the pattern
// CopySelfTagged looks for; in a patched copy it gives the folder name in their place.
std::string StandInTagText() {
    std::string text;
    for (std::size_t i = 0; i < sizeof(kStandInTag) - 1; ++i) {
        text.push_back(kStandInTag[i]);
    }
    return text;
}

// When this test program runs under the Default-apps program's file name, it
// is the stand-in: it records its folder tag and its command line, and ends
// before any test runs.
const bool kRunsAsStandIn = [] {
    // This initialiser runs while the program's globals are set up, before main. That is how a
    // copy can end without Google Test starting at all.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self = path;
    const std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
    // The program's name depends on the Windows edition, so both names are tried. For an ordinary
    // test run neither matches, and the start goes on as usual.
    if (!EqualsNoCase(name, ToWide(DefaultAppsProgramName(u""))) &&
        !EqualsNoCase(name, ToWide(DefaultAppsProgramName(u"Windows 11")))) {
        return false;
    }
    // Written aside and renamed, so a test never reads half a record.
    const std::wstring part = StandInRecord() + L".part";
    HANDLE record = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record != INVALID_HANDLE_VALUE) {
        const std::string tag = StandInTagText().substr(kTagPrefix);
        // The record is UTF-16 text: the eight characters of the tag, a line feed, then the full
        // command line. StartedFrom relies on the tag being the first line.
        const std::wstring text = std::wstring(tag.begin(), tag.end()) + L"\n" + GetCommandLineW();
        DWORD written = 0;
        WriteFile(record, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(record);
        MoveFileExW(part.c_str(), StandInRecord().c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    ExitProcess(0);
}();

// A copy of this program's file with `tag` in place of the dashes of its
// stand-in tag; false when the file cannot be read or written.
bool CopySelfTagged(const std::wstring& target, const std::wstring& tag) {
    // The running executable can be opened for reading when read sharing is allowed. It is loaded
    // as a whole so the tag can be found wherever the linker placed it.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string bytes;
    {
        HANDLE file = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        char buffer[65536];
        DWORD read = 0;
        // At the end of the file ReadFile still succeeds but reads 0 bytes, so both conditions are
        // needed to end the loop.
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
            bytes.append(buffer, read);
        }
        CloseHandle(file);
    }
    const std::size_t at = bytes.find(StandInTagText());
    // The length is checked before anything is patched, because a tag of more than eight
    // characters would run over the bytes that follow it.
    if (at == std::string::npos || tag.size() > kTagLength) {
        return false;
    }
    // All eight positions are overwritten and a shorter tag is filled up with spaces, so the file
    // keeps its size and its offsets. StartedFrom strips the spaces again.
    for (std::size_t i = 0; i < kTagLength; ++i) {
        bytes[at + kTagPrefix + i] = i < tag.size() ? static_cast<char>(tag[i]) : ' ';
    }
    // CREATE_NEW fails when the file already exists, so a program that is already in the system
    // folder is not overwritten.
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

}  // namespace

// ---- Environment of the test run ----------------------------------------

std::wstring WinePathFromLinux(const std::wstring& path) {
    // A second character of ':' marks a Windows path, which is returned as it is. Otherwise
    // "/opt/a.exe" becomes "Z:\opt\a.exe", since Wine maps drive Z: to the Linux root by default.
    if (path.size() >= 2 && path[1] == L':') {
        return path;
    }
    std::wstring converted = L"Z:" + path;
    std::replace(converted.begin(), converted.end(), L'/', L'\\');
    return converted;
}

std::wstring ProgramUnderTest() {
    const std::wstring path = Environment(L"LUMARET_EXE");
    // An unset variable has to stay empty. Converted, it would turn into "Z:", and ProgramFolder
    // could no longer tell that nothing was configured.
    return path.empty() ? path : WinePathFromLinux(path);
}

std::wstring ArtifactsFolder() {
    const std::wstring configured = Environment(L"LUMARET_ARTIFACTS");
    std::wstring folder =
        configured.empty() ? TempFolder() + L"\\lumaret-e2e\\artifacts" : WinePathFromLinux(configured);
    // A configured path ending in a slash has become one ending in a backslash by now. It is
    // trimmed because callers append a backslash and a name.
    while (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    CreateFolders(folder);
    return folder;
}

std::wstring CurrentTestName() {
    // Null when no test is running, for example in code that runs outside a test body and its
    // fixture.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        return L"no-test";
    }
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::wstring result;
    for (char c : name) {
        // The name is used for a folder, and parameterised tests have slashes in theirs:
        // "TypesAndScopes/RestoreTest" becomes "TypesAndScopes_RestoreTest", which keeps it a
        // single path part.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        result.push_back(plain ? static_cast<wchar_t>(c) : L'_');
    }
    return result;
}

bool RunsOnWindows7Prefix() {
    return EqualsNoCase(Environment(L"LUMARET_WINE_VERSION"), L"win7");
}

// ---- A program folder of its own per test --------------------------------

bool WriteTinyBitmap(const std::wstring& path, int width, int height, COLORREF color) {
    // Bitmap rows are padded to a multiple of four bytes. 240 pixels take 720 bytes and need no
    // padding; 511 pixels take 1533 and are rounded up to 1536.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Scales the column to the picture's height, which marks one row per column. At 240 x
            // 160, column 3 gives 3 * 160 / 240 = 2, so row 2 is darkened there.
            const bool diagonal = (x * height / width) == y;
            BYTE* p = &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
            // A 24-bit bitmap stores blue, green and red in this order. Pixels on the diagonal get
            // a third of the brightness.
            p[0] = diagonal ? GetBValue(color) / 3 : GetBValue(color);
            p[1] = diagonal ? GetGValue(color) / 3 : GetGValue(color);
            p[2] = diagonal ? GetRValue(color) / 3 : GetRValue(color);
        }
    }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height means the rows are stored from the bottom up, so row 0 of the loop is the
    // lowest one and the diagonal rises from left to right.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());

    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(handle, &file, sizeof(file), &written, nullptr) &&
                    WriteFile(handle, &info, sizeof(info), &written, nullptr) &&
                    WriteFile(handle, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr) &&
                    written == pixels.size();
    CloseHandle(handle);
    return ok;
}

// Works from the inside out, because RemoveDirectoryW removes empty folders only. Failures are not
// reported, and a folder that does not exist is simply left at that.
void RemoveFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Following these two entries would lead back into the same folder or up into its
            // parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolderTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // The search keeps the folder open, so it is closed before the folder itself is removed.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

ProgramFolder::ProgramFolder(const std::wstring& name, const FolderSetup& setup) {
    const std::wstring program = ProgramUnderTest();
    // folder_ is still empty on this path, which tells the destructor that there is nothing to
    // remove.
    if (program.empty()) {
        error_ = L"LUMARET_EXE is not set";
        return;
    }
    folder_ = TempFolder() + L"\\lumaret-e2e\\" + name;
    // Clears what an earlier run under the same name may have left, so old pictures do not add to
    // the count. folder_ is already set here, so the destructor also removes a folder that was
    // only partly filled.
    RemoveFolderTree(folder_);
    if (!CreateFolders(folder_)) {
        error_ = L"cannot create " + folder_;
        return;
    }
    exe_ = folder_ + L"\\lumaret.exe";
    if (!CopyFileW(program.c_str(), exe_.c_str(), FALSE)) {
        error_ = L"cannot copy " + program + L" to " + exe_;
        return;
    }
    static const COLORREF kColours[] = {RGB(200, 60, 40), RGB(40, 160, 70), RGB(50, 80, 200), RGB(220, 190, 40),
                                        RGB(150, 60, 170)};
    // The offset makes the two folders start with different colours: picture 1 is colour 0 in
    // "Photos" and colour 2 in "Images". The remainder wraps round, so the fifth picture in
    // "Images" gets (4 + 2) % 5 = 1. With zero pictures the folder is made and stays empty.
    auto fill = [&](const wchar_t* sub, int colourOffset) {
        const std::wstring pictures = folder_ + L"\\" + sub;
        if (!CreateFolders(pictures)) {
            error_ = L"cannot create " + pictures;
            return;
        }
        for (int i = 0; i < setup.picturesPerFolder; ++i) {
            const std::wstring file = pictures + L"\\picture" + std::to_wstring(i + 1) + L".bmp";
            if (!WriteTinyBitmap(file, 240, 160, kColours[(i + colourOffset) % 5])) {
                error_ = L"cannot write " + file;
                return;
            }
        }
    };
    if (setup.photos) {
        fill(L"Photos", 0);
    }
    // Skipped after a failure in "Photos", so error_ keeps the first cause.
    if (setup.images && error_.empty()) {
        fill(L"Images", 2);
    }
}

ProgramFolder::~ProgramFolder() {
    // The program started from this folder has to have ended by now, because its executable cannot
    // be deleted while it runs.
    if (!folder_.empty()) {
        RemoveFolderTree(folder_);
    }
}

// ---- Windows of another process ------------------------------------------

std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

std::wstring TextOf(HWND window) {
    // WM_GETTEXT counts the terminating null in the buffer size, hence the extra character.
    const auto length = static_cast<std::size_t>(SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<std::size_t>(
        SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    // The text can change between the two messages, so the smaller of the two lengths is kept. If
    // the second message times out, the copied length is 0 and the result is empty.
    text.resize(std::min(copied, length));
    return text;
}

RECT RectIn(HWND window, HWND reference) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    // Treats the rectangle as two points and converts both from screen coordinates to the client
    // area of the reference window.
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool Box::HasButton(int id) const {
    return std::any_of(buttons.begin(), buttons.end(), [id](const BoxButton& b) { return b.id == id; });
}

std::vector<int> Box::ButtonIds() const {
    std::vector<int> ids;
    for (const BoxButton& button : buttons) {
        ids.push_back(button.id);
    }
    return ids;
}

Box ReadBox(HWND window) {
    Box box;
    box.window = window;
    box.className = ClassNameOf(window);
    box.caption = TextOf(window);
    std::wstring messageText;
    bool haveMessageText = false;
    std::wstring staticTexts;
    // Goes over all descendants and not just direct children, so controls nested in a panel are
    // read too.
    for (HWND child : DescendantsOf(window)) {
        if (!IsWindowVisible(child)) {
            continue;
        }
        const int id = GetDlgCtrlID(child);
        if (IsPushButton(child)) {
            box.buttons.push_back({id, TextOf(child)});
            continue;
        }
        if (!EqualsNoCase(ClassNameOf(child), L"Static")) {
            continue;
        }
        const LONG type = GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
        if (type == SS_ICON) {
            // An icon control counts only when it really holds an icon, so an empty placeholder
            // does not make the box look as if it had one.
            box.hasIcon = box.hasIcon || SendWithTimeout(child, STM_GETICON, 0, 0) != 0;
            continue;
        }
        const std::wstring text = TextOf(child);
        // A system message box keeps its message in the static control 0xFFFF.
        if (id == 0xFFFF && !haveMessageText) {
            messageText = text;
            haveMessageText = true;
        }
        if (!text.empty()) {
            staticTexts += (staticTexts.empty() ? L"" : L"\n") + text;
        }
    }
    // The message control wins even when its text is empty. A dialog without one gets its visible
    // static texts joined by line feeds, in the order of the enumeration.
    box.text = haveMessageText ? messageText : staticTexts;
    return box;
}

// A Yes/No box gets No, an OK/Cancel box gets OK, and a box with just Cancel gets that. Any other
// box gets its first button. The 0 for a box without buttons makes WaitForExitAnswering leave it
// open.
int AnswerToClose(const Box& box) {
    for (int id : {IDNO, IDOK, IDCANCEL}) {
        if (box.HasButton(id)) {
            return id;
        }
    }
    return box.buttons.empty() ? 0 : box.buttons.front().id;
}

// ---- The running program -------------------------------------------------

RunningApp::RunningApp(const std::wstring& exe, const LaunchOptions& options) {
    // The quotes keep a path with spaces together as the first argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!options.arguments.empty()) {
        commandLine += L" " + options.arguments;
    }
    // The program finds its picture folders beside its executable, not in the
    // working folder, so the test starts it from elsewhere.
    const std::wstring workingFolder = TempFolder();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it is given the string's own buffer and
    // not a constant text.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(),
                        &startup, &info)) {
        error_ = L"CreateProcess failed with error " + std::to_wstring(GetLastError()) + L" for " + exe;
        return;
    }
    CloseHandle(info.hThread);
    // Keeping the process handle open also keeps pid_ from being given to another process, so
    // finding windows by that id stays reliable after the program has ended.
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
}

// Ends a program that a failed test left running, so that its folder can be removed afterwards.
RunningApp::~RunningApp() {
    if (process_ != nullptr) {
        if (IsRunning()) {
            Kill();
        }
        CloseHandle(process_);
    }
}

HWND RunningApp::WaitForMainWindow(Milliseconds timeout) {
    if (process_ == nullptr) {
        return nullptr;
    }
    PollUntil(timeout, [&] {
        for (HWND window : TopLevelWindowsOf(pid_)) {
            if (IsWindowVisible(window) && ClassNameOf(window) == ids::kMainWindowClass) {
                main_ = window;
                return true;
            }
        }
        // Also ends the wait when the process has ended, since no window can come any more. A true
        // from PollUntil therefore has two meanings, and the caller is given main_, which is set
        // only when the window was found.
        return !IsRunning();
    });
    return main_;
}

// Searches afresh on each call, so a control made later or made again is found. GetDlgItem would
// see direct children only; this reaches controls inside panels. If an id occurs twice, the first
// in the enumeration is returned.
HWND RunningApp::Control(int id) const {
    if (main_ == nullptr) {
        return nullptr;
    }
    for (HWND child : DescendantsOf(main_)) {
        if (GetDlgCtrlID(child) == id) {
            return child;
        }
    }
    return nullptr;
}

std::wstring RunningApp::ControlText(int id) const {
    HWND control = Control(id);
    // A missing control and a control without text give the same empty result.
    return control ? TextOf(control) : std::wstring();
}

RECT RunningApp::ControlRect(int id) const {
    HWND control = Control(id);
    return control ? RectIn(control, main_) : RECT{};
}

bool RunningApp::IsVisible(int id) const {
    HWND control = Control(id);
    // IsWindowVisible also looks at the parents, so a control on a hidden panel counts as not
    // visible.
    return control != nullptr && IsWindowVisible(control);
}

bool RunningApp::IsChecked(int id) const {
    HWND control = Control(id);
    return control != nullptr && SendWithTimeout(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool RunningApp::SetChecked(int id, bool checked, Milliseconds timeout) {
    if (Control(id) == nullptr) {
        return false;
    }
    // A click toggles a check box, so it is sent only when the state differs. A radio button can
    // be switched on this way, but it goes off only when another one of its group is chosen.
    if (IsChecked(id) != checked && !Click(id)) {
        return false;
    }
    // Click merely queues the message, so the new state has to be waited for.
    return PollUntil(timeout, [&] { return IsChecked(id) == checked; });
}

bool RunningApp::Click(int id) {
    HWND control = Control(id);
    // Posted and not sent: a click that opens a modal box would keep a sent message waiting until
    // the box is answered. True means the message was queued, not that the click has been handled.
    return control != nullptr && PostMessageW(control, BM_CLICK, 0, 0);
}

bool RunningApp::Activate(Milliseconds timeout) {
    if (main_ == nullptr) {
        return false;
    }
    // Windows may refuse to change the foreground window, so the call's own result is not used and
    // the program's thread is asked for its active window instead.
    SetForegroundWindow(main_);
    return PollUntil(timeout, [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info) && info.hwndActive == main_;
    });
}

HWND RunningApp::FocusedWindow() const {
    if (main_ == nullptr) {
        return nullptr;
    }
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // GetFocus knows only the calling thread's windows; this call reads the focus of the thread
    // that owns the main window.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

bool RunningApp::PressKey(UINT virtualKey) {
    HWND target = FocusedWindow();
    // With no focused control the key goes to the main window.
    if (target == nullptr) {
        target = main_;
    }
    if (target == nullptr) {
        return false;
    }
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16. For Tab, scan code
    // 0x0F, this gives 0x000F0001. The release adds bit 30, the key was down, and bit 31, it is
    // going up, which makes 0xC00F0001.
    const LPARAM down = 1 | static_cast<LPARAM>(scanCode << 16);
    const LPARAM up = down | (1 << 30) | (static_cast<LPARAM>(1) << 31);
    // Both messages go through the program's own message loop, where keyboard navigation is
    // handled. Posting does not change the keyboard state, so a held Shift or Ctrl cannot be
    // imitated this way.
    return PostMessageW(target, WM_KEYDOWN, virtualKey, down) && PostMessageW(target, WM_KEYUP, virtualKey, up);
}

HWND RunningApp::WaitForFocusChange(HWND previous, Milliseconds timeout) const {
    HWND focus = previous;
    PollUntil(timeout, [&] {
        focus = FocusedWindow();
        // While the focus moves there can be a moment with no focused window, which does not count
        // as the change.
        return focus != previous && focus != nullptr;
    });
    // After a timeout the previous window comes back, so a caller sees that nothing changed by
    // comparing the result with what it passed in.
    return focus == nullptr ? previous : focus;
}

std::vector<Box> RunningApp::Boxes() const {
    std::vector<Box> boxes;
    if (process_ == nullptr) {
        return boxes;
    }
    for (HWND window : TopLevelWindowsOf(pid_)) {
        if (window == main_ || !IsWindowVisible(window)) {
            continue;
        }
        const std::wstring className = ClassNameOf(window);
        // main_ is still null before WaitForMainWindow has found the window, so the main window is
        // also ruled out by its class.
        if (className == ids::kMainWindowClass || className == ids::kSplashWindowClass) {
            continue;
        }
        Box box = ReadBox(window);
        // Tool tips and other helper windows have no buttons; a dialog of the
        // system class counts even before its buttons are readable.
        if (className == L"#32770" || !box.buttons.empty()) {
            boxes.push_back(std::move(box));
        }
    }
    return boxes;
}

std::optional<Box> RunningApp::WaitForBox(Milliseconds timeout) {
    std::optional<Box> found;
    PollUntil(timeout, [&] {
        std::vector<Box> boxes = Boxes();
        // A box is taken once its buttons exist, so it can be answered.
        for (Box& box : boxes) {
            // Boxes also lists system dialogs whose buttons are not there yet; those are looked at
            // again in the next round.
            if (!box.buttons.empty()) {
                found = std::move(box);
                return true;
            }
        }
        // A program that has ended shows no more boxes. The wait then stops early, and the result
        // stays empty.
        return !IsRunning();
    });
    return found;
}

bool RunningApp::Answer(const Box& box, int buttonId, Milliseconds timeout) {
    HWND button = nullptr;
    for (HWND child : DescendantsOf(box.window)) {
        if (GetDlgCtrlID(child) == buttonId && IsPushButton(child)) {
            button = child;
            break;
        }
    }
    if (button == nullptr || !PostMessageW(button, BM_CLICK, 0, 0)) {
        return false;
    }
    // The click is only queued, so success means that the box has been destroyed or hidden within
    // the timeout.
    return PollUntil(timeout, [&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

bool RunningApp::IsRunning() const {
    // A wait of zero length only asks for the state: the handle is signalled once the process has
    // ended, and a timeout means it still runs.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool RunningApp::WaitForExit(Milliseconds timeout, DWORD* exitCode) {
    if (process_ == nullptr) {
        return false;
    }
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        return false;
    }
    // The exit code is written only after the process has ended; on a timeout the caller's
    // variable stays untouched.
    if (exitCode != nullptr) {
        GetExitCodeProcess(process_, exitCode);
    }
    return true;
}

std::vector<Box> RunningApp::WaitForExitAnswering(const BoxAnswer& answer, Milliseconds timeout, bool* exited) {
    std::vector<Box> seen;
    // Remembers the windows already dealt with, so a box that stays open over several rounds is
    // listed and answered once.
    std::set<HWND> answered;
    const bool ended = PollUntil(timeout, [&] {
        if (!IsRunning()) {
            return true;
        }
        for (const Box& box : Boxes()) {
            // A box without buttons is not marked as answered, so it gets its turn once they
            // exist.
            if (box.buttons.empty() || answered.count(box.window) != 0) {
                continue;
            }
            seen.push_back(box);
            answered.insert(box.window);
            const int id = answer(box);
            if (id != 0) {
                Answer(box, id);
            }
        }
        // Ending is noticed only at the top of the next round, after the answers have had their
        // effect.
        return false;
    });
    if (exited != nullptr) {
        *exited = ended;
    }
    return seen;
}

std::vector<Box> RunningApp::CloseByExit(bool* exited, Milliseconds timeout) {
    // A program that has already ended gets no click, and the wait below then returns at once with
    // an empty list.
    if (IsRunning()) {
        Click(ids::kBtnExit);
    }
    return WaitForExitAnswering(AnswerToClose, timeout, exited);
}

void RunningApp::Kill() {
    if (process_ != nullptr && IsRunning()) {
        TerminateProcess(process_, 1);
        // TerminateProcess only starts the ending. Waiting for it makes sure that the executable
        // is released before its folder is removed.
        WaitForSingleObject(process_, 10000);
    }
}

// ---- The Default-apps program ----------------------------------------------

DefaultAppsStandIn::DefaultAppsStandIn(const std::u16string& editionName, const std::wstring& systemFolder) {
    wchar_t windows[MAX_PATH] = {};
    // A length of MAX_PATH or more means that the buffer was too small and holds no usable path.
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    path_ = ToWide(
        DefaultAppsProgramPath(ToU16(std::wstring(windows, length < MAX_PATH ? length : 0) + L"\\" + systemFolder),
                               DefaultAppsProgramName(editionName)));
    // A record from an earlier run would otherwise look like a start in this test.
    DeleteFileW(StandInRecord().c_str());
    CreateFolders(TempFolder() + L"\\lumaret-e2e");
    // In a 32-bit test process on 64-bit Windows "system32" would name the
    // 32-bit system folder; the program under test looks in the real one.
    test::RedirectionOffInScope realFolders;
    // A program already at this place is left alone. Clearing path_ matters here, because the
    // destructor deletes the file that path_ names.
    if (GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error_ = path_ + L" already exists";
        path_.clear();
        return;
    }
    if (!CopySelfTagged(path_, systemFolder)) {
        error_ = L"cannot copy the test program to " + path_;
        path_.clear();
    }
}

DefaultAppsStandIn::~DefaultAppsStandIn() {
    if (!path_.empty()) {
        // The redirection has to be off here too, or a 32-bit test would look for the copy in a
        // different folder from the one it was put in.
        test::RedirectionOffInScope realFolders;
        // A stand-in just started may still hold its file for a moment.
        PollUntil(Milliseconds(5000), [&] { return DeleteFileW(path_.c_str()) != 0; });
    }
    DeleteFileW(StandInRecord().c_str());
}

bool DefaultAppsStandIn::WasStarted() const {
    return GetFileAttributesW(StandInRecord().c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring DefaultAppsStandIn::StartedFrom() const {
    // Sharing for deletion lets the record be deleted or replaced while it is being read here.
    HANDLE file = CreateFileW(StandInRecord().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t text[64] = {};
    DWORD read = 0;
    // Reads at most 63 characters. That covers the tag and its line feed, and the cut in the
    // command line does no harm because only the first line is kept.
    ReadFile(file, text, sizeof(text) - sizeof(wchar_t), &read, nullptr);
    CloseHandle(file);
    std::wstring record(text, read / sizeof(wchar_t));
    record = record.substr(0, record.find(L'\n'));
    // Removes the spaces that CopySelfTagged used to fill up a short folder name.
    while (!record.empty() && record.back() == L' ') {
        record.pop_back();
    }
    return record;
}

void DefaultAppsStandIn::Forget() {
    DeleteFileW(StandInRecord().c_str());
}

bool DefaultAppsStandIn::WaitUntilStarted(Milliseconds timeout) const {
    return PollUntil(timeout, [&] { return WasStarted(); });
}

// ---- Screenshots ----------------------------------------------------------

std::wstring SaveScreenshot(HWND window, const std::wstring& name, ScreenshotArea part) {
    RECT area = {};
    if (window != nullptr && part == ScreenshotArea::Client) {
        if (!GetClientRect(window, &area)) {
            return {};
        }
        // The client rectangle starts at 0,0 of the window, but the copy is taken from the screen,
        // so both corners are moved to screen coordinates.
        MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
    } else if (window != nullptr) {
        if (!GetWindowRect(window, &area)) {
            return {};
        }
    } else {
        // With several monitors the virtual screen can begin at negative coordinates, so its
        // origin is read and not assumed to be 0,0.
        area.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        area.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        area.right = area.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        area.bottom = area.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        return {};
    }

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first in memory, the order that WritePng and
    // WriteBitmapFile both expect.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) & ~3;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool captured = false;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // The source is the screen and not the window's own drawing, so whatever covers the window
        // is in the picture too. CAPTUREBLT adds layered windows.
        captured = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT) != 0;
        // GDI may batch its drawing. The flush makes sure the copy has reached the bitmap's memory
        // before that memory is read directly.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first.
        SelectObject(memory, previous);
    }
    std::wstring written;
    if (captured) {
        const std::wstring base = ArtifactsFolder() + L"\\" + name;
        const auto* pixels = static_cast<const BYTE*>(bits);
        // PNG is tried first and a plain bitmap is the fallback. The returned path shows by its
        // extension which one was written, and it stays empty when neither was.
        if (WritePng(base + L".png", width, height, stride, pixels)) {
            written = base + L".png";
        } else if (WriteBitmapFile(base + L".bmp", width, height, stride, pixels)) {
            written = base + L".bmp";
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return written;
}

}  // namespace lumaret::e2e
