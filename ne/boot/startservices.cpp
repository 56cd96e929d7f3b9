#include "ne/boot/startservices.h"

#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/boot/appcallbacks.h"
#include "ne/boot/inputcallbacks.h"
#include "ne/boot/launchercallbacks.h"
#include "ne/boot/resourcecallbacks.h"

namespace qv {

bool StartServices()
{
    if (!CreateServices()) {
        DestroyServices();
        return false;
    }
    // The resource loader, launcher and input services take their engine sides once they exist.
    if (IQvResourceLoader *ploader = GetResourceLoader())
        ploader->SetGameInterface(PResourceCallbacks());
    if (IQvLauncher *plauncher = GetLauncher())
        plauncher->SetGameInterface(PLauncherCallbacks());
    if (IQvLocalization *ploc = GetLocalization())
        ploc->SetTextProvider(PTextCallbacks());
    if (IQvInput *pinput = GetInput())
        pinput->SetGameInterface(PInputCallbacks());
    return true;
}

} // namespace qv
