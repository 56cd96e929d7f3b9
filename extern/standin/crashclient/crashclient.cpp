#include "extern/standin/crashclient/crashclient.h"

#include "extern/standin/modules/modules.h"

namespace crashclient {

void InstallFake(PfnStartHandler pfnStart, PfnNotifyHandler pfnNotify)
{
    modules::SImage image;
    if (pfnStart)
        image.procs[kszStartHandler] = reinterpret_cast<modules::PfnProc>(pfnStart);
    if (pfnNotify)
        image.procs[kszNotifyHandler] = reinterpret_cast<modules::PfnProc>(pfnNotify);
    modules::Install(modules::ProgramFolder() + kszLibraryName, image);
}

void UninstallFake()
{
    modules::Uninstall(modules::ProgramFolder() + kszLibraryName);
}

} // namespace crashclient
