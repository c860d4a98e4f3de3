// An X server of the test process's own (Xvfb) and the few things the tests
// do with windows on it: find one, type into it, ask it to close, take its
// picture.
#pragma once

#include "program.h"

#include <ostream>
#include <string>
#include <sys/types.h>

namespace firsttest {

// What a user does to a window in a table of cases: types keys into it, as
// xdotool names them ("ctrl+c"), or, with no keys, closes it.
struct WindowInput {
  const char *name;
  const char *keys;
};

inline void PrintTo(const WindowInput &row, std::ostream *out) {
  *out << row.name;
}

class XServer {
public:
  XServer();
  ~XServer();
  // ":N", or empty when Xvfb could not be started.
  const std::string &display() const { return display_; }
  // The first mapped window that `xdotool search ARGS` finds in time, or
  // empty; gives up early when the process has ended. Throws, with what it
  // said, when xdotool itself fails.
  std::string findWindow(const std::string &args, Process &process,
                         int seconds = 20) const;
  // Focuses the window and types the keys into it ("ctrl+c"), as xdotool
  // names them; 0 when that worked.
  int type(const std::string &window, const std::string &keys) const;
  // Asks the window to close, as a window manager's close button does.
  int close(const std::string &window) const;
  // Types the input's keys into the window, or closes it; 0 when that
  // worked.
  int give(const std::string &window, const WindowInput &input) const {
    return input.keys != nullptr ? type(window, input.keys) : close(window);
  }
  // Has the server close the connection of the window's client.
  int killClient(const std::string &window) const;
  // Ends the server, and with it every client's connection.
  void stop();
  Frame screenshot(const std::string &window, const std::string &dir) const;

private:
  // Runs a command with DISPLAY set to this server; {W} stands for window.
  int run(std::string command, const std::string &window) const;

  pid_t server_ = -1;
  std::string display_;
};

} // namespace firsttest
