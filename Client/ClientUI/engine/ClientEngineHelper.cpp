/*
 * Creates the chat engine through the client module's CreateClientEngine export. CloseInstance
 * clears Engine first; the loader then calls CloseEngine on the engine, releases it and unloads
 * the module.
 */
#include "engine/ClientEngineHelper.h"

TClientEngineHelper::TClientEngineHelper() : loader_("TClientEngineHelper") {}

TClientEngineHelper::~TClientEngineHelper() {
    CloseInstance();
}

bool TClientEngineHelper::CreateInstance() {
    CloseInstance();
    Engine = loader_.Load(kClientModule, [](TModuleLibrary& module) -> IClientEngine* {
        auto create = module.Find<CreateClientEngineFunc>("CreateClientEngine");
        return create != nullptr ? create() : nullptr;
    });
    return Engine != nullptr;
}

void TClientEngineHelper::CloseInstance() {
    Engine = nullptr;
    loader_.Unload([](IClientEngine& engine) { engine.CloseEngine(); });
}
