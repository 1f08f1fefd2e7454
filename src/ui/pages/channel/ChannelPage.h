#pragma once
// The Channel page: the page object the shell's page factory makes for a Channel route, drawn by
// ChannelPage.qml.
//
// Its state and loads are the plain ChannelModel's; this object publishes them to the view: the
// header (banner, avatar, name, the handle-subscribers-videos line, the about text and its preview,
// the remembered speed), the tabs, the list's state and its entries as a CardList that keeps the
// rows already drawn when a next page is appended, and how the grid lays them out (Shorts or
// cards, with or without the channel). The view reports its width and the list's geometry; the
// page asks for the next page when the list nears its end. The menu button opens the channel's
// menu (copy or open its address, block or unblock it, forget its remembered speed).
//
//   ChannelPage.qml:   CardGrid { list: page.items; header: ChannelHeader { page: root.page } ... }
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"
#include "ui/cards/CardList.h"
#include "ui/cards/CardModels.h"
#include "ui/kit/OpenMenu.h"
#include "ui/pages/channel/ChannelModel.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarin {
class Store;
}

namespace kelvarin::ui {

class CardServices;
class UiContext;

class ChannelPage : public PageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(int headerState READ headerState NOTIFY headerChanged)
  Q_PROPERTY(QString headerError READ headerError NOTIFY headerChanged)
  // The channel as a channel card sees it: whether it is followed, and the subscribe flow.
  Q_PROPERTY(kelvarin::ui::ChannelCardModel* follow READ follow CONSTANT)
  Q_PROPERTY(QString name READ name NOTIFY headerChanged)
  Q_PROPERTY(QString avatar READ avatar NOTIFY headerChanged)
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY headerChanged)
  Q_PROPERTY(QString banner READ banner NOTIFY headerChanged)
  Q_PROPERTY(bool hasAbout READ hasAbout NOTIFY headerChanged)
  Q_PROPERTY(QString aboutText READ aboutText NOTIFY headerChanged)
  Q_PROPERTY(QString aboutPreview READ aboutPreview NOTIFY headerChanged)
  Q_PROPERTY(bool aboutExpanded READ aboutExpanded NOTIFY headerChanged)
  Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY headerChanged)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY headerChanged)
  Q_PROPERTY(int contentState READ contentState NOTIFY contentChanged)
  Q_PROPERTY(QString contentError READ contentError NOTIFY contentChanged)
  Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY contentChanged)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY contentChanged)
  // The list stopped asking for more on pages that added nothing ("No more results").
  Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY contentChanged)
  Q_PROPERTY(kelvarin::ui::CardList* items READ items CONSTANT)
  Q_PROPERTY(bool shortsLayout READ shortsLayout NOTIFY contentChanged)
  Q_PROPERTY(bool showChannel READ showChannel NOTIFY contentChanged)
  Q_PROPERTY(double minCardWidth READ minCardWidth NOTIFY contentChanged)
  Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
  Q_PROPERTY(double bannerHeight READ bannerHeight NOTIFY layoutChanged)

 public:
  enum State { Loading = 0, Loaded = 1, Error = 2 };
  Q_ENUM(State)

  // `ui`: the cards' shared state (the published settings, display changes), the store (the
  // channel's remembered speed) and the open menu; it must outlive the page.
  ChannelPage(const route::Channel& route, UiContext& ui, channel::ChannelJobs jobs, QObject* parent = nullptr);
  ~ChannelPage() override;

  int headerState() const;
  QString headerError() const;
  ChannelCardModel* follow() { return &m_follow; }
  QString name() const;
  QString avatar() const;
  QString metaLine() const;
  QString banner() const;
  bool hasAbout() const { return m_about.has_value(); }
  QString aboutText() const;
  QString aboutPreview() const;
  bool aboutExpanded() const { return m_model->about_expanded(); }
  QString speedLabel() const;
  QVariantList tabs() const { return m_tabs; }
  int contentState() const;
  QString contentError() const;
  bool listEmpty() const;
  bool loadingMore() const { return m_model->loading_more(); }
  bool pagingEnded() const { return m_model->paging_ended(); }
  CardList* items() { return &m_items; }
  bool shortsLayout() const;
  bool showChannel() const;
  double minCardWidth() const;
  double columnWidth() const { return m_column_width; }
  double bannerHeight() const;
  channel::ChannelModel& model() { return *m_model; }

  Q_INVOKABLE void selectTab(int index);
  // Enter in the "Search channel" box.
  Q_INVOKABLE void submitSearch(const QString& text);
  Q_INVOKABLE void toggleAbout();
  // The menu button, at a window position. The page draws again after the picked entry ran.
  Q_INVOKABLE void openMenu(double x, double y);
  // The page's width and the rem size: the column is the rules' width for it, within the page's
  // side margins (1.5 rem each).
  Q_INVOKABLE void setLayout(double width, double rem);
  // The list's content height, viewport height and scroll position (px from its top).
  Q_INVOKABLE void viewportMoved(double contentHeight, double height, double scrollY);

  void refresh() override;

 Q_SIGNALS:
  void headerChanged();
  void contentChanged();
  void layoutChanged();
  // The list goes back to its top (another tab or a search).
  void listReset();

 private:
  void shown_changed() override;
  void schedule_draw();
  void draw();

  UiContext& m_ui;
  CardServices& m_cards;
  Store& m_store;
  OpenMenu& m_menu;
  std::unique_ptr<channel::ChannelModel> m_model;
  CardList m_items;
  ChannelCardModel m_follow;
  QVariantList m_tabs;
  std::optional<std::string> m_about;
  std::optional<std::string> m_about_preview;
  std::optional<double> m_speed;
  uint64_t m_drawn_generation = 0;
  bool m_draw_pending = false;
  double m_column_width = 1000;
  double m_scroll_y = 0;
  double m_content_height = 0;
  double m_viewport_height = 0;
};

}  // namespace kelvarin::ui
