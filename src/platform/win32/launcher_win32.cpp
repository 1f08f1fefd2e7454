// The program in the Windows shell: the kelvarin: scheme in the current user's registry classes and
// the icons of the user's shortcuts. The registry tool and PowerShell are started from the System32
// folder by full path, never found through the search path.
#include "platform/Launcher.h"
#include "platform/Platform.h"
#include "platform/win32/WinUtil.h"

#include <shlobj.h>

namespace kelvarin::platform {

namespace {

constexpr auto kToolLimit = std::chrono::minutes(2);

Result<fs::path> system_folder() {
  std::wstring buf(MAX_PATH, L'\0');
  UINT n = ::GetSystemDirectoryW(buf.data(), static_cast<UINT>(buf.size()));
  if (n == 0 || n >= buf.size()) return win::win_error("find the system folder");
  buf.resize(n);
  return fs::path(buf);
}

// Runs the registry tool without a console window; true when it exited with code 0.
bool run_reg_command(const fs::path& reg, std::vector<std::string> args) {
  SpawnOptions opts;
  opts.program = reg;
  opts.args = std::move(args);
  auto out = run_process(opts, kToolLimit);
  return out && out->exit_code == 0;
}

}  // namespace

Status register_url_scheme(const fs::path& exe) {
  if (exe.empty()) return Error("register the link scheme: the program's path is unknown");
  KEL_TRY(fs::path system, system_folder());
  const fs::path reg = system / L"reg.exe";
  const std::string path = path_to_utf8(exe);
  const std::string key = "HKCU\\Software\\Classes\\kelvarin";
  const std::string command_key = key + "\\shell\\open\\command";
  // Registered once: an existing command (even for another path) is left alone. The command key is
  // written last, so an interrupted registration is redone from the start next time.
  if (run_reg_command(reg, {"query", command_key, "/ve"})) return {};
  if (!run_reg_command(reg, {"add", key, "/ve", "/d", "URL:Kelvarin", "/f"}) ||
      !run_reg_command(reg, {"add", key, "/v", "URL Protocol", "/d", "", "/f"}) ||
      !run_reg_command(reg, {"add", key + "\\DefaultIcon", "/ve", "/d", path + ",0", "/f"}) ||
      !run_reg_command(reg, {"add", command_key, "/ve", "/d", "\"" + path + "\" \"%1\"", "/f"}))
    return Error("register the link scheme: the registry tool failed");
  return {};
}

Status update_shortcut_icons(const fs::path& exe, const ShortcutIcon& icon) {
  KEL_TRY(fs::path system, system_folder());
  SpawnOptions opts;
  opts.program = system / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
  opts.args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
               "Bypass",     "-Command",        shortcut_icon_script(icon.resource_id)};
  opts.env = {{std::string(kShortcutExeVariable), path_to_utf8(exe)}};
  KEL_TRY(auto out, run_process(opts, kToolLimit));
  if (out.exit_code != 0) return Error(fmt::format("update shortcut icons: PowerShell exited with {}", out.exit_code));
  ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);  // redraw the icons
  return {};
}

}  // namespace kelvarin::platform
