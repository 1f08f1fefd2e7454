/*
 * Property getters read the dialog host and the sign-in, save and update objects anew on each
 * call, and the click methods pass straight through to them. refresh() drives the other direction:
 * it runs the getters, compares with the values it saw last and emits the notify signals of those
 * that differ. Since it reads them whichever dialog is open, getters have to give an empty or
 * neutral value when their dialog or release is absent. Beyond those last values, the views keep
 * only the prompt's focus and edit callback and the rendered release notes.
 */
#include "ui/dialogs/DialogViews.h"

#include "settings/SettingsHolder.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/QtText.h"

#include <QMetaProperty>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <filesystem>
#include <utility>
#include <vector>

namespace kelvarin::ui {

namespace {

// Unpacks 0xRRGGBB and ignores the top byte; the colour is opaque. 0x3EA6FF gives red 62, green
// 166, blue 255.
QColor rgb(uint32_t c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

QString release_notes_html(const QString& markdown, const QColor& link) {
  QTextDocument doc;
  doc.setMarkdown(
      markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
  // Images would be fetched from wherever the notes point: they are left out. Links take the view's
  // link colour.
  std::vector<std::pair<int, int>> images;
  // This pass only recolours links and notes where images are; removing text here would change the
  // document under the iterators.
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      // Tested before the link case, so an image that is itself a link is removed and not just
      // recoloured.
      if (format.isImageFormat()) {
        images.emplace_back(fragment.position(), fragment.length());
      } else if (format.isAnchor()) {
        format.setForeground(link);
        QTextCursor cursor(&doc);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
      }
    }
  }
  // Back to front, so that a removal leaves the positions still to come valid. With one-character
  // images at 5 and 20, removing the one at 5 first would move the other to 19.
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    QTextCursor cursor(&doc);
    cursor.setPosition(it->first);
    cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  return doc.toHtml();
}

// ---- refreshing ----

void DialogView::refresh() {
  // The virtual metaObject() gives the concrete view's properties, while
  // DialogView::staticMetaObject marks where the inherited ones end. Slot 0 is therefore the first
  // property the subclass declares: for the prompt view, title is slot 0 and focused, its seventh,
  // is slot 6.
  const QMetaObject* meta = metaObject();
  const int first = DialogView::staticMetaObject.propertyCount();
  // Has to be taken before the resize, which fills the vector with invalid values that would all
  // look changed.
  const bool first_refresh = m_values.empty();
  m_values.resize(size_t(meta->propertyCount() - first));
  for (int i = first; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (!property.hasNotifySignal()) continue;
    QVariant value = property.read(this);
    QVariant& cached = m_values[size_t(i - first)];
    if (!first_refresh && value == cached) continue;
    // Stored before the signal goes out, so a handler that causes another refresh finds the value
    // equal and does not signal it again.
    cached = std::move(value);
    if (!first_refresh) property.notifySignal().invoke(this);
  }
}

// The name must be that of a property the concrete view declares with a notify signal, as the
// index is used unchecked.
void DialogView::signal_changed(const char* name) {
  const QMetaObject* meta = metaObject();
  const int index = meta->indexOfProperty(name);
  const QMetaProperty property = meta->property(index);
  const size_t slot = size_t(index - DialogView::staticMetaObject.propertyCount());
  // Before the first refresh there are no slots, so only the signal is sent; that refresh then
  // takes the value quietly.
  if (slot < m_values.size()) m_values[slot] = property.read(this);
  property.notifySignal().invoke(this);
}

// ---- prompt and confirmation ----

QString PromptDialogView::title() const {
  // The host's dialog is an optional variant: nothing open, or a dialog of another kind, gives an
  // empty title.
  if (!m_parts.host.dialog()) return {};
  if (const auto* p = std::get_if<PromptDialog>(&*m_parts.host.dialog())) return qs(p->title);
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->title);
  return {};
}

QString PromptDialogView::message() const {
  if (!m_parts.host.dialog()) return {};
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->message);
  return {};
}

QString PromptDialogView::confirm_label() const {
  if (!m_parts.host.dialog()) return {};
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->confirm_label);
  return {};
}

QString PromptDialogView::text() const { return qs(m_parts.host.prompt_text()); }

void PromptDialogView::set_text(const QString& text) {
  const std::string utf8 = text.toStdString();
  // Writing back the text the host already holds stops here, so a field that echoes its bound
  // value does not count as an edit.
  if (utf8 == m_parts.host.prompt_text()) return;
  m_parts.host.set_prompt_text(utf8);
  // Runs once the host has the new text, so the callback can read it there. textChanged is not
  // emitted here; the next refresh finds the difference.
  if (m_on_edit) m_on_edit();
}

QString PromptDialogView::placeholder() const { return qs(m_parts.host.prompt_placeholder()); }
// A running count, not a flag: each further request changes the value and so gets signalled, where
// a flag already true would stay quiet.
int PromptDialogView::focus_requests() const { return static_cast<int>(m_parts.host.prompt_focus_requests()); }

void PromptDialogView::set_focused(bool focused) {
  if (focused == m_focused) return;
  m_focused = focused;
  // The focus lives in this view and not in the host, so the setter announces it without waiting
  // for a refresh.
  signal_changed("focused");
}

void PromptDialogView::submit() { m_parts.host.submit_prompt(); }
void PromptDialogView::confirm() { m_parts.host.confirm(); }

// ---- device sign-in ----

QString DeviceSignInView::state() const {
  switch (m_parts.device.view()) {
    case DeviceSignIn::View::GettingCode: return QStringLiteral("gettingCode");
    case DeviceSignIn::View::CodeShown: return QStringLiteral("codeShown");
    case DeviceSignIn::View::Failed: return QStringLiteral("failed");
  }
  return {};
}

QString DeviceSignInView::code() const {
  return m_parts.device.code() ? qs(m_parts.device.code()->user_code) : QString();
}

QString DeviceSignInView::address() const {
  return m_parts.device.code() ? qs(display_sign_in_address(m_parts.device.code()->verification_url)) : QString();
}

QString DeviceSignInView::error() const { return qs(m_parts.device.error().value_or("")); }

void DeviceSignInView::openAddress() { m_parts.device.open_address(); }
void DeviceSignInView::copyCode() { m_parts.device.copy_code(); }
void DeviceSignInView::copyCodeAndOpen() { m_parts.device.copy_code_and_open(); }
void DeviceSignInView::retry() { m_parts.device.start(); }

// ---- browser sign-in ----

QString BrowserSignInView::state() const {
  return m_parts.browser.view() == BrowserSignIn::View::Failed ? QStringLiteral("failed") : QStringLiteral("waiting");
}
QString BrowserSignInView::word() const { return qs(m_parts.browser.browser_word()); }
QString BrowserSignInView::error() const { return qs(m_parts.browser.error().value_or("")); }

void BrowserSignInView::cancel() { m_parts.browser.cancel(); }
void BrowserSignInView::retry() { m_parts.browser.start(); }

void BrowserSignInView::useCookiesFile(const QUrl& file) {
  if (file.isEmpty() || !file.isLocalFile()) {
    // An empty address and one that is not a local file are both reported as no file chosen.
    m_parts.browser.cookies_file_chosen(std::nullopt);
    return;
  }
  // Built from UTF-16, so names outside ASCII do not depend on the system's narrow character
  // encoding.
  m_parts.browser.cookies_file_chosen(std::filesystem::path(file.toLocalFile().toStdU16String()));
}

// ---- save to playlist ----

const VideoItem* SaveToPlaylistView::saved_video() const {
  if (!m_parts.host.dialog()) return nullptr;
  const auto* save = std::get_if<SaveToPlaylistDialog>(&*m_parts.host.dialog());
  return save ? &save->video : nullptr;
}

QVariantList SaveToPlaylistView::local_playlists() const {
  QVariantList rows;
  const VideoItem* video = saved_video();
  if (!video) return rows;
  for (const auto& row : m_parts.save.local_rows(*video)) {
    rows.append(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qlonglong>(row.id)},
                            {QStringLiteral("name"), qs(row.name)},
                            {QStringLiteral("protected"), row.is_protected},
                            {QStringLiteral("checked"), row.contains}});
  }
  return rows;
}

bool SaveToPlaylistView::account_section() const { return saved_video() && m_parts.save.signed_in(); }
// Looks only at whether a list is there, so it is also true before any load was begun;
// account_section() tells whether the section applies at all.
bool SaveToPlaylistView::youtube_loading() const { return !m_parts.save.youtube_playlists().has_value(); }

QVariantList SaveToPlaylistView::youtube_playlists() const {
  QVariantList rows;
  if (!m_parts.save.youtube_playlists()) return rows;
  for (const auto& p : *m_parts.save.youtube_playlists())
    rows.append(QVariantMap{{QStringLiteral("id"), qs(p.id)}, {QStringLiteral("title"), qs(p.title)}});
  return rows;
}

void SaveToPlaylistView::toggleLocal(qlonglong id, const QString& name) {
  if (const VideoItem* video = saved_video()) {
    // The callee gets a copy because the original belongs to the open dialog and would go with it
    // if the action closed or replaced that dialog.
    const VideoItem copy = *video;
    m_parts.save.toggle_local(copy, id, name.toStdString());
  }
}

void SaveToPlaylistView::saveToYouTube(const QString& id, const QString& title) {
  if (const VideoItem* video = saved_video())
    m_parts.save.save_to_youtube(id.toStdString(), title.toStdString(), video->id);
}

void SaveToPlaylistView::newPlaylist() {
  if (const VideoItem* video = saved_video()) {
    // Copied because new_playlist closes this dialog, which owns the original, before it asks for
    // the name.
    const VideoItem copy = *video;
    m_parts.save.new_playlist(copy);
  }
}

// ---- update ----

bool UpdateDialogView::shown() const { return shown_release(m_parts.updates.state()) != nullptr; }

QString UpdateDialogView::version() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r ? qs(release_version_text(r->name)) : QString();
}

QString UpdateDialogView::detail() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r ? qs(release_detail_line(*r)) : QString();
}

QString UpdateDialogView::notes() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  if (!r) return {};
  const QColor link = m_parts.pal ? m_parts.pal->link() : QColor(0x3E, 0xA6, 0xFF);
  // The key is the raw body plus the link colour, since the colour is written into the HTML. A
  // refresh with both unchanged returns the stored text without parsing the Markdown again.
  if (!m_notes || m_notes->body != r->body || m_notes->link != link) {
    const std::string notes = release_notes_text(r->body);
    // Empty notes stay an empty string, because toHtml() gives a page skeleton even for an empty
    // document and QML could not tell that there is nothing to show.
    m_notes = Notes{r->body, link, notes.empty() ? QString() : release_notes_html(qs(notes), link)};
  }
  return m_notes->html;
}

bool UpdateDialogView::notes_scroll() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  // Measures the bytes of the prepared Markdown, not the HTML or the drawn height; a text of
  // exactly the limit does not scroll. Letters outside ASCII count for more than one byte each in
  // UTF-8.
  return r && release_notes_text(r->body).size() > kNotesScrollAfterBytes;
}

bool UpdateDialogView::downloading() const {
  return std::holds_alternative<UpdateDownloading>(m_parts.updates.state());
}

QString UpdateDialogView::progress_label() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  return d ? qs(update_progress(d->progress).label) : QString();
}

QString UpdateDialogView::percent() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  return d ? qs(update_progress(d->progress).percent) : QString();
}

// Label, percent and fill each derive from the same download progress; outside a download the
// texts are empty and the fill is 0.
double UpdateDialogView::fill() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  return d ? update_progress(d->progress).fill : 0.0;
}

bool UpdateDialogView::installs() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r && installs_in_place(m_parts.updates, *r);
}

uint32_t UpdateDialogView::accent() const {
  // Reads the current settings on each call, so a new accent reaches both glow colours and the
  // logo at the next refresh.
  return m_parts.settings ? kit_settings_of(*m_parts.settings->current()).accent : KitSettings{}.accent;
}
QColor UpdateDialogView::glow_a() const { return rgb(update_glow_colours(accent()).first); }
QColor UpdateDialogView::glow_b() const { return rgb(update_glow_colours(accent()).second); }
QString UpdateDialogView::logo_path() const { return qs(brand_logo_path(accent())); }

void UpdateDialogView::skip() { skip_update_version(m_parts.updates, m_parts.store, m_parts.host); }
void UpdateDialogView::start() { start_update_install(m_parts.updates, m_parts.host, m_parts.cx); }
void UpdateDialogView::openLink(const QString& url) { (void)m_parts.cx.open_external_url(url.toStdString()); }

}  // namespace kelvarin::ui
