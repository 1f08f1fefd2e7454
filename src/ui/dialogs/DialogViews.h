#pragma once
// The shell's dialogs as QML draws them, one object per dialog (the `Dialogs` singleton,
// ShellDialogs.h, holds them): each views its dialog's state machine or the dialog host, gives QML
// one property per thing the dialog shows and one method per click, and signals each property only
// when it changed.
//
//   Dialogs.prompt.text, Dialogs.prompt.submit()         // a prompt or a confirmation
//   Dialogs.device.code, Dialogs.device.copyCode()       // the device sign-in
//   Dialogs.browser.state, Dialogs.browser.retry()       // the browser sign-in
//   Dialogs.save.localPlaylists, Dialogs.save.newPlaylist()
//   Dialogs.update.version, Dialogs.update.start()
//
// Texts that are English interface texts (titles, messages, labels) are handed to QML in English
// and translated there, so a language change shows at once; texts already in the interface language
// (errors, the prompt's placeholder) and outside texts (names, codes, notes) are shown as they are.
//
// Thread safety: UI thread only.

#include "ui/app/DialogHost.h"
#include "ui/dialogs/SaveToPlaylist.h"
#include "ui/dialogs/UpdateDialog.h"
#include "ui/tasks/BrowserSignIn.h"
#include "ui/tasks/DeviceSignIn.h"
#include "ui/tasks/TaskContext.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {

class PalObject;

// Release notes (Markdown) as the rich text the notes box shows: HTML inside the notes is not
// interpreted and images are left out (they would be fetched from wherever the notes point); links
// stay, in the `link` colour.
QString release_notes_html(const QString& markdown, const QColor& link);

// What the dialogs view; they must outlive the views.
struct ShellDialogParts {
  TaskContext& cx;
  DialogHost& host;
  DeviceSignIn& device;
  BrowserSignIn& browser;
  SaveToPlaylist& save;
  UpdateStatus& updates;
  Store& store;  // "Skip this version" keeps the skipped release there
  // The accent of the update dialog's glow and logo; none: the default settings'.
  const SettingsHolder* settings = nullptr;
  // The colour of the release notes' links; none: the default link blue.
  const PalObject* pal = nullptr;
};

// A view whose properties are read again on each refresh: each one that came out different is
// signalled, the others stay quiet.
class DialogView : public QObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  explicit DialogView(const ShellDialogParts& parts, QObject* parent = nullptr) : QObject(parent), m_parts(parts) {}

  // The first refresh takes the values as they are and signals nothing.
  void refresh();

 protected:
  // A property its own setter changed: signalled now, and not again by the next refresh.
  void signal_changed(const char* property);

  const ShellDialogParts& m_parts;

 private:
  std::vector<QVariant> m_values;
};

// The prompt (a title, its field and placeholder) and the confirmation (title, message, label).
class PromptDialogView final : public DialogView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(QString confirmLabel READ confirm_label NOTIFY confirmLabelChanged)
  Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
  Q_PROPERTY(int focusRequests READ focus_requests NOTIFY focusRequestsChanged)
  // Whether the prompt's field holds the keyboard focus (the shell's keys leave it alone then).
  Q_PROPERTY(bool focused READ focused WRITE set_focused NOTIFY focusedChanged)

 public:
  using DialogView::DialogView;

  QString title() const;
  QString message() const;
  QString confirm_label() const;
  QString text() const;
  void set_text(const QString& text);
  QString placeholder() const;
  int focus_requests() const;
  bool focused() const { return m_focused; }
  void set_focused(bool focused);

  // Called after the field's text was handed to the host (which says nothing of it itself).
  void set_on_edit(std::function<void()> on_edit) { m_on_edit = std::move(on_edit); }

  Q_INVOKABLE void submit();
  Q_INVOKABLE void confirm();

 Q_SIGNALS:
  void titleChanged();
  void messageChanged();
  void confirmLabelChanged();
  void textChanged();
  void placeholderChanged();
  void focusRequestsChanged();
  void focusedChanged();

 private:
  bool m_focused = false;
  std::function<void()> m_on_edit;
};

// The device sign-in: "gettingCode", "codeShown" or "failed".
class DeviceSignInView final : public DialogView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString state READ state NOTIFY stateChanged)
  Q_PROPERTY(QString code READ code NOTIFY codeChanged)
  Q_PROPERTY(QString address READ address NOTIFY addressChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  using DialogView::DialogView;

  QString state() const;
  QString code() const;
  QString address() const;
  QString error() const;

  Q_INVOKABLE void openAddress();
  Q_INVOKABLE void copyCode();
  Q_INVOKABLE void copyCodeAndOpen();
  Q_INVOKABLE void retry();

 Q_SIGNALS:
  void stateChanged();
  void codeChanged();
  void addressChanged();
  void errorChanged();
};

// The browser sign-in: "waiting" or "failed".
class BrowserSignInView final : public DialogView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString state READ state NOTIFY stateChanged)
  Q_PROPERTY(QString word READ word NOTIFY wordChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  using DialogView::DialogView;

  QString state() const;
  QString word() const;
  QString error() const;

  Q_INVOKABLE void cancel();
  Q_INVOKABLE void retry();
  // The file picker's answer; an empty address when it was cancelled.
  Q_INVOKABLE void useCookiesFile(const QUrl& file);

 Q_SIGNALS:
  void stateChanged();
  void wordChanged();
  void errorChanged();
};

// Save to playlist: local rows {id, name, protected, checked}; YouTube rows {id, title}.
class SaveToPlaylistView final : public DialogView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QVariantList localPlaylists READ local_playlists NOTIFY localPlaylistsChanged)
  Q_PROPERTY(bool accountSection READ account_section NOTIFY accountSectionChanged)
  Q_PROPERTY(bool youtubeLoading READ youtube_loading NOTIFY youtubeLoadingChanged)
  Q_PROPERTY(QVariantList youtubePlaylists READ youtube_playlists NOTIFY youtubePlaylistsChanged)

 public:
  using DialogView::DialogView;

  QVariantList local_playlists() const;
  bool account_section() const;
  bool youtube_loading() const;
  QVariantList youtube_playlists() const;

  Q_INVOKABLE void toggleLocal(qlonglong id, const QString& name);
  Q_INVOKABLE void saveToYouTube(const QString& id, const QString& title);
  Q_INVOKABLE void newPlaylist();

 Q_SIGNALS:
  void localPlaylistsChanged();
  void accountSectionChanged();
  void youtubeLoadingChanged();
  void youtubePlaylistsChanged();

 private:
  const VideoItem* saved_video() const;
};

// The update: the full content for an available or downloading release, else one line.
class UpdateDialogView final : public DialogView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(QString version READ version NOTIFY versionChanged)
  Q_PROPERTY(QString detail READ detail NOTIFY detailChanged)
  Q_PROPERTY(QString notes READ notes NOTIFY notesChanged)
  Q_PROPERTY(bool notesScroll READ notes_scroll NOTIFY notesScrollChanged)
  Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
  Q_PROPERTY(QString progressLabel READ progress_label NOTIFY progressLabelChanged)
  Q_PROPERTY(QString percent READ percent NOTIFY percentChanged)
  Q_PROPERTY(double fill READ fill NOTIFY fillChanged)
  Q_PROPERTY(bool installs READ installs NOTIFY installsChanged)
  Q_PROPERTY(QColor glowA READ glow_a NOTIFY glowAChanged)
  Q_PROPERTY(QColor glowB READ glow_b NOTIFY glowBChanged)
  // The product logo for the accent ("brand/logo-....svg").
  Q_PROPERTY(QString logoPath READ logo_path NOTIFY logoPathChanged)

 public:
  using DialogView::DialogView;

  bool shown() const;
  QString version() const;
  QString detail() const;
  QString notes() const;
  bool notes_scroll() const;
  bool downloading() const;
  QString progress_label() const;
  QString percent() const;
  double fill() const;
  bool installs() const;
  QColor glow_a() const;
  QColor glow_b() const;
  QString logo_path() const;

  Q_INVOKABLE void skip();
  Q_INVOKABLE void start();
  // A link in the release notes.
  Q_INVOKABLE void openLink(const QString& url);

 Q_SIGNALS:
  void shownChanged();
  void versionChanged();
  void detailChanged();
  void notesChanged();
  void notesScrollChanged();
  void downloadingChanged();
  void progressLabelChanged();
  void percentChanged();
  void fillChanged();
  void installsChanged();
  void glowAChanged();
  void glowBChanged();
  void logoPathChanged();

 private:
  uint32_t accent() const;

  // The notes as rich text, made again only for other notes or another link colour: every refresh
  // reads every property.
  struct Notes {
    std::string body;
    QColor link;
    QString html;
  };
  mutable std::optional<Notes> m_notes;
};

}  // namespace kelvarin::ui
