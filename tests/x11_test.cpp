// Under a real X server (Xvfb): Ctrl+C typed on the keyboard and the window's
// close request end the program after the shutdown screen.
#include "program.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace firsttest;

namespace {

std::string output(const std::string &command) {
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      text += buffer;
    }
    pclose(pipe);
  }
  return text;
}

struct Input {
  const char *name;
  const char *command; // {W} is the window
};

void PrintTo(const Input &row, std::ostream *out) { *out << row.name; }

const Input inputs[] = {
    {"LeftCtrlCTyped", "xdotool windowfocus --sync {W} key ctrl+c"},
    {"RightCtrlCTyped", "xdotool windowfocus --sync {W} key Control_R+c"},
    {"WindowClosed", "{close} {W}"},
};

class X11 : public ::testing::TestWithParam<std::tuple<Target, Input>> {
protected:
  // A server of our own on a display number of our own, so that test
  // processes running side by side never share one; -noreset keeps it
  // accepting clients between the tests.
  static void SetUpTestSuite() {
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) {
      std::string display =
          ":" + std::to_string(100 + (getpid() * 5 + attempt) % 30000);
      server_ = fork();
      if (server_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", display.c_str(), "-noreset", "-screen", "0",
               "640x480x24", "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      for (int i = 0; i < 100 && waitpid(server_, nullptr, WNOHANG) == 0; ++i) {
        if (Display *connection = XOpenDisplay(display.c_str())) {
          XCloseDisplay(connection);
          display_ = display;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start (is it installed?)";
  }
  static void TearDownTestSuite() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  static pid_t server_;
  static std::string display_;
};

pid_t X11::server_ = -1;
std::string X11::display_;

TEST_P(X11, EndsAfterTheShutdownScreen) {
  auto [target, input] = GetParam();
  Options options{target};
  options.env = {"DISPLAY=" + display_, "SDL_VIDEODRIVER",
                 "FIRSTTEST_HOOK_KEEP=2"};
  Process process(options);

  std::string window;
  for (int i = 0; i < 100 && window.empty() && process.running(); ++i) {
    window = output("DISPLAY=" + display_ + " xdotool search --pid " +
                    std::to_string(process.pid()) + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(window.empty())
      << "no window appeared: " << process.finish().summary();
  window = window.substr(0, window.find('\n'));

  std::string command = input.command;
  command.replace(command.find("{W}"), 3, window);
  if (command.find("{close}") == 0) {
    command.replace(0, 7, toolPath("x11_close"));
  }
  ASSERT_EQ(system(("DISPLAY=" + display_ + " " + command).c_str()), 0)
      << command;

  Result r = process.finish();
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.frames.size(), 2u);
  const Frame &last = r.frames.back();
  const Frame &beforeLast = r.frames[r.frames.size() - 2];
  EXPECT_EQ(difference(last, expectedFrame(last, 255, 255, 0, shutdownTexts())),
            "");
  EXPECT_EQ(difference(beforeLast, expectedFrame(beforeLast, 255, 0, 0,
                                                 frameTexts(target))),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    , X11,
    ::testing::Combine(::testing::Values(Target::Handheld, Target::Desktop),
                       ::testing::ValuesIn(inputs)),
    [](const auto &info) {
      return std::string(targetName(std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });

} // namespace
