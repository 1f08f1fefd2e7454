/*
 * Publishes a ChannelModel to the view. Model callbacks and display changes request a draw; draw()
 * rebuilds the tabs, about text, speed and card rows, then emits changed() so that the view reads
 * its properties again. The header and content properties read the model directly, while the tabs,
 * about and speed properties return what the last draw stored. User input goes the other way, into
 * the model, whose loads come back as another draw.
 */
#include "ui/pages/channel/ChannelPage.h"

#include "i18n/I18n.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardRules.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Menus.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"
#include "ui/pages/channel/ChannelRules.h"

#include <QPointer>

#include <algorithm>

namespace kelvarin::ui {

namespace {

using HKind = channel::ChannelHeader::Kind;
using CKind = channel::ChannelContent::Kind;

}  // namespace

ChannelPage::ChannelPage(const route::Channel& route, const CardContext& cards, channel::ChannelJobs jobs,
                         QObject* parent)
    : PageBase("ChannelPage", parent),
      m_parts(cards),
      m_cards(cards.cards),
      m_store(cards.store),
      m_menu(cards.menu),
      m_follow(m_parts, this) {
  follow_rows(m_items);
  connect(&m_cards, &CardServices::displayChanged, this, [this] { request_draw(); });
  // The count callback applies the same rule as draw(), so paging counts the rows the grid really
  // shows. It reads m_model through shortsLayout(), so it may run only after this assignment; the
  // model calls it from apply_more, when a next page arrives.
  m_model = std::make_unique<channel::ChannelModel>(
      route.id, std::move(jobs), [this] { request_draw(); },
      [this](const std::vector<Item>& items) {
        return channel::channel_grid_items(items, filter_rules_of(*m_cards.settings()), shortsLayout()).size();
      });
  // With no answer yet, this draw leaves the tabs and about text empty, but the remembered speed
  // comes from the store and is there from the start.
  draw();
}

ChannelPage::~ChannelPage() = default;

int ChannelPage::headerState() const {
  switch (m_model->header().kind) {
    case HKind::Loading: return Loading;
    case HKind::Loaded: return Loaded;
    case HKind::Error: return Error;
  }
  // Reached just for a value outside the enum. The switch has no default, so compilers can warn
  // when a kind is added.
  return Loading;
}

QString ChannelPage::headerError() const {
  if (m_model->header().kind != HKind::Error) return {};
  return QString::fromStdString(friendly_error_text(m_model->header().error));
}

QString ChannelPage::name() const { return shown_line(m_model->header().channel.name); }

QString ChannelPage::avatar() const { return QString::fromStdString(m_model->header().channel.avatar.value_or("")); }

QString ChannelPage::metaLine() const { return shown_line(channel_meta_line(m_model->header().channel)); }

QString ChannelPage::banner() const { return QString::fromStdString(m_model->header().banner.value_or("")); }

QString ChannelPage::aboutText() const { return m_about ? QString::fromStdString(*m_about) : QString(); }

QString ChannelPage::aboutPreview() const {
  return m_about_preview ? QString::fromStdString(*m_about_preview) : QString();
}

QString ChannelPage::speedLabel() const {
  return m_speed ? QString::fromStdString(channel::speed_label(*m_speed)) : QString();
}

int ChannelPage::contentState() const {
  switch (m_model->content().kind) {
    case CKind::Loading: return Loading;
    case CKind::Items: return Loaded;
    case CKind::Error: return Error;
  }
  return Loading;
}

QString ChannelPage::contentError() const {
  if (m_model->content().kind != CKind::Error) return {};
  return QString::fromStdString(friendly_error_text(m_model->content().error));
}

// Counts the rows left after filtering, so a list whose items were all filtered out is empty too.
// The kind is tested so that a loading or failed list does not pass for an empty one.
bool ChannelPage::listEmpty() const { return m_model->content().kind == CKind::Items && m_items.count() == 0; }

bool ChannelPage::shortsLayout() const {
  return channel::shorts_layout(m_model->current_key(), m_model->search_query().has_value());
}

bool ChannelPage::showChannel() const {
  return channel::cards_show_channel(m_model->current_key(), m_model->search_query().has_value());
}

double ChannelPage::minCardWidth() const { return channel::min_card_width(shortsLayout()); }

double ChannelPage::bannerHeight() const { return channel::banner_height(static_cast<float>(m_column_width)); }

void ChannelPage::selectTab(int index) {
  // Negative values from QML are stopped before the cast to an unsigned index; select_tab checks
  // the upper end.
  if (index >= 0) m_model->select_tab(static_cast<size_t>(index));
}

void ChannelPage::submitSearch(const QString& text) { m_model->submit_search(text.toStdString()); }

void ChannelPage::toggleAbout() {
  m_model->toggle_about();
  // The model's toggle asks for no redraw, and nothing draw() computes depends on the flag, so the
  // signal alone is enough.
  Q_EMIT changed();
}

void ChannelPage::openMenu(double x, double y) {
  if (m_model->header().kind != HKind::Loaded) return;
  std::vector<ContextMenuItem> items =
      channel_context_menu(m_parts, m_model->channel_id(), m_model->header().channel.name);
  for (ContextMenuItem& item : items) {
    // The wrapper captures the entry's own handler before taking its place. The page is held by
    // QPointer and tested after the action, since it may be gone by then; the redraw picks up what
    // the action changed, such as a forgotten speed.
    item.handler = std::make_shared<std::function<void()>>([run = item.handler, page = QPointer<ChannelPage>(this)] {
      (*run)();
      if (page) page->request_draw();
    });
  }
  m_menu.open(x, y, std::move(items));
}

void ChannelPage::list_moved(const ListGeometry& geometry) {
  m_model->check_load_more(geometry.content_height, geometry.viewport_height, geometry.scroll_y);
}

void ChannelPage::shown_changed() {
  m_model->set_shown(is_shown());
  // Shown again: the list's end is checked once more.
  if (is_shown()) request_draw();
}

void ChannelPage::draw() {
  if (laid_out()) {
    const double width = view_width();
    // With a rem of 16, a view of 1400 gives min(1284, 1352) = 1284 and a view of 1000 gives
    // min(1000, 952) = 952. A view of 40 would give -8, which the lower bound turns into 1. Before
    // layout the column keeps its earlier value.
    m_column_width =
        std::max(1.0, std::min<double>(channel::channel_column_width(static_cast<float>(width)), width - 3 * rem()));
  }
  const std::shared_ptr<const Settings> settings = m_cards.settings();
  const channel::ChannelHeader& header = m_model->header();

  m_about.reset();
  m_about_preview.reset();
  QVariantList tabs;
  if (header.kind == HKind::Loaded) {
    ChannelItem followed = header.channel;
    // The id the page was opened with replaces the answer's, as in the model's subscription
    // update, so the follow button and the stored record mean the same channel.
    followed.id = m_model->channel_id();
    m_follow.setItem(CardItem(Item(std::move(followed))));
    m_about = channel::about_text(header.channel.description);
    if (m_about) m_about_preview = channel::about_preview(*m_about);
    // During a search no tab is marked as selected, although the model still remembers one. Below,
    // tr is qualified because QObject has a tr of its own that a member function would find first.
    const bool searching = m_model->search_query().has_value();
    for (size_t i = 0; i < header.tabs.size(); ++i)
      tabs.push_back(QVariantMap{{"id", QStringLiteral("ct-%1").arg(i)},
                                 {"label", qs(kelvarin::tr(header.tabs[i].title))},
                                 {"selected", !searching && i == m_model->selected_tab()}});
  }
  m_tabs = std::move(tabs);
  m_speed = m_store.get_channel_speed(m_model->channel_id());

  // The grid keeps its drawn rows while a next page is appended to the same list.
  const bool new_list = m_model->generation() != m_drawn_generation;
  // A new number means that start_list ran for a tab or a search, so the view returns to the top
  // even if the answer is still to come.
  if (new_list) {
    m_drawn_generation = m_model->generation();
    scroll_reset();
    Q_EMIT listReset();
  }
  std::vector<Item> entries;
  if (m_model->content().kind == CKind::Items)
    entries = channel::channel_grid_items(m_model->content().items, filter_rules_of(*settings), shortsLayout());
  const std::vector<Item>& shown = m_items.items();
  // 40 drawn rows and 60 entries that begin with the same 40 append 20. A changed filter that
  // removes or alters a drawn row breaks the match, and the whole list is set anew. The size is
  // compared first because std::equal reads as many entries as there are drawn rows.
  const bool appended =
      !new_list && entries.size() >= shown.size() && std::equal(shown.begin(), shown.end(), entries.begin());
  if (appended) {
    m_items.append_items(
        std::vector<Item>(std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(shown.size())),
                          std::make_move_iterator(entries.end())));
  } else {
    m_items.set_items(std::move(entries));
  }
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
