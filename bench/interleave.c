/* The bench's own timing loop, for machines without hyperfine: runs each
 * cycle script in turn, round after round, so that a slow spell of a shared
 * machine falls on every script alike, and prints each script's median.
 *
 * Usage: bench_interleave RUNS WARMUP LABEL PREPARE SCRIPT [LABEL PREPARE
 * SCRIPT ...]. PREPARE and SCRIPT are shell scripts run with /bin/sh and
 * standard input, output and error on /dev/null; only SCRIPT is timed.
 * Prints "LABEL,MEDIAN_SECONDS" per script, in the order given. A script
 * that fails ends the loop with status 1. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct Script {
  const char* label;
  const char* prepare;
  const char* cycle;
  double* seconds;
};

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Runs `script` with /bin/sh; gives its wall time, or -1 when it failed. */
static double RunScript(const char* script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = 0; stream <= 2; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                     stream == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  char* const arguments[] = {"sh", (char*)script, NULL};
  const double start = Now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, NULL, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  const double elapsed = Now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

static int Ascending(const void* left, const void* right) {
  const double a = *(const double*)left;
  const double b = *(const double*)right;
  return (a > b) - (a < b);
}

static double Median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, Ascending);
  return count % 2 == 1 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    fprintf(stderr, "usage: bench_interleave RUNS WARMUP LABEL PREPARE SCRIPT...\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  const int warmup = atoi(argv[2]);
  const int count = (argc - 3) / 3;
  if (runs < 1 || warmup < 0) return 2;
  struct Script* scripts = calloc((size_t)count, sizeof *scripts);
  if (scripts == NULL) return 1;
  for (int index = 0; index < count; ++index) {
    scripts[index] = (struct Script){argv[3 + 3 * index], argv[4 + 3 * index], argv[5 + 3 * index],
                                     calloc((size_t)runs, sizeof(double))};
    if (scripts[index].seconds == NULL) return 1;
  }
  for (int round = -warmup; round < runs; ++round) {
    /* Each round starts with another script, so none always follows the
     * same one. */
    const int first = (round + warmup) % count;
    for (int step = 0; step < count; ++step) {
      const struct Script* script = &scripts[(first + step) % count];
      const double elapsed = RunScript(script->prepare) < 0 ? -1 : RunScript(script->cycle);
      if (elapsed < 0) {
        fprintf(stderr, "bench_interleave: %s failed\n", script->label);
        return 1;
      }
      if (round >= 0) script->seconds[round] = elapsed;
    }
  }
  for (int index = 0; index < count; ++index) {
    printf("%s,%.6f\n", scripts[index].label, Median(scripts[index].seconds, runs));
  }
  return 0;
}
