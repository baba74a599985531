/*
 * Builds the client's shared resources when a TgResModule is constructed and releases them when it
 * is destroyed. The constructor fixes the program folder, makes the first instance the global
 * gResModule and runs DataModuleCreate. That method installs an exception handler on the
 * application, opens the resource pack, loads the skins, runs the catalogue hook, reads the filter
 * words and fills the image lists. Any exception there goes to ReportFailure instead of leaving
 * the constructor. DataModuleDestroy undoes the pack, the catalogues and the handler, and the
 * catalogue hooks must be set before construction to be run.
 */
#include "foundation/ResModule.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "foundation/APIUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/ChatApplication.h"
#include "foundation/Globals.h"
#include "foundation/ModuleNames.h"

// Set by the first module constructed and cleared only by that module's destructor; later
// instances leave it alone.
TgResModule* gResModule = nullptr;

namespace {

// Function-local statics, so SetCatalogueHooks works even before any module exists; an empty
// function means no catalogues are made.
std::function<void()>& CreateCatalogues() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& DestroyCatalogues() {
    static std::function<void()> hook;
    return hook;
}

// Existence is tested by opening the file for reading, so a file that exists but cannot be read
// counts as missing and its loader is skipped.
bool FileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// One word per line, bytes kept as they are (GBK); line ends of either kind
// are stripped and empty lines skipped.
std::vector<std::string> ReadWordList(const std::string& path) {
    std::vector<std::string> words;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Example: "abc\r\n\r\nxyz" gives the lines "abc\r", "\r" and "xyz"; stripping leaves "abc",
    // "" and "xyz", and the empty one is dropped.
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (!line.empty()) {
            words.push_back(line);
        }
    }
    return words;
}

}  // namespace

// Both hooks are replaced at once. The destroy hook is looked up at teardown, so a module created
// earlier calls whichever destroy hook is set then.
void TgResModule::SetCatalogueHooks(std::function<void()> create, std::function<void()> destroy) {
    CreateCatalogues() = std::move(create);
    DestroyCatalogues() = std::move(destroy);
}

TgResModule::TgResModule(std::string appDir, QObject* parent)
    : QObject(parent), appDirOverride_(std::move(appDir)) {
    // "/opt/app" becomes "/opt/app/" so relative names can be appended; an empty value means the
    // program folder is used.
    if (!appDirOverride_.empty() && appDirOverride_.back() != '/') {
        appDirOverride_ += '/';
    }
    if (gResModule == nullptr) {
        gResModule = this;
    }
    DataModuleCreate();
}

TgResModule::~TgResModule() {
    DataModuleDestroy();
    if (gResModule == this) {
        gResModule = nullptr;
    }
}

void TgResModule::DataModuleCreate() {
    try {
        UserLineType = 0;
        if (auto* app = TChatApplication::Instance()) {
            // The handler captures this, which is why DataModuleDestroy clears it.
            app->SetExceptionHandler([this](const std::string& m) { appEventException(m); });
        }
        // Set before any AppPath or ModulePath call below, since those resolve against AppDir.
        AppDir = appDirOverride_.empty() ? ProgramFolder() : appDirOverride_;

        resDll_ = std::make_unique<TResDLL>(ModulePath(kResourceModule));
        // ResDll is only a view; resDll_ owns the reader.
        ResDll = resDll_.get();

        if (const std::string skin1 = AppPath("SkinRes/Default/skin1.skn"); FileExists(skin1)) {
            // Only skin1 is applied to the application, and only when it loads.
            if (skinData1.LoadFromFile(skin1, QStringLiteral("/skin1"))) {
                skinData1.ApplyToApplication();
            }
        }
        if (const std::string skin2 = AppPath("SkinRes/Default/skin2.skn"); FileExists(skin2)) {
            skinData2.LoadFromFile(skin2, QStringLiteral("/skin2"));
        }

        if (CreateCatalogues()) {
            CreateCatalogues()();
            // Recorded only after the hook returns, so a throwing create hook is never paired with
            // the destroy hook.
            cataloguesCreated_ = true;
        }

        // Cleared first, so a missing Filter.txt leaves the list empty rather than keeping an
        // older one.
        FilterWords.clear();
        if (const std::string filter = AppPath("Filter.txt"); FileExists(filter)) {
            FilterWords = ReadWordList(filter);
        }

        FaceList.SetBkColor(QColorFromTColor(kFaceListBkColor));
        ResDll->LoadImageStrip(imgLstUserOrder, "UserLevel", "BMP");
        // Consumers index order icons after the level icons.
        ResDll->LoadImageStrip(imgLstUserOrder, "UserOrder", "BMP");
        ResDll->LoadImageStrip(imgLstNavigation, "HallNavigation", "BMP");
        ResDll->LoadImageStrip(imgLstMicro, "MicroType", "BMP");
        ResDll->LoadImageStrip(FaceList, "UserHead", "BMP");
        // The manager badge the user list draws beside privileged users.
        ResDll->LoadPng(pngUserList, "UserListBadge", "PNG");
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("Unknown exception");
    }
}

// With no application the message is only logged.
void TgResModule::ReportFailure(const std::string& message) {
    if (auto* app = TChatApplication::Instance()) {
        app->HandleException(message);
    } else {
        appEventException(message);
    }
}

void TgResModule::DataModuleDestroy() {
    // The global is cleared only while it still points at this module's reader.
    if (ResDll == resDll_.get()) {
        ResDll = nullptr;
    }
    resDll_.reset();
    if (cataloguesCreated_ && DestroyCatalogues()) {
        DestroyCatalogues()();
    }
    cataloguesCreated_ = false;
    // The handler refers to this object; the default logs the same way.
    if (auto* app = TChatApplication::Instance()) {
        app->SetExceptionHandler({});
    }
}

void TgResModule::appEventException(const std::string& message) {
    WriteLog(message);
}
