// What a device build makes: the check that refuses a program the GP2X
// cannot run (scripts/check-device-binary.sh), against an ARMv4T CPU under
// qemu-arm, and the static handheld program as a device build links it, run
// under qemu-arm on Debian's ARMv5TE C library.
#include "hand_over.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <signal.h>

using namespace firsttest;

namespace {

const std::string kCheck =
    FIRSTTEST_SOURCE_DIR "/scripts/check-device-binary.sh";
const std::string kStatic = FIRSTTEST_ARM_STATIC_BUILD "/firsttest";
const std::string kStaticHooked =
    FIRSTTEST_ARM_STATIC_BUILD "/tests/firsttest-hooked";

const std::string kFixtures = FIRSTTEST_FIXTURES "/";
// binutils 2.16's objdump, which shows no mapping symbols, as the post-link
// check of a real GP2X toolchain gets it.
const std::string kBlindObjdump = FIRSTTEST_BLIND_OBJDUMP;

struct Binary {
  std::string name;
  std::string path;
  std::vector<std::string> sysroot; // qemu-arm's -L, for a dynamic program
  int checkStatus;
  std::vector<std::string> reasons; // what the check says, in part
  std::vector<std::string> notSaid;
  int onArmv4tStatus;       // under qemu-arm -cpu ti925t, an ARMv4T
  std::string objdump = {}; // the check's OBJDUMP, if not its own choice
};

void PrintTo(const Binary &row, std::ostream *out) { *out << row.name; }

// Each old-ABI fixture as a GP2X program ships (stripped), and unstripped
// with an objdump that shows no mapping symbols and with the check's own.
std::vector<Binary> oldAbiRows(const std::string &name, const std::string &file,
                               int checkStatus,
                               const std::vector<std::string> &reasons,
                               int onArmv4tStatus) {
  const std::vector<std::string> notSaid = {"EABI", "loader", "ldrd", "blx"};
  const std::string path = kFixtures + file;
  return {
      {name + "Stripped",
       path + ".stripped",
       {},
       checkStatus,
       reasons,
       notSaid,
       onArmv4tStatus},
      {name + "StrippedWithAnObjdumpBlindToMappingSymbols",
       path + ".stripped",
       {},
       checkStatus,
       reasons,
       notSaid,
       onArmv4tStatus,
       kBlindObjdump},
      {name, path, {}, checkStatus, reasons, notSaid, onArmv4tStatus},
      {name + "WithAnObjdumpBlindToMappingSymbols",
       path,
       {},
       checkStatus,
       reasons,
       notSaid,
       onArmv4tStatus,
       kBlindObjdump},
  };
}

std::vector<Binary> binaries() {
  const std::vector<std::string> refused = {
      "the GP2X cannot run this",
      "EABI version 5",
      "instructions newer than the ARM920T's ARMv4T",
      "clz (",
      "blx (",
      "ldrd ("};
  std::vector<Binary> rows = {
      {"OldAbiArmv4tProgram", kFixtures + "oldabi_armv4t", {}, 0, {}, {}, 0},
      {"DynamicEmulationBuild",
       FIRSTTEST_ARM_BUILD "/firsttest",
       {"-L", FIRSTTEST_ARM_SYSROOT},
       1,
       {"the GP2X cannot run this", "EABI version 5",
        "asks for the loader /lib/ld-linux.so.3", "warning: it needs glibc 2.",
        "use the glibc 2.2.5 toolchain"},
       {},
       128 + SIGILL},
      {"StaticEmulationBuild",
       kStatic,
       {},
       1,
       refused,
       {"loader", "glibc"},
       128 + SIGILL},
      {"StaticEmulationBuildStripped",
       kFixtures + "firsttest-static.stripped",
       {},
       1,
       refused,
       {"loader", "glibc"},
       128 + SIGILL},
  };
  // Literal pools that objdump alone would read as ldrd and blx, FPA code
  // (emulated by the GP2X's Linux) beside them, and a real ARMv5 clz.
  for (const std::vector<Binary> &more :
       {oldAbiRows("LiteralPool", "literal_pool", 0, {}, 0),
        oldAbiRows("FpaAfterTheExit", "fpa_after_exit", 0, {}, 0),
        oldAbiRows("ExecutesClz", "clz", 1,
                   {"the GP2X cannot run this",
                    "instructions newer than the ARM920T's ARMv4T: clz (1)"},
                   128 + SIGILL)}) {
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

class DeviceCheck : public ::testing::TestWithParam<Binary> {};

TEST_P(DeviceCheck, AgreesWithAnArmv4tCpu) {
  const Binary &binary = GetParam();
  std::vector<std::string> command = {kCheck, binary.path};
  if (!binary.objdump.empty()) {
    command.insert(command.begin(), {"env", "OBJDUMP=" + binary.objdump});
  }
  Result check = run({.frames = false, .command = command});
  EXPECT_EQ(check.status, binary.checkStatus) << check.out << check.err;
  if (binary.checkStatus == 0) {
    EXPECT_EQ(check.out,
              binary.path + ": an old-ABI ARMv4T program the GP2X can run\n");
  }
  for (const std::string &reason : binary.reasons) {
    EXPECT_NE(check.err.find(reason), std::string::npos)
        << "should say \"" << reason << "\":\n"
        << check.err;
  }
  for (const std::string &unsaid : binary.notSaid) {
    EXPECT_EQ(check.err.find(unsaid), std::string::npos) << check.err;
  }

  std::vector<std::string> qemu = {QEMU_ARM, "-cpu", "ti925t"};
  qemu.insert(qemu.end(), binary.sysroot.begin(), binary.sysroot.end());
  qemu.push_back(binary.path);
  Result onArmv4t = run({.frames = false, .command = qemu});
  EXPECT_EQ(onArmv4t.status, binary.onArmv4tStatus) << onArmv4t.summary();
  if (binary.onArmv4tStatus == 0) {
    EXPECT_EQ(onArmv4t.out, "old ABI, ARMv4T\n");
  }
}

INSTANTIATE_TEST_SUITE_P(, DeviceCheck, ::testing::ValuesIn(binaries()),
                         RowNamed());

// Without section headers (as sstrip leaves a program) the check cannot
// tell code from data: it says so, and removes nothing.
TEST(DeviceCheckUndecided, SaysSoAndRemovesNothing) {
  const std::string copy = ::testing::TempDir() + "no-section-headers";
  std::filesystem::copy_file(kFixtures + "literal_pool.stripped", copy,
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream elf(copy, std::ios::in | std::ios::out | std::ios::binary);
    elf.seekp(0x30); // e_shnum
    elf.write("\0\0", 2);
  }
  Result check =
      run({.frames = false, .command = {kCheck, "--delete-if-rejected", copy}});
  EXPECT_EQ(check.status, 2) << check.err;
  EXPECT_NE(check.err.find("cannot tell its code from its data, so it was "
                           "not checked"),
            std::string::npos)
      << check.err;
  EXPECT_TRUE(std::filesystem::exists(copy)) << "the check removed " << copy;
  std::filesystem::remove(copy);
}

// The static program runs on the ARMv5TE that Debian's armel C library and
// SDL_ttf are built for; its own code is ARMv4T (elf.main.armv4t).
std::vector<std::string> underQemu(const std::string &program) {
  return {FIRSTTEST_ARM_STATIC_BUILD "/run-under-qemu", "", program};
}

TEST(StaticHandheld, WithoutItsFontEndsWithTheFontMessage) {
  Result r = run({.target = Target::Handheld,
                  .font = Font::Missing,
                  .command = underQemu(kStatic)});
  EXPECT_EQ(r.err, "Could not load font");
  EXPECT_EQ(r.status, 2) << r.summary();
}

TEST(StaticHandheld, ShowsItsFramesThenTheShutdownScreen) {
  Result r = run({.target = Target::Handheld,
                  .events = "3:quit",
                  .command = underQemu(kStaticHooked)});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.frames.size(), 5u) << r.summary();
  Frame red =
      expectedFrame(r.frames[0], 255, 0, 0, frameTexts(Target::Handheld));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[4], expectedFrame(r.frames[4], 255, 255, 0, shutdownTexts())));
}

using StaticHandOver = HandOverTest;

// SDL 1.2 turns SIGTERM into its quit event: the shipped program itself
// stops, and hands the device over to the menu.
TEST_F(StaticHandOver, OnAStopRequestTheMenuReplacesTheProcess) {
  Process process({.target = Target::Handheld,
                   .frames = false,
                   .command = underQemu(kStatic),
                   .menu = true});
  // The font stays open while the program runs: by then SDL has started.
  ASSERT_TRUE(process.waitForOpenFile("/arial.ttf"))
      << process.finish().summary();
  kill(process.pid(), SIGTERM);
  pid_t pid = process.pid();
  Result r = process.finish();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
  EXPECT_EQ(r.menu, startedMenu(pid));
}

TEST_F(StaticHandOver, AfterTheShutdownScreenAndAFontFailure) {
  Result stopped = runWithMenu({.target = Target::Handheld,
                                .events = "1:quit",
                                .command = underQemu(kStaticHooked)});
  EXPECT_EQ(stopped.status, 42) << stopped.summary();
  ASSERT_EQ(stopped.frames.size(), 3u) << stopped.summary();
  EXPECT_TRUE(
      sameFrame(stopped.frames[2], expectedFrame(stopped.frames[2], 255, 255, 0,
                                                 shutdownTexts())));
  EXPECT_NE(stopped.menu.find("cwd=/usr/gp2x\n"), std::string::npos)
      << stopped.menu;

  Result noFont = runWithMenu({.target = Target::Handheld,
                               .font = Font::Missing,
                               .command = underQemu(kStatic)});
  EXPECT_EQ(noFont.err, "Could not load font");
  EXPECT_EQ(noFont.status, 42) << noFont.summary();
}

} // namespace

namespace {

// The device package as the menu may start it: from another folder.
// firsttest.gpe starts the stripped program in its own folder, where its
// font is. This machine runs no ARM program by itself, so within the run's
// private mount namespace the packaged program's path leads to qemu-arm
// running it.
class Package : public HandOverTest {
protected:
  void SetUp() override {
    HandOverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(std::filesystem::create_directory(unpacked_))
        << unpacked_ << " is there already";
    made_ = true;
    const std::string zip =
        FIRSTTEST_ARM_STATIC_BUILD "/" FIRSTTEST_DEVICE_PACKAGE ".zip";
    ASSERT_TRUE(std::filesystem::exists(zip)) << "no package: " << zip;
    commandOutput("cd " + unpacked_ + " && " CMAKE_COMMAND " -E tar xf " + zip);
    ASSERT_TRUE(std::filesystem::exists(folder_ + "/firsttest.gpe"))
        << zip << " holds no firsttest.gpe";
    std::filesystem::copy_file(folder_ + "/firsttest",
                               unpacked_ + "/packaged-firsttest");
    // The build's own launcher, without hooks, with the PATH it needs.
    std::ofstream(unpacked_ + "/firsttest-under-qemu")
        << "#!/bin/sh\nPATH=/usr/bin:/bin exec " FIRSTTEST_ARM_STATIC_BUILD
           "/run-under-qemu '' "
        << unpacked_ << "/packaged-firsttest \"$@\"\n";
    std::filesystem::permissions(unpacked_ + "/firsttest-under-qemu",
                                 std::filesystem::perms::owner_all);
  }
  // Only the folder this test made itself.
  void TearDown() override {
    if (made_) {
      std::filesystem::remove_all(unpacked_);
    }
  }
  // The packaged program stands at its own path in the namespace; HOW
  // starts something in the package's folder, "$2".
  std::vector<std::string> start(const std::string &how) const {
    return {"sh",
            "-c",
            "mount --bind \"$1\" \"$2/firsttest\" && " + how,
            "sh",
            unpacked_ + "/firsttest-under-qemu",
            folder_};
  }
  const std::string unpacked_ =
      ::testing::TempDir() + "device-package-" + std::to_string(getpid());
  const std::string folder_ = unpacked_ + "/" FIRSTTEST_DEVICE_PACKAGE;
  bool made_ = false;
};

// How the menu, or a user at a console, may start firsttest.gpe: a
// firmware's busybox need not have dirname, and nor need its PATH.
struct Start {
  const char *name;
  const char *how;
  const char *cwd;
};

void PrintTo(const Start &row, std::ostream *out) { *out << row.name; }

class PackageStart : public Package,
                     public ::testing::WithParamInterface<Start> {};

TEST_P(PackageStart, FindsItsFontInItsOwnFolder) {
  Process process({.target = Target::Handheld,
                   .font = Font::Missing, // where it is started
                   .frames = false,
                   .command = start(GetParam().how),
                   .menu = true,
                   .cwd = GetParam().cwd});
  ASSERT_TRUE(process.waitForOpenFile("/arial.ttf"))
      << process.finish().summary();
  kill(process.pid(), SIGTERM);
  Result r = process.finish();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
}

const Start starts[] = {
    {"ByItsPathFromAnotherFolder", "exec \"$2/firsttest.gpe\"", "elsewhere"},
    {"ByBusyboxWithNoDirnameOnThePath",
     "exec env PATH=/nonexistent /bin/busybox sh \"$2/firsttest.gpe\"",
     "elsewhere"},
    {"ByItsNameAloneInItsFolder",
     "cd \"$2\" && exec env PATH=/nonexistent /bin/busybox sh firsttest.gpe",
     "elsewhere"},
};
INSTANTIATE_TEST_SUITE_P(, PackageStart, ::testing::ValuesIn(starts),
                         [](const auto &info) { return info.param.name; });

// What the script is for: the program itself, started from elsewhere,
// looks for data/ there.
TEST_F(Package, TheProgramAloneLooksForItsFontWhereItIsStarted) {
  Result r = run({.target = Target::Handheld,
                  .font = Font::Missing,
                  .frames = false,
                  .command = start("exec \"$2/firsttest\""),
                  .menu = true,
                  .cwd = "elsewhere"});
  EXPECT_EQ(r.err, "Could not load font");
  EXPECT_EQ(r.status, 42) << r.summary();
}

} // namespace
