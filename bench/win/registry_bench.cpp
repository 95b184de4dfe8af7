// Times restore + revert through the product's registry layer against the
// same sequence of raw advapi32 calls, interleaved round by round, and counts
// the registry calls one restore makes. Run under Wine:
//   scripts/wine-run win10 build/win64/bench/registry_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "registry/registry_win.h"
#include "support/counting_backend.h"

namespace {

using namespace lumaret;

// Full access lets one handle serve for the query, the write and the delete. Where the account
// lacks it, the open fails and the raw helpers skip that step without a message.
constexpr REGSAM kAccess = KEY_ALL_ACCESS;

HKEY RootOf(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RootKey::CurrentUser:
            return HKEY_CURRENT_USER;
        case RootKey::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        default:
            return HKEY_USERS;
    }
}

// Works because wchar_t is 16 bits wide on Windows. The pointer is borrowed from the text: a
// temporary passed here lives until the end of the calling statement, so use the result within
// that call.
const wchar_t* W(const RegText& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Turns a catalogue key such as \A\B into A\B, the form relative to a root that the registry calls
// take. The first character is dropped unchecked, so the key must start with the separator.
RegText NoSlash(const char16_t* key) {
    return RegText(key).substr(1);
}

void RawSet(HKEY key, const RegText& name, DWORD type, const Bytes& data) {
    RegSetValueExW(key, W(name), 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// Consecutive rows with the same key text share one handle: keys A, A, B, A cost three creates,
// not four. Only the text is compared, so such neighbours must also share a root.
void RawWriteRows(const std::vector<CatalogueRow>& rows) {
    HKEY key = nullptr;
    const char16_t* openKey = nullptr;
    for (const CatalogueRow& row : rows) {
        if (openKey == nullptr || RegText(openKey) != row.key) {
            if (key != nullptr) {
                RegCloseKey(key);
                key = nullptr;
            }
            openKey = row.key;
            RegCreateKeyExW(RootOf(row.root), W(NoSlash(row.key)), 0, nullptr, 0, kAccess, nullptr, &key, nullptr);
        }
        // After a failed create, openKey already holds this key, so its remaining rows are skipped
        // without another try.
        if (key == nullptr) {
            continue;
        }
        switch (row.kind) {
            case RowKind::Text:
                RawSet(key, row.value, REG_SZ, WideTextBytes(row.text));
                break;
            case RowKind::WideText:
                RawSet(key, row.value, REG_BINARY, WideTextBytes(row.text));
                break;
            case RowKind::Dword: {
                const DWORD v = row.dword;
                RegSetValueExW(key, W(row.value), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
                break;
            }
            // The create above has already made the key, and there is no value to write.
            case RowKind::KeyOnly:
                break;
        }
    }
    // The loop closes a key only on moving to another, so the last one is still open here.
    if (key != nullptr) {
        RegCloseKey(key);
    }
}

void RawSetIn(HKEY root, const RegText& path, const RegText& name, const RegText& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, W(path), 0, nullptr, 0, kAccess, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RawSet(key, name, REG_SZ, WideTextBytes(text));
        RegCloseKey(key);
    }
}

// Follows the restore step by step without its decisions: per extension it makes the class key and
// the open-with key, between the application rows and the capability rows.
void RawRestore() {
    RawWriteRows(ApplicationAndProgIdRows());
    for (const ExtensionRow& row : ExtensionRows()) {
        // The class value is read first, as the restore reads it to keep
        // another program's value.
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, W(ClassKeyOf(row.extension).substr(1)), 0, nullptr, 0, kAccess, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            BYTE buffer[256];
            DWORD size = sizeof buffer;
            DWORD type = 0;
            // Made for its cost alone: neither result nor data is used, so a missing value, or one
            // over 256 bytes, changes nothing and the write below still happens.
            RegQueryValueExW(key, L"", nullptr, &type, buffer, &size);
            RawSet(key, u"", REG_SZ, WideTextBytes(kExtensionProgId));
            RegCloseKey(key);
        }
        RawSetIn(HKEY_CURRENT_USER, OpenWithKeyOf(row.extension).substr(1), kExtensionProgId, u"");
    }
    RawWriteRows(CapabilityRows());
    RawWriteRows(FileAssociationRows());
}

// Opens rather than creates, so a key that is absent stays absent.
void RawDeleteValueIn(HKEY root, const RegText& path, const RegText& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, W(path), 0, kAccess, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, W(name));
        RegCloseKey(key);
    }
}

// Undoes RawRestore so that the next round has its keys and values to write again. The extension
// values go first, then the drop targets and whole trees, and last come the rows that are written
// back.
void RawRevert() {
    for (const ExtensionRow& row : ExtensionRows()) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, W(ClassKeyOf(row.extension).substr(1)), 0, kAccess, &key) ==
            ERROR_SUCCESS) {
            wchar_t buffer[64];
            DWORD size = sizeof buffer;
            DWORD type = 0;
            // The size is in bytes, 128 here. A missing or longer value makes the query fail, and
            // the class value is then left as it is.
            if (RegQueryValueExW(key, L"", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
                // The revert looks for a kept value to give back first.
                HKEY kept = nullptr;
                if (RegOpenKeyExW(HKEY_CURRENT_USER, W(NoSlash(kPreviousClassValuesKey)), 0, kAccess, &kept) ==
                    ERROR_SUCCESS)
                    RegCloseKey(kept);
                RawSet(key, u"", REG_SZ, WideTextBytes(u""));
            }
            RegCloseKey(key);
        }
        RawDeleteValueIn(HKEY_CURRENT_USER, OpenWithKeyOf(row.extension).substr(1), kExtensionProgId);
    }
    // The drop targets are read and removed only when they are the viewer's.
    for (const wchar_t* path : {L"jpegfile\\shell\\open\\DropTarget", L"pngfile\\shell\\open\\DropTarget"}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, kAccess, &key) == ERROR_SUCCESS) {
            wchar_t buffer[64] = {};
            // Holds back one character of the zeroed buffer, so that text stored without a
            // terminator still ends in one for the comparison.
            DWORD size = sizeof buffer - sizeof(wchar_t);
            DWORD type = 0;
            if (RegQueryValueExW(key, L"Clsid", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                    ERROR_SUCCESS &&
                _wcsicmp(buffer, W(kViewerDropTarget)) == 0) {
                RegDeleteValueW(key, L"Clsid");
            }
            RegCloseKey(key);
        }
    }
    // The second delete's result is ignored, so it does no harm if the first has already removed
    // the top key.
    auto deleteTree = [](HKEY root, const RegText& path) {
        if (RegDeleteTreeW(root, W(path)) == ERROR_SUCCESS) {
            RegDeleteKeyW(root, W(path));
        }
    };
    deleteTree(HKEY_CLASSES_ROOT, u"Applications\\photoviewer.dll\\shell\\open");
    for (const char16_t* progId : ProgIdKeys()) {
        deleteTree(HKEY_CLASSES_ROOT, NoSlash(progId));
    }
    deleteTree(HKEY_LOCAL_MACHINE, NoSlash(kFileAssociationsKey));
    RawWriteRows(CapabilityRows());
    // These two writes must follow the tree delete, which would take them with it; the first
    // creates the key again if it is gone.
    RawSetIn(HKEY_LOCAL_MACHINE, NoSlash(kFileAssociationsKey), u".tif", kExtensionProgId);
    RawSetIn(HKEY_LOCAL_MACHINE, NoSlash(kFileAssociationsKey), u".tiff", kExtensionProgId);
    for (const ExtensionRow& row : ExtensionRows()) {
        RawDeleteValueIn(HKEY_LOCAL_MACHINE, MachineOpenWithKeyOf(row.extension).substr(1), kExtensionProgId);
    }
}

// Measures elapsed time, so waiting inside the registry calls counts too.
template <typename F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, leaving the caller's samples in order. Needs at least one value; 25 samples
// give index 12, the true middle, while an even count would give the upper of the two middle ones.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    Advapi32RegistryBackend backend;
    constexpr int kRounds = 25;
    std::vector<double> product;
    std::vector<double> raw;
    // One warm-up pair so both start from the same registry state.
    RestoreAssociations(backend, FileTypeGroupSet::All(), RegistryView::Native);
    RevertAssociations(backend, RegistryView::Native);
    for (int round = 0; round < kRounds; ++round) {
        auto runProduct = [&] {
            // A sample covers the restore and its revert together, so each one leaves the registry
            // reverted for whichever runs next.
            product.push_back(Seconds([&] {
                RestoreAssociations(backend, FileTypeGroupSet::All(), RegistryView::Native);
                RevertAssociations(backend, RegistryView::Native);
            }));
        };
        auto runRaw = [&] {
            raw.push_back(Seconds([] {
                RawRestore();
                RawRevert();
            }));
        };
        // Alternate who goes first, so neither always meets a warm cache.
        if (round % 2 == 0) {
            runProduct();
            runRaw();
        } else {
            runRaw();
            runProduct();
        }
    }

    // Counting comes after the timed rounds, so its cost is in none of the samples.
    CountingRegistryBackend counting(backend);
    RestoreAssociations(counting, FileTypeGroupSet::All(), RegistryView::Native);
    const RegistryCallCounts restoreCalls = counting.Counts();
    // Without this, the revert's figures would include the restore's calls.
    counting.Reset();
    RevertAssociations(counting, RegistryView::Native);
    const RegistryCallCounts revertCalls = counting.Counts();

    // A set, since many rows name the same key; a key text found in several tables counts once.
    std::set<RegText> keys;
    std::size_t values = 0;
    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            keys.insert(row.key);
            // Adds 1 for a row that carries a value and 0 for one that only makes a key.
            values += row.kind != RowKind::KeyOnly;
        }
    }
    // Each extension has a class key and an open-with key with one value in each, so the same
    // number is added to keys and to values below: 10 extensions would add 20 to both.
    const std::size_t extensionKeys = 2 * ExtensionRows().size();

    std::printf("rounds: %d (restore + revert, all file types)\n", kRounds);
    std::printf("product median: %.3f ms\n", Median(product) * 1e3);
    std::printf("raw median:     %.3f ms\n", Median(raw) * 1e3);
    std::printf(
        "restore registry calls: %zu opens/creates, %zu writes, %zu closes, %zu other "
        "(catalogue: %zu keys, %zu values)\n",
        restoreCalls.opens + restoreCalls.creates, restoreCalls.setValues, restoreCalls.closes,
        restoreCalls.queries + restoreCalls.deleteValues + restoreCalls.deleteKeys + restoreCalls.enumerations,
        keys.size() + extensionKeys, values + extensionKeys);
    std::printf("revert registry calls: %zu in all (%zu opens/creates, %zu writes, %zu removals)\n",
                revertCalls.Total(), revertCalls.opens + revertCalls.creates, revertCalls.setValues,
                revertCalls.deleteKeys + revertCalls.deleteValues);
    // Above 1 the product is slower than the raw calls: 6 ms against 5 ms prints 1.20.
    std::printf("registry overhead ratio: %.2f\n", Median(product) / Median(raw));
    return 0;
}
