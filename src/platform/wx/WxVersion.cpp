// The toolkit's version for the program's --version text.
#include <wx/version.h>

#include "platform/wx/WxPlatform.h"

std::string WxPlatform::libraryVersion()
{
    return "wxWidgets " + std::to_string(wxMAJOR_VERSION) + "." + std::to_string(wxMINOR_VERSION) + "." +
           std::to_string(wxRELEASE_NUMBER);
}
