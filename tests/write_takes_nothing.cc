// Put under a run of the program with LD_PRELOAD: every write to standard
// output takes nothing and returns 0, as a terminal whose driver has no
// room and never says so. Other descriptors are written as usual.

#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  if (fd == STDOUT_FILENO && size > 0) return 0;
  return real(fd, data, size);
}
