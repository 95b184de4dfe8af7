// COM's entry points, bound at their first call: ole32 and oleaut32 (and
// combase and rpcrt4 below them) load when something first needs COM, not
// with the program, whose start under Wine they lengthened by some 20 ms.
// Each is loaded from the system folder only; a function that cannot be found
// fails as the system's would (E_NOTIMPL, a null string) or does nothing.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <propidl.h>

namespace lumaret::win::com {

HRESULT InitializeEx(DWORD flags);
void Uninitialize();
HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void TaskMemFree(void* memory);
HRESULT OleInitialize();
void OleUninitialize();
HRESULT PropVariantClear(PROPVARIANT* value);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);

// COM on this thread while the object lives, balanced: entered with `flags`,
// left only when entering succeeded (a thread already in another apartment
// keeps its own).
class Apartment {
public:
    explicit Apartment(DWORD flags) : result_(InitializeEx(flags)) {}
    ~Apartment() {
        if (SUCCEEDED(result_))
            Uninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT result_;
};

// A VARIANT that holds nothing (what VariantInit makes).
inline VARIANT EmptyVariant() {
    VARIANT value;
    ZeroMemory(&value, sizeof value);
    value.vt = VT_EMPTY;
    return value;
}

}  // namespace lumaret::win::com
