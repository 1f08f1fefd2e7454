#pragma once
// The QML singleton `Dialogs`: the shell's dialogs as the dialog layer (DialogLayer.qml) draws them.
// It views the shell's dialog host (which dialog is open, its box, its openings) and holds one view
// per dialog (DialogViews.h) over the dialogs' state machines (device and browser sign-in, save to
// playlist), the prompt and the program's update state. Every property of it and of its views
// signals only its own changes, once per turn of the event loop.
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
// Thread safety: UI thread only.

#include "ui/dialogs/DialogViews.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <array>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class ShellDialogs final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Dialogs)
  QML_SINGLETON

  // "" (none), "deviceSignIn", "browserSignIn", "saveToPlaylist", "prompt", "confirm", "update".
  Q_PROPERTY(QString kind READ kind NOTIFY kindChanged)
  Q_PROPERTY(int boxWidth READ boxWidth NOTIFY boxWidthChanged)
  Q_PROPERTY(int boxMaxHeight READ boxMaxHeight NOTIFY boxMaxHeightChanged)
  Q_PROPERTY(int boxPadding READ boxPadding NOTIFY boxPaddingChanged)
  Q_PROPERTY(int boxRadius READ boxRadius NOTIFY boxRadiusChanged)
  Q_PROPERTY(bool boxScrolls READ boxScrolls NOTIFY boxScrollsChanged)
  // Counts the dialogs opened: each opening plays the entrance animation.
  Q_PROPERTY(int openings READ openings NOTIFY openingsChanged)
  // The dialogs' own views.
  Q_PROPERTY(kelvarin::ui::PromptDialogView* prompt READ prompt CONSTANT)
  Q_PROPERTY(kelvarin::ui::DeviceSignInView* device READ device CONSTANT)
  Q_PROPERTY(kelvarin::ui::BrowserSignInView* browser READ browser CONSTANT)
  Q_PROPERTY(kelvarin::ui::SaveToPlaylistView* save READ save CONSTANT)
  Q_PROPERTY(kelvarin::ui::UpdateDialogView* update READ update CONSTANT)

 public:
  using Parts = ShellDialogParts;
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
  int openings() const { return static_cast<int>(m_own_parts.host.openings()); }

  PromptDialogView* prompt() { return &m_prompt; }
  DeviceSignInView* device() { return &m_device; }
  BrowserSignInView* browser() { return &m_browser; }
  SaveToPlaylistView* save() { return &m_save; }
  UpdateDialogView* update() { return &m_update; }

  // The backdrop, "Cancel", "Later".
  Q_INVOKABLE void close();

 Q_SIGNALS:
  void kindChanged();
  void boxWidthChanged();
  void boxMaxHeightChanged();
  void boxPaddingChanged();
  void boxRadiusChanged();
  void boxScrollsChanged();
  void openingsChanged();

 private:
  void on_change();
  void refresh();
  std::array<DialogView*, 5> views() { return {&m_prompt, &m_device, &m_browser, &m_save, &m_update}; }

  // What the layer showed as of the last refresh.
  struct Layer {
    QString kind;
    DialogBox box;
    int openings = 0;
  };
  Layer layer() const;

  // The views keep a reference to these. They are its children: QML hears that the dialogs are
  // gone before the views go.
  Parts m_own_parts;
  PromptDialogView& m_prompt = *new PromptDialogView(m_own_parts, this);
  DeviceSignInView& m_device = *new DeviceSignInView(m_own_parts, this);
  BrowserSignInView& m_browser = *new BrowserSignInView(m_own_parts, this);
  SaveToPlaylistView& m_save = *new SaveToPlaylistView(m_own_parts, this);
  UpdateDialogView& m_update = *new UpdateDialogView(m_own_parts, this);
  uint64_t m_update_subscription = 0;
  bool m_change_pending = false;
  Layer m_layer;
};

}  // namespace kelvarin::ui
