/*
 * Loads the hall socket module through the loader, hands the module the application object and
 * then creates the socket. The application object is withdrawn again when creation fails and when
 * the module is unloaded.
 */
#include "session/ClientSocketHelper.h"

namespace {

void WithdrawApplication(TModuleLibrary& module) {
    if (auto setApplication = module.Find<SetApplicationProc>("SetApplication"))
        setApplication(nullptr);
}

}  // namespace

bool TClientSocketHelper::CreateInstance(IApplication* application) {
    CloseInstance();
    auto make = [application](TModuleLibrary& module) -> IClientSocket* {
        auto setApplication = module.Find<SetApplicationProc>("SetApplication");
        auto create = module.Find<CreateClientSocketProc>("CreateClientSocket");
        if (!setApplication || !create || !application)
            return nullptr;
        setApplication(application);
        IClientSocket* socket = create();
        if (!socket)
            setApplication(nullptr);
        return socket;
    };
    Socket = loader_.Load(kClientSocketModule, make, "ClientSocket");
    return Socket != nullptr;
}

void TClientSocketHelper::CloseInstance() {
    // Cleared before unloading so the held pointer does not outlive the module it came from.
    Socket = nullptr;
    loader_.Unload({}, WithdrawApplication);
}
