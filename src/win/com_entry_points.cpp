/*
 * Forwards calls to COM and OLE Automation through function pointers looked up by name. Each
 * wrapper keeps its pointer in a function-local static, set once even when several threads make
 * the first call together. A failed lookup is kept too, so that wrapper is not bound later in the
 * process.
 */
#include "win/com_entry_points.h"

#include "win/late_bound.h"

namespace lumaret::win::com {

namespace {

constexpr wchar_t kOle32[] = L"ole32.dll";
constexpr wchar_t kOleAut32[] = L"oleaut32.dll";

}  // namespace

HRESULT InitializeEx(DWORD flags) {
    static const auto function = LateBound<decltype(&::CoInitializeEx)>(kOle32, "CoInitializeEx");
    return function ? function(nullptr, flags) : E_NOTIMPL;
}

void Uninitialize() {
    static const auto function = LateBound<decltype(&::CoUninitialize)>(kOle32, "CoUninitialize");
    if (function)
        function();
}

HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    static const auto function = LateBound<decltype(&::CoCreateInstance)>(kOle32, "CoCreateInstance");
    // The out pointer is cleared, as CoCreateInstance does when it fails, so no stale value
    // remains; `object` itself must not be null.
    if (!function) {
        *object = nullptr;
        return E_NOTIMPL;
    }
    return function(clsid, outer, context, iid, object);
}

void TaskMemFree(void* memory) {
    static const auto function = LateBound<decltype(&::CoTaskMemFree)>(kOle32, "CoTaskMemFree");
    if (function && memory)
        function(memory);
}

HRESULT OleInitialize() {
    // Without the leading ::, the name would mean this wrapper, whose type takes no argument.
    static const auto function = LateBound<decltype(&::OleInitialize)>(kOle32, "OleInitialize");
    return function ? function(nullptr) : E_NOTIMPL;
}

void OleUninitialize() {
    static const auto function = LateBound<decltype(&::OleUninitialize)>(kOle32, "OleUninitialize");
    if (function)
        function();
}

HRESULT PropVariantClear(PROPVARIANT* value) {
    static const auto function = LateBound<decltype(&::PropVariantClear)>(kOle32, "PropVariantClear");
    return function ? function(value) : E_NOTIMPL;
}

// `length` counts UTF-16 units without the terminator; the result is released with SysFreeString,
// not TaskMemFree.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    static const auto function = LateBound<decltype(&::SysAllocStringLen)>(kOleAut32, "SysAllocStringLen");
    return function ? function(text, length) : nullptr;
}

void SysFreeString(BSTR text) {
    static const auto function = LateBound<decltype(&::SysFreeString)>(kOleAut32, "SysFreeString");
    if (function && text)
        function(text);
}

}  // namespace lumaret::win::com
