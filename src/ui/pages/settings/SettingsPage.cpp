/*
 * Runs the settings page as a loop: an action in the interface edits the stored settings or starts
 * a job, and draw() then rebuilds the rows from the current snapshot, the query and the results
 * gathered so far. A row pointer must therefore not be used after a draw(). Typed text lives apart
 * from the rows: m_inputs holds what the fields show and m_stored the last stored value seen,
 * which tells a change made elsewhere from unsaved typing. Slow work goes through run_job(), whose
 * running jobs the destructor waits for.
 */
#include "ui/pages/settings/SettingsPage.h"

#include "core/Log.h"
#include "core/Text.h"
#include "downloads/ToolFetch.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "ui/app/DialogHost.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/settings/FiltersSection.h"
#include "ui/pages/settings/NamedInputs.h"
#include "ui/pages/settings/NetworkSection.h"
#include "ui/pages/settings/SettingsSearch.h"

#include <QEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>

namespace kelvarin::ui::prefs {

namespace {

// A failed save is logged and not passed on, so callers carry on and draw whatever the settings
// then hold.
void log_unsaved(const Status& status) {
  if (!status)
    write_log(LogLevel::Warning, "settings", "the settings could not be saved: {}", status.error().to_string());
}

}  // namespace

// The page's jobs use the program's services (the tool locator, the HTTP agent), which go after the
// pages: the page waits for a job that has begun when it goes, and a job that begins after that does
// nothing.
struct SettingsPage::InFlight {
  // Guards both `running` and `closed`. A job tests one and raises the other under a single lock,
  // so it is either counted before the destructor starts to wait or sees `closed` and does
  // nothing.
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  bool closed = false;
};

// Runs `job` on the worker and hands its result to `apply` through the executor. The result
// travels in an extra optional, where empty means the job never ran. A job that itself returns an
// optional keeps its own empty answer inside that one: a player search that finds nothing still
// reaches `apply`, with nullopt, while a job refused after closing does not.
template <typename Job, typename Apply>
void SettingsPage::run_job(Job job, Apply apply) {
  using T = std::invoke_result_t<Job&>;
  run_on_worker(
      *m_jobs.worker, m_executor, m_life.weak(),
      [job = std::move(job), flight = m_in_flight]() mutable -> std::optional<T> {
        {
          std::lock_guard lock(flight->mutex);
          if (flight->closed) return std::nullopt;
          ++flight->running;
        }
        // Counts down in a destructor so that the count also drops when the job throws. The result
        // is built before `done` is destroyed, so the destructor of the page cannot see 0 while
        // the job is still at work.
        struct Done {
          InFlight& flight;
          ~Done() {
            std::lock_guard lock(flight.mutex);
            --flight.running;
            flight.idle.notify_all();
          }
        } done{*flight};
        return job();
      },
      [apply = std::move(apply)](std::optional<T> value) mutable {
        if (value) apply(std::move(*value));
      });
}

// The order of the steps matters. Inputs, actions, m_data and the row models must exist before the
// first draw(), which reads or fills them all, and the watchers and jobs are started after that.
// m_dropdown is built from m_jobs.clock, so the class must declare m_jobs before it.
SettingsPage::SettingsPage(const SettingsParts& parts, SettingsJobs jobs, QObject* parent)
    : PageBase("SettingsPage", parent),
      m_settings(parts.settings),
      m_toasts(parts.toasts),
      m_shell(parts.shell),
      m_executor(parts.executor),
      m_jobs(std::move(jobs)),
      m_in_flight(std::make_shared<InFlight>()),
      m_dropdown(*m_jobs.clock) {
  const auto snapshot = m_settings.current();
  for (const NamedInputSpec& spec : named_inputs()) {
    m_inputs.emplace(spec.name, spec.initial(*snapshot));
    m_stored.emplace(spec.name, spec.initial(*snapshot));
  }
  // The keyword field mirrors no setting, so it has a text here but no entry in m_stored, and
  // follow_stored_inputs() leaves it alone.
  m_inputs.emplace(kKeywordInput, std::string());

  m_actions.sign_in = [this] { m_shell.request_device_sign_in(); };
  // draw() asks for the accounts anew each time, so drawing right after signing out is enough to
  // show it.
  m_actions.sign_out = [this] {
    m_shell.sign_out();
    draw();
  };
  m_actions.connect_browser = [this] { m_shell.request_browser_sign_in(); };
  m_actions.disconnect_browser = [this] {
    m_shell.disconnect_browser_sign_in();
    draw();
  };
  m_actions.refresh_stats = [this] { refresh_sponsorblock_stats(); };
  m_actions.copy_id = [this] { copy_id(); };
  m_actions.generate_id = [this] { generate_id(); };
  m_actions.update_ytdlp = [this] { update_ytdlp(); };
  m_actions.check_updates = [this] {
    if (m_jobs.check_updates) m_jobs.check_updates();
  };
  m_actions.show_update = [this] { m_shell.open_dialog(UpdateDialog{}); };
  m_actions.open_releases = [this] { m_shell.open_link(releases_page_url(kReleaseRepository)); };

  m_data = std::make_unique<DataActions>(
      m_jobs.data, *m_jobs.worker, m_executor, m_toasts, m_settings, [this] { draw(); },
      [this] {
        // Puts each named input back to its stored value, unsaved typing included, whereas
        // follow_stored_inputs() touches only those whose stored value has moved.
        const auto now = m_settings.current();
        for (const NamedInputSpec& spec : named_inputs()) set_named_input_text(spec.name, spec.initial(*now));
      });
  m_actions.get_ytdlp = [this] {
    m_data->fetch_ytdlp();
    draw();
  };
  m_actions.get_ffmpeg = [this] {
    m_data->fetch_ffmpeg();
    draw();
  };
  m_actions.import_files = [this] { Q_EMIT importRequested(); };
  m_actions.cancel_import = [this] { m_data->cancel_import(); };
  // Nothing is written yet: the signal carries the kind as a number, the folder to open and the
  // suggested name. exportChosen() takes the same number with the chosen file and does the export.
  m_actions.export_data = [this](ExportKind kind, std::string_view name) {
    Q_EMIT exportRequested(static_cast<int>(kind),
                           QUrl::fromLocalFile(qs(platform::path_to_utf8(m_data->export_folder()))), qs(name));
  };
  m_actions.clear_search_history = [this] { m_data->clear_search_history(); };
  m_actions.clear_watch_history = [this] { m_data->clear_watch_history(); };
  // Four draws a second while a fetch runs; draw() itself starts and stops the timer.
  m_fetch_ticker.setInterval(250);
  QObject::connect(&m_fetch_ticker, &QTimer::timeout, this, [this] { draw(); });

  // The models are made once and later only refilled, so the object pointers put into the section
  // list stay good for the page's life. Labels are stored here untranslated.
  for (size_t i = 0; i < kSections.size(); ++i) {
    QVariantList cards;
    for (auto& card : m_rows[i]) {
      // Owned twice, by the unique_ptr and as a child of the page. That works because members are
      // destroyed before the QObject base: each model leaves its parent's child list before the
      // base deletes what remains there.
      card = std::make_unique<SettingsRowsModel>(this);
      cards.push_back(QVariant::fromValue<QObject*>(card.get()));
    }
    m_section_list.push_back(QVariantMap{{"index", static_cast<int>(i)},
                                         {"label", qs(kSections[i].label)},
                                         {"icon", qs(kSections[i].icon)},
                                         {"rows", cards.front()},
                                         {"cards", cards},
                                         {"built", section_rows(kSections[i].section) != nullptr}});
  }

  // A change made anywhere (here, the player, an import) shows at once; the page's own writes have
  // drawn already, so their notice changes nothing.
  m_settings_watch = watch_settings(m_settings, m_executor, this, [this](const SettingsChange&) {
    // Inputs come first, so a field whose setting changed elsewhere already has its new text when
    // the rows are drawn.
    follow_stored_inputs();
    draw();
  });
  // A watcher's callback may come on another thread, so it only posts. The page can go between the
  // post and its turn, which is why `alive` is tested inside the posted function and not before
  // posting.
  std::weak_ptr<const void> alive = m_life.weak();
  if (m_jobs.watch_tool_fetches) {
    m_fetch_watch = m_jobs.watch_tool_fetches([this, alive, &executor = m_executor] {
      executor.post([this, alive] {
        if (!alive.expired()) detect_tools();
      });
    });
  }

  m_data->read_counts();
  m_data->watch_store();
  if (m_jobs.watch_updates) {
    m_update_watch = m_jobs.watch_updates([this, alive, &executor = m_executor] {
      executor.post([this, alive] {
        if (!alive.expired()) draw();
      });
    });
  }

  refresh_sponsorblock_stats();
  detect_tools();
  // Answers come after the first draw, which shows the engine and player members as they start
  // out; each answer then draws again. An empty job function just leaves that starting value in
  // place.
  if (m_jobs.player_engine) {
    run_job(m_jobs.player_engine, [this](bool loaded) {
      m_player_engine = loaded;
      draw();
    });
  }
  if (m_jobs.detect_player) {
    run_job(m_jobs.detect_player, [this](std::optional<std::string> player) {
      m_player = std::move(player);
      draw();
    });
  }
  draw();
}

SettingsPage::~SettingsPage() {
  {
    // A detection runs for at most its probes' time limit.
    std::unique_lock lock(m_in_flight->mutex);
    // Waiting gives the mutex up, so Done can take it and count down. After 30 seconds the page
    // goes on even if a job still runs; such a job holds InFlight through its own shared_ptr and
    // so can still count down.
    m_in_flight->closed = true;
    m_in_flight->idle.wait_for(lock, std::chrono::seconds(30), [this] { return m_in_flight->running == 0; });
  }
  // Callbacks on other threads end before the members they reach go.
  m_settings_watch.reset();
  m_fetch_watch.reset();
  m_update_watch.reset();
}

QString SettingsPage::title() const {
  // Shows the query in its trimmed and normalized form, which can differ from what was typed.
  if (searching()) return qs(kelvarin::tr_fmt("Results for “{0}”", m_query));
  return qs(kelvarin::tr(kSections[static_cast<size_t>(m_section)].label));
}

QString SettingsPage::openDropdown() const { return m_dropdown.open() ? qs(*m_dropdown.open()) : QString(); }

void SettingsPage::selectSection(int index) {
  // The index comes from the interface and is used for kSections and m_rows without another check,
  // so it must be within range from here on.
  if (index < 0 || index >= static_cast<int>(kSections.size())) return;
  const auto section = static_cast<Section>(index);
  if (section == m_section) return;
  m_section = section;
  Q_EMIT changed();
  draw();
}

void SettingsPage::setQuery(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // Normalized before the comparison, so going from "proxy" to "proxy " leaves the query the same
  // and draws nothing.
  std::string query = normalize_search_text(trim_unicode(std::string_view(utf8.constData(), utf8.size())));
  if (query == m_query) return;
  m_query = std::move(query);
  draw();
}

// Looks through the section's cards in order and returns a row that belongs to its model. The
// pointer holds until the next draw(), which gives the models new rows, so callers copy what they
// need first.
const Row* SettingsPage::find_row(int section, const QString& key) const {
  if (section < 0 || section >= static_cast<int>(kSections.size())) return nullptr;
  const std::string k = key.toStdString();
  for (const auto& card : m_rows[static_cast<size_t>(section)])
    if (const Row* row = card->find(k)) return row;
  return nullptr;
}

void SettingsPage::toggle(int section, const QString& key) {
  const Row* row = find_row(section, key);
  // Both the edit and the id are copied on the way into write(), whose draw() replaces the row
  // they come from.
  if (const auto* t = row ? std::get_if<Toggle>(&row->control) : nullptr) write(SettingsEdit(t->flip), row->id);
}

// Finds what the index means from the kind of control in the row. Segments, dropdowns and swatches
// only choose an edit and share the write at the end, which passes on the row's id; lists and
// buttons act on their own and return. Indexes are checked against the row as it is now, since the
// interface may still show an older one.
void SettingsPage::pick(int section, const QString& key, int index) {
  const Row* row = find_row(section, key);
  if (!row || index < 0) return;
  const auto i = static_cast<size_t>(index);
  SettingsEdit edit;
  if (const auto* s = std::get_if<Segments>(&row->control)) {
    if (i < s->picks.size()) edit = s->picks[i];
  } else if (const auto* d = std::get_if<Dropdown>(&row->control)) {
    if (i < d->picks.size()) edit = d->picks[i];
    // Closes even when the index matches no pick, so a choice from an outdated list does not leave
    // the dropdown open.
    m_dropdown.close();
    Q_EMIT changed();
  } else if (const auto* w = std::get_if<Swatches>(&row->control)) {
    if (i < w->picks.size()) edit = w->picks[i];
  } else if (const auto* e = std::get_if<Entries>(&row->control)) {
    // A list's edit only draws again: it changes nothing the theme, the player or the language read.
    if (i < e->picks.size()) write(SettingsEdit(e->picks[i]), {});
    return;
  } else if (const auto* in = std::get_if<WideInput>(&row->control)) {
    if (i < in->buttons.size() && in->buttons[i].click) {
      const std::function<void()> click = in->buttons[i].click;  // the click may draw the rows anew
      click();
    }
    return;
  } else if (const auto* p = std::get_if<Progress>(&row->control)) {
    if (i < p->buttons.size() && p->buttons[i].click) {
      const std::function<void()> click = p->buttons[i].click;
      click();
    }
    return;
  }
  // Still empty when the index was past the picks or the control offers none; then nothing is
  // written.
  if (edit) write(edit, row->id);
}

void SettingsPage::press(int section, const QString& key) {
  const Row* row = find_row(section, key);
  std::function<void()> click;  // a copy: the click may draw the rows anew
  if (const auto* b = row ? std::get_if<Button>(&row->control) : nullptr) click = b->click;
  else if (const auto* c = row ? std::get_if<StatsCard>(&row->control) : nullptr) click = c->refresh;
  if (click) click();
}

// Stores first, then draws, then tells the others, so whoever reacts to the key reads the new
// value. `key` is taken by value because draw() replaces the row it came from; an empty one means
// nobody is told.
void SettingsPage::write(const SettingsEdit& edit, std::string key) {
  log_unsaved(m_settings.update(edit));
  draw();
  if (!key.empty()) setting_changed(key);
}

// Keys are row ids, not names of settings, so renaming a row's id must be followed here. The
// stream cache is emptied before the outside callback runs, so nothing the callback starts finds
// streams of the former client there.
void SettingsPage::setting_changed(std::string_view key) {
  if (key == "sb2" && m_jobs.clear_stream_cache) m_jobs.clear_stream_cache();  // the playback client
  if (m_jobs.setting_changed) m_jobs.setting_changed(std::string(key));
  // The window's title names the page in the new language.
  if (key == "app-language") set_caption(std::string(kelvarin::tr("Settings")));
}

void SettingsPage::toggleDropdown(const QString& id) {
  m_dropdown.toggle(id.toStdString());
  Q_EMIT changed();
}

void SettingsPage::dismissDropdown() {
  m_dropdown.dismiss();
  Q_EMIT changed();
}

QString SettingsPage::inputText(const QString& name) const {
  auto it = m_inputs.find(name.toStdString());
  return it == m_inputs.end() ? QString() : qs(it->second);
}

QString SettingsPage::inputPlaceholder(const QString& name) const {
  const std::string key = name.toStdString();
  // This field is not in named_inputs(), so it must be answered before the lookup, which would
  // find nothing and give an empty text.
  if (key == kKeywordInput) return qs("Add a keyword and press Enter");
  const NamedInputSpec* spec = find_named_input(key);
  return spec ? qs(spec->placeholder) : QString();
}

// Records each edit without saving; save_input() and add_typed_keyword() later read the text from
// here. No inputReplaced signal goes out, as the field already shows the text, and an unknown name
// is ignored.
void SettingsPage::inputEdited(const QString& name, const QString& text) {
  auto it = m_inputs.find(name.toStdString());
  if (it != m_inputs.end()) it->second = text.toStdString();
}

void SettingsPage::inputEntered(const QString& name) {
  if (name == qs(kKeywordInput)) add_typed_keyword();
  else save_input(name, InputEvent::Enter);
}

// For the keyword field this does nothing, because save_input() finds no spec of that name: a
// half-typed keyword stays in the field and is added only by Enter.
void SettingsPage::inputFocusLost(const QString& name) { save_input(name, InputEvent::FocusLost); }

void SettingsPage::add_typed_keyword() {
  auto it = m_inputs.find(kKeywordInput);
  if (it == m_inputs.end() || trim_unicode(it->second).empty()) return;  // a blank text stays as it is
  const std::string typed = it->second;
  // A keyword already in the list leaves it unchanged, yet the field is emptied below all the
  // same.
  log_unsaved(m_settings.update([&typed](Settings& s) { add_keyword(s.blocked_keywords, typed); }));
  set_named_input_text(kKeywordInput, {});
  draw();
}

// Brings a change made elsewhere into the fields without losing typing. With proxy stored and seen
// as "a" and "ab" typed but not saved, a change to another setting leaves "ab" there, since the
// stored text is still "a". Once "b" is stored, it differs from the text last seen and replaces
// "ab".
void SettingsPage::follow_stored_inputs() {
  const auto snapshot = m_settings.current();
  for (const NamedInputSpec& spec : named_inputs()) {
    std::string stored = spec.initial(*snapshot);
    auto seen = m_stored.find(spec.name);
    if (seen == m_stored.end() || seen->second == stored) continue;
    seen->second = stored;
    auto shown = m_inputs.find(spec.name);
    if (shown != m_inputs.end() && shown->second != stored) set_named_input_text(spec.name, std::move(stored));
  }
}

// Takes a number before asking, so store() can tell this answer from that of a later request. The
// server and ID are copied into the job, which runs on the worker while the settings may change.
// The draw at the end happens even when nothing is asked, to show the state refresh() has set.
void SettingsPage::refresh_sponsorblock_stats() {
  const uint64_t number = m_sb_stats.refresh();
  const auto snapshot = m_settings.current();
  if (m_jobs.sponsorblock_stats && sb_stats_requested(snapshot->sb_user_id)) {
    run_job([job = m_jobs.sponsorblock_stats, server = sponsorblock_server_of(*snapshot),
             id = snapshot->sb_user_id] { return job(server, id); },
            [this, number](Result<SponsorBlockUserInfo> answer) {
              if (m_sb_stats.store(number, answer)) draw();
            });
  }
  draw();
}

void SettingsPage::generate_id() {
  std::optional<std::string> id = generate_sponsorblock_user_id();
  if (!id) {
    write_log(LogLevel::Warning, "settings", "no private ID: the system's random source failed");
    return;
  }
  log_unsaved(m_settings.update([&id](Settings& s) { s.sb_user_id = *id; }));
  // Noted as seen at once, so the settings notice that follows finds no difference and does not
  // replace the field's text a second time.
  m_stored["sb_user_id"] = *id;
  set_named_input_text("sb_user_id", *id);
  m_toasts.show_toast(std::string(kelvarin::tr("New SponsorBlock ID created")), {});
  refresh_sponsorblock_stats();
  setting_changed("sbid-gen");
}

void SettingsPage::copy_id() {
  const std::string id = m_settings.current()->sb_user_id;
  // With no ID there is nothing to copy, so the clipboard keeps what it has and no toast appears.
  if (id.empty()) return;
  if (m_jobs.copy_text) m_jobs.copy_text(id);
  m_toasts.show_toast(std::string(kelvarin::tr("Link copied to clipboard")), {});
  m_toasts.show_toast(std::string(kelvarin::tr("Private ID copied")), {});
}

void SettingsPage::update_ytdlp() {
  if (!m_jobs.update_ytdlp) return;
  run_job(m_jobs.update_ytdlp,
          [this](std::optional<std::string> outcome) { m_toasts.show_toast(ytdlp_update_toast(outcome), {}); });
}

// Saves the text in m_inputs, not one passed by the field, so inputEdited() must have recorded the
// latest edit first.
void SettingsPage::save_input(const QString& name, InputEvent event) {
  const std::string key = name.toStdString();
  const NamedInputSpec* spec = find_named_input(key);
  auto it = m_inputs.find(key);
  if (!spec || it == m_inputs.end()) return;
  const InputSave saved = save_named_input(m_settings, *spec, it->second, event);
  log_unsaved(saved.status);
  // Read back from the settings because the stored form can differ from the typed one: "1.50" in
  // the duration field is stored as 1.5 and noted as "1.5". The field keeps showing "1.50", since
  // follow_stored_inputs() then sees no change.
  m_stored[std::string(spec->name)] = spec->initial(*m_settings.current());  // its own save, not another's
  if (saved.user_id_changed) {
    Q_EMIT sponsorBlockUserChanged();
    refresh_sponsorblock_stats();
  }
  if (saved.show_saved) m_toasts.show_toast(std::string(kelvarin::tr("Saved")), {});
}

void SettingsPage::set_named_input_text(std::string_view name, std::string text) {
  auto it = m_inputs.find(name);
  if (it == m_inputs.end()) return;
  // Stored before the signal, so an inputEdited() that comes back from the field as it takes the
  // text writes the same value again.
  it->second = std::move(text);
  Q_EMIT inputReplaced(qs(name), qs(it->second));
}

// Runs at construction and again whenever the tool fetch watcher calls, so two detections can
// overlap. The number ties each report to its own detection.
void SettingsPage::detect_tools() {
  if (!m_jobs.detect_tools) return;
  const uint64_t number = m_tools.begin();
  run_job(m_jobs.detect_tools, [this, number](ToolReport report) {
    if (!m_tools.finish(number, report)) return;  // a later detection started meanwhile
    Q_EMIT toolsChanged();
    draw();
  });
}

// Files that are not local are passed over in silence. If none is local, import_files() still
// runs, with an empty list.
void SettingsPage::importChosen(const QList<QUrl>& files) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : files) {
    if (!url.isLocalFile()) continue;
    const QByteArray local = url.toLocalFile().toUtf8();
    paths.push_back(platform::path_from_utf8(std::string_view(local.constData(), local.size())));
  }
  m_data->import_files(std::move(paths));
}

void SettingsPage::exportChosen(int kind, const QUrl& file, const QUrl& folder) {
  // The kind arrives as a plain number, so it is checked against the two kinds accepted here
  // before the cast back to ExportKind.
  if (kind != static_cast<int>(ExportKind::Backup) && kind != static_cast<int>(ExportKind::Subscriptions)) return;
  auto path_of = [](const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::path_from_utf8(std::string_view(utf8.constData(), utf8.size()));
  };
  std::filesystem::path path;
  // A URL with no scheme is taken as a bare path. Typing "backup.json" with the folder /data shown
  // gives a relative path, which is joined below to /data/backup.json. A URL with a scheme other
  // than file matches neither branch and leaves the path empty, which ends in the error toast.
  if (file.isLocalFile()) path = path_of(file.toLocalFile());
  else if (file.scheme().isEmpty() && !file.path().isEmpty()) path = path_of(file.path());
  if (!path.empty() && path.is_relative()) {
    // A name typed into the dialog: in the folder the dialog shows, else where it opened.
    path = (folder.isLocalFile() ? path_of(folder.toLocalFile()) : m_data->export_folder()) / path;
  }
  if (path.empty() || path.is_relative()) {
    m_toasts.show(std::string(kelvarin::tr("Export failed: choose a file on this computer")));
    return;
  }
  m_data->export_to(static_cast<ExportKind>(kind), std::move(path));
}

namespace {

// The visible item of that class or with that object name at or below `item`.
QQuickItem* find_item(QQuickItem* item, const char* type, const QString& name) {
  // With a class given, the name is ignored. The search goes depth first in child order, so the
  // first match wins.
  if (item->isVisible() && ((type && item->inherits(type)) || (!type && item->objectName() == name))) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_item(child, type, name)) return found;
  return nullptr;
}

// The shown item of a Qt Quick file dialog at or below `item` (the dialog is a popup, the item's
// owner).
QQuickItem* find_file_dialog(QQuickItem* item) {
  if (!item->isVisible()) return nullptr;
  // These are private Qt classes without public headers, so they are recognized by name; if Qt
  // renamed them, no dialog would be found and the suggested name would not be kept.
  if (item->inherits("QQuickPopupItem") && item->parent() && item->parent()->inherits("QQuickFileDialogImpl"))
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_file_dialog(child)) return found;
  return nullptr;
}

}  // namespace

// Holds the suggested file name in Qt Quick's own file dialog until the user acts. It finds the
// dialog's name field and file list among the window's items, writes the name, then listens for
// each change that could overwrite it. If any of these items is missing, nothing is kept.
void SettingsPage::keepSuggestedName(QObject* window_object, const QString& name) {
  // Ends an earlier watch first, so a second call does not leave the page connected twice.
  stop_keeping_name();
  auto* window = qobject_cast<QQuickWindow*>(window_object);
  QQuickItem* shown = window ? find_file_dialog(window->contentItem()) : nullptr;
  if (!shown) return;  // the desktop's own dialog
  QObject* dialog = shown->parent();
  QQuickItem* field = find_item(shown, nullptr, QStringLiteral("fileNameTextField"));
  QQuickItem* list = find_item(shown, nullptr, QStringLiteral("fileDialogListView"));
  if (!field || !list) return;
  m_suggested = {dialog, field, list, window, name};
  // Done before the connections are made, so this first write does not call suggested_name_lost().
  put_back_name();
  // The dialog changes its choice by itself as its list changes: its choice, the list's rows, the
  // row it marks and the name field tell of it.
  QObject::connect(dialog, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(suggested_name_lost()));
  QObject::connect(dialog, SIGNAL(closed()), this, SLOT(stop_keeping_name()));
  QObject::connect(list, SIGNAL(countChanged()), this, SLOT(suggested_name_lost()));
  QObject::connect(list, SIGNAL(currentIndexChanged()), this, SLOT(suggested_name_lost()));
  QObject::connect(field, SIGNAL(textChanged()), this, SLOT(suggested_name_lost()));
  window->installEventFilter(this);
}

// Writes only where the text differs. Setting a property sends the very signals that lead back
// here through suggested_name_lost(), and the comparison is what ends that circle.
void SettingsPage::put_back_name() {
  if (!m_suggested.dialog || !m_suggested.field) return;
  if (m_suggested.dialog->property("fileName").toString() != m_suggested.name)
    m_suggested.dialog->setProperty("fileName", m_suggested.name);
  if (m_suggested.field->property("text").toString() != m_suggested.name)
    m_suggested.field->setProperty("text", m_suggested.name);
}

void SettingsPage::suggested_name_lost() {
  // A hidden dialog may still change its list, so the watch ends here instead of writing to it.
  if (!m_suggested.dialog || !m_suggested.dialog->property("visible").toBool()) return stop_keeping_name();
  put_back_name();
}

// Only observes: the event goes on to the base class in every case, so the key or click that ends
// the watch still reaches the dialog.
bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_suggested.window) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::InputMethod:
        stop_keeping_name();  // the user's own choice from now on
        break;
      default: break;
    }
  }
  return PageBase::eventFilter(watched, event);
}

// Drops every connection from the three sources to the page, then the event filter, and clears
// m_suggested last because the pointers are needed until then. With nothing being kept it has no
// effect.
void SettingsPage::stop_keeping_name() {
  for (QObject* source :
       {static_cast<QObject*>(m_suggested.dialog.data()), static_cast<QObject*>(m_suggested.list.data()),
        static_cast<QObject*>(m_suggested.field.data())})
    if (source) QObject::disconnect(source, nullptr, this, nullptr);
  if (m_suggested.window) m_suggested.window->removeEventFilter(this);
  m_suggested = {};
}

// The rows are drawn at once, not on the next turn.
void SettingsPage::refresh() {
  draw();
  PageObject::refresh();
}

// Outside a search, draw() leaves the sections not selected empty, so at most the selected one is
// listed; during a search these are the sections with matches.
QVariantList SettingsPage::sectionsWithRows() const {
  QVariantList indexes;
  for (size_t i = 0; i < kSections.size(); ++i) {
    const bool any =
        std::any_of(m_rows[i].begin(), m_rows[i].end(), [](const auto& card) { return card->count() > 0; });
    if (any) indexes.push_back(static_cast<int>(i));
  }
  return indexes;
}

// Gathers everything the sections read into one input, refills each card's model, then builds the
// flat list of all shown rows. `in` refers to the snapshot, the update state and several members
// without owning them, so these locals must live until the sections have run.
void SettingsPage::draw() {
  const auto snapshot = m_settings.current();
  SectionInput in{*snapshot, m_query};
  in.device_account = m_jobs.device_account ? m_jobs.device_account() : std::nullopt;
  in.browser_account = m_jobs.browser_account ? m_jobs.browser_account() : std::nullopt;
  in.installed_player = m_player;
  in.actions = &m_actions;
  in.tools = &m_tools;
  const DataJobs& data = m_jobs.data;
  in.ytdlp_fetch = data.ytdlp_fetch_progress ? data.ytdlp_fetch_progress() : kToolIdle;
  in.ffmpeg_fetch = data.ffmpeg_fetch_progress ? data.ffmpeg_fetch_progress() : kToolIdle;
  in.counts = m_data->counts();
  in.importing = m_data->importing();
  // A running fetch's percentage moves without input.
  const bool fetching = in.ytdlp_fetch >= 0 || in.ffmpeg_fetch >= 0;
  // Started only when idle, because starting a running QTimer begins its interval again: draws
  // closer together than 250 ms would keep putting off the next tick.
  if (fetching && !m_fetch_ticker.isActive()) m_fetch_ticker.start();
  if (!fetching) m_fetch_ticker.stop();
  in.sb_stats = &m_sb_stats.stats();
  in.player_engine = m_player_engine;
  const std::optional<UpdateState> update = m_jobs.update_state ? std::optional(m_jobs.update_state()) : std::nullopt;
  in.update = update ? &*update : nullptr;
  for (size_t i = 0; i < kSections.size(); ++i) {
    const bool shown = searching() || i == static_cast<size_t>(m_section);
    const SectionRows rows = section_rows(kSections[i].section);
    std::array<std::vector<Row>, kCards> cards;
    // A section that is not shown, or has no row function, keeps empty cards, and applying those
    // clears its former rows. A row's card number is held within range: -1 goes to the first card,
    // one past the end to the last.
    if (shown && rows)
      for (Row& row : rows(in))
        cards[std::min(static_cast<size_t>(std::max(row.card, 0)), kCards - 1)].push_back(std::move(row));
    for (size_t c = 0; c < kCards; ++c) m_rows[i][c]->apply(std::move(cards[c]));
  }
  std::vector<ShownRow> shown;
  for (size_t i = 0; i < kSections.size(); ++i) {
    // Cleared by the first row added and not by the first card, so a section whose first card is
    // empty still gets its heading. Two matches in one card give the first row the heading and the
    // start mark, the second only the end mark.
    bool heading = searching();
    for (size_t c = 0; c < kCards; ++c) {
      const std::vector<Row>& rows = m_rows[i][c]->rows();
      for (size_t r = 0; r < rows.size(); ++r) {
        shown.push_back({static_cast<int>(i), static_cast<int>(c), r == 0, r + 1 == rows.size(), heading, rows[r]});
        heading = false;
      }
    }
  }
  m_shown.apply(std::move(shown));
  // Sent after all the models are filled, so a binding that reads sectionsWithRows() in response
  // sees the new rows.
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::prefs
