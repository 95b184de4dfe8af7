// Where the program file lies, for the picture folders beside it. The product
// asks Windows (Win32SystemPort); tests name a folder of their own.
#pragma once

#include <string>

namespace lumaret {

class ProgramFileFolder {
public:
    virtual ~ProgramFileFolder() = default;

    // The folder that holds the program file, without a trailing separator.
    virtual std::u16string ProgramDirectory() = 0;
};

}  // namespace lumaret
