#include "store/string_store.h"

namespace grpaudit {

// Placeholder until the store lands: function 5 succeeds, everything else
// reports "not set up".
void StoreControl(std::int16_t& function, std::int16_t&, std::int32_t&, std::int16_t&,
                  std::int16_t& status) {
  status = function == 5 ? 0 : 3;
}

void StorePut(std::int16_t&, std::int16_t&, std::string&, std::int16_t& status) { status = 3; }

void StoreGet(std::int32_t& length, std::int16_t&, std::int16_t&, std::string&,
              std::int16_t& status) {
  length = 0;
  status = 3;
}

}  // namespace grpaudit
