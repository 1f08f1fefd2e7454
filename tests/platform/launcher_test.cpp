// The kelvarin: scheme and the launcher icon in a temporary XDG home, read back the way desktops
// read them; the Windows shortcut script as text.
#include "platform/Launcher.h"
#include "platform/Platform.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvarin::platform {
namespace {

using test::ScopedEnv;

// The arguments of an Exec= value as a desktop reads them: the string escapes are undone first, then
// the line is split by its quoting rules, then "%%" becomes "%" and field codes stand for themselves.
std::vector<std::string> read_exec(std::string_view value) {
  // First pass, the string escapes: "\\\\" in the file becomes "\\", and "\\s" a space. An unknown
  // escape yields its second character, and a lone backslash at the end is kept.
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      unescaped.push_back(n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n);
    } else {
      unescaped.push_back(value[i]);
    }
  }
  std::vector<std::string> args;
  std::string arg;
  // in_arg is separate from quoted so that an empty pair of quotes still counts as an argument,
  // while a run of spaces adds none. Inside quotes a backslash takes the next character as it is.
  bool in_arg = false, quoted = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) arg.push_back(unescaped[++i]);
      else if (c == '"') quoted = false;
      else arg.push_back(c);
    } else if (c == '"') {
      quoted = in_arg = true;
    } else if (c == ' ') {
      if (in_arg) args.push_back(arg);
      arg.clear();
      in_arg = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      arg.push_back('%');
      ++i;
      in_arg = true;
    } else {
      arg.push_back(c);
      in_arg = true;
    }
  }
  // The last argument has no space after it to end it, so it is added here.
  if (in_arg) args.push_back(arg);
  return args;
}

TEST(Launcher, ExecLineReadsBackAsTheExactPath) {
  const char* paths[] = {
      "/usr/bin/kelvarin",
      "/home/user/My Programs/kelvarin",
      "/opt/\"quoted\" dir/kelvarin",
      "/opt/it's/kelvarin",
      "/opt/$HOME/`uname`/back\\slash/kelvarin",
      "/opt/100%/kelvarin",
      "/home/\xC3\xBC/\xCE\xBA/kelvarin",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto text = desktop_launcher_text(path, "kelvarin-ff0033");
    ASSERT_TRUE(text.ok());
    auto exec = desktop_entry_value(*text, "Exec");
    ASSERT_TRUE(exec);
    EXPECT_EQ(read_exec(*exec), (std::vector<std::string>{path, "%u"}));
  }
  EXPECT_EQ(*desktop_exec_arg("/usr/bin/kelvarin"), "/usr/bin/kelvarin");
  // Two layers of escaping add up. Quoting puts one backslash before the dollar sign and one
  // before the backslash; the string escapes then double each of them. The dollar sign ends up
  // behind two backslashes, and the single backslash becomes four.
  EXPECT_EQ(*desktop_exec_arg("/a b/$x\\y"), "\"/a b/\\\\$x\\\\\\\\y\"");
  EXPECT_FALSE(desktop_exec_arg("/opt/new\nline").ok());
  EXPECT_FALSE(desktop_exec_arg("/opt/\xff").ok());
  // A launcher is read line by line, so a newline in the icon name would start a second Exec=
  // line.
  EXPECT_FALSE(desktop_launcher_text("/usr/bin/kelvarin", "x\nExec=evil").ok());
}

TEST(Launcher, DefaultApplicationIsSetAndEverythingElseKept) {
  const std::string entry = "x-scheme-handler/kelvarin=kelvarin.desktop";
  // In order: an empty file gains the group; the entry goes at the end of its group, before the
  // blank line; an old default is replaced and its duplicate dropped, even with spaces around the
  // equals sign; the same key in another group stays, and a missing final newline is added; a file
  // already right is unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"", "[Default Applications]\n" + entry + "\n"},
      {"[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\ntext/html=a.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\n" + entry +
           "\n\n[Added Associations]\ntext/html=a.desktop;\n"},
      {"# mine\n[Default Applications]\nx-scheme-handler/kelvarin=other.desktop;\nx-scheme-handler/kelvarin = dup\n",
       "# mine\n[Default Applications]\n" + entry + "\n"},
      {"[Added Associations]\nx-scheme-handler/kelvarin=a.desktop;",
       "[Added Associations]\nx-scheme-handler/kelvarin=a.desktop;\n\n[Default Applications]\n" + entry + "\n"},
      {"[Default Applications]\n" + entry + "\n", "[Default Applications]\n" + entry + "\n"},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    EXPECT_EQ(with_default_application(before, "x-scheme-handler/kelvarin", "kelvarin.desktop"), after);
  }
}

// Points the XDG lookup at a temporary home. With the data and config variables unset, the
// defaults below HOME apply, which are the folders launcher() and mimeapps() name. The system's
// data folders and the desktop's own variables are hidden too, so the machine running the test
// cannot influence the answer. home comes first because exe and the variables are built from it.
class XdgHome : public ::testing::Test {
 protected:
  // Runs xdg-mime as a desktop-less session would.
  std::string query_default() {
    SpawnOptions opts;
    opts.program = "xdg-mime";
    opts.args = {"query", "default", "x-scheme-handler/kelvarin"};
    auto out = run_process(opts, std::chrono::seconds(30));
    EXPECT_TRUE(out.ok());
    return out ? out->out : "";
  }

  fs::path launcher() const { return home / ".local/share/applications/kelvarin.desktop"; }
  fs::path mimeapps() const { return home / ".config/mimeapps.list"; }

  test::TempDir home;
  fs::path exe = home.write("bin/kelvarin", "#!/bin/sh\n");
  ScopedEnv h{"HOME", home.path().string()};
  ScopedEnv d{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv c{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv dirs{"XDG_DATA_DIRS", home.path().string() + "/no-system-dirs"};
  ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
  ScopedEnv session{"DESKTOP_SESSION", std::nullopt};
  ScopedEnv kde{"KDE_FULL_SESSION", std::nullopt};
  ScopedEnv gnome{"GNOME_DESKTOP_SESSION_ID", std::nullopt};
};

TEST_F(XdgHome, RegisteredSchemeIsWhatTheDesktopFinds) {
  ::chmod(exe.c_str(), 0755);
  ASSERT_EQ(query_default(), "");
  ASSERT_TRUE(register_url_scheme(exe).ok());
  EXPECT_EQ(query_default(), "kelvarin.desktop\n");
  auto text = read_file(launcher());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(desktop_entry_value(*text, "MimeType"), "x-scheme-handler/kelvarin;");
  EXPECT_EQ(desktop_entry_value(*text, "Exec"), exe.string() + " %u");

  // A second start writes nothing.
  struct stat before {
  }, after{};
  ::stat(launcher().c_str(), &before);
  ::stat(mimeapps().c_str(), &after);
  // The struct is reused for the launcher below, so this inode is saved first. A file replaced by
  // a new one would show a different inode.
  const auto mimeapps_inode = after.st_ino;
  ASSERT_TRUE(register_url_scheme(exe).ok());
  ::stat(launcher().c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ::stat(mimeapps().c_str(), &after);
  EXPECT_EQ(after.st_ino, mimeapps_inode);
}

TEST_F(XdgHome, MovedProgramIsRegisteredAgainAndKeepsItsIcon) {
  ASSERT_TRUE(register_url_scheme(exe).ok());
  ASSERT_TRUE(update_shortcut_icons(exe, {105, "kelvarin-00bfa5", "<svg/>"}).ok());
  EXPECT_EQ(test::read_text(home / ".local/share/icons/hicolor/scalable/apps/kelvarin-00bfa5.svg"), "<svg/>");

  // The space in the folder name forces quoting, so the Exec value is compared through read_exec()
  // and not as plain text.
  fs::path moved = home.write("new place/kelvarin", "#!/bin/sh\n");
  ASSERT_TRUE(register_url_scheme(moved).ok());
  auto text = read_file(launcher());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(read_exec(*desktop_entry_value(*text, "Exec")), (std::vector<std::string>{moved.string(), "%u"}));
  EXPECT_EQ(desktop_entry_value(*text, "Icon"), "kelvarin-00bfa5");

  EXPECT_FALSE(update_shortcut_icons(moved, {101, "../../escape", "<svg/>"}).ok());
  EXPECT_FALSE(fs::exists(home / ".local/share/icons/escape.svg"));
}

TEST(ShortcutScript, ReadsThePathFromTheEnvironmentNeverFromItsText) {
  std::string script = shortcut_icon_script(105);
  std::vector<std::string> lines;
  // The last line has no newline and is taken to the end of the text. A trailing newline would add
  // an empty eleventh entry and fail the count below.
  for (size_t at = 0; at != std::string::npos;) {
    size_t eol = script.find('\n', at);
    lines.push_back(script.substr(at, eol == std::string::npos ? eol : eol - at));
    at = eol == std::string::npos ? eol : eol + 1;
  }
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "$exe = $env:KELVARIN_EXE");
  // The script holds the variable's name and not the path; of the icon, just the number passed in,
  // 105, appears, with a minus sign.
  EXPECT_EQ(lines[7], "    if ($l.TargetPath -ieq $exe) { $l.IconLocation = \"$exe,-105\"; $l.Save() }");
  EXPECT_EQ(script.back(), '}');
}

}  // namespace
}  // namespace kelvarin::platform
