#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct CommandResult {
    int status = -1;       // exit status, -1 when the program could not run or was killed
    std::string output;    // standard output
    std::string errors;    // standard error
    bool missing = false;  // the program is nowhere on PATH
    bool succeeded() const { return status == 0; }
};

// Runs a program (found on PATH) with its arguments, never through a shell, feeding `input`
// on its standard input, and waits for it.
CommandResult runCommand(const std::vector<std::string>& arguments, std::string_view input = {});

}  // namespace kestrova
