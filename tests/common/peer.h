// Real peers for protocol tests: a server process started by the test on
// loopback and stopped by its pid when the object goes, also when the test
// fails.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace zdtest {

class PeerProcess {
 public:
  // Starts argv[0] with its arguments; its standard output can be read with
  // readLine, its standard error goes to the test's.
  explicit PeerProcess(const std::vector<std::string>& argv);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // One line of the peer's standard output (without its end), waiting at
  // most `seconds`; empty on time-out or end of output.
  std::string readLine(int seconds = 10);
  // Reads lines until one starts with prefix; false at time-out or end.
  // `openssl ocsp -port` says "ACCEPT ..." when it listens: wait for that
  // rather than probing the port, since a connection that sends nothing
  // stalls it.
  bool waitForLine(const std::string& prefix, int seconds = 10);
  void stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int freePort();
// Waits until something accepts connections on 127.0.0.1:port.
bool waitForPort(int port, int seconds = 10);

}  // namespace zdtest
