#pragma once
// The shell as its views see it: what the root view, the top bar, the search box, the tab strip, the
// sidebar and drawer, the downloads pop-over and the mini player draw, and the one call each of their
// handlers makes. It reads the navigation, the search box and the root view's own state, and is
// refreshed by the root view whenever one of them changed; the library (the playlists and the
// followed channels the sidebar and the tab strip show) is read on a worker, only as much of it as
// is shown (ShellLibrary.h), when first shown and again when the store says it changed, one read at
// a time; the settings are followed as they change; nothing is read per frame, and nothing of the
// library on the interface thread.
//
// Thread safety: UI thread only.

#include "store/Records.h"
#include "ui/kit/Changes.h"
#include "ui/kit/ReadGate.h"
#include "ui/kit/Worker.h"
#include "ui/shell/DownloadRows.h"
#include "ui/shell/DownloadsModel.h"
#include "ui/shell/MiniFrameModel.h"
#include "ui/shell/ShellLibrary.h"
#include "ui/shell/ShellLists.h"
#include "ui/shell/ShellViewHost.h"
#include "ui/shell/WindowControls.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

namespace kelvarin {
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {
class Navigation;
class OpenMenu;
class SearchBox;
class Scheduler;
class ShellPage;
}  // namespace kelvarin::ui

namespace kelvarin::shell {

// The QML singleton `Shell`: the shell of the main window, installed by whoever made it.
class ShellViewModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Shell)
  QML_SINGLETON

  // The route's layout.
  Q_PROPERTY(bool onWatch READ onWatch NOTIFY changed)
  Q_PROPERTY(bool onPlayerRoute READ onPlayerRoute NOTIFY changed)
  Q_PROPERTY(bool fullscreenLayout READ fullscreenLayout NOTIFY changed)
  Q_PROPERTY(int tabCount READ tabCount NOTIFY changed)
  // Top bar.
  Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY changed)
  Q_PROPERTY(bool downloadsOpen READ downloadsOpen NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
  Q_PROPERTY(QString accountAvatar READ accountAvatar NOTIFY changed)
  // Sidebar and drawer.
  Q_PROPERTY(bool sidebarShown READ sidebarShown NOTIFY changed)
  Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY changed)
  // Mini player: shown while the player has a video and the route is neither Watch nor Shorts.
  Q_PROPERTY(bool miniShown READ miniShown NOTIFY changed)
  Q_PROPERTY(QString videoId READ videoId NOTIFY changed)
  Q_PROPERTY(QString videoTitle READ videoTitle NOTIFY changed)
  Q_PROPERTY(QString videoChannel READ videoChannel NOTIFY changed)
  Q_PROPERTY(bool videoIsShort READ videoIsShort NOTIFY changed)
  // The current page: its kind names the component that draws it; the id changes with every new
  // page entity (the page-in transition plays once per id).
  Q_PROPERTY(QString pageKind READ pageKind NOTIFY changed)
  Q_PROPERTY(int pageId READ pageId NOTIFY changed)
  Q_PROPERTY(QObject* page READ page NOTIFY changed)
  // The width the pages lay their grids out in: the page area less 1.5 rem on each side.
  Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY contentWidthChanged)

  Q_PROPERTY(TabStripModel* tabs READ tabs CONSTANT)
  Q_PROPERTY(SidebarModel* sidebar READ sidebar CONSTANT)
  Q_PROPERTY(SuggestionsModel* suggestions READ suggestions CONSTANT)
  Q_PROPERTY(DownloadsModel* downloads READ downloads CONSTANT)
  Q_PROPERTY(MiniFrameModel* miniFrame READ miniFrame CONSTANT)
  Q_PROPERTY(WindowControls* windowControls READ windowControls CONSTANT)

 public:
  struct Parts {
    ui::Navigation& navigation;
    ui::SearchBox& search;
    ShellViewHost& host;
    ui::Scheduler& scheduler;                     // the search list's closing delay
    ui::OpenMenu& menu;                           // the account menu opens there
    Store& store;                                 // the library lists; the mini player's place
    Worker& worker;                               // where the library lists are read
    SettingsHolder& settings;                     // what the sidebar and the mini player show
    std::shared_ptr<DownloadListPort> downloads;  // the downloader's list
    std::function<void()> save_window_geometry;   // the close button saves first
  };
  // Not default-constructible, so QML takes its engine's context's from create().
  explicit ShellViewModel(Parts parts, QObject* parent = nullptr);
  ~ShellViewModel() override;

  // The instance QML's `Shell` is: the shell view model of its engine's context.
  static ShellViewModel* create(QQmlEngine* engine, QJSEngine*);

  // Reads everything again; the root view calls it after each change of the shell's state.
  Q_INVOKABLE void refresh();
  // The player said it changed: when its current video is another one, or the same one with other
  // details (the title of a video opened from a link arrives with the page's details), the tab
  // strip and the mini player show it.
  void follow_current_video();
  // The main window the buttons act on.
  void set_window(QQuickWindow* window);

  // For the search box's logic: replaces the field's text, moves the keyboard focus.
  void set_search_text(const std::string& text);
  void focus_root();
  void focus_search();

  bool onWatch() const;
  bool onPlayerRoute() const;
  bool fullscreenLayout() const;
  int tabCount() const;
  bool backEnabled() const;
  bool downloadsOpen() const;
  bool signedIn() const { return m_account.has_value(); }
  QString accountName() const;
  QString accountAvatar() const;
  bool sidebarShown() const;
  bool drawerOpen() const;
  bool miniShown() const;
  QString videoId() const;
  QString videoTitle() const;
  QString videoChannel() const;
  bool videoIsShort() const { return m_video && m_video->is_short; }
  QString pageKind() const;
  int pageId() const { return m_page_id; }
  QObject* page() const;
  qreal contentWidth() const { return m_content_width; }

  TabStripModel* tabs() const { return m_tabs.get(); }
  SidebarModel* sidebar() const { return m_sidebar.get(); }
  SuggestionsModel* suggestions() const { return m_suggestions.get(); }
  DownloadsModel* downloads() const { return m_downloads.get(); }
  MiniFrameModel* miniFrame() const { return m_mini.get(); }
  WindowControls* windowControls() const { return m_window_controls.get(); }

  // Top bar.
  Q_INVOKABLE void menuClicked();
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();
  Q_INVOKABLE void reloadPage();
  Q_INVOKABLE void goHome();
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void toggleDownloads();
  Q_INVOKABLE void closeDownloads();
  Q_INVOKABLE void signIn();
  // The account button: its menu anchored at this window position.
  Q_INVOKABLE void openAccountMenu(qreal x, qreal y);
  Q_INVOKABLE void closeDrawer();

  // The search field's events and the suggestion rows.
  Q_INVOKABLE void searchTextChanged(const QString& text);
  Q_INVOKABLE void searchFocusChanged(bool focused, const QString& text);
  Q_INVOKABLE void searchEnter(const QString& text);
  Q_INVOKABLE void submitSearch(const QString& text);
  Q_INVOKABLE void removeSuggestion(const QString& text, const QString& field_text);

  // The content-width probe's width.
  Q_INVOKABLE void setContentWidth(qreal width);

  // A key that reached the root view (Qt key, its text, modifiers) with where the focus was.
  Q_INVOKABLE bool keyDown(int key, const QString& text, int modifiers, bool repeated, bool search_focused,
                           bool prompt_focused, bool other_focused);
  Q_INVOKABLE void keyUp(int key, const QString& text);

 signals:
  void changed();
  void contentWidthChanged();
  void searchTextReplaced(const QString& text);
  // Another page came up: the box shows this (shown_search_text) unless the user is typing in it.
  void searchTextShown(const QString& text);
  void focusRootRequested();
  void focusSearchRequested();

 private:
  // The tab strip from the navigation and the current video.
  void reload_tabs();
  // The ids of the channels the Channel tabs show (none with fewer than two tabs).
  std::vector<std::string> channel_tab_ids() const;
  // What of the library is shown and not read since it last changed.
  ShellLibraryAsk library_wanted() const;
  // Reads what is wanted on the worker, unless a read runs (then once it has ended).
  void read_library();
  void start_library_read(ShellLibraryAsk ask);
  void apply_library(ShellLibrary read);

  ui::Navigation& m_nav;
  ui::SearchBox& m_search;
  ShellViewHost& m_host;
  ui::Scheduler& m_scheduler;
  ui::OpenMenu& m_menu;
  Store& m_store;
  Worker& m_worker;
  SettingsHolder& m_settings;
  // The library as last read, and which of its parts changed since.
  ShellLibrary m_library;
  bool m_playlists_stale = true;
  bool m_channels_stale = true;
  bool m_tab_channels_stale = true;
  ui::ReadGate m_library_reads;
  ui::Lifetime m_life;
  ui::StoreWatch m_store_watch;
  ui::SettingsWatch m_settings_watch;
  std::unique_ptr<TabStripModel> m_tabs;
  std::unique_ptr<SidebarModel> m_sidebar;
  std::unique_ptr<SuggestionsModel> m_suggestions;
  std::unique_ptr<DownloadsModel> m_downloads;
  std::unique_ptr<MiniFrameModel> m_mini;
  std::unique_ptr<WindowControls> m_window_controls;
  std::optional<AccountInfo> m_account;
  std::optional<CurrentVideo> m_video;
  const ui::ShellPage* m_page = nullptr;
  int m_page_id = 0;
  qreal m_content_width = 0;
};

// The shell's name for a Qt key: "f5", "tab", "escape", "pageup", "space", "left", a lower-case
// character, ...; empty for a key the shell has no name for (a lone modifier).
std::string shell_key_name(int qt_key, const QString& text);

}  // namespace kelvarin::shell
