// An X server of the test process's own (Xvfb) and the few things the tests
// do with windows on it: find one, type into it, ask it to close, take its
// picture.
#pragma once

#include "program.h"

#include <string>
#include <sys/types.h>

namespace firsttest {

class XServer {
public:
  XServer();
  ~XServer();
  // ":N", or empty when Xvfb could not be started.
  const std::string &display() const { return display_; }
  // The first mapped window that `xdotool search ARGS` finds in time, or
  // empty; gives up early when the process has ended.
  std::string findWindow(const std::string &args, Process &process,
                         int seconds = 20) const;
  // Runs a command with DISPLAY set to this server; {W} stands for window.
  int run(std::string command, const std::string &window) const;
  Frame screenshot(const std::string &window, const std::string &dir) const;

private:
  pid_t server_ = -1;
  std::string display_;
};

} // namespace firsttest
