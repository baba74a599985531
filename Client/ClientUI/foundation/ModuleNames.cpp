/*
 * Turns a module's Windows name into the path it is loaded from: AppPath of the mapped file name.
 */
#include "foundation/ModuleNames.h"

#include "foundation/AppPaths.h"

std::string ModulePath(std::string_view windowsName) {
    return AppPath(ModuleFileName(windowsName));
}
