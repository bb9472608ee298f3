// vm_install: the install step behind `make install` and `cmake --install`.
//   vm_install --from BUILD_PROGRAM_DIR --to PREFIX --icon ICON [--version V]
//              [--data-home DIR] [--key-store FILE]
// The data folder and key store default to the user's ($XDG_DATA_HOME or ~/.local/share).
//   vm_install --desktop-entry PROGRAM_DIR FILE
// writes the desktop entry of a program folder (the system package's) to FILE.
#include <cstdio>
#include <cstring>
#include <string>

#include "install/installer.h"
#include "platform/key_store.h"
#include "uninstall/desktop_files.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--desktop-entry") == 0) {
    std::FILE* out = std::fopen(argv[3], "w");
    const std::string text = vm::install::DesktopEntryText(argv[2]);
    const bool written = out && std::fputs(text.c_str(), out) >= 0;
    if (out && std::fclose(out) != 0) return 1;
    return written ? 0 : 1;
  }
  vm::install::TInstallOptions options;
  options.DataHome = vm::uninstall::XdgDataHome();
  options.HomeDir = vm::uninstall::HomeDir();
  options.KeyStoreFile = vm::TIniKeyStore::DefaultFileName();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--from")
      options.SourceDir = value;
    else if (name == "--to")
      options.Prefix = value;
    else if (name == "--icon")
      options.IconFile = value;
    else if (name == "--version")
      options.Version = value;
    else if (name == "--data-home")
      options.DataHome = value;
    else if (name == "--key-store")
      options.KeyStoreFile = value;
    else {
      std::fprintf(stderr, "vm_install: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc % 2 == 0 || options.SourceDir.empty() || options.Prefix.empty() || options.IconFile.empty()) {
    std::fprintf(stderr,
                 "usage: vm_install --from DIR --to PREFIX --icon FILE [--version V] "
                 "[--data-home DIR] [--key-store FILE]\n");
    return 2;
  }
  vm::install::TInstaller installer(options);
  if (!installer.Install()) {
    std::fprintf(stderr, "vm_install: %s\n", installer.LastError().c_str());
    return 1;
  }
  const vm::uninstall::TDesktopFiles desktop = vm::uninstall::TDesktopFiles::In(options.DataHome);
  std::printf("Installed Vidmoor in %s\n  desktop entry %s\n  icon %s\n  remove it with %s/Uninstall\n",
              installer.ProgramDir().c_str(), desktop.Entry.c_str(), desktop.Icon.c_str(),
              installer.ProgramDir().c_str());
  return 0;
}
