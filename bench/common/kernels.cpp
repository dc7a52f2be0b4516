/*
 * Runs a benchmark's rows on the kernel in use and, if that is the vector one, a second time in a
 * child process. The child executes the same program with the same arguments, and an environment
 * variable tells it to take the word pass and return, so it starts no further child.
 */
#include "common/kernels.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/bn/montifma.h"
#include "engine/bn/montword.h"

namespace zdbench {

namespace {

// AVX512F, AVX512DQ, AVX512IFMA, AVX512BW and AVX512VL in the word of
// OPENSSL_ia32cap that carries cpuid leaf 7's EBX; the first word is kept.
constexpr const char* kOpensslWithoutAvx512 = "~0x0:~0xC0230000";
constexpr const char* kWordPassVariable = "ZD_BENCH_WORD_PASS";

}  // namespace

std::string kernelName() {
  if (zd::bn::ifmaKernel()) return "AVX-512 IFMA vectors";
  return zd::bn::adxKernel() ? "64-bit words, mulx/adcx/adox" : "64-bit words, portable";
}

int eachKernel(char** argv, const std::function<void(bool wordPass)>& rows) {
  if (std::getenv(kWordPassVariable)) {
    // Must precede kernelName() and the rows, which depend on the kernel chosen here.
    zd::bn::setIfmaKernel(false);
    std::printf("== our kernel: %s; OpenSSL held to BMI2/ADX (OPENSSL_ia32cap=%s)\n", kernelName().c_str(),
                std::getenv("OPENSSL_ia32cap") ? std::getenv("OPENSSL_ia32cap") : "");
    rows(true);
    return 0;
  }
  std::printf("== our kernel: %s; OpenSSL on its default path\n", kernelName().c_str());
  rows(false);
  if (!zd::bn::ifmaKernel()) return 0;
  // Buffered lines would otherwise land after the child's output when stdout is a file or pipe.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("OPENSSL_ia32cap", kOpensslWithoutAvx512, 1);
    setenv(kWordPassVariable, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
  // A child ended by a signal has no exit code and is reported as 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace zdbench
