// The refusal shown when the token lacks usable administrator rights.
#pragma once

namespace lumaret {

constexpr char16_t kAdministratorRequiredMessage[] =
    u"Permission denied.\r\n"
    u"The administrator privilege is required to run this program.\r\n"
    u"Right-click the icon of this program, and choose 'Run As Administrator'.";

}  // namespace lumaret
