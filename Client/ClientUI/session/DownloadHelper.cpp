/*
 * Loads the client module through the loader and gets a download service from its factory export.
 * The export fills an out pointer and must return kS_OK.
 */
#include "session/DownloadHelper.h"

TDownloadServiceHelper::TDownloadServiceHelper() : loader_("TDownLoadServiceHelper") {}

TDownloadServiceHelper::~TDownloadServiceHelper() {
    CloseInstance();
}

bool TDownloadServiceHelper::CreateInstance() {
    CloseInstance();
    auto make = [](TModuleLibrary& module) -> IDownLoadService* {
        auto create = module.Find<CreateDownLoadServiceProc>("CreateDownLoadService");
        IDownLoadService* service = nullptr;
        return create && create(&service) == kS_OK ? service : nullptr;
    };
    Service = loader_.Load(kClientModule, make, "DownLoadService");
    return Service != nullptr;
}

void TDownloadServiceHelper::CloseInstance() {
    // Cleared before unloading so the pointer does not outlive its module.
    Service = nullptr;
    loader_.Unload();
}
