/* The floor of an add or a restore: the file requests that tileswap makes
 * for "A" and "R" in a game folder, in the same order and with the same
 * flags, and nothing else: no screen, no terminal set-up, no signal
 * handlers, no C++ runtime. The bench times tileswap against it, so what
 * tileswap costs beyond this is the price of everything but the moves.
 *
 * The requests, per copy: probe the names (a stat, and a listing of the
 * folder when the exact spelling is missing, as the case-blind matching
 * needs), open the source and the target (a new backup is created under
 * its temporary name), 260 reads of 1024 bytes each followed by a write of
 * what was read, close the source; then either stamp, sync, close, rename
 * and sync the folder (the backup), or stamp with 1996-04-19 13:30:30
 * local time, sync and close (the archive).
 *
 * Usage: tileswap_floor A|R, in the game folder. Status 0 when done, 1 when
 * a file is missing, 3 when a request failed. */
#define _POSIX_C_SOURCE 200809L

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { kBlockSize = 1024, kBlockCount = 260 };
static const off_t kRegionStart = (off_t)15872 * kBlockSize;

static const char kArchive[] = "DUKE3D.GRP";
static const char kImpData[] = "TILESWAP.DA1";
static const char kBackup[] = "TILESWAP.DA2";
static const char kStagedBackup[] = "TILESWAP.DA2.partial";

static int Fail(const char* what, const char* name) {
  fprintf(stderr, "tileswap_floor: %s %s: %s\n", what, name, strerror(errno));
  return 3;
}

static int IsOrdinaryFile(const char* name) {
  struct stat status;
  return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

/* Whether the folder holds the file in any spelling: the exact one is
 * asked for first; only a miss costs a listing. */
static int FileExists(const char* name) {
  if (IsOrdinaryFile(name)) return 1;
  DIR* folder = opendir(".");
  if (folder == NULL) return 0;
  int found = 0;
  for (const struct dirent* entry = readdir(folder); entry != NULL && !found;
       entry = readdir(folder)) {
    found = strcmp(entry->d_name, name) != 0 && strcasecmp(entry->d_name, name) == 0 &&
            IsOrdinaryFile(entry->d_name);
  }
  closedir(folder);
  return found;
}

/* Opens an existing file as tileswap does: its name probed once more, never
 * blocking on a FIFO while opening, blocking again once it is known to be an
 * ordinary file. */
static int OpenExisting(const char* name) {
  if (!IsOrdinaryFile(name)) return -1;
  const int file = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return -1;
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return -1;
  }
  const int flags = fcntl(file, F_GETFL);
  if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(file);
    return -1;
  }
  return file;
}

static int CreateStaged(void) {
  if (unlink(kStagedBackup) != 0 && errno != ENOENT) return -1;
  return open(kStagedBackup, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

/* 260 blocks, one read and one write each, one block held at a time. */
static int Copy(int source, off_t source_start, int target, off_t target_start) {
  static char block[kBlockSize];
  for (off_t number = 0; number < kBlockCount; ++number) {
    const ssize_t got = pread(source, block, sizeof block, source_start + number * kBlockSize);
    if (got < 0) return -1;
    const ssize_t put = pwrite(target, block, (size_t)got, target_start + number * kBlockSize);
    if (put != got) return -1;
  }
  return 0;
}

static int Stamp(int file, time_t modified, int now) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = now ? 0 : modified;
  times[1].tv_nsec = now ? UTIME_NOW : 0;
  return futimens(file, times);
}

static time_t FrozenInstant(void) {
  struct tm frozen;
  memset(&frozen, 0, sizeof frozen);
  frozen.tm_year = 96;
  frozen.tm_mon = 3;
  frozen.tm_mday = 19;
  frozen.tm_hour = 13;
  frozen.tm_min = 30;
  frozen.tm_sec = 30;
  frozen.tm_isdst = -1;
  return mktime(&frozen);
}

static int CloseArchiveFrozen(int archive) {
  if (Stamp(archive, FrozenInstant(), 0) != 0 || fsync(archive) != 0) return -1;
  return close(archive);
}

static int Backup(void) {
  const int archive = OpenExisting(kArchive);
  if (archive < 0) return Fail("open", kArchive);
  const int staged = CreateStaged();
  if (staged < 0) return Fail("create", kStagedBackup);
  if (Copy(archive, kRegionStart, staged, 0) != 0) return Fail("copy", kStagedBackup);
  if (close(archive) != 0) return Fail("close", kArchive);
  if (Stamp(staged, 0, 1) != 0 || fsync(staged) != 0 || close(staged) != 0) {
    return Fail("close", kStagedBackup);
  }
  if (rename(kStagedBackup, kBackup) != 0) return Fail("rename", kStagedBackup);
  const int folder = open(".", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0) return Fail("sync", ".");
  return 0;
}

/* Copies `source` from its first byte into the archive's region. */
static int IntoArchive(const char* source_name) {
  const int source = OpenExisting(source_name);
  if (source < 0) return Fail("open", source_name);
  const int archive = OpenExisting(kArchive);
  if (archive < 0) return Fail("open", kArchive);
  if (Copy(source, 0, archive, kRegionStart) != 0) return Fail("copy", kArchive);
  if (close(source) != 0) return Fail("close", source_name);
  if (CloseArchiveFrozen(archive) != 0) return Fail("close", kArchive);
  return 0;
}

static int Add(void) {
  if (!FileExists(kImpData) || !FileExists(kArchive)) return 1;
  if (!FileExists(kBackup)) {
    const int failure = Backup();
    if (failure != 0) return failure;
  }
  return IntoArchive(kImpData);
}

static int Restore(void) {
  if (!FileExists(kBackup) || !FileExists(kArchive)) return 1;
  return IntoArchive(kBackup);
}

int main(int argc, char** argv) {
  if (argc == 2 && (argv[1][0] == 'A' || argv[1][0] == 'a')) return Add();
  if (argc == 2 && (argv[1][0] == 'R' || argv[1][0] == 'r')) return Restore();
  fprintf(stderr, "usage: tileswap_floor A|R\n");
  return 2;
}
