// Loads the chat engine module for one room window and holds its engine.
#pragma once

#include "engine/ModuleLoader.h"
#include "modules/ClientEngineInf.h"

class TClientEngineHelper {
  public:
    TClientEngineHelper();
    ~TClientEngineHelper();

    // Drops any engine held, loads the module afresh and creates an engine.
    // False when the module, its export or the engine is missing.
    bool CreateInstance();
    // Closes and releases the engine, then unloads the module.
    void CloseInstance();

    // Null while no engine is held.
    IClientEngine* Engine = nullptr;

  private:
    TModuleLoader<IClientEngine> loader_;
};
