// A qemu plugin that counts the guest instructions a program executes and
// writes the count to a file at its end, for the benchmark's ARM rows:
//   QEMU_PLUGIN=file=libqemu_insn_count.so,out=PATH qemu-arm PROGRAM
// Each translated block adds its length when it runs, which counts an ARM
// instruction whose condition fails too: it takes its cycle all the same.
extern "C" {
#include <qemu-plugin.h>
}

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;
}

namespace {

uint64_t executed = 0; // the guest has one thread: no lock needed
std::string out;

void onTranslate(qemu_plugin_id_t, qemu_plugin_tb *tb) {
  qemu_plugin_register_vcpu_tb_exec_inline(
      tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, qemu_plugin_tb_n_insns(tb));
}

void onExit(qemu_plugin_id_t, void *) {
  if (FILE *file = fopen(out.c_str(), "w")) {
    fprintf(file, "%llu\n", static_cast<unsigned long long>(executed));
    fclose(file);
  }
}

} // namespace

extern "C" QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id,
                                                      const qemu_info_t *,
                                                      int argc, char **argv) {
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0) {
      out = argv[i] + 4;
    }
  }
  if (out.empty()) {
    fprintf(stderr, "qemu_insn_count: give it out=PATH\n");
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
  qemu_plugin_register_atexit_cb(id, onExit, nullptr);
  return 0;
}
