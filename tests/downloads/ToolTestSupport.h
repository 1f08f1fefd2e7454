#pragma once
// Stand-in tools for the tool tests: small shell scripts in temporary folders that answer like yt-dlp
// or FFmpeg would, fail, or never end, and leave a line in a log each time they run.

#include "ScopedEnv.h"
#include "TempDir.h"

#include "downloads/ToolLocation.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvarin::test {

namespace fs = std::filesystem;

// A runnable script at `path` with the body after "#!/bin/sh".
inline fs::path write_script(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body << "\n";
  }
  ::chmod(path.c_str(), 0755);
  return path;
}

// Lines of the log the stand-ins append to (one line per run).
inline int count_lines(const fs::path& log) {
  std::istringstream in(read_text(log));
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// A data folder, a program folder and a PATH folder of their own, with a fresh locator over them
// (short probe limits) and settings that persist nothing.
struct ToolWorld {
  TempDir dir;
  fs::path data = dir / "data";
  fs::path program = dir / "program";
  fs::path bin = dir / "bin";
  fs::path log = dir / "runs.log";
  ScopedEnv path_env{"PATH", bin.string()};
  ScopedSettings settings_scope;
  ToolLocator tools{places()};

  ToolPlaces places() {
    fs::create_directories(data);
    fs::create_directories(program);
    fs::create_directories(bin);
    ToolPlaces p;
    p.data_dir = data;
    p.program_dir = program;
    p.probe_limit = std::chrono::milliseconds(500);
    p.update_limit = std::chrono::milliseconds(500);
    return p;
  }

  // A stand-in that logs `name`, prints `output` and exits with `code`.
  fs::path tool(const fs::path& path, const std::string& name, int code = 0, const std::string& output = "") {
    return write_script(
        path, "echo " + name + " >> '" + log.string() + "'\nprintf '" + output + "'\nexit " + std::to_string(code));
  }
  // A stand-in that never ends (until it is ended).
  fs::path hanging(const fs::path& path) {
    return write_script(path, "echo hang >> '" + log.string() + "'\nexec /bin/sleep 1000");
  }
  // The ytdlp_path setting the lookups are given.
  std::string ytdlp_path;
  void set_ytdlp_path(const std::string& value) { ytdlp_path = value; }
  ToolLocator& locator() { return tools; }
};

class ToolsTest : public ::testing::Test, public ToolWorld {};

}  // namespace kelvarin::test
