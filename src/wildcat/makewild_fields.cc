/*
 * Both field readers fetch their length or value bytes through one checked accessor, so a position
 * outside the block throws instead of reading stray memory.
 */
#include "wildcat/makewild_fields.h"

#include <stdexcept>

namespace grpaudit {
namespace {

int ByteAt(std::string_view block, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > block.size()) {
    throw std::out_of_range("MAKEWILD.DAT field outside the block");
  }
  return static_cast<unsigned char>(block[static_cast<std::size_t>(position - 1)]);
}

}  // namespace

std::string ReadCountedField(std::string_view block, int position, int maxLength) {
  const int length = ByteAt(block, position);
  if (length == 0 || length > maxLength) return {};
  // The length byte's 1-based position is also the 0-based index of the first character after it.
  return std::string(
      block.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
}

std::int32_t ReadWordField(std::string_view block, int position) {
  return ByteAt(block, position) + 256 * ByteAt(block, position + 1);
}

}  // namespace grpaudit
