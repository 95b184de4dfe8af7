// Where the program's process may load DLLs from: the system folder only.
// The program runs as administrator, and the folder it was started from (a
// Downloads folder, an unpacked zip) can hold DLLs that whoever wrote there
// chose; a system DLL that loads another by bare name would otherwise find
// such a copy there first.
#pragma once

namespace lumaret::win {

// Makes the system folder the only place the process's DLL loads search
// (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)), for this load and
// every later one, also those the system's own DLLs make by bare name. The
// function is looked up at run time: Windows 7 without its 2011 loader update
// lacks it, and there the call does nothing. True when the search is narrowed.
bool RestrictDllSearchToSystemFolder();

}  // namespace lumaret::win
