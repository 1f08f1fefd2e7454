#pragma once
// The settings page: the page object the page factory makes for the Settings route, drawn by
// SettingsPage.qml. On the left a search box and the twelve sections; on the right the selected
// section's rows or, while a search text is typed, the matching rows of every section under their
// upper-cased names.
//
// The page owns what its sections share: the selected section, the search query, which dropdown is
// open (DropdownState), the named text inputs' texts, and what the tool and player detections found.
// Every control writes one setting through the settings holder's update and the page draws again at
// once; what else follows a change (the theme, the language, the player, the other pages) hears it
// from the holder's change notification, as everything in the interface does. The named inputs save
// on Enter (with a "Saved" toast) and when they lose focus (NamedInputs.h).
//
// Thread safety: UI thread only; the detections run on the jobs' worker.

#include "api/services/SponsorBlock.h"
#include "core/Clock.h"
#include "core/Observers.h"
#include "core/Worker.h"
#include "downloads/DownloadStarter.h"
#include "downloads/Release.h"
#include "downloads/ToolLocation.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Changes.h"
#include "ui/kit/Worker.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/settings/DataActions.h"
#include "ui/pages/settings/DropdownState.h"
#include "ui/pages/settings/NamedInputs.h"
#include "ui/pages/settings/SettingsRowsModel.h"
#include "ui/pages/settings/SettingsSections.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin::ui {
class ShellActions;
class Toasts;
}  // namespace kelvarin::ui

namespace kelvarin::ui::prefs {

// What the page reaches of the interface: the settings it shows and writes, the toasts, the shell
// (the sign-ins, the dialogs, the folders) and the executor its jobs answer on. Each part outlives
// the page.
struct SettingsParts {
  SettingsHolder& settings;
  Toasts& toasts;
  ShellActions& shell;
  Executor& executor;
};

// What the page asks of the program; tests give fakes.
struct SettingsJobs {
  Worker* worker = nullptr;
  const Clock* clock = &system_clock();
  // One detection of yt-dlp's version and FFmpeg (blocks; on the worker).
  std::function<ToolReport()> detect_tools;
  // The name of the external player installed here, if any (blocks; on the worker).
  std::function<std::optional<std::string>()> detect_player;
  // Calls `ended` after every yt-dlp or FFmpeg fetch that ends (any thread), while the subscription
  // lives; empty where nothing fetches tools.
  std::function<Observers<ToolFetchChange>::Subscription(std::function<void()> ended)> watch_tool_fetches;
  // The device account's name while it is signed in; the browser session's account name.
  std::function<std::optional<std::string>()> device_account;
  std::function<std::optional<std::string>()> browser_account;
  // The data sections' store, files and tool fetches.
  DataJobs data;
  // A SponsorBlock user's statistics from the server (blocks; on the worker).
  std::function<Result<SponsorBlockUserInfo>(std::string server, std::string user_id)> sponsorblock_stats;
  // yt-dlp's own updater: its last line, the error's text, none without yt-dlp (blocks, within its
  // time limit; on the worker).
  std::function<std::optional<std::string>()> update_ytdlp;
  // Whether the video engine's library loads (blocks the first time; on the worker).
  std::function<bool()> player_engine;
  // Puts a text on the clipboard.
  std::function<void(const std::string&)> copy_text;
  // The update check: its state, a manual check, and `changed` after every change of the state
  // while the returned token lives.
  std::function<UpdateState()> update_state;
  std::function<void()> check_updates;
  std::function<std::shared_ptr<void>(std::function<void()> changed)> watch_updates;
  // What follows a change made by the control `key` (a switch, choice, dropdown, the swatches): the
  // language switched for "app-language", else the theme and the player's options applied again;
  // then every page drawn anew. Text inputs save without it.
  std::function<void(const std::string& key)> setting_changed;
  // Empties the stream resolver's cache, so that every video resolves anew with the playback client
  // just chosen (even when the same one was chosen again).
  std::function<void()> clear_stream_cache;
};

class SettingsPage : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(int section READ section NOTIFY changed)
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // One entry per section, in the navigation's order: {index, label (English), icon, rows (the first
  // card's), cards (every card's rows), built}.
  Q_PROPERTY(QVariantList sections READ sections CONSTANT)
  // The indexes of the sections with at least one row drawn: while a search is typed, the sections
  // listed under their names.
  Q_PROPERTY(QVariantList sectionsWithRows READ sectionsWithRows NOTIFY changed)
  // The content column's rows: every card's rows of the sections shown, in order.
  Q_PROPERTY(SettingsShownRowsModel* shownRows READ shownRows CONSTANT)
  Q_PROPERTY(QString openDropdown READ openDropdown NOTIFY changed)

 public:
  SettingsPage(const SettingsParts& parts, SettingsJobs jobs, QObject* parent = nullptr);
  ~SettingsPage() override;

  int section() const { return static_cast<int>(m_section); }
  bool searching() const { return !m_query.empty(); }
  QString title() const;
  QVariantList sections() const { return m_section_list; }
  QVariantList sectionsWithRows() const;
  QString openDropdown() const;
  // The normalised query ("" when no search is typed).
  const std::string& query() const { return m_query; }
  const ToolDetection& tools() const { return m_tools; }
  SettingsRowsModel& rows(Section section, int card = 0) {
    return *m_rows[static_cast<size_t>(section)][static_cast<size_t>(card)];
  }
  SettingsShownRowsModel* shownRows() { return &m_shown; }
  const SbStatsState& sb_stats() const { return m_sb_stats; }

  // A navigation row: shows that section (a search stays on screen).
  Q_INVOKABLE void selectSection(int index);
  // The search box's text as typed.
  Q_INVOKABLE void setQuery(const QString& text);

  // A control of the row `key` of section `section`: the switch was clicked, entry `index` of a
  // choice, dropdown or the swatches was picked, the button was clicked.
  Q_INVOKABLE void toggle(int section, const QString& key);
  Q_INVOKABLE void pick(int section, const QString& key, int index);
  Q_INVOKABLE void press(int section, const QString& key);

  // The dropdown protocol (DropdownState.h): a dropdown's button, a press outside the open list.
  Q_INVOKABLE void toggleDropdown(const QString& id);
  Q_INVOKABLE void dismissDropdown();
  Q_INVOKABLE double listMaxHeight(double window_height) const { return dropdown_list_max_height(window_height); }

  // The named inputs: their text and placeholder (English), and their events.
  Q_INVOKABLE QString inputText(const QString& name) const;
  Q_INVOKABLE QString inputPlaceholder(const QString& name) const;
  Q_INVOKABLE void inputEdited(const QString& name, const QString& text);
  Q_INVOKABLE void inputEntered(const QString& name);
  Q_INVOKABLE void inputFocusLost(const QString& name);
  // Replaces a named input's text at once (a section's generated value); the view follows.
  void set_named_input_text(std::string_view name, std::string text);

  // Starts a detection of yt-dlp and FFmpeg; only the latest one's answer is kept.
  void detect_tools();
  // Asks for the stored private ID's SponsorBlock statistics (none for a blank ID); only the answer
  // to the latest request is kept.
  void refresh_sponsorblock_stats();

  // The file dialogs' answers (SettingsFileDialogs.qml): the files to import, in the dialog's order;
  // where export `kind` (ExportKind) goes. A file without a scheme is a path (the toolkit's own
  // dialog gives a typed name so), a relative one in the dialog's `folder`; a choice that is no file
  // on this computer is refused in a toast.
  Q_INVOKABLE void importChosen(const QList<QUrl>& files);
  Q_INVOKABLE void exportChosen(int kind, const QUrl& file, const QUrl& folder = QUrl());
  // The save dialog just opened in `window` with `name` suggested. Qt Quick's own dialog (where the
  // desktop has none) puts a file of its folder in its name field, and takes it as the choice, when
  // its folder's list loads or changes under it (the first file once loaded, or once the file of the
  // suggested name goes): the suggested name is put back each time, until the user presses a key or
  // a button in the window or the dialog closes. A desktop's own dialog is left alone.
  Q_INVOKABLE void keepSuggestedName(QObject* window, const QString& name);
  DataActions& data() { return *m_data; }

  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  void toolsChanged();
  void inputReplaced(const QString& name, const QString& text);
  // The SponsorBlock private user ID was saved with another value.
  void sponsorBlockUserChanged();
  // The Import / export section asks for its dialogs.
  void importRequested();
  void exportRequested(int kind, const QUrl& folder, const QString& name);

 private Q_SLOTS:
  void suggested_name_lost();
  void stop_keeping_name();

 private:
  // The save dialog whose suggested name is kept until the user acts (keepSuggestedName).
  struct SuggestedName {
    QPointer<QObject> dialog;
    QPointer<QQuickItem> field, list;
    QPointer<QQuickWindow> window;
    QString name;
  };
  void put_back_name();
  // Draws the rows now (an edit shows at once).
  void draw() override;
  // Writes one control's edit and draws the page again; then what follows a change of the control
  // `key` (none for a list's edit).
  void write(const SettingsEdit& edit, std::string key);  // a copy: drawing replaces the rows
  void setting_changed(std::string_view key);
  void save_input(const QString& name, InputEvent event);
  void add_typed_keyword();
  // Named inputs whose setting another writer changed (an import) show the stored value.
  void follow_stored_inputs();
  void generate_id();
  void copy_id();
  void update_ytdlp();
  const Row* find_row(int section, const QString& key) const;
  // Runs job() on the jobs' worker and apply(value) here while the page lives (InFlight).
  template <typename Job, typename Apply>
  void run_job(Job job, Apply apply);
  struct InFlight;

  SettingsHolder& m_settings;
  Toasts& m_toasts;
  ShellActions& m_shell;
  Executor& m_executor;
  SettingsJobs m_jobs;
  std::shared_ptr<InFlight> m_in_flight;
  Lifetime m_life;
  Section m_section = Section::General;
  std::string m_query;
  DropdownState m_dropdown;
  std::map<std::string, std::string, std::less<>> m_inputs;  // name -> text as typed
  std::map<std::string, std::string, std::less<>> m_stored;  // name -> its setting's text when last seen
  ToolDetection m_tools;
  std::optional<std::string> m_player;
  bool m_player_engine = false;
  SbStatsState m_sb_stats;
  SectionActions m_actions;
  static constexpr size_t kCards = 3;  // the most cards a section has
  std::array<std::array<std::unique_ptr<SettingsRowsModel>, kCards>, kSections.size()> m_rows;
  SettingsShownRowsModel m_shown;
  std::unique_ptr<DataActions> m_data;
  QTimer m_fetch_ticker;  // draws a running tool fetch's progress
  QVariantList m_section_list;
  SettingsWatch m_settings_watch;
  Observers<ToolFetchChange>::Subscription m_fetch_watch;
  std::shared_ptr<void> m_update_watch;
  SuggestedName m_suggested;
};

}  // namespace kelvarin::ui::prefs
