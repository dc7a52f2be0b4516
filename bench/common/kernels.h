// Both Montgomery kernels timed on one host: on a processor with AVX-512
// IFMA our RSA runs on the vector kernel and OpenSSL on its own AVX-512
// path; most processors our users run have neither, and there our 64-bit
// word kernel meets OpenSSL's BMI2/ADX path.  A bench that passes its rows
// here shows both pairings on an AVX-512 host.
#pragma once
#include <functional>
#include <string>

namespace zdbench {

// The kernel our big-number code runs on now, by name.
std::string kernelName();

// Runs rows(false) on the kernel this host picks, beside OpenSSL on its
// default path; where that is the vector kernel, runs this program again
// with the word kernel forced and OpenSSL held to its BMI2/ADX path
// (OPENSSL_ia32cap masking its AVX-512 bits: libcrypto reads the variable
// once when it starts, so only a new process takes it), where rows(true)
// runs.  Each pass first prints a line naming both sides.  Returns main's
// exit code.
int eachKernel(char** argv, const std::function<void(bool wordPass)>& rows);

}  // namespace zdbench
