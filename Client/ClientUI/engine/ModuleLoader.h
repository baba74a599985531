// The program's one way to hold an object made by an outside module: the
// module is loaded by its Windows name (modules/ModuleFiles.h), stays loaded
// while the object is held, and is unloaded once the object is released.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/ModuleApi.h"
#include "engine/ModuleLibrary.h"
#include "foundation/APIUtils.h"
#include "foundation/ModuleNames.h"

template <typename Interface>
class TModuleLoader {
  public:
    // Looks the factory up in the loaded module and makes the object with one
    // reference for the loader; null when it cannot.
    using Factory = std::function<Interface*(TModuleLibrary&)>;

    // `debugName` names the holder in the debug log: "<name>.Create called",
    // ".CreateInstance successed", ".CloseInstance() successed" and
    // ".Destroy called"; empty writes none.
    explicit TModuleLoader(std::string debugName = {}) : debugName_(std::move(debugName)) {
        Debug("Create called");
    }
    ~TModuleLoader() {
        Drop({}, {});
        Debug("Destroy called");
    }
    TModuleLoader(const TModuleLoader&) = delete;
    TModuleLoader& operator=(const TModuleLoader&) = delete;

    // Loads the module and makes the object, unloading first whatever is
    // still held. Null, with the module unloaded again, when either fails; a
    // module that does not load is logged as "<logTag>: <reason>" unless the
    // tag is empty.
    Interface* Load(std::string_view windowsName, const Factory& make,
                    std::string_view logTag = {}) {
        if (object_ != nullptr || library_.IsOpen())
            Unload();
        if (!library_.Open(ModulePath(windowsName))) {
            if (!logTag.empty())
                WriteLog(std::string(logTag) + ": " + library_.LastError());
            return nullptr;
        }
        object_ = make(library_);
        if (object_ == nullptr) {
            library_.Close();
            return nullptr;
        }
        Debug("CreateInstance successed");
        return object_;
    }

    // Takes the object away from Object() first (a callback during the
    // release must not find it half gone), lets `beforeRelease` see it,
    // releases it, lets `beforeUnload` see the still loaded module, unloads.
    void Unload(const std::function<void(Interface&)>& beforeRelease = {},
                const std::function<void(TModuleLibrary&)>& beforeUnload = {}) {
        Drop(beforeRelease, beforeUnload);
        Debug("CloseInstance() successed");
    }

    // Null while nothing is held.
    Interface* Object() const { return object_; }

  private:
    void Drop(const std::function<void(Interface&)>& beforeRelease,
              const std::function<void(TModuleLibrary&)>& beforeUnload) {
        if (Interface* object = object_) {
            object_ = nullptr;
            if (beforeRelease)
                beforeRelease(*object);
            object->Release();
        }
        if (library_.IsOpen() && beforeUnload)
            beforeUnload(library_);
        library_.Close();
    }
    void Debug(std::string_view event) const {
        if (!debugName_.empty())
            DebugLine(debugName_ + "." + std::string(event));
    }

    std::string debugName_;
    TModuleLibrary library_;
    Interface* object_ = nullptr;
};
