/*
 * Drives one libmpv instance from two threads that share state with the owner. The event thread
 * blocks in the library, translates what arrives and sends it to the channel; the render thread
 * sleeps until the library or the owner wakes it, draws into a reused buffer, places the frame in
 * a single slot and then sends FrameReady. Setters store what they want under a lock and ask for a
 * redraw; take_frame empties the slot, and letting go of a frame returns its storage to the pool.
 * Teardown must end rendering before the core is told to quit.
 */
#include "player/mpv/Mpv.h"

#include "core/Perf.h"
#include "core/Utf8.h"
#include "platform/Socket.h"
#include "player/mpv/MpvLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace kelvarin::player {

namespace {

// A text for the library: a text holding a NUL byte goes as the empty text.
std::string c_text(std::string_view s) {
  // C strings end at the first NUL, so passing such a text on would silently shorten it to a
  // different one.
  return s.find('\0') == std::string_view::npos ? std::string(s) : std::string();
}

// The format decides how `data` is read: a string is a pointer to a char pointer, a flag is an
// int. A property without a value, or in another format, gives nullopt.
std::optional<MpvValue> read_value(const mpv_event_property& p) {
  if (!p.data) return std::nullopt;
  switch (p.format) {
    case MPV_FORMAT_STRING: return MpvValue(utf8_lossy(*static_cast<char**>(p.data)));
    case MPV_FORMAT_FLAG: return MpvValue(*static_cast<int*>(p.data) != 0);
    case MPV_FORMAT_DOUBLE: return MpvValue(*static_cast<double*>(p.data));
    default: return std::nullopt;
  }
}

// Finds the playlist entry id in the map a command returned. A failed command, or one whose result
// holds no such integer, gives nullopt; the caller sends its LoadReply all the same, so a waiting
// token still gets its answer.
std::optional<int64_t> entry_of_reply(const mpv_event& ev) {
  if (ev.error < 0 || !ev.data) return std::nullopt;
  const mpv_node& result = static_cast<const mpv_event_command*>(ev.data)->result;
  if (result.format != MPV_FORMAT_NODE_MAP || !result.u.list) return std::nullopt;
  const mpv_node_list& map = *result.u.list;
  for (int i = 0; i < map.num; ++i) {
    if (map.keys[i] && std::strcmp(map.keys[i], "playlist_entry_id") == 0 && map.values[i].format == MPV_FORMAT_INT64)
      return map.values[i].u.int64;
  }
  return std::nullopt;
}

void event_loop(const MpvLibrary& lib, mpv_handle* handle, std::shared_ptr<EngineEventChannel> events) {
  platform::set_current_thread_name("mpv-events");
  KeepAwakeState awake;
  int64_t current_entry = 0;  // the entry of the last START_FILE: FILE_LOADED and restarts carry none
  for (;;) {
    // A negative timeout waits without limit. The event's memory belongs to the library and lasts
    // only until the next call, so each case copies out what it needs before looping.
    mpv_event* ev = lib.wait_event(handle, -1.0);
    if (!ev) continue;
    switch (ev->event_id) {
      case MPV_EVENT_SHUTDOWN:
        events->send(Shutdown{});
        // Drops the keep-awake request before the thread ends, whatever was playing at that
        // moment.
        platform::set_thread_keep_awake(platform::KeepAwake::Nothing);
        return;
      case MPV_EVENT_START_FILE:
        if (ev->data) current_entry = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id;
        break;
      case MPV_EVENT_END_FILE: {
        if (!ev->data) break;
        const auto& end = *static_cast<mpv_event_end_file*>(ev->data);
        // The last field is true only for a natural end, and the error is filled only for a
        // failure. A file stopped by a command therefore carries neither.
        EndFile out{end.playlist_entry_id, std::nullopt, end.reason == MPV_END_FILE_REASON_EOF};
        if (end.reason == MPV_END_FILE_REASON_ERROR) out.error = mpv_error_text(end.error);
        events->send(std::move(out));
        break;
      }
      case MPV_EVENT_FILE_LOADED: events->send(FileLoaded{current_entry}); break;
      case MPV_EVENT_PLAYBACK_RESTART: events->send(PlaybackRestart{current_entry}); break;
      case MPV_EVENT_PROPERTY_CHANGE: {
        // The user data is the index given to observe_property in Mpv::create, so it is checked
        // before it selects a name.
        if (ev->reply_userdata >= kObservedProperties.size() || !ev->data) break;
        std::string_view name = kObservedProperties[ev->reply_userdata];
        auto value = read_value(*static_cast<mpv_event_property*>(ev->data));
        // Runs before the value is moved from, and also when there is none: a property that
        // becomes unavailable must clear its part of the state, although no PropertyChange is sent
        // for it.
        if (awake.apply(name, value)) platform::set_thread_keep_awake(awake.need());
        if (value) events->send(PropertyChange{name, std::move(*value)});
        break;
      }
      case MPV_EVENT_COMMAND_REPLY:
        // Token 0 is the default of Mpv::command and means that nobody waits for the reply.
        if (ev->reply_userdata != 0) events->send(LoadReply{ev->reply_userdata, entry_of_reply(*ev)});
        break;
      default: break;
    }
  }
}

// Each byte of `x` times `a` / 255, rounded as the painter's byte multiply rounds it: the bytes in
// pairs (blue and red, then green and alpha) in 16-bit lanes, (t + t / 256 + 128) / 256 for t = c * a.
inline uint32_t byte_mul(uint32_t x, uint32_t a) {
  // Each 16-bit lane holds one product of at most 255 * 255 = 65025; with 254 and 128 added it
  // reaches 65407, so no carry spills into the neighbouring lane. For c = 200 and a = 128: t =
  // 25600, plus 100 and 128 is 25828, and the high byte is 100.
  uint32_t rb = (x & 0xFF00FFu) * a;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  uint32_t ga = ((x >> 8) & 0xFF00FFu) * a;
  // No shift back is needed here: the high byte of each lane already sits where green and alpha
  // belong.
  ga = (ga + ((ga >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return ga | rb;
}

}  // namespace

void lay_black_over(uint32_t* pixels, size_t words, uint8_t alpha) {
  // The share of the picture that remains. Alpha 128 keeps 127, turning a colour of 200 into 100;
  // alpha 255 keeps nothing.
  const uint32_t keep = 255u - alpha;
  for (size_t i = 0; i < words; ++i) pixels[i] = 0xFF000000u | byte_mul(pixels[i], keep);
}

void lay_sprites_over(uint32_t* pixels, uint32_t width, uint32_t height, const FrameOverlay& overlay) {
  for (const FrameSprite& sprite : overlay.sprites) {
    // The sums are made in 64 bits so that a large width cannot wrap around and pass the test.
    // This check is what keeps the writes below inside the frame.
    if (sprite.x < 0 || sprite.y < 0 || uint64_t(sprite.x) + sprite.width > width ||
        uint64_t(sprite.y) + sprite.height > height || sprite.pixels.size() < size_t(sprite.width) * sprite.height ||
        sprite.alpha == 0)
      continue;
    // Read once per sprite, so a change from another thread cannot give its rows different widths.
    // The minimum keeps a larger count from running past the row; columns beyond the count stay
    // untouched.
    const uint32_t columns =
        sprite.columns ? std::min(sprite.width, sprite.columns->load(std::memory_order_relaxed)) : sprite.width;
    for (uint32_t y = 0; y < sprite.height; ++y) {
      const uint32_t* src = sprite.pixels.data() + size_t(y) * sprite.width;
      uint32_t* dst = pixels + (size_t(sprite.y) + y) * width + uint32_t(sprite.x);
      for (uint32_t x = 0; x < columns; ++x) {
        uint32_t s = src[x];
        // Scales all four bytes, colour as well as alpha, because the sum below expects colours
        // already multiplied by their alpha.
        if (sprite.alpha != 255) s = byte_mul(s, sprite.alpha);
        const uint32_t a = s >> 24;
        // An opaque pixel replaces and an all-zero one changes nothing, so both skip the blend.
        // Otherwise the frame stays opaque: a sprite alpha of 128 plus 255 scaled by 127 gives 128
        // + 127 = 255.
        if (a == 255) dst[x] = s;
        else if (s != 0) dst[x] = s + byte_mul(dst[x], 255 - a);
      }
    }
  }
}

namespace {

// "bgr0" leaves the fourth byte undefined; the frame's pixels are opaque.
void make_opaque(uint32_t* pixels, size_t words) {
  for (size_t i = 0; i < words; ++i) pixels[i] |= 0xFF000000u;
}

// "bgra" gives the picture an opaque alpha but clears the bars around it (the letterbox, and the
// columns the width rounding adds) to transparent black. The picture is a centred rectangle, so
// its edges are found along the middle row and column, and only the bars are touched: the cost is
// their area, not the frame's. A frame without a picture is made opaque whole.
void make_bars_opaque(uint32_t* pixels, uint32_t w, uint32_t h) {
  constexpr uint32_t kOpaque = 0xFF000000u;
  auto opaque = [&](uint32_t x, uint32_t y) { return (pixels[size_t(y) * w + x] & kOpaque) == kOpaque; };
  // For a 480 by 360 picture centred in a 640 by 360 frame the scans give left = 80, right = 560,
  // top = 0 and bottom = 360, so only 160 pixels of each row are written.
  const uint32_t mid_y = h / 2;
  uint32_t left = 0;
  while (left < w && !opaque(left, mid_y)) ++left;
  if (left == w) {
    make_opaque(pixels, size_t(w) * h);
    return;
  }
  uint32_t right = w;  // one past the picture's last column
  while (right > left && !opaque(right - 1, mid_y)) --right;
  // The column is taken from the picture's own middle, so the vertical scans cross the picture and
  // not a side bar.
  const uint32_t mid_x = left + (right - left) / 2;
  uint32_t top = 0;
  while (top < h && !opaque(mid_x, top)) ++top;
  uint32_t bottom = h;
  while (bottom > top && !opaque(mid_x, bottom - 1)) --bottom;
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = pixels + size_t(y) * w;
    if (y < top || y >= bottom) {
      for (uint32_t x = 0; x < w; ++x) row[x] |= kOpaque;
      continue;
    }
    for (uint32_t x = 0; x < left; ++x) row[x] |= kOpaque;
    for (uint32_t x = right; x < w; ++x) row[x] |= kOpaque;
  }
}

// Renders straight into the frame's storage, so nothing is copied: "bgra", whose alpha the library
// sets opaque inside the picture; a library without it gets "bgr0" and the alpha set afterwards.
void render_loop(const MpvLibrary& lib, mpv_render_context* ctx, std::shared_ptr<RenderShared> shared,
                 std::shared_ptr<EngineEventChannel> events) {
  platform::set_current_thread_name("mpv-render");
  const char* format = "bgra";
  // Until the library has drawn a picture, a redraw would publish a black frame (a size asked for
  // before the first file's first frame); the first picture is rendered at the size in force anyway.
  bool has_picture = false;
  for (;;) {
    {
      std::unique_lock lock(shared->wake_mutex);
      // Testing the flag covers a wake-up that came while a frame was being drawn. Several
      // wake-ups before this point merge into one pass.
      shared->wake.wait(lock, [&] { return shared->dirty || shared->quit.load(); });
      shared->dirty = false;
    }
    if (shared->quit) break;
    // Called on every wake-up, since only its flags tell whether the library has a new frame or
    // the wake-up came from the owner.
    uint64_t flags = lib.render_context_update(ctx);
    // The exchange stands first so that the request is used up even when there is no picture yet.
    bool redraw = shared->redraw.exchange(false) && has_picture;
    if (!(flags & MPV_RENDER_UPDATE_FRAME) && !redraw) continue;

    uint32_t w, h;
    uint8_t shade;
    std::shared_ptr<const FrameOverlay> overlay;
    {
      // Takes size, shade and overlay as one consistent set, so a setter running during the render
      // affects the next frame, not half of this one. A width of 1000 becomes 1008 here.
      std::lock_guard lock(shared->size_mutex);
      w = render_width(shared->width);
      h = render_height(shared->height);
      shade = shared->shade;
      overlay = shared->overlay;
    }
    const size_t words = size_t(w) * h;
    // Storage: the frame the owner has not taken yet (it is replaced anyway), else a returned one.
    VideoFrame frame;
    {
      std::lock_guard lock(shared->slot_mutex);
      // Once the slot is emptied the owner cannot take this buffer, so it can be drawn into
      // without a lock.
      if (shared->slot) frame.pixels = std::move(shared->slot->pixels);
      shared->slot.reset();
    }
    // After a size change the old buffer no longer fits; the pool is then searched for an exact
    // match, and only without one is new storage allocated.
    if (frame.pixels.size() != words) {
      std::lock_guard lock(shared->pool->mutex);
      auto& free = shared->pool->free;
      auto fits = std::find_if(free.begin(), free.end(), [&](const PixelBuffer& b) { return b.size() == words; });
      if (fits != free.end()) {
        frame.pixels = std::move(*fits);
        free.erase(fits);
      }
    }
    if (frame.pixels.size() != words) frame.pixels.assign(words, 0);

    int size[2] = {static_cast<int>(w), static_cast<int>(h)};
    size_t stride = size_t(w) * 4;
    // Zero tells the library not to hold the call until the frame's display time, which would
    // delay a resize or quit.
    int block = 0;
    auto render = [&](const char* fmt) {
      mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                   {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(fmt)},
                                   {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                   {MPV_RENDER_PARAM_SW_POINTER, frame.pixels.data()},
                                   {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
      return lib.render_context_render(ctx, params);
    };
    // A frame's render time: the library's render and the alpha pass that makes it a frame.
    PerfTimer timed(PerfCounter::MpvRenderMicros);
    int status = render(format);
    // `format` lives outside the loop, so after one fallback later frames start with "bgr0". The
    // comparison keeps a failing "bgr0" from being tried again.
    if (status < 0 && std::strcmp(format, "bgra") == 0) {
      format = "bgr0";
      status = render(format);
    }
    if (status < 0) continue;
    has_picture = true;

    // Outside every lock. A shade (here rather than as a layer drawn over every frame on the
    // interface thread) makes the pixels opaque in the same pass.
    if (shade > 0) lay_black_over(frame.pixels.data(), words, shade);
    else if (std::strcmp(format, "bgr0") == 0) make_opaque(frame.pixels.data(), words);
    else make_bars_opaque(frame.pixels.data(), w, h);
    frame.shade = shade;
    // Sprites are placed for one exact frame size, so an overlay made for another is skipped and
    // its id is not recorded. They go on after the shade and are therefore not darkened by it.
    if (overlay && overlay->frame_width == w && overlay->frame_height == h) {
      lay_sprites_over(frame.pixels.data(), w, h, *overlay);
      frame.overlay = overlay->id;
    }
    // fetch_add returns the old count, so serials start at 1 and the newest equals
    // frames_published().
    frame.serial = shared->frames.fetch_add(1) + 1;
    frame.width = w;
    frame.height = h;
    {
      // The slot is filled before FrameReady is sent, so whoever handles the event can find the
      // frame.
      std::lock_guard lock(shared->slot_mutex);
      shared->slot = std::move(frame);
    }
    perf_add(PerfCounter::MpvFrames);
    events->send(FrameReady{});
  }
  lib.render_context_free(ctx);
}

// Only sets a flag and notifies: the library forbids calling its API from inside this callback.
void on_render_update(void* context) { static_cast<RenderShared*>(context)->wake_up(); }

}  // namespace

void RenderShared::wake_up() {
  // Holding the mutex keeps the flag from being set between the waiter's test and its sleep, where
  // the notification would be lost.
  std::lock_guard lock(wake_mutex);
  dirty = true;
  wake.notify_one();
}

// A missing value or one of another type counts as not playing or as no video. For example,
// "core-idle" false with "dwidth" 1920 asks for system and display, and losing "dwidth" leaves the
// system alone.
bool KeepAwakeState::apply(std::string_view name, const std::optional<MpvValue>& value) {
  if (name == "dwidth") {
    has_video = value && std::holds_alternative<double>(*value) && std::get<double>(*value) > 0;
    return true;
  }
  if (name == "core-idle") {
    playing = value && std::holds_alternative<bool>(*value) && !std::get<bool>(*value);
    return true;
  }
  return false;
}

Mpv::Mpv(const MpvLibrary& lib, mpv_handle* handle, std::shared_ptr<RenderShared> render)
    : m_lib(lib), m_handle(handle), m_render(std::move(render)) {}

Result<std::shared_ptr<Mpv>> Mpv::create(const EngineOptions& options, std::shared_ptr<EngineEventChannel> events) {
  KEL_TRY(const MpvLibrary* lib, mpv_library());
  mpv_handle* handle = lib->create();
  if (!handle) return Error("mpv_create failed");
  auto fail = [&](std::string text) -> Result<std::shared_ptr<Mpv>> {
    // Undoes the handle only. A failure after the render context exists must free that context
    // first, as the branches below do.
    lib->terminate_destroy(handle);
    return Error(std::move(text));
  };
  for (const auto& [name, value] : options) {
    for (const std::string* text : {&name, &value}) {
      // Refused instead of being cut at the NUL; the position counts from zero.
      if (size_t nul = text->find('\0'); nul != std::string::npos)
        return fail(fmt::format("nul byte found in provided data at position: {}", nul));
    }
    // Options go in before initialize, in the caller's order.
    lib->set_option_string(handle, name.c_str(), value.c_str());
  }
  if (int status = lib->initialize(handle); status < 0) return fail("mpv_initialize failed: " + mpv_error_text(status));
  for (size_t i = 0; i < kObservedProperties.size(); ++i) {
    std::string_view name = kObservedProperties[i];
    bool is_flag = name == "pause" || name == "eof-reached" || name == "paused-for-cache" || name == "seeking" ||
                   name == "mute" || name == "core-idle";
    // The index comes back as the event's user data. The format chosen here fixes the type of the
    // value sent on, and KeepAwakeState relies on it: a bool for "core-idle", a double for
    // "dwidth".
    lib->observe_property(handle, i, std::string(name).c_str(), is_flag ? MPV_FORMAT_FLAG : MPV_FORMAT_DOUBLE);
  }

  auto render = std::make_shared<RenderShared>();
  mpv_render_context* ctx = nullptr;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (int status = lib->render_context_create(&ctx, handle, params); status < 0)
    return fail("render context: " + mpv_error_text(status));
  // The library gets a bare pointer. It stays valid because the render thread holds its own
  // reference to the shared state and frees the context before giving that up.
  lib->render_context_set_update_callback(ctx, on_render_update, render.get());

  std::thread event_thread, render_thread;
  try {
    event_thread = std::thread(event_loop, std::cref(*lib), handle, events);
  } catch (const std::system_error& e) {
    lib->render_context_free(ctx);
    return fail(e.what());
  }
  try {
    render_thread = std::thread(render_loop, std::cref(*lib), ctx, render, events);
  } catch (const std::system_error& e) {
    lib->render_context_free(ctx);
    // The event thread is already waiting on the handle, so it has to be ended by the shutdown
    // event and joined before `fail` destroys the handle.
    const char* quit[] = {"quit", nullptr};
    lib->command(handle, quit);
    event_thread.join();
    return fail(e.what());
  }
  // The constructor is private, which rules out make_shared. From here on the destructor does the
  // cleaning up.
  std::shared_ptr<Mpv> mpv(new Mpv(*lib, handle, std::move(render)));
  std::lock_guard lock(mpv->m_threads_mutex);
  mpv->m_event_thread = std::move(event_thread);
  mpv->m_render_thread = std::move(render_thread);
  return mpv;
}

Mpv::~Mpv() {
  // Set before the wake-up: the other way round, the thread could wake, see no quit and go back to
  // sleep, and the join below would never return.
  m_render->quit = true;
  m_render->wake_up();
  std::thread event_thread, render_thread;
  {
    std::lock_guard lock(m_threads_mutex);
    event_thread = std::move(m_event_thread);
    render_thread = std::move(m_render_thread);
  }
  // The render thread frees the render context on its way out, so no update callback can reach
  // us once it is joined; only then may the core shut down.
  if (render_thread.joinable()) render_thread.join();
  // Makes the library deliver the shutdown event that ends event_loop. The handle may be destroyed
  // only after that thread has stopped waiting on it.
  const char* quit[] = {"quit", nullptr};
  m_lib.command(m_handle, quit);
  if (event_thread.joinable()) event_thread.join();
  m_lib.terminate_destroy(m_handle);
}

// Success means only that the command was queued. Its outcome arrives later as a LoadReply,
// provided the token is not 0.
Status Mpv::command(const std::vector<std::string>& args, uint64_t reply_token) {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const auto& a : args) texts.push_back(c_text(a));
  std::vector<const char*> argv;
  // Pointers are taken once `texts` is complete, since growing it could move the strings they
  // point into.
  for (const auto& t : texts) argv.push_back(t.c_str());
  argv.push_back(nullptr);
  int status = m_lib.command_async(m_handle, reply_token, argv.data());
  if (status >= 0) return {};
  std::string word = args.empty() ? "None" : fmt::format("Some(\"{}\")", args.front());
  return Error(fmt::format("mpv command {}: {}", word, mpv_error_text(status)));
}

bool Mpv::set_string(std::string_view name, std::string_view value) {
  return m_lib.set_property_string(m_handle, c_text(name).c_str(), c_text(value).c_str()) >= 0;
}

void Mpv::set_double(std::string_view name, double value) {
  m_lib.set_property(m_handle, c_text(name).c_str(), MPV_FORMAT_DOUBLE, &value);
}

void Mpv::set_flag(std::string_view name, bool value) {
  // The library's flag format reads a whole int, so the address of a bool would not do.
  int flag = value ? 1 : 0;
  m_lib.set_property(m_handle, c_text(name).c_str(), MPV_FORMAT_FLAG, &flag);
}

// nullopt means the property could not be read, which callers can thus tell from false.
std::optional<bool> Mpv::get_flag(std::string_view name) {
  int value = 0;
  if (m_lib.get_property(m_handle, c_text(name).c_str(), MPV_FORMAT_FLAG, &value) < 0) return std::nullopt;
  return value != 0;
}

std::optional<double> Mpv::get_double(std::string_view name) {
  double value = 0;
  if (m_lib.get_property(m_handle, c_text(name).c_str(), MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
  return value;
}

std::optional<std::string> Mpv::get_string(std::string_view name) {
  char* value = nullptr;
  if (m_lib.get_property(m_handle, c_text(name).c_str(), MPV_FORMAT_STRING, &value) < 0 || !value) return std::nullopt;
  // The text was allocated by the library, so it is copied and then given back through the
  // library's own free.
  std::string out = utf8_lossy(value);
  m_lib.free(value);
  return out;
}

void Mpv::set_render_size(uint32_t width, uint32_t height) {
  // Clamped before the comparison, so two sizes beyond the limit count as the same and cause no
  // redraw: 5000 by 10 is stored as 3840 by 16.
  width = std::clamp<uint32_t>(width, 16, 3840);
  height = std::clamp<uint32_t>(height, 16, 2160);
  {
    std::lock_guard lock(m_render->size_mutex);
    if (m_render->width == width && m_render->height == height) return;
    m_render->width = width;
    m_render->height = height;
  }
  redraw();
}

void Mpv::set_render_shade(uint8_t alpha) {
  {
    std::lock_guard lock(m_render->size_mutex);
    if (m_render->shade == alpha) return;
    m_render->shade = alpha;
  }
  redraw();
}

void Mpv::set_render_overlay(std::shared_ptr<const FrameOverlay> overlay) {
  {
    std::lock_guard lock(m_render->size_mutex);
    // Compares the pointers, not the contents, so a changed overlay must come as a new object.
    // Null removes the overlay.
    if (m_render->overlay == overlay) return;
    m_render->overlay = std::move(overlay);
  }
  redraw();
}

void Mpv::redraw() {
  // Set before the wake-up, or the render thread could wake, find no request and skip the frame.
  m_render->redraw = true;
  m_render->wake_up();
}

std::shared_ptr<const VideoFrame> Mpv::take_frame() {
  std::optional<VideoFrame> taken;
  {
    std::lock_guard lock(m_render->slot_mutex);
    // The swap leaves the slot empty, so a second call before the next frame returns null.
    taken.swap(m_render->slot);
  }
  if (!taken) return nullptr;
  // Held weakly, so a frame may outlive the engine; its storage is then simply deleted with it.
  std::weak_ptr<FramePool> pool = m_render->pool;
  return std::shared_ptr<const VideoFrame>(new VideoFrame(std::move(*taken)), [pool](const VideoFrame* frame) {
    if (auto keep = pool.lock()) {
      std::lock_guard lock(keep->mutex);
      // At most kKeep buffers wait for reuse; one returned to a full pool is freed with its frame.
      if (keep->free.size() < FramePool::kKeep) keep->free.push_back(std::move(const_cast<VideoFrame*>(frame)->pixels));
    }
    delete frame;
  });
}

EngineFactory mpv_engine_factory() {
  return
      [](const EngineOptions& options, std::shared_ptr<EngineEventChannel> events) -> Result<std::shared_ptr<Engine>> {
        KEL_TRY(auto mpv, Mpv::create(options, std::move(events)));
        return std::shared_ptr<Engine>(std::move(mpv));
      };
}

}  // namespace kelvarin::player
