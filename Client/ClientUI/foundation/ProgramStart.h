// Starting another program detached from this one. The program's browser
// engine keeps helper processes that end when the pipes and sockets to this
// process close; a started program that inherited one of those descriptors
// would keep them all alive. So the new program gets none but the standard
// three, in a session of its own.
#pragma once

#include <string>
#include <vector>

// Starts `program` with `arguments`; false when it could not be executed.
bool StartProgramClean(const std::string& program, const std::vector<std::string>& arguments = {});
