#pragma once
// A Route as QML holds it: the value type `route`, made by the `Routes` singleton
// (`Routes.channel(id)`, `Routes.explore(2)`, ...) and handed to the shell
// (`AppShell.navigateTo(Routes.history())`). Views do not look inside beyond the kind and caption.
//
// Thread safety: plain values; UI thread for the singleton.

#include "ui/app/Route.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <type_traits>
#include <utility>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class RouteValue {
  Q_GADGET
  QML_VALUE_TYPE(route)
  Q_PROPERTY(int kind READ kind CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool valid READ valid CONSTANT)

 public:
  RouteValue() = default;
  RouteValue(Route route) : m_route(std::move(route)) {}  // NOLINT: implicit by design
  // From one alternative (route::Home{}, route::Channel{id}, ...).
  template <typename Alternative>
  requires std::is_constructible_v<Route, Alternative> RouteValue(Alternative alternative)
      : m_route(std::move(alternative)) {}  // NOLINT: implicit by design

  const Route& route() const { return m_route; }
  int kind() const { return static_cast<int>(route_kind(m_route)); }
  QString title() const { return QString::fromStdString(route_title(m_route)); }
  bool valid() const { return is_valid_route(m_route); }

  Q_INVOKABLE bool equals(const RouteValue& other) const { return m_route == other.m_route; }
  Q_INVOKABLE QString toString() const { return QString::fromStdString(describe_route(m_route)); }

  bool operator==(const RouteValue& other) const { return m_route == other.m_route; }

 private:
  Route m_route = route::Home{};
};

// Builds routes for QML. Ids from views pass as they are: the pages they name came from our own lists.
class Routes final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Routes)
  QML_SINGLETON

 public:
  enum Kind {
    Home = static_cast<int>(RouteKind::Home),
    Explore = static_cast<int>(RouteKind::Explore),
    Shorts = static_cast<int>(RouteKind::Shorts),
    Subscriptions = static_cast<int>(RouteKind::Subscriptions),
    Channels = static_cast<int>(RouteKind::Channels),
    History = static_cast<int>(RouteKind::History),
    Playlists = static_cast<int>(RouteKind::Playlists),
    LocalPlaylist = static_cast<int>(RouteKind::LocalPlaylist),
    Playlist = static_cast<int>(RouteKind::Playlist),
    Search = static_cast<int>(RouteKind::Search),
    Channel = static_cast<int>(RouteKind::Channel),
    Watch = static_cast<int>(RouteKind::Watch),
    Settings = static_cast<int>(RouteKind::Settings),
    Downloads = static_cast<int>(RouteKind::Downloads),
  };
  Q_ENUM(Kind)

  static Routes* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE kelvarin::ui::RouteValue home() const { return route::Home{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue explore(int category) const;
  Q_INVOKABLE kelvarin::ui::RouteValue shorts(const QString& videoId = {}) const;
  Q_INVOKABLE kelvarin::ui::RouteValue subscriptions() const { return route::Subscriptions{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue channels() const { return route::Channels{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue history() const { return route::History{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue playlists() const { return route::Playlists{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue localPlaylist(qlonglong id) const { return route::LocalPlaylist{id}; }
  Q_INVOKABLE kelvarin::ui::RouteValue playlist(const QString& id) const { return route::Playlist{id.toStdString()}; }
  Q_INVOKABLE kelvarin::ui::RouteValue search(const QString& query) const { return route::Search{query.toStdString()}; }
  Q_INVOKABLE kelvarin::ui::RouteValue channel(const QString& id) const { return route::Channel{id.toStdString()}; }
  Q_INVOKABLE kelvarin::ui::RouteValue watch(const QString& videoId) const;
  Q_INVOKABLE kelvarin::ui::RouteValue settings() const { return route::Settings{}; }
  Q_INVOKABLE kelvarin::ui::RouteValue downloads() const { return route::Downloads{}; }

 private:
  explicit Routes(QObject* parent) : QObject(parent) {}
};

}  // namespace kelvarin::ui
