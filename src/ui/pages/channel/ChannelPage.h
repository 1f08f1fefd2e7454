#pragma once
// The Channel page: the page object the shell's page factory makes for a Channel route, drawn by
// ChannelPage.qml.
//
// Its state and loads are the plain ChannelModel's; this object publishes them to the view: the
// header (banner, avatar, name, the handle-subscribers-videos line, the about text and its preview,
// the remembered speed), the tabs, the list's state and its entries as a CardList that keeps the
// rows already drawn when a next page is appended, and how the grid lays them out (Shorts or
// cards, with or without the channel). The view reports its width (the column is the rules' width
// for it, within the page's side margins of 1.5 rem each) and the list's geometry; the page asks for
// the next page when the list nears its end. The menu button opens the channel's
// menu (copy or open its address, block or unblock it, forget its remembered speed).
//
//   ChannelPage.qml:   CardGrid { list: page.items; header: ChannelHeader { page: root.page } ... }
//
// Thread safety: UI thread only.

#include "ui/cards/CardContext.h"
#include "ui/cards/CardList.h"
#include "ui/cards/CardModels.h"
#include "ui/kit/OpenMenu.h"
#include "ui/pages/channel/ChannelModel.h"
#include "ui/pages/common/PageBase.h"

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

class ChannelPage : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(int headerState READ headerState NOTIFY changed)
  Q_PROPERTY(QString headerError READ headerError NOTIFY changed)
  // The channel as a channel card sees it: whether it is followed, and the subscribe flow.
  Q_PROPERTY(kelvarin::ui::ChannelCardModel* follow READ follow CONSTANT)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
  Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
  Q_PROPERTY(QString banner READ banner NOTIFY changed)
  Q_PROPERTY(bool hasAbout READ hasAbout NOTIFY changed)
  Q_PROPERTY(QString aboutText READ aboutText NOTIFY changed)
  Q_PROPERTY(QString aboutPreview READ aboutPreview NOTIFY changed)
  Q_PROPERTY(bool aboutExpanded READ aboutExpanded NOTIFY changed)
  Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY changed)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(int contentState READ contentState NOTIFY changed)
  Q_PROPERTY(QString contentError READ contentError NOTIFY changed)
  Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  // The list stopped asking for more on pages that added nothing ("No more results").
  Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY changed)
  Q_PROPERTY(kelvarin::ui::CardList* items READ items CONSTANT)
  Q_PROPERTY(bool shortsLayout READ shortsLayout NOTIFY changed)
  Q_PROPERTY(bool showChannel READ showChannel NOTIFY changed)
  Q_PROPERTY(double minCardWidth READ minCardWidth NOTIFY changed)
  Q_PROPERTY(double columnWidth READ columnWidth NOTIFY changed)
  Q_PROPERTY(double bannerHeight READ bannerHeight NOTIFY changed)

 public:
  enum State { Loading = 0, Loaded = 1, Error = 2 };
  Q_ENUM(State)

  // `ui`: the cards' shared state (the published settings, display changes), the store (the
  // channel's remembered speed) and the open menu; it must outlive the page.
  // `cards`: the cards' parts (the follow button, the channel menu, the grid).
  ChannelPage(const route::Channel& route, const CardContext& cards, channel::ChannelJobs jobs,
              QObject* parent = nullptr);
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

 Q_SIGNALS:
  // The list goes back to its top (another tab or a search).
  void listReset();

 private:
  void shown_changed() override;
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;

  const CardContext m_parts;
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
  double m_column_width = 1000;
};

}  // namespace kelvarin::ui
