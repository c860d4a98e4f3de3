// The exit handler: what each target releases, and the handheld's hand-over
// to the device's menu program, which a stand-in plays inside a private
// mount namespace (the host's /usr is never touched).
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace firsttest;

namespace {

constexpr const char *kMenu = "/usr/gp2x/gp2xmenu";

TEST(Teardown, DesktopReleasesTheFontSdlTtfAndSdl) {
  Result r = run({Target::Desktop, "1:quit"});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(
      r.calls({"flip", "TTF_CloseFont", "TTF_Quit", "SDL_Quit"}),
      (std::vector<std::string>{"flip 1", "flip 2", "flip 3", "TTF_CloseFont",
                                "TTF_Quit", "SDL_Quit"}));
}

TEST(Teardown, HandheldWithoutTheMenuProgramEndsWithItsStatus) {
  if (std::filesystem::exists(kMenu)) {
    GTEST_SKIP() << kMenu << " exists on this machine";
  }
  Result normal = run({Target::Handheld, "1:quit"});
  EXPECT_EQ(normal.status, 0) << normal.summary();
  EXPECT_EQ(normal.calls({"TTF_CloseFont", "TTF_Quit", "SDL_Quit"}),
            (std::vector<std::string>{"TTF_CloseFont", "TTF_Quit"}))
      << "the handheld leaves SDL running for the menu program";

  Result noFont = run({.target = Target::Handheld, .font = Font::Missing});
  EXPECT_EQ(noFont.status, 2) << noFont.summary();
  EXPECT_EQ(noFont.err, "Could not load font");
}

// Runs the program where /usr/gp2x/gp2xmenu is the menu stand-in: /usr gets
// an overlay whose upper layer is a tmpfs, in a mount namespace of its own.
// The probe only checks that such a namespace can be had.
const char *kWithMenu = R"(set -e
mkdir ns
mount -t tmpfs firsttest-ns ns
mkdir ns/upper ns/work
mount -t overlay overlay -o lowerdir=/usr,upperdir=ns/upper,workdir=ns/work /usr
mkdir -p /usr/gp2x
[ "$1" = probe ] && exit 7
cp "$FIRSTTEST_MENU_STUB" /usr/gp2x/gp2xmenu
exec "$@")";

// Root gets a mount namespace as it is; other users in a user namespace of
// their own, where the kernel allows it.
std::vector<std::string> withMenu(std::vector<std::string> then) {
  std::vector<std::string> prefix = {"unshare", "--mount", "--propagation",
                                     "private"};
  if (geteuid() != 0) {
    prefix.insert(prefix.begin() + 1, {"--user", "--map-root-user"});
  }
  prefix.insert(prefix.end(), {"sh", "-c", kWithMenu, "sh"});
  prefix.insert(prefix.end(), then.begin(), then.end());
  return prefix;
}

class HandOver : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Options probe{Target::Handheld};
    probe.prefix = withMenu({"probe"});
    probeStatus_ = run(probe).status;
  }
  void SetUp() override {
    if (probeStatus_ != 7 && getenv("FIRSTTEST_REQUIRE_NAMESPACE") != nullptr) {
      FAIL() << "no private mount namespace, and CI needs the hand-over tested";
    }
    if (probeStatus_ != 7) {
      GTEST_SKIP() << "no private mount namespace with an overlay on /usr "
                      "here; the hand-over is not tested";
    }
  }
  static Result runWithMenu(Options options) {
    options.prefix = withMenu({});
    options.env.push_back("FIRSTTEST_MENU_STUB=" + toolPath("menu_stub"));
    options.env.push_back("FIRSTTEST_MENU_MARK=kept");
    return run(options);
  }
  static int probeStatus_;
};

int HandOver::probeStatus_ = -1;

std::string startedMenu(pid_t pid) {
  return "pid=" + std::to_string(pid) +
         "\ncwd=/usr/gp2x\nargc=1\nargv[0]=/usr/gp2x/gp2xmenu\nmark=kept\n";
}

TEST_F(HandOver, AfterTheShutdownScreenTheMenuReplacesTheProcess) {
  Result r = runWithMenu({Target::Handheld, "1:quit"});
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
  EXPECT_EQ(r.menu, startedMenu(r.pid()))
      << "same process, in /usr/gp2x, its path as its only argument, the "
         "environment kept";
  EXPECT_FALSE(r.logged("SDL_Quit")) << "SDL is not quit before the hand-over";
  EXPECT_TRUE(r.logged("TTF_Quit"));
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_EQ(difference(r.frames[2], expectedFrame(r.frames[2], 255, 255, 0,
                                                  shutdownTexts())),
            "");
}

struct FailedStart {
  const char *name;
  Options options;
  std::string err;
  bool menuStarts;
};

void PrintTo(const FailedStart &row, std::ostream *out) { *out << row.name; }

class HandOverAfterFailure : public HandOver,
                             public ::testing::WithParamInterface<FailedStart> {
};

TEST_P(HandOverAfterFailure, StartsTheMenuOnlyOnceTheHandlerIsRegistered) {
  const FailedStart &failed = GetParam();
  Result r = runWithMenu(failed.options);
  EXPECT_EQ(r.err, failed.err);
  if (failed.menuStarts) {
    EXPECT_EQ(r.status, 42) << r.summary();
    EXPECT_EQ(r.menu, startedMenu(r.pid()));
  } else {
    EXPECT_EQ(r.status, 1) << r.summary();
    EXPECT_EQ(r.menu, "") << "the menu program must not start";
  }
}

const FailedStart failedStarts[] = {
    {"NoFont",
     {.target = Target::Handheld, .font = Font::Missing},
     "Could not load font",
     true},
    {"BrokenFont",
     {.target = Target::Handheld, .font = Font::NotAFont},
     "Could not load font",
     true},
    {"NoVideoMode",
     {.target = Target::Handheld,
      .env = {"FIRSTTEST_HOOK_FAIL=SDL_SetVideoMode"}},
     "Couldn't set 320x240x16 video mode: no 320x240 display here\n",
     true},
    {"SdlCannotStart",
     {.target = Target::Handheld, .env = {"SDL_VIDEODRIVER=no-such-driver"}},
     "Couldn't initialize SDL: " + unknownVideoDriverError() + "\n",
     false},
};

INSTANTIATE_TEST_SUITE_P(, HandOverAfterFailure,
                         ::testing::ValuesIn(failedStarts), RowNamed());

TEST_F(HandOver, TheDesktopNeverStartsTheMenu) {
  Result r = runWithMenu({Target::Desktop, "1:quit"});
  EXPECT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.menu, "");
  EXPECT_TRUE(r.logged("SDL_Quit"));
}

} // namespace
