#include "xserver.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace firsttest {

// A display number of our own, so that test processes running side by side
// never share a server; -noreset keeps it accepting clients between tests.
// Now and then a fresh Xvfb never accepts its first connection: such a server
// is ended and another started, on another display.
XServer::XServer() {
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
    for (int i = 0; i < 200 && waitpid(server_, nullptr, WNOHANG) == 0; ++i) {
      if (Display *connection = XOpenDisplay(display.c_str())) {
        XCloseDisplay(connection);
        display_ = display;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display_.empty()) {
      stop();
    }
  }
}

XServer::~XServer() { stop(); }

void XServer::stop() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
  }
}

std::string XServer::findWindow(const std::string &args, Process &process,
                                int seconds) const {
  const std::string command =
      "DISPLAY=" + display_ + " xdotool search --onlyvisible " + args + " 2>&1";
  for (int i = 0; i < seconds * 10 && process.running(); ++i) {
    // xdotool prints one window id a line, and ends with 1 when it found
    // none; anything else is the tool failing, which no wait mends.
    std::string output;
    int status = -1;
    if (FILE *pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
      }
      status = pclose(pipe);
    }
    const bool ids =
        output.find_first_not_of("0123456789\n") == std::string::npos;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 || !ids) {
      throw std::runtime_error(
          "xdotool search failed (" +
          (WIFEXITED(status)
               ? "exit status " + std::to_string(WEXITSTATUS(status))
               : "wait status " + std::to_string(status)) +
          "): " + output);
    }
    if (!output.empty()) {
      return output.substr(0, output.find('\n'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

int XServer::run(std::string command, const std::string &window) const {
  for (size_t at; (at = command.find("{W}")) != std::string::npos;) {
    command.replace(at, 3, window);
  }
  return system(("DISPLAY=" + display_ + " " + command).c_str());
}

int XServer::type(const std::string &window, const std::string &keys) const {
  return run("xdotool windowfocus --sync {W} key " + keys, window);
}

int XServer::close(const std::string &window) const {
  return run(toolPath("x11_close") + " {W}", window);
}

int XServer::killClient(const std::string &window) const {
  return run("xdotool windowkill {W}", window);
}

Frame XServer::screenshot(const std::string &window,
                          const std::string &dir) const {
  std::string path = dir + "/screenshot.bmp";
  if (run("import -window {W} BMP3:" + path, window) != 0) {
    throw std::runtime_error("no screenshot of window " + window);
  }
  SDL_Surface *loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) {
    throw std::runtime_error("cannot read " + path);
  }
  // At the display's 16-bit precision, like the frames the programs flip.
  SDL_Surface *like = displayFormatSurface();
  SDL_Surface *converted =
      SDL_ConvertSurface(loaded, like->format, SDL_SWSURFACE);
  SDL_FreeSurface(like);
  SDL_FreeSurface(loaded);
  return Frame(converted, "screenshot");
}

} // namespace firsttest
