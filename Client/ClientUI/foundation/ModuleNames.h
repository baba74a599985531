// Where the outside modules are loaded from; their names and files are in
// modules/ModuleFiles.h.
#pragma once

#include <string>
#include <string_view>

#include "modules/ModuleFiles.h"

// AppPath() of the mapped file name: where the module is loaded from.
std::string ModulePath(std::string_view windowsName);
