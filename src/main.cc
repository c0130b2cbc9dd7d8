#include "driver/driver.h"
#include "driver/process_end.h"

int main(int argc, char** argv) {
  try {
    grpaudit::RunGrpaudit(argc, argv);
  } catch (const grpaudit::ProcessEnd& end) {
    return end.status;
  }
  return 1;  // RunGrpaudit always ends through ShutDown; never reached.
}
