#include "driver/store_setup.h"

#include <string>
#include <string_view>

#include "dos/memory_pool.h"
#include "driver/program_state.h"
#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {
namespace {

constexpr std::int32_t kPoolKept = 16384;
// The shrink asks for one paragraph more than the store's budget: room for
// the header that the block itself takes in the memory arena.
constexpr std::int32_t kBlockHeader = 16;
constexpr std::string_view kPoolFailure = "Unable to use Setmem";

}  // namespace

void SetUpStore(ProgramState& state) {
  dos::MemoryPool pool(state.platform);
  const std::int32_t size = pool.Size();
  const std::int32_t budget = size - kPoolKept;
  const std::int32_t after = pool.Change(-(budget + kBlockHeader));
  if (after != size - budget - kBlockHeader) throw Failure::ServiceLine(std::string(kPoolFailure));

  CheckServiceStatus(StoreControl(state.store, kStoreSetUp, budget, kStoreElements).status,
                     kStoreElements);
}

}  // namespace grpaudit
