#pragma once
// The QML singleton `Dialogs`: the shell's dialogs as the dialog layer (DialogLayer.qml) draws them.
// It views the shell's dialog host and the dialogs' state machines (device and browser sign-in, save
// to playlist) and the program's update state, and gives QML one property per thing a dialog shows
// and one method per click. Every change of any of them is signalled by `changed`, once per turn of
// the event loop.
//
// The shell makes one over its parts and keeps it while it lives; the root view loads DialogLayer
// above everything else. The shell actions reach the parts themselves:
//
//   host.close();                        // Escape while a dialog is open
//   device.start();                      // "Sign in"
//   browser.start();                     // "Connect"
//   save.open(video);                    // a card's "Save to playlist"
//   host.open(ui::UpdateDialog{});       // the update check found a release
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
#include <QVariantList>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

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

class ShellDialogs final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Dialogs)
  QML_SINGLETON

  // "" (none), "deviceSignIn", "browserSignIn", "saveToPlaylist", "prompt", "confirm", "update".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(int boxWidth READ boxWidth NOTIFY changed)
  Q_PROPERTY(int boxMaxHeight READ boxMaxHeight NOTIFY changed)
  Q_PROPERTY(int boxPadding READ boxPadding NOTIFY changed)
  Q_PROPERTY(int boxRadius READ boxRadius NOTIFY changed)
  Q_PROPERTY(bool boxScrolls READ boxScrolls NOTIFY changed)
  // Counts the dialogs opened: each opening plays the entrance animation.
  Q_PROPERTY(int openings READ openings NOTIFY changed)

  // Prompt and confirm (titles, message and label in English).
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
  Q_PROPERTY(QString promptText READ promptText WRITE setPromptText NOTIFY changed)
  Q_PROPERTY(QString promptPlaceholder READ promptPlaceholder NOTIFY changed)
  Q_PROPERTY(int promptFocusRequests READ promptFocusRequests NOTIFY changed)
  // Whether the prompt's field holds the keyboard focus (the shell's keys leave it alone then).
  Q_PROPERTY(bool promptFocused READ promptFocused WRITE setPromptFocused NOTIFY promptFocusedChanged)

  // Device sign-in: "gettingCode", "codeShown" or "failed".
  Q_PROPERTY(QString deviceState READ deviceState NOTIFY changed)
  Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY changed)
  Q_PROPERTY(QString deviceAddress READ deviceAddress NOTIFY changed)
  Q_PROPERTY(QString deviceError READ deviceError NOTIFY changed)

  // Browser sign-in: "waiting" or "failed".
  Q_PROPERTY(QString browserState READ browserState NOTIFY changed)
  Q_PROPERTY(QString browserWord READ browserWord NOTIFY changed)
  Q_PROPERTY(QString browserError READ browserError NOTIFY changed)

  // Save to playlist: local rows {id, name, protected, checked}; YouTube rows {id, title}.
  Q_PROPERTY(QVariantList localPlaylists READ localPlaylists NOTIFY changed)
  Q_PROPERTY(bool accountSection READ accountSection NOTIFY changed)
  Q_PROPERTY(bool youtubeLoading READ youtubeLoading NOTIFY changed)
  Q_PROPERTY(QVariantList youtubePlaylists READ youtubePlaylists NOTIFY changed)

  // Update: the full content for an available or downloading release, else one line.
  Q_PROPERTY(bool updateShown READ updateShown NOTIFY changed)
  Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY changed)
  Q_PROPERTY(QString updateDetail READ updateDetail NOTIFY changed)
  Q_PROPERTY(QString updateNotes READ updateNotes NOTIFY changed)
  Q_PROPERTY(bool updateNotesScroll READ updateNotesScroll NOTIFY changed)
  Q_PROPERTY(bool updateDownloading READ updateDownloading NOTIFY changed)
  Q_PROPERTY(QString updateProgressLabel READ updateProgressLabel NOTIFY changed)
  Q_PROPERTY(QString updatePercent READ updatePercent NOTIFY changed)
  Q_PROPERTY(double updateFill READ updateFill NOTIFY changed)
  Q_PROPERTY(bool updateInstalls READ updateInstalls NOTIFY changed)
  Q_PROPERTY(QColor glowA READ glowA NOTIFY changed)
  Q_PROPERTY(QColor glowB READ glowB NOTIFY changed)
  // The product logo for the accent ("brand/logo-....svg").
  Q_PROPERTY(QString logoPath READ logoPath NOTIFY changed)

 public:
  struct Parts {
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
  // QML's `Dialogs` is the one of its engine's context (its shell's); the parts must outlive it.
  explicit ShellDialogs(Parts parts, QObject* parent = nullptr);
  ~ShellDialogs() override;
  ShellDialogs(const ShellDialogs&) = delete;
  ShellDialogs& operator=(const ShellDialogs&) = delete;

  static ShellDialogs* create(QQmlEngine* engine, QJSEngine*);

  QString kind() const;
  int boxWidth() const;
  int boxMaxHeight() const;
  int boxPadding() const;
  int boxRadius() const;
  bool boxScrolls() const;
  int openings() const { return static_cast<int>(m_parts.host.openings()); }

  QString title() const;
  QString message() const;
  QString confirmLabel() const;
  QString promptText() const;
  void setPromptText(const QString& text);
  QString promptPlaceholder() const;
  int promptFocusRequests() const;
  bool promptFocused() const { return m_prompt_focused; }
  void setPromptFocused(bool focused);

  QString deviceState() const;
  QString deviceCode() const;
  QString deviceAddress() const;
  QString deviceError() const;

  QString browserState() const;
  QString browserWord() const;
  QString browserError() const;

  QVariantList localPlaylists() const;
  bool accountSection() const;
  bool youtubeLoading() const;
  QVariantList youtubePlaylists() const;

  bool updateShown() const;
  QString updateVersion() const;
  QString updateDetail() const;
  QString updateNotes() const;
  bool updateNotesScroll() const;
  bool updateDownloading() const;
  QString updateProgressLabel() const;
  QString updatePercent() const;
  double updateFill() const;
  bool updateInstalls() const;
  QColor glowA() const;
  QColor glowB() const;
  QString logoPath() const;

  // The backdrop, "Cancel", "Later".
  Q_INVOKABLE void close();
  Q_INVOKABLE void submitPrompt();
  Q_INVOKABLE void confirm();

  Q_INVOKABLE void openSignInAddress();
  Q_INVOKABLE void copySignInCode();
  Q_INVOKABLE void copyCodeAndOpen();
  Q_INVOKABLE void retryDeviceSignIn();

  Q_INVOKABLE void cancelBrowserSignIn();
  Q_INVOKABLE void retryBrowserSignIn();
  // The file picker's answer; an empty address when it was cancelled.
  Q_INVOKABLE void useCookiesFile(const QUrl& file);

  Q_INVOKABLE void toggleLocalPlaylist(qlonglong id, const QString& name);
  Q_INVOKABLE void saveToYouTubePlaylist(const QString& id, const QString& title);
  Q_INVOKABLE void newPlaylist();

  Q_INVOKABLE void skipUpdate();
  Q_INVOKABLE void startUpdate();
  // A link in the release notes.
  Q_INVOKABLE void openLink(const QString& url);

 Q_SIGNALS:
  void changed();
  void promptFocusedChanged();

 private:
  uint32_t accent() const;
  void on_change();
  const VideoItem* saved_video() const;

  Parts m_parts;
  uint64_t m_update_subscription = 0;
  bool m_change_pending = false;
  bool m_prompt_focused = false;
};

}  // namespace kelvarin::ui
