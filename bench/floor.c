/* What any program that did grpaudit's work would have to pay for, and
 * nothing more: the benchmark's floor.
 *
 *   floor READ-SIZE LOG                     reads LOG and nothing else, and
 *       prints the number of reads and the seconds spent in them
 *   floor READ-SIZE LOG REPORT-SIZE DIR     reads LOG, looking at every byte
 *       once (memchr for CR), then writes REPORT-SIZE bytes to a new file in
 *       DIR, syncs it and renames it over DIR/FLOOR.RPT
 *
 * LOG is read READ-SIZE bytes at a time, grpaudit's read size, into a
 * page-aligned buffer. It prints the number of CRs, so the search cannot be
 * left out. Exits 1 on any failure. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int fail(const char* what, const char* path) {
  perror(path != NULL ? path : what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fputs("usage: floor READ-SIZE LOG [REPORT-SIZE DIR]\n", stderr);
    return 1;
  }
  const size_t readSize = strtoul(argv[1], NULL, 10);
  const int search = argc == 5;
  if (readSize == 0) return fail("read size", NULL);
  char* buffer = NULL;
  if (posix_memalign((void**)&buffer, 4096, readSize) != 0) return fail("buffer", NULL);

  const int log = open(argv[2], O_RDONLY);
  if (log < 0) return fail("open", argv[2]);
  unsigned long crs = 0, reads = 0;
  double inRead = 0;
  for (;;) {
    struct timespec before, after;
    if (!search) clock_gettime(CLOCK_MONOTONIC, &before);
    const ssize_t got = read(log, buffer, readSize);
    if (got < 0) return fail("read", argv[2]);
    ++reads;
    if (!search) {
      clock_gettime(CLOCK_MONOTONIC, &after);
      inRead += (double)(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    }
    if (got == 0) break;
    if (!search) continue;
    const char* at = buffer;
    const char* end = buffer + got;
    while ((at = memchr(at, '\r', (size_t)(end - at))) != NULL) {
      ++crs;
      ++at;
    }
  }
  close(log);
  if (!search) {
    printf("%lu %.6f\n", reads, inRead);
    return 0;
  }

  const size_t reportSize = strtoul(argv[3], NULL, 10);
  char part[4096], report[4096];
  snprintf(part, sizeof part, "%s/FLOOR.%ld", argv[4], (long)getpid());
  snprintf(report, sizeof report, "%s/FLOOR.RPT", argv[4]);
  char* text = malloc(reportSize + 1);
  if (text == NULL) return fail("report", NULL);
  memset(text, 'x', reportSize);
  const int out = open(part, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) return fail("create", part);
  for (size_t done = 0; done < reportSize;) {
    const ssize_t put = write(out, text + done, reportSize - done);
    if (put < 0) return fail("write", part);
    done += (size_t)put;
  }
  if (fsync(out) != 0) return fail("fsync", part);
  if (close(out) != 0) return fail("close", part);
  if (rename(part, report) != 0) return fail("rename", report);
  printf("%lu\n", crs);
  return 0;
}
