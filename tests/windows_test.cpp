// The Windows program, cross-built with MinGW-w64, under Wine: a console
// program that needs only Windows' own DLLs, whose diagnostics SDL's shim
// writes into stderr.txt beside the .exe, and which in a real window (SDL's
// windib driver through Wine's X11 driver, on Xvfb) shows the desktop frame
// and ends on Ctrl+C or a close request after the shutdown screen.
//
// SDL's shim opens stderr.txt as a text file, so its line ends are CRLF.
//
// Its SDL 1.2.15, SDL_ttf 2.0.11 and FreeType 2.12.1 are built from the same
// Debian sources as the native libraries, so the frames it flips are the
// native program's, pixel for pixel. What a real window shows is read back
// through Wine and X: there the texts are checked for where they lie.
#include "names.h"
#include "program.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>

using namespace firsttest;
namespace fs = std::filesystem;

namespace {

// The Wine prefix this test shares with others (CTest sets it).
std::string winePrefix() {
  const char *prefix = getenv("FIRSTTEST_WINE_PREFIX");
  if (prefix == nullptr) {
    throw std::runtime_error("FIRSTTEST_WINE_PREFIX is not set");
  }
  return prefix;
}

std::string exePath(bool hooked) {
  return hooked ? FIRSTTEST_WINDOWS_BUILD
             "/tests/windows/firsttest-desktop-hooked.exe"
                : FIRSTTEST_WINDOWS_BUILD "/firsttest-desktop.exe";
}

TEST(WindowsProgram, IsAConsoleProgramNeedingOnlyWindowsOwnDlls) {
  std::string headers =
      commandOutput("x86_64-w64-mingw32-objdump -p " + exePath(false));
  ASSERT_NE(headers.find("Magic\t\t\t020b"), std::string::npos)
      << "not PE32+:\n"
      << headers.substr(0, 2000);
  EXPECT_NE(headers.find("Subsystem\t\t00000003\t(Windows CUI)"),
            std::string::npos)
      << "not a console program";
  const std::set<std::string> windowsOwn = {
      "ADVAPI32.dll", "GDI32.dll", "KERNEL32.dll", "msvcrt.dll",
      "USER32.dll",   "WINMM.dll", "SHELL32.dll",  "ole32.dll"};
  int dlls = 0;
  for (const std::string &line : lines(headers)) {
    size_t at = line.find("DLL Name: ");
    if (at != std::string::npos) {
      ++dlls;
      std::string dll = line.substr(at + 10);
      EXPECT_TRUE(windowsOwn.count(dll)) << "imports " << dll;
    }
  }
  EXPECT_GT(dlls, 0);
}

// SDL_ttf 2.0.11's own code is in a binary: its messages, and for a DLL
// its exports of 2.0.10 and later.
::testing::AssertionResult holdsSdlTtf(const std::string &binary) {
  const std::string text = commandOutput("strings -a " + binary);
  for (const char *message :
       {"Couldn't init FreeType engine", "Text has zero width",
        "Library not initialized"}) {
    if (text.find(message) == std::string::npos) {
      return ::testing::AssertionFailure()
             << binary << " has no \"" << message << "\": not SDL_ttf";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(WindowsProgram, HasSdlTtfLinkedIn) {
  EXPECT_TRUE(holdsSdlTtf(exePath(false)));
}

// A copy of the .exe (or of a whole unpacked package) in a folder of its
// own, run by Wine with the working directory elsewhere: SDL's shim writes
// stderr.txt beside the .exe.
class WineRun {
public:
  WineRun(bool hooked, Options options)
      : WineRun(fs::path(), exePath(hooked), std::move(options)) {}
  WineRun(const fs::path &package, Options options)
      : WineRun(package, fs::path(), std::move(options)) {}

  // Wine's server and desktop outlive the program and keep the display it
  // started with: end them, so that the next run starts afresh.
  ~WineRun() {
    const std::string prefix = "WINEPREFIX=" + winePrefix();
    system((prefix + " wineserver -k; " + prefix + " wineserver -w").c_str());
    fs::remove_all(bin_);
  }
  Process &process() { return *process_; }
  Result finish() { return process_->finish(); }
  // SDL's stderr.txt beside the .exe, or "(none)" when it left none.
  std::string stderrTxt() const {
    fs::path path = bin_ / "stderr.txt";
    return fs::exists(path) ? readFile(path.string()) : "(none)";
  }

private:
  WineRun(const fs::path &package, const fs::path &exe, Options options) {
    bin_ = fs::temp_directory_path() /
           ("firsttest-exe-" + std::to_string(getpid()) + "-" +
            std::to_string(counter_++));
    fs::remove_all(bin_);
    if (package.empty()) {
      fs::create_directories(bin_);
      fs::copy_file(exe, bin_ / "firsttest-desktop.exe");
    } else {
      fs::copy(package, bin_, fs::copy_options::recursive);
    }
    options.target = Target::Desktop;
    options.command = {"wine", (bin_ / "firsttest-desktop.exe").string()};
    options.env.insert(options.env.begin(),
                       {"WINEPREFIX=" + winePrefix(), "WINEDEBUG=-all"});
    // Wine keeps its server's socket below TMPDIR: the program's wine and
    // the wineserver -k that ends it must look in the same place, or the
    // server of a run without a display outlives it and the next run's
    // window cannot be made.
    if (const char *tmp = getenv("TMPDIR")) {
      options.env.push_back(std::string("TMPDIR=") + tmp);
    }
    options.timeoutSeconds = 60;
    process_ = std::make_unique<Process>(options);
  }

  fs::path bin_;
  std::unique_ptr<Process> process_;
  static inline int counter_ = 0;
};

struct Failure {
  const char *name;
  bool hooked;
  Options options;
  std::string stderrTxt;
  int status;
};

void PrintTo(const Failure &row, std::ostream *out) { *out << row.name; }

class WindowsFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(WindowsFailure, LandsInStderrTxtBesideTheExe) {
  const Failure &failure = GetParam();
  WineRun wine(failure.hooked, failure.options);
  Result r = wine.finish();
  EXPECT_EQ(wine.stderrTxt(), failure.stderrTxt);
  EXPECT_EQ(r.status, failure.status) << r.summary();
  EXPECT_EQ(std::count(r.files.begin(), r.files.end(), "stderr.txt"), 0)
      << "stderr.txt belongs beside the .exe, not in the working directory";
}

const Failure failures[] = {
    {"SdlCannotStart",
     false,
     {.env = {"SDL_VIDEODRIVER=no-such-driver"}},
     "Couldn't initialize SDL: No available video device\r\n",
     1},
    {"NoVideoMode",
     true,
     {.env = {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"}},
     "Couldn't set 320x240x16 video mode: no 320x240 display here\r\n",
     2},
    {"NoFontFile", false, {.font = Font::Missing}, "Could not load font", 2},
    {"EmptyFont", false, {.font = Font::Empty}, "Could not load font", 2},
    {"TextFileAsFont",
     false,
     {.font = Font::NotAFont},
     "Could not load font",
     2},
};

INSTANTIATE_TEST_SUITE_P(, WindowsFailure, ::testing::ValuesIn(failures),
                         RowNamed());

// Every pixel outside the text's box has the background colour; inside it
// are at least some pixels of each given colour.
void expectTextOn(const Frame &frame, Uint8 r, Uint8 g, Uint8 b, int boxRight,
                  int boxBottom,
                  const std::vector<std::tuple<Uint8, Uint8, Uint8>> &inks) {
  Uint32 background = frame.map(r, g, b);
  int strays = 0;
  std::string firstStray;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      bool inBox = x >= 8 && x < boxRight && y >= 8 && y < boxBottom;
      if (!inBox && frame.pixel(x, y) != background && strays++ == 0) {
        firstStray = "(" + std::to_string(x) + ", " + std::to_string(y) +
                     ") is " + frame.rgb(x, y);
      }
    }
  }
  EXPECT_EQ(strays, 0) << frame.name() << ": outside the text, " << firstStray;
  for (auto [ir, ig, ib] : inks) {
    EXPECT_GT(countPixels(frame, 8, 8, boxRight, boxBottom, ir, ig, ib), 5)
        << frame.name() << ": no text in (" << int(ir) << ", " << int(ig)
        << ", " << int(ib) << ")";
  }
}

void expectDesktopFrame(const Frame &frame) {
  expectTextOn(frame, 255, 0, 0, 200, 50, {{255, 255, 255}, {0, 0, 0}});
}

TEST(WindowsFrames, TheNativeProgramsFramesThenTheShutdownScreen) {
  WineRun wine(true, {.events = "3:quit"});
  Result r = wine.finish();
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(wine.stderrTxt(), "(none)") << "nothing is written on success";
  ASSERT_EQ(r.frames.size(), 5u) << "3 frames, the one of the request and "
                                    "the shutdown screen";
  const Frame red =
      expectedFrame(r.frames[0], 255, 0, 0, frameTexts(Target::Desktop));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[4], expectedFrame(r.frames[4], 255, 255, 0, shutdownTexts())));
}

const WindowInput inputs[] = {
    {"CtrlCTyped", "ctrl+c"},
    {"WindowClosed", nullptr},
};

// Waits for the program's window and checks that it shows the desktop
// frame; empty when no window came.
std::string windowShowingTheFrame(const XServer &server, WineRun &wine) {
  std::string window =
      server.findWindow("--name '^SDL_app$'", wine.process(), 40);
  if (window.empty()) {
    Result r = wine.finish();
    ADD_FAILURE() << "no window: " << r.summary() << ", stderr.txt "
                  << wine.stderrTxt();
    return "";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  expectDesktopFrame(server.screenshot(window, wine.process().dir()));
  return window;
}

class WindowsWindow
    : public ::testing::TestWithParam<std::tuple<bool, WindowInput>> {};

TEST_P(WindowsWindow, ShowsTheFrameAndEndsAfterTheShutdownScreen) {
  auto [hooked, input] = GetParam();
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WineRun wine(hooked,
               {.env = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=windib",
                        "FIRSTTEST_HOOK_KEEP=2"}});
  std::string window = windowShowingTheFrame(server, wine);
  ASSERT_FALSE(window.empty());

  ASSERT_EQ(server.give(window, input), 0);
  Result r = wine.finish();
  EXPECT_EQ(r.status, 0) << r.summary();
  if (hooked) {
    ASSERT_EQ(r.frames.size(), 2u) << r.summary();
    EXPECT_TRUE(
        sameFrame(r.frames[0], expectedFrame(r.frames[0], 255, 0, 0,
                                             frameTexts(Target::Desktop))));
    EXPECT_TRUE(sameFrame(
        r.frames[1], expectedFrame(r.frames[1], 255, 255, 0, shutdownTexts())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , WindowsWindow,
    ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(inputs)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param) ? "Hooked_" : "Shipped_") +
             std::get<1>(info.param).name;
    });

// The package made against a prefix of DLLs (SDL.dll, SDL_ttf.dll,
// FreeType's): its unpacked folder runs on Windows as it is. The
// build folder is FIRSTTEST_WINDOWS_DLL_BUILD, from the environment if set.
class WindowsPackage : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const char *set = getenv("FIRSTTEST_WINDOWS_DLL_BUILD");
    const fs::path build = set != nullptr ? set : FIRSTTEST_WINDOWS_DLL_BUILD;
    // The package the build is configured to make, not an older one
    // beside it.
    std::smatch name;
    const std::string config = readFile((build / "CPackConfig.cmake").string());
    if (!std::regex_search(
            config, name,
            std::regex("set\\(CPACK_PACKAGE_FILE_NAME \"([^\"]+)\"\\)"))) {
      problem_ = build.string() + " is configured to make no package";
      return;
    }
    const std::vector<fs::path> zips = {build / (name[1].str() + ".zip")};
    std::error_code error;
    if (!fs::exists(zips[0])) {
      problem_ = "no " + zips[0].string() + ": the package " + build.string() +
                 " is configured to make";
      return;
    }
    const fs::path folder = fs::temp_directory_path() /
                            ("firsttest-package-" + std::to_string(getpid()));
    if (!fs::create_directory(folder, error)) {
      problem_ = "cannot make " + folder.string() + " afresh";
      return;
    }
    unpacked_ = folder;
    commandOutput("cd " + unpacked_.string() + " && cmake -E tar xf " +
                  zips[0].string());
    std::vector<fs::path> tops;
    for (const auto &entry : fs::directory_iterator(unpacked_)) {
      tops.push_back(entry.path());
    }
    if (tops.size() != 1) {
      problem_ = zips[0].string() + " holds no one top folder";
      return;
    }
    folder_ = tops[0];
  }
  // Only the folder the suite made itself.
  static void TearDownTestSuite() {
    if (!unpacked_.empty()) {
      fs::remove_all(unpacked_);
    }
  }
  void SetUp() override { ASSERT_EQ(problem_, ""); }
  static inline fs::path unpacked_, folder_;
  static inline std::string problem_;
};

TEST_F(WindowsPackage, HoldsTheProgramItsFontAndTheDllsItNeeds) {
  std::set<std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(folder_)) {
    if (entry.is_regular_file()) {
      files.insert(fs::relative(entry.path(), folder_).string());
    }
  }
  EXPECT_EQ(files, (std::set<std::string>{
                       "firsttest-desktop.exe", "data/arial.ttf", "SDL.dll",
                       "SDL_ttf.dll", "libfreetype-6.dll", "README-SDL.txt",
                       "readme.txt", "LICENSES.txt"}));
  std::string imports =
      commandOutput("x86_64-w64-mingw32-objdump -p " +
                    (folder_ / "firsttest-desktop.exe").string());
  EXPECT_NE(imports.find("DLL Name: SDL.dll"), std::string::npos);
  EXPECT_NE(imports.find("DLL Name: SDL_ttf.dll"), std::string::npos);
}

TEST_F(WindowsPackage, ShipsSdlTtf2011) {
  const std::string dll = (folder_ / "SDL_ttf.dll").string();
  EXPECT_TRUE(holdsSdlTtf(dll));
  EXPECT_NE(commandOutput("x86_64-w64-mingw32-objdump -p " + dll)
                .find("TTF_SetFontHinting"),
            std::string::npos)
      << "SDL_ttf.dll exports nothing SDL_ttf 2.0.10 added";
}

TEST_F(WindowsPackage, WithoutItsFontEndsWithTheFontMessage) {
  WineRun wine(folder_, {.font = Font::Missing});
  Result r = wine.finish();
  EXPECT_EQ(wine.stderrTxt(), "Could not load font");
  EXPECT_EQ(r.status, 2) << r.summary();
}

TEST_F(WindowsPackage, ShowsTheFrameAndEndsNormallyWhenClosed) {
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  WineRun wine(folder_, {.env = {"DISPLAY=" + server.display(),
                                 "SDL_VIDEODRIVER=windib"}});
  std::string window = windowShowingTheFrame(server, wine);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(server.close(window), 0);
  Result r = wine.finish();
  EXPECT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(wine.stderrTxt(), "(none)");
}

} // namespace
