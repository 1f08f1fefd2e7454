#pragma once
// The program's interface application: the QGuiApplication, the interface kit with its QML
// singletons, and the QML engine that loads the compiled "Kelvarin" module. Start-up makes one,
// loads its root component and runs its event loop:
//
//   kelvarin::ui::UiApp ui(argc, argv);
//   ui.start_kit(services.settings());
//   if (!ui.load_root("Main")) return 1;   // a component of the module, e.g. src/ui/app/Main.qml
//   return ui.exec();
//
// Construction makes the application with the interface's font and the engine, and starts reading
// the system's font list on a thread of its own (the first text laid out waits for it); none of it
// reads the settings or the store, so start-up does it while the program's services are still being
// built. start_kit() then makes the kit over the settings the services hold (palette, rem,
// AppSettings) and sets the interface language they name. Destroy it before the process ends; it
// must live on the main thread.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <thread>

namespace kelvarin {
class SettingsHolder;
}

class QGuiApplication;
class QQmlApplicationEngine;
class QQmlEngine;

namespace kelvarin::ui {

class UiKit;

// The address of a component of the module ("Main" -> qrc:/qt/qml/Kelvarin/Main.qml).
QUrl module_url(const QString& component);

// Installs the application's palette again as a new copy, which Qt hands to every item as a
// change. Qt Quick Controls' style sets its own light palette when it first loads, which the
// toolkit's dialogs do only when one opens: a dialog that calls this once it is open is drawn in the
// palette the program installed rather than in the style's.
void renew_application_palette();

// The interface's font: Debian's Noto Sans, then Noto Color Emoji for emoji (fontconfig finds the
// other scripts within the Noto family). Set on the application before any view is made.
void install_interface_font();

// Makes the module's types known to QML (done by UiApp; tests call it once before their engines).
void register_kelvarin_module();

// What every engine of the program needs: our module's import path and the network route of the
// interface. UiApp and the test harness call it for their engines, then attach them to their kit
// (UiKit::attach_engine: the text language, the image cache).
void prepare_engine(QQmlEngine& engine);

class UiApp {
 public:
  UiApp(int& argc, char** argv);
  ~UiApp();
  UiApp(const UiApp&) = delete;
  UiApp& operator=(const UiApp&) = delete;

  // The kit over the settings' current snapshot, attached to the engine, and the interface language
  // they name; once.
  void start_kit(const SettingsHolder& settings);
  // Loads these components of the module, and every type they use, into the engine without
  // creating anything, so that creating one later finds it compiled. Needs no kit.
  void preload(const QStringList& components);

  QGuiApplication& app();
  QQmlApplicationEngine& engine();
  // After start_kit().
  UiKit& kit();

  // Loads `component` of the Kelvarin module as the root object; false when it did not load (the
  // engine's warnings say why).
  bool load_root(const QString& component);

  int exec();

 private:
  std::unique_ptr<QGuiApplication> m_app;
  std::unique_ptr<UiKit> m_kit;
  std::unique_ptr<QQmlApplicationEngine> m_engine;
  // Reads the system's font list while start-up goes on without text; joined before the application goes.
  std::thread m_font_list;
};

}  // namespace kelvarin::ui
