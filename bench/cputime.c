/* cputime - runs a command and prints the CPU time it used (user plus
 * system, in microseconds) and its peak resident set (KiB) on one line:
 * "USEC KIB". The command's standard output goes to /dev/null; its
 * standard error is left as it is. The exit status is the command's, or
 * 127 when it could not be started, 128+N when signal N ended it. */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: cputime command [argument...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) {
    perror("cputime: fork");
    return 127;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0) {
    perror("cputime: wait4");
    return 127;
  }
  long usec = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000L +
              ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
  printf("%ld %ld\n", usec, ru.ru_maxrss);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
