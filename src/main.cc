#include <cstdio>

#include "driver/driver.h"
#include "driver/process_end.h"

int main(int argc, char** argv) {
  try {
    grpaudit::RunGrpaudit(argc, argv);
  } catch (const grpaudit::ProcessEnd& end) {
    return end.status;
  } catch (...) {
    // Only the set-up of the display and the state runs outside RunGuarded.
    std::fputs("grpaudit: could not start\n", stderr);
    return 1;
  }
  return 1;  // RunGrpaudit always ends through ShutDown; never reached.
}
