#pragma once
// The interface's context: the interface session's own table of what it makes once, read by the
// session, the shell and the wiring (ui/startup/Wiring.cpp), which build each page family's and the
// cards' small struct of parts from it, and by the objects QML makes (a model declared in a .qml
// file, a QML singleton), once, when QML begins building them (UiContext::of).
//
//   InterfaceSession:  m_context.set_part<PlayerEntity>(m_player.get()); ...; m_context.attach(engine);
//   the wiring:        HomeParts home_parts(UiContext& ui) { return {ui.part<CardServices>(), ui.store(), ...}; }
//   a QML-made model:  void classBegin() override { m_watch = &UiContext::of(this).part<WatchSession>(); }
//
// Each part is required by the objects that use it: asking for one that was never set ends the
// process with a message naming it, so a missing part shows at start-up or in the first test that
// needs it, never as a second, silent instance. Tests make a context of their own and set the parts
// their objects use (test::UiHarness has one, with its kit and a watch session).
//
// The parts below the interface and the kit's are named here: the store, the settings, the stream
// resolver, the stream proxy, the device account and the sign-ins (the program's AppServices own
// them), the clock of the views' time rules, the kit (its executor and scheduler on the UI thread,
// toasts, the open menu, the image cache) and the outside work several rooms share. The parts of
// the rooms above the kit are kept by their type, which the kit does not know: the one Player and
// the hover preview with the player's place in the page, the cards' shared state, the pages' scroll
// state (with the texts opened in full), the menus' hooks, the shell as the rooms below it see it
// (and its objects QML draws), the watch session, the update flow, the interface's downloads, the
// picture-in-picture window and Home's state for the run. Whoever sets or asks for one includes its
// header.
//
// Thread safety: UI thread only.

#include <QPointer>

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

class QObject;
class QQmlEngine;

namespace kelvarin {
class Clock;
class Executor;
class SettingsHolder;
class Store;
class StreamResolver;
class ToolLocator;
struct Settings;
struct SignedInServices;
}  // namespace kelvarin

namespace kelvarin::auth {
class DeviceAccount;
}

namespace kelvarin::proxy {
class ProxyService;
}

namespace kelvarin::ui {

class ImageCache;
class OpenMenu;
class Scheduler;
class Toasts;
class UiKit;
struct SharedJobs;

namespace context_detail {
// A small number of its own for each type of part, counted from 0 as the types are first asked for.
size_t next_slot();
template <typename Part>
size_t slot() {
  static const size_t index = next_slot();
  return index;
}
}  // namespace context_detail

class UiContext {
 public:
  UiContext() = default;
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  Store& store() const { return required(m_store, "store"); }
  SettingsHolder& settings() const { return required(m_settings, "settings"); }
  // Resolves videos to their streams and keeps the resolved sets (the players' and the prefetches').
  StreamResolver& streams() const { return required(m_streams, "stream resolver"); }
  // The local proxy the players' stream addresses go through.
  proxy::ProxyService& stream_proxy() const { return required(m_proxy, "stream proxy"); }
  // The root's yt-dlp and FFmpeg lookups (the settings page's tool jobs).
  ToolLocator& tools() const { return required(m_tools, "tool lookups"); }
  // The settings holder's current snapshot.
  std::shared_ptr<const Settings> current_settings() const;
  // Whether a device account is signed in, and which.
  const auth::DeviceAccount& account() const { return required(m_account, "device account"); }
  // The sign-ins' answers the feeds ask: whether a browser session is connected, whether a device
  // account is signed in.
  const SignedInServices& sign_ins() const { return required(m_sign_ins, "sign-ins"); }
  // The system clock unless a test set its own.
  const Clock& clock() const;
  UiKit& kit() const { return required(m_kit, "interface kit"); }
  // The kit's parts.
  Executor& executor() const;
  Scheduler& scheduler() const;
  Toasts& toasts() const;
  OpenMenu& menu() const;
  ImageCache& images() const;
  // The outside work several rooms share: the device account's actions, the sign-ins, address and
  // suggestion look-ups (ui/kit/SharedJobs.h).
  const SharedJobs& shared_jobs() const { return required(m_shared_jobs, "shared jobs"); }

  // A part of a room above the kit, by its type: ui.part<CardServices>(), ui.part<ShellActions>().
  template <typename Part>
  Part& part() const {
    Part* found = part_if_any<Part>();
    if (!found) missing(typeid(Part).name());
    return *found;
  }
  // The same, or null when none was set (the hover preview where none was made, the Player in tests
  // of views that never play).
  template <typename Part>
  Part* part_if_any() const {
    const size_t slot = context_detail::slot<Part>();
    return slot < m_parts.size() ? static_cast<Part*>(m_parts[slot]) : nullptr;
  }
  // Sets the part of that type (null: none).
  template <typename Part>
  void set_part(Part* part) {
    const size_t slot = context_detail::slot<Part>();
    if (slot >= m_parts.size()) m_parts.resize(slot + 1, nullptr);
    m_parts[slot] = part;
  }

  void set_store(Store* store) { m_store = store; }
  void set_settings(SettingsHolder* settings) { m_settings = settings; }
  void set_streams(StreamResolver* streams) { m_streams = streams; }
  void set_stream_proxy(proxy::ProxyService* proxy) { m_proxy = proxy; }
  void set_tools(ToolLocator* tools) { m_tools = tools; }
  void set_account(const auth::DeviceAccount* account) { m_account = account; }
  void set_sign_ins(const SignedInServices* sign_ins) { m_sign_ins = sign_ins; }
  void set_kit(UiKit* kit) { m_kit = kit; }
  void set_clock(const Clock* clock) { m_clock = clock; }
  void set_shared_jobs(const SharedJobs* jobs) { m_shared_jobs = jobs; }

  // Makes this the context of the objects `engine` makes, until it is destroyed (the engine's
  // previous context then comes back); it must outlive what the engine makes meanwhile.
  void attach(QQmlEngine& engine);
  // The context of the engine that made `qml_object`, or of `engine`.
  static UiContext& of(const QObject* qml_object);
  static UiContext& of(QQmlEngine* engine);
  // The engine's context, or null when it has none.
  static UiContext* of_if_any(QQmlEngine* engine);

 private:
  template <typename T>
  static T& required(T* part, const char* name) {
    if (!part) missing(name);
    return *part;
  }
  [[noreturn]] static void missing(const char* name);

  Store* m_store = nullptr;
  SettingsHolder* m_settings = nullptr;
  StreamResolver* m_streams = nullptr;
  proxy::ProxyService* m_proxy = nullptr;
  ToolLocator* m_tools = nullptr;
  const auth::DeviceAccount* m_account = nullptr;
  const SignedInServices* m_sign_ins = nullptr;
  UiKit* m_kit = nullptr;
  const Clock* m_clock = nullptr;
  const SharedJobs* m_shared_jobs = nullptr;
  std::vector<void*> m_parts;  // by context_detail::slot<Part>()
  QPointer<QQmlEngine> m_engine;
  UiContext* m_previous = nullptr;  // the engine's context before this one
};

}  // namespace kelvarin::ui
