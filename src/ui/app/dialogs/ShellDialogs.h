#pragma once
// `ShellDialogs`: the shell's dialogs as the dialog layer (DialogLayer.qml) draws them. It owns the
// dialog host and the dialogs' state machines (device and browser sign-in, save to playlist, the
// library pages' prompts and confirmations) for one shell, reads the program's update state, and
// gives QML one property per thing a dialog shows and one method per click. Every change of any of
// them is signalled by `changed`, once per turn of the event loop.
//
// The root view makes one with the application's task context and its ShellPort, puts it where its
// dialog layer sees it (`dialogs`), and passes Escape and the shell actions to it:
//
//   dialogs->host().close();                        // Escape while a dialog is open
//   dialogs->device_sign_in().start();               // "Sign in"
//   dialogs->browser_sign_in().start();              // "Connect"
//   dialogs->save_to_playlist().open(video);         // a card's "Save to playlist"
//   dialogs->library().ask_delete_playlist(id);      // the library pages
//   dialogs->host().open(ui::UpdateDialog{});        // the update check found a release
//
// Texts that are English interface texts (titles, messages, labels) are handed to QML in English
// and translated there, so a language change shows at once; texts already in the interface language
// (errors, the prompt's placeholder) and outside texts (names, codes, notes) are shown as they are.
//
// Thread safety: UI thread only.

#include "ui/app/dialogs/DialogHost.h"
#include "ui/app/dialogs/LibraryDialogs.h"
#include "ui/app/dialogs/SaveToPlaylist.h"
#include "ui/app/dialogs/UpdateDialog.h"
#include "ui/app/tasks/BrowserSignIn.h"
#include "ui/app/tasks/DeviceSignIn.h"
#include "ui/app/tasks/TaskContext.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelvarin::ui {

// Release notes (Markdown) as the rich text the notes box shows: HTML inside the notes is not
// interpreted and images are left out (they would be fetched from wherever the notes point); links
// stay, in the `link` colour.
QString release_notes_html(const QString& markdown, const QColor& link);

class ShellDialogs final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the root view")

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
  ShellDialogs(TaskContext& cx, std::shared_ptr<ShellPort> shell, UpdateStatus& updates,
               BrowserSignInJobs browser_jobs = {}, QObject* parent = nullptr);
  ~ShellDialogs() override;

  DialogHost& host() { return m_host; }
  DeviceSignIn& device_sign_in() { return *m_device; }
  BrowserSignIn& browser_sign_in() { return *m_browser; }
  SaveToPlaylist& save_to_playlist() { return *m_save; }
  LibraryDialogs& library() { return *m_library; }
  std::weak_ptr<ShellPort> shell_handle() const { return m_shell; }

  QString kind() const;
  int boxWidth() const;
  int boxMaxHeight() const;
  int boxPadding() const;
  int boxRadius() const;
  bool boxScrolls() const;
  int openings() const { return static_cast<int>(m_host.openings()); }

  QString title() const;
  QString message() const;
  QString confirmLabel() const;
  QString promptText() const;
  void setPromptText(const QString& text);
  QString promptPlaceholder() const;
  int promptFocusRequests() const;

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

 private:
  void on_change();
  const VideoItem* saved_video() const;

  TaskContext& m_cx;
  std::shared_ptr<ShellPort> m_shell;
  UpdateStatus& m_updates;
  DialogHost m_host;
  std::shared_ptr<DeviceSignIn> m_device;
  std::shared_ptr<BrowserSignIn> m_browser;
  std::shared_ptr<SaveToPlaylist> m_save;
  std::unique_ptr<LibraryDialogs> m_library;
  uint64_t m_update_subscription = 0;
  bool m_change_pending = false;
};

}  // namespace kelvarin::ui
