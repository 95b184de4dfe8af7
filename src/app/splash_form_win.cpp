#include "app/splash_form.h"

#include "app/control_ids.h"
#include "picture/picture_loader_win.h"

namespace lumaret {

namespace {

// The splash keeps its size in screen pixels at every DPI.
constexpr int kSplashWidth = 450;
constexpr int kSplashHeight = 338;
constexpr DWORD kHoldMs = 2000;
constexpr DWORD kPauseMs = 500;
constexpr wchar_t kSplashPictureResource[] = L"SPLASH_PICTURE";

}  // namespace

TSplashForm::TSplashForm() = default;

TSplashForm::~TSplashForm() {
    PicShow.OnProgress = nullptr;
}

bool TSplashForm::Create() {
    WNDCLASSEXW windowClass{};
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;  // PicShow covers the whole client area
    windowClass.lpszClassName = ids::kSplashWindowClass;
    RegisterClassOnce(windowClass);
    // A borderless popup: its window is its client area.
    if (!CreateNative(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ids::kSplashWindowClass, L"", WS_POPUP, 0, 0, kSplashWidth,
                      kSplashHeight, nullptr, nullptr))
        return false;
    font_.Reset(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    return true;
}

// The component and its picture are made only for a splash that plays: a
// start with an argument frees the window unseen, and decoding the picture
// would only delay the main window.
bool TSplashForm::Prepare() {
    if (PicShow.Handle())
        return true;
    if (!PicShow.Create(Handle(), ids::kPicShow, 0, 0, kSplashWidth, kSplashHeight))
        return false;
    if (auto picture = win::LoadPictureResource(GetModuleHandleW(nullptr), kSplashPictureResource))
        PicShow.SetPicture(std::make_shared<const Pixels>(std::move(*picture)));
    PicShow.SetBgMode(BgMode::Centered);
    PicShow.SetStep(6);
    PicShow.SetDelay(30);
    PicShow.SetExactTiming(false);
    PicShow.SetThreaded(false);
    PicShow.SetManual(false);
    PicShow.SetReverse(false);
    PicShow.OnProgress = [this] { PicShowProgress(); };
    return true;
}

void TSplashForm::Play() {
    if (!Handle() || !Prepare())
        return;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - kSplashWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - kSplashHeight) / 2;
    SetWindowPos(Handle(), HWND_TOPMOST, left, top, kSplashWidth, kSplashHeight, SWP_NOACTIVATE);

    // What lies behind the window, taken before it shows.
    {
        win::UniqueWindowDc screen = win::GetWindowDc(nullptr);
        win::UniqueBitmap snapshot(CreateCompatibleBitmap(screen.Get(), kSplashWidth, kSplashHeight));
        win::UniqueMemoryDc memory = win::CreateMemoryDc(screen.Get());
        if (snapshot && memory) {
            {
                win::UniqueSelection selected = win::SelectInto(memory.Get(), snapshot.Get());
                BitBlt(memory.Get(), 0, 0, kSplashWidth, kSplashHeight, screen.Get(), left, top, SRCCOPY);
            }
            if (auto background = win::PixelsFromBitmap(snapshot.Get()))
                PicShow.SetBgPicture(std::make_shared<const Pixels>(std::move(*background)));
        }
    }

    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());

    RuntimeRandom::SeedFromClock();
    PicShow.SetStyle(random_.Below(kTransitionStyleCount) + 1);
    // Unthreaded: returns when the picture has grown in and sunk back.
    PicShow.StartTransition();
    Sleep(kPauseMs);
}

void TSplashForm::PicShowProgress() {
    if (PicShow.TransitionProgress() != 100 || PicShow.Reverse())
        return;
    PicShow.SetStyle(random_.Below(kTransitionStyleCount) + 1);
    PicShow.SetReverse(true);
    Sleep(kHoldMs);
}

LRESULT TSplashForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND)
        return 1;
    return DefaultProc(message, wParam, lParam);
}

}  // namespace lumaret
