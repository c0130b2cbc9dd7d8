#include "driver/store_setup.h"

#include <string_view>

#include "dos/memory_pool.h"
#include "console/console.h"
#include "console/display.h"
#include "driver/driver.h"
#include "driver/error_path.h"
#include "driver/process_end.h"
#include "driver/program_state.h"
#include "store/string_store.h"

namespace grpaudit {
namespace {

constexpr std::int32_t kPoolKept = 16384;
// The shrink asks for one paragraph more than the store's budget: room for
// the header that the block itself takes in the memory arena.
constexpr std::int32_t kBlockHeader = 16;
constexpr std::int16_t kNewsgroupStore = 1;
constexpr std::int16_t kSetUpFunction = 1;
constexpr std::int16_t kHighestIndex = 5000;
constexpr std::string_view kPoolFailure = "Unable to use Setmem";

}  // namespace

void SetUpStore(ProgramState& state) {
  dos::MemoryPool pool(state.platform);
  const std::int32_t size = pool.Size();
  state.storeBudget = size - kPoolKept;
  const std::int32_t after = pool.Change(-(state.storeBudget + kBlockHeader));
  if (after != size - state.storeBudget - kBlockHeader) {
    state.console.MoveTo(22, 30);
    state.console.PrintLine(kPoolFailure);
    state.console.Screen().Complain(kPoolFailure);
    state.exitStatus = kExitFailure;
    ShutDown(state);
  }

  state.storeNumber = kNewsgroupStore;
  state.serviceFunction = kSetUpFunction;
  state.Element = kHighestIndex;
  StoreControl(state.serviceFunction, state.storeNumber, state.storeBudget, state.Element,
               state.ECode);
  if (state.ECode != 0) FinishFailure(state);
}

}  // namespace grpaudit
