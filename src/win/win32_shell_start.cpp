/*
 * Carries out the steps OpenAsSignedInUser chooses between: reading the token's elevation, opening
 * through the desktop shell, looking for a shell window, opening in this process and showing the
 * address. For the desktop route, DesktopShellDispatch walks over COM from the shell's windows to
 * an Application object that lives in the shell's process. ShellExecute is then called on that
 * object, so the page starts with the shell's rights and not with this process's. A step of the
 * walk that fails returns false, and the pointers gathered so far release themselves.
 */
#include "win/win32_shell_start.h"

#include <windows.h>

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "win/com_entry_points.h"
#include "win/dialog_port.h"
#include "win/late_bound.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

namespace {

// A COM interface pointer released when it goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_)
            p_->Release();
    }
    // Copying would not add a reference, so two owners would release the same one twice.
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Lets a call write its result straight into the member. The old pointer is not released, so
    // this is only for a ComPtr that is still empty.
    Interface** Receive() { return &p_; }
    void** ReceiveVoid() { return reinterpret_cast<void**>(&p_); }

    template <typename Other>
    bool QueryInto(ComPtr<Other>& other) const {
        // False on an empty pointer too, so a caller can chain steps without a check of its own.
        // On success `other` holds a separate reference.
        return p_ && SUCCEEDED(p_->QueryInterface(__uuidof(Other), other.ReceiveVoid()));
    }

private:
    Interface* p_ = nullptr;
};

// A BSTR freed when it goes.
class Bstr {
public:
    explicit Bstr(const std::u16string& text)
        : text_(com::SysAllocStringLen(Wide(text), static_cast<UINT>(text.size()))) {}
    ~Bstr() { com::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return text_; }

private:
    BSTR text_;
};

// The desktop's shell dispatch, which runs in the shell's process: the
// desktop window among the shell's windows, its browser, its folder view,
// and that view's Application object.
bool DesktopShellDispatch(ComPtr<IShellDispatch2>& shell) {
    ComPtr<IShellWindows> windows;
    if (FAILED(com::CreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                   windows.ReceiveVoid())))
        return false;
    VARIANT location = com::EmptyVariant();
    // The desktop is asked for by its folder number, as an integer variant, with no root given.
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty = com::EmptyVariant();
    long window = 0;
    ComPtr<IDispatch> desktop;
    // Compared with S_OK because FindWindowSW answers S_FALSE when it finds no window, which
    // SUCCEEDED would let through.
    if (windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Receive()) != S_OK ||
        !desktop)
        return false;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    if (!desktop.QueryInto(services) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.ReceiveVoid())) || !browser)
        return false;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> viewDispatch;
    if (FAILED(browser->QueryActiveShellView(view.Receive())) || !view ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, viewDispatch.ReceiveVoid())) || !viewDispatch)
        return false;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    if (!viewDispatch.QueryInto(folderView) || FAILED(folderView->get_Application(application.Receive())) ||
        !application)
        return false;
    return application.QueryInto(shell);
}

}  // namespace

// An elevated token is the full administrator token of a split pair, or the
// only token of an administrator while UAC is off; both start the browser
// elevated.
bool Win32ShellStart::IsElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return true;
    const UniqueKernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL read = GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size);
    // A failed read counts as elevated, so the page goes to the desktop shell first and is not
    // opened here with rights that could not be checked.
    return !read || elevation.TokenIsElevated != 0;
}

bool Win32ShellStart::OpenThroughDesktopShell(const std::u16string& file, int showCommand) {
    // COM on this thread for the call; a thread that has it keeps its own.
    const com::Apartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Declared after the apartment and so destroyed before it: the interface must be released
    // while COM is still up on this thread.
    ComPtr<IShellDispatch2> shell;
    if (!DesktopShellDispatch(shell))
        return false;
    const Bstr fileText(file);
    const Bstr operation(u"open");
    VARIANT arguments = com::EmptyVariant();
    VARIANT folder = com::EmptyVariant();
    VARIANT verb = com::EmptyVariant();
    verb.vt = VT_BSTR;
    // The variant only borrows the string; `operation` frees it, so the variant is not cleared and
    // must not be used after `operation` goes.
    verb.bstrVal = operation.Get();
    VARIANT show = com::EmptyVariant();
    show.vt = VT_I4;
    show.lVal = showCommand;
    // Success means that the shell took the call, not that a page has appeared.
    return SUCCEEDED(shell->ShellExecute(fileText.Get(), arguments, folder, verb, show));
}

bool Win32ShellStart::HasDesktopShell() {
    return GetShellWindow() != nullptr;
}

void Win32ShellStart::ShowAddressToCopy(NativeWindow owner, const std::u16string& text) {
    MessageBoxW(static_cast<HWND>(owner), Wide(text), Wide(kApplicationTitle), MB_OK | MB_ICONINFORMATION);
}

void Win32ShellStart::OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) {
    static const auto shellExecute = LateBound<decltype(&ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    if (shellExecute)
        shellExecute(static_cast<HWND>(owner), L"open", Wide(file), nullptr, nullptr, showCommand);
}

}  // namespace lumaret::win
