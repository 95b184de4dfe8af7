#!/usr/bin/env bash
# Lists the DLLs each Windows program imports and fails on any that Windows
# would not take from its system folder whatever sits beside the program:
# the allowed names are KnownDLLs of Windows 8 to 11 (always mapped from the
# system folder) and comctl32, which the manifest binds to the system's
# side-by-side copy. Runs on Linux with the mingw objdump.
#   check-imports.sh program.exe...
set -euo pipefail
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "check-imports: $objdump is missing" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: check-imports.sh program.exe..." >&2; exit 2; }

allowed=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll gdi32.dll gdiplus.dll imagehlp.dll imm32.dll
 kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll
 setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll comctl32.dll "
allowed=$(echo $allowed)

status=0
for exe in "$@"; do
    if [ ! -f "$exe" ]; then
        echo "check-imports: $exe is not built" >&2
        status=1
        continue
    fi
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r' | sort -u)
    if [ -z "$dlls" ]; then
        echo "check-imports: no import table read from $exe" >&2
        status=1
        continue
    fi
    echo "$(basename "$exe") imports: $(echo $dlls)"
    for dll in $dlls; do
        case " $allowed " in
            *" $dll "*) ;;
            *)
                echo "check-imports: $(basename "$exe") imports $dll, which Windows may load from beside the program" >&2
                status=1
                ;;
        esac
    done
done
exit $status
