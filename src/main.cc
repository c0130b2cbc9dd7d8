#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments = grpaudit::platform::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return grpaudit::RunGrpaudit(static_cast<int>(arguments.size()), pointers.data());
  } catch (...) {
    // Only the set-up of the display and the state, and --help, run outside
    // RunGuarded.
    std::fputs("grpaudit: could not start\n", stderr);
    return 1;
  }
}
