// One move-only owner for every kind of Win32 handle. The traits say what an
// empty handle is and how it is released; traits that carry state (the window
// of a GetDC, the paint record of a BeginPaint, the DC an object was selected
// into) tie the release to the way the handle was acquired.
#pragma once

#include <windows.h>

#include <utility>

namespace lumaret::win {

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle, Traits traits = Traits()) : handle_(handle), traits_(std::move(traits)) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_), traits_(std::move(other.traits_)) {
        other.handle_ = Traits::Invalid();
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            traits_ = std::move(other.traits_);
            other.handle_ = Traits::Invalid();
        }
        return *this;
    }

    Handle Get() const { return handle_; }
    bool IsValid() const { return handle_ != Traits::Invalid(); }
    explicit operator bool() const { return IsValid(); }
    const Traits& GetTraits() const { return traits_; }

    // Gives up ownership without releasing.
    Handle Release() {
        Handle handle = handle_;
        handle_ = Traits::Invalid();
        return handle;
    }

    // Releases the current handle and owns `handle` from now on, released the
    // same way.
    void Reset(Handle handle = Traits::Invalid()) {
        if (handle_ != Traits::Invalid())
            traits_.Close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Traits::Invalid();
    Traits traits_{};
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    void Close(Handle key) const { RegCloseKey(key); }
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle handle) const { CloseHandle(handle); }
};

// Files and folders opened with CreateFileW, whose failure is INVALID_HANDLE_VALUE.
struct FileTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    void Close(Handle file) const { CloseHandle(file); }
};

// A search of FindFirstFileW, whose failure is INVALID_HANDLE_VALUE; ended with FindClose.
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    void Close(Handle search) const { FindClose(search); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle module) const { FreeLibrary(module); }
};

// A security identifier made by AllocateAndInitializeSid.
struct SidTraits {
    using Handle = PSID;
    static Handle Invalid() { return nullptr; }
    void Close(Handle sid) const { FreeSid(sid); }
};

// Fonts, bitmaps, brushes, pens, regions: anything DeleteObject releases.
template <typename T>
struct GdiObjectTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    void Close(Handle object) const { DeleteObject(object); }
};

// A DC made by CreateCompatibleDC or CreateDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    void Close(Handle dc) const { DeleteDC(dc); }
};

// A DC of GetDC/GetWindowDC: given back to its window, never deleted.
struct WindowDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    void Close(Handle dc) const { ReleaseDC(window, dc); }
    HWND window = nullptr;
};

// The DC of BeginPaint: ended with the paint record it came with.
struct PaintDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    void Close(Handle) const { EndPaint(window, &paint); }
    HWND window = nullptr;
    PAINTSTRUCT paint{};
};

// An object selected into a DC: the handle kept is the one it replaced, and
// releasing selects that one back.
struct SelectionTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    void Close(Handle previous) const { SelectObject(dc, previous); }
    HDC dc = nullptr;
};

// A wait registered with RegisterWaitForSingleObject: unregistered, and any
// callback of it that is running waited for, before the handle is let go.
struct RegisteredWaitTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle wait) const { UnregisterWaitEx(wait, INVALID_HANDLE_VALUE); }
};

// Memory the system allocated with LocalAlloc for the caller (a SID or text
// it converted, a security descriptor it read).
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle Invalid() { return nullptr; }
    void Close(Handle memory) const { LocalFree(memory); }
};

using UniqueHKey = UniqueHandle<RegKeyTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileTraits>;
using UniqueFind = UniqueHandle<FindTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueSid = UniqueHandle<SidTraits>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueWindowDc = UniqueHandle<WindowDcTraits>;
using UniquePaintDc = UniqueHandle<PaintDcTraits>;
using UniqueSelection = UniqueHandle<SelectionTraits>;
using UniqueLocal = UniqueHandle<LocalMemoryTraits>;
using UniqueRegisteredWait = UniqueHandle<RegisteredWaitTraits>;

inline UniqueWindowDc GetWindowDc(HWND window) {
    return UniqueWindowDc(GetDC(window), WindowDcTraits{window});
}

// The paint record is in GetTraits().paint (rcPaint, fErase).
inline UniquePaintDc BeginPaintDc(HWND window) {
    PaintDcTraits traits{window, {}};
    HDC dc = BeginPaint(window, &traits.paint);
    return UniquePaintDc(dc, traits);
}

inline UniqueMemoryDc CreateMemoryDc(HDC compatibleWith) {
    return UniqueMemoryDc(CreateCompatibleDC(compatibleWith));
}

// Selects `object` into `dc` until the result goes. The object must outlive
// the selection.
inline UniqueSelection SelectInto(HDC dc, HGDIOBJ object) {
    return UniqueSelection(SelectObject(dc, object), SelectionTraits{dc});
}

}  // namespace lumaret::win
