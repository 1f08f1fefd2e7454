#pragma once
// An engine that records what the player asks of it and lets the test play the engine's part:
// send its events, hold a frame in its slot, refuse commands. Like libmpv 0.35 it refuses the
// loadfile form with an insertion index unless told otherwise.

#include "player/mpv/Engine.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kelvarin::test {

struct FakeEngine : player::Engine {
  std::vector<std::vector<std::string>> commands;
  std::vector<uint64_t> tokens;  // reply token of each recorded command
  std::map<std::string, std::string> strings;
  std::map<std::string, double> doubles;
  std::map<std::string, bool> flags;
  std::set<std::string> refused_properties;
  std::set<std::string> refused_commands;  // by command word
  bool refuse_index_form = true;
  std::optional<player::VideoFrame> slot;
  std::pair<uint32_t, uint32_t> render_size{640, 360};
  std::shared_ptr<const player::FrameOverlay> render_overlay;
  uint8_t render_shade = 0;
  std::shared_ptr<player::EngineEventChannel> events;
  player::EngineOptions options;

  Status command(const std::vector<std::string>& args, uint64_t token) override {
    std::string word = args.empty() ? "" : args[0];
    if (refused_commands.count(word) || (refuse_index_form && word == "loadfile" && args.size() == 5))
      return Error("mpv command Some(\"" + word + "\"): invalid parameter");
    commands.push_back(args);
    tokens.push_back(token);
    return {};
  }
  // The engine now holds `value` (what it reports it holds).
  void hold(std::string_view name, const player::MpvValue& value) {
    if (auto* b = std::get_if<bool>(&value)) flags[std::string(name)] = *b;
    if (auto* d = std::get_if<double>(&value)) doubles[std::string(name)] = *d;
    if (auto* t = std::get_if<std::string>(&value)) strings[std::string(name)] = *t;
  }
  bool set_string(std::string_view name, std::string_view value) override {
    if (refused_properties.count(std::string(name))) return false;
    strings[std::string(name)] = std::string(value);
    return true;
  }
  void set_double(std::string_view name, double value) override { doubles[std::string(name)] = value; }
  void set_flag(std::string_view name, bool value) override { flags[std::string(name)] = value; }
  std::optional<bool> get_flag(std::string_view name) override {
    auto it = flags.find(std::string(name));
    if (it == flags.end()) return std::nullopt;
    return it->second;
  }
  std::optional<double> get_double(std::string_view name) override {
    auto it = doubles.find(std::string(name));
    if (it == doubles.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> get_string(std::string_view name) override {
    auto it = strings.find(std::string(name));
    if (it == strings.end()) return std::nullopt;
    return it->second;
  }
  void set_render_size(uint32_t w, uint32_t h) override { render_size = {w, h}; }
  void set_render_shade(uint8_t alpha) override { render_shade = alpha; }
  void set_render_overlay(std::shared_ptr<const player::FrameOverlay> overlay) override {
    render_overlay = std::move(overlay);
  }
  void redraw() override {}
  std::shared_ptr<const player::VideoFrame> take_frame() override {
    if (!slot) return nullptr;
    auto out = std::make_shared<const player::VideoFrame>(std::move(*slot));
    slot.reset();
    return out;
  }

  // Commands with this first word, in order.
  std::vector<std::vector<std::string>> commands_named(const std::string& word) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& c : commands)
      if (!c.empty() && c[0] == word) out.push_back(c);
    return out;
  }
  // The token and entry of the last loadfile, answered as the engine would.
  void answer_last_load(int64_t entry) {
    for (size_t i = commands.size(); i-- > 0;)
      if (commands[i][0] == "loadfile") {
        events->send(player::LoadReply{tokens[i], entry});
        return;
      }
  }
  // A frame of the given size filled with one colour (0xAARRGGBB).
  void put_frame(uint32_t w, uint32_t h, uint32_t argb = 0xFF336699, uint64_t serial = 1) {
    player::VideoFrame f;
    f.width = w;
    f.height = h;
    f.serial = serial;
    f.pixels.assign(size_t(w) * h, argb);
    slot = std::move(f);
  }
};

// Makes FakeEngines and keeps hold of them for the test.
// The Player makes its engine on the worker: where that is a thread of its own, the test reads
// what was made through count() and last().
struct FakeEngineFactory {
  std::vector<std::shared_ptr<FakeEngine>> made;
  std::optional<std::string> fail_with;

  player::EngineFactory factory() {
    return [this](const player::EngineOptions& options,
                  std::shared_ptr<player::EngineEventChannel> events) -> Result<std::shared_ptr<player::Engine>> {
      std::lock_guard lock(mutex);
      if (fail_with) return Error(*fail_with);
      auto engine = std::make_shared<FakeEngine>();
      engine->options = options;
      engine->events = std::move(events);
      made.push_back(engine);
      return std::shared_ptr<player::Engine>(engine);
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return made.size();
  }
  FakeEngine& last() {
    std::lock_guard lock(mutex);
    return *made.back();
  }

  std::mutex mutex;
};

}  // namespace kelvarin::test
