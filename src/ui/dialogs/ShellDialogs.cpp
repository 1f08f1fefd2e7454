/*
 * Turns the state of the shell's dialogs into plain values that QML can bind to, and passes clicks
 * back to the objects that own that state. Apart from two flags and a subscription number it
 * stores nothing of its own: a getter reads the host, a sign-in, the playlist saver or the update
 * status at the moment QML asks. Those objects call on_change() when they change, which queues one
 * changed() signal, after which QML reads the getters again. The callbacks are registered in the
 * constructor and taken back in the destructor.
 */
#include "ui/dialogs/ShellDialogs.h"

#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiContext.h"

#include <QJSEngine>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelvarin::ui {

namespace {

// Unpacks 0xRRGGBB and ignores the top byte: 0xF0307E gives red 240, green 48, blue 126.
QColor rgb(uint32_t c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

// Lets QTextDocument parse the Markdown, edits the parsed document in two passes and exports it as
// HTML. The first pass recolours links and notes where images are, the second removes the images.
QString release_notes_html(const QString& markdown, const QColor& link) {
  QTextDocument doc;
  doc.setMarkdown(
      markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
  // Images would be fetched from wherever the notes point: they are left out. Links take the view's
  // link colour.
  std::vector<std::pair<int, int>> images;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) {
        // Only the place is noted here: removing text now would shift the positions of what
        // follows and disturb the walk over the block.
        images.emplace_back(fragment.position(), fragment.length());
      } else if (format.isAnchor()) {
        // The fragment handed out a copy of its format, so the colour takes effect only through
        // setCharFormat() on a cursor that selects the same range. Recolouring moves no text, so
        // the image positions noted so far stay right.
        format.setForeground(link);
        QTextCursor cursor(&doc);
        cursor.setPosition(fragment.position());
        // KeepAnchor leaves the anchor at the fragment's start, which makes this second move a
        // selection of the whole fragment.
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
      }
    }
  }
  // Back to front, so that a removal leaves the positions still to be handled unchanged. With
  // images of length 1 at 5 and 20, removing 20 first keeps 5 right; the other way round the
  // second image would have moved to 19.
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    QTextCursor cursor(&doc);
    cursor.setPosition(it->first);
    cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  return doc.toHtml();
}

// The update status takes several observers and gives a number to unsubscribe with; the other four
// parts are given a callback that the destructor replaces with an empty one.
ShellDialogs::ShellDialogs(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
  m_parts.host.set_on_change([this] { on_change(); });
  m_parts.device.set_on_change([this] { on_change(); });
  m_parts.browser.set_on_change([this] { on_change(); });
  m_parts.save.set_on_change([this] { on_change(); });
  m_update_subscription = m_parts.updates.subscribe([this] { on_change(); });
}

// The parts live longer than this object and the callbacks capture `this`, so a callback left
// behind would be called on a destroyed object.
ShellDialogs::~ShellDialogs() {
  m_parts.updates.unsubscribe(m_update_subscription);
  m_parts.host.set_on_change({});
  m_parts.device.set_on_change({});
  m_parts.browser.set_on_change({});
  m_parts.save.set_on_change({});
}

ShellDialogs* ShellDialogs::create(QQmlEngine* engine, QJSEngine*) {
  ShellDialogs* dialogs = &UiContext::of(engine).dialogs();
  // The dialogs belong to the shell's context. Without this the engine could take ownership of the
  // singleton and delete it itself.
  QJSEngine::setObjectOwnership(dialogs, QJSEngine::CppOwnership);
  return dialogs;
}

// Has its own signal, sent at once, and does not go through on_change(): focus is state of the
// view, not of a part. An unchanged value sends nothing, which keeps a two-way binding from
// looping.
void ShellDialogs::setPromptFocused(bool focused) {
  if (focused == m_prompt_focused) return;
  m_prompt_focused = focused;
  Q_EMIT promptFocusedChanged();
}

void ShellDialogs::on_change() {
  // One signal for a burst of changes, after the click or answer that made them has been handled:
  // a view then never loses the element whose handler is still running.
  if (m_change_pending) return;
  // Set until the queued call runs, so that further changes in the same burst return early above.
  // The call is tied to `this`, and Qt drops it if the object is destroyed first.
  m_change_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal: a change made by a slot of changed() then queues another
        // signal instead of being swallowed.
        m_change_pending = false;
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

// These strings are what QML compares against, so renaming one means changing the QML too. No
// dialog gives an empty string.
QString ShellDialogs::kind() const {
  switch (m_parts.host.kind()) {
    case DialogKind::None: return {};
    case DialogKind::DeviceSignIn: return QStringLiteral("deviceSignIn");
    case DialogKind::BrowserSignIn: return QStringLiteral("browserSignIn");
    case DialogKind::SaveToPlaylist: return QStringLiteral("saveToPlaylist");
    case DialogKind::Prompt: return QStringLiteral("prompt");
    case DialogKind::Confirm: return QStringLiteral("confirm");
    case DialogKind::Update: return QStringLiteral("update");
  }
  return {};
}

// The box measures are looked up from the current kind at each read, so they follow the host
// without being stored here.
int ShellDialogs::boxWidth() const { return dialog_box(m_parts.host.kind()).width; }
int ShellDialogs::boxMaxHeight() const { return dialog_box(m_parts.host.kind()).max_height; }
int ShellDialogs::boxPadding() const { return dialog_box(m_parts.host.kind()).padding; }
int ShellDialogs::boxRadius() const { return dialog_box(m_parts.host.kind()).radius; }
bool ShellDialogs::boxScrolls() const { return dialog_box(m_parts.host.kind()).scrolls; }

QString ShellDialogs::title() const {
  // The host may hold no dialog, and an empty one must not be dereferenced. A dialog that is
  // neither prompt nor confirm has no title here and gives an empty string.
  if (!m_parts.host.dialog()) return {};
  if (const auto* p = std::get_if<PromptDialog>(&*m_parts.host.dialog())) return qs(p->title);
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->title);
  return {};
}

QString ShellDialogs::message() const {
  if (!m_parts.host.dialog()) return {};
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->message);
  return {};
}

QString ShellDialogs::confirmLabel() const {
  if (!m_parts.host.dialog()) return {};
  if (const auto* c = std::get_if<ConfirmDialog>(&*m_parts.host.dialog())) return qs(c->confirm_label);
  return {};
}

QString ShellDialogs::promptText() const { return qs(m_parts.host.prompt_text()); }

void ShellDialogs::setPromptText(const QString& text) {
  const std::string utf8 = text.toStdString();
  // Stops the round trip of the text field: its edit changes the host, changed() makes QML read
  // the text back, and writing the same text again ends here. The comparison is made in UTF-8, the
  // form the host keeps.
  if (utf8 == m_parts.host.prompt_text()) return;
  m_parts.host.set_prompt_text(utf8);
  // Signalled from here for the edit itself; should the host report it as well, the pending flag
  // merges both into one signal.
  on_change();
}

QString ShellDialogs::promptPlaceholder() const { return qs(m_parts.host.prompt_placeholder()); }
int ShellDialogs::promptFocusRequests() const { return static_cast<int>(m_parts.host.prompt_focus_requests()); }

QString ShellDialogs::deviceState() const {
  switch (m_parts.device.view()) {
    case DeviceSignIn::View::GettingCode: return QStringLiteral("gettingCode");
    case DeviceSignIn::View::CodeShown: return QStringLiteral("codeShown");
    case DeviceSignIn::View::Failed: return QStringLiteral("failed");
  }
  return {};
}

// Empty until a code has arrived, so the view can bind to it in each of the three device states.
QString ShellDialogs::deviceCode() const {
  return m_parts.device.code() ? qs(m_parts.device.code()->user_code) : QString();
}

QString ShellDialogs::deviceAddress() const {
  return m_parts.device.code() ? qs(display_sign_in_address(m_parts.device.code()->verification_url)) : QString();
}

QString ShellDialogs::deviceError() const { return qs(m_parts.device.error().value_or("")); }

QString ShellDialogs::browserState() const {
  // Every view other than Failed reads as waiting.
  return m_parts.browser.view() == BrowserSignIn::View::Failed ? QStringLiteral("failed") : QStringLiteral("waiting");
}
QString ShellDialogs::browserWord() const { return qs(m_parts.browser.browser_word()); }
QString ShellDialogs::browserError() const { return qs(m_parts.browser.error().value_or("")); }

// Returns the video of an open save-to-playlist dialog, or null when another dialog or none is
// open. The pointer leads into the host's dialog, so it holds only as long as that dialog stays;
// callers that may change the dialog copy the video first.
const VideoItem* ShellDialogs::saved_video() const {
  if (!m_parts.host.dialog()) return nullptr;
  const auto* save = std::get_if<SaveToPlaylistDialog>(&*m_parts.host.dialog());
  return save ? &save->video : nullptr;
}

QVariantList ShellDialogs::localPlaylists() const {
  QVariantList rows;
  const VideoItem* video = saved_video();
  if (!video) return rows;
  for (const auto& row : m_parts.save.local_rows(*video)) {
    // The id travels as qlonglong, the type toggleLocalPlaylist() takes back. "checked" says
    // whether the playlist already contains the video.
    rows.append(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qlonglong>(row.id)},
                            {QStringLiteral("name"), qs(row.name)},
                            {QStringLiteral("protected"), row.is_protected},
                            {QStringLiteral("checked"), row.contains}});
  }
  return rows;
}

bool ShellDialogs::accountSection() const { return saved_video() && m_parts.save.signed_in(); }
// A missing list means loading, while a list that has arrived empty does not. youtubePlaylists()
// returns no rows in both cases, so the view needs this flag to tell them apart.
bool ShellDialogs::youtubeLoading() const { return !m_parts.save.youtube_playlists().has_value(); }

QVariantList ShellDialogs::youtubePlaylists() const {
  QVariantList rows;
  if (!m_parts.save.youtube_playlists()) return rows;
  for (const auto& p : *m_parts.save.youtube_playlists())
    rows.append(QVariantMap{{QStringLiteral("id"), qs(p.id)}, {QStringLiteral("title"), qs(p.title)}});
  return rows;
}

// Follows shown_release(), so it is true for an available and for a downloading release.
bool ShellDialogs::updateShown() const { return shown_release(m_parts.updates.state()) != nullptr; }

QString ShellDialogs::updateVersion() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r ? qs(release_version_text(r->name)) : QString();
}

QString ShellDialogs::updateDetail() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r ? qs(release_detail_line(*r)) : QString();
}

QString ShellDialogs::updateNotes() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  if (!r) return {};
  // The Download sections are dropped and the length is cut on the raw Markdown, before it is
  // parsed, so the limit counts Markdown characters and not HTML ones.
  const std::string notes = release_notes_text(r->body);
  const QColor link = m_parts.pal ? m_parts.pal->link() : QColor(0x3E, 0xA6, 0xFF);
  // Empty notes must skip the conversion: toHtml() writes a whole HTML frame even for an empty
  // document, and the result would no longer be an empty string.
  return notes.empty() ? QString() : release_notes_html(qs(notes), link);
}

bool ShellDialogs::updateNotesScroll() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  // Measures the shortened Markdown text in UTF-8 bytes, not the HTML: 280 bytes do not scroll,
  // 281 do.
  return r && release_notes_text(r->body).size() > kNotesScrollAfterBytes;
}

bool ShellDialogs::updateDownloading() const {
  return std::holds_alternative<UpdateDownloading>(m_parts.updates.state());
}

QString ShellDialogs::updateProgressLabel() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  return d ? qs(update_progress(d->progress).label) : QString();
}

QString ShellDialogs::updatePercent() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  return d ? qs(update_progress(d->progress).percent) : QString();
}

double ShellDialogs::updateFill() const {
  const auto* d = std::get_if<UpdateDownloading>(&m_parts.updates.state());
  // Zero without a download; during one the bar has at least the small minimum that
  // update_progress() sets.
  return d ? update_progress(d->progress).fill : 0.0;
}

bool ShellDialogs::updateInstalls() const {
  const ReleaseInfo* r = shown_release(m_parts.updates.state());
  return r && installs_in_place(m_parts.updates, *r);
}

uint32_t ShellDialogs::accent() const {
  // Read from the current settings at each call, so the glow and the logo use the accent that is
  // set at the time QML reads them.
  return m_parts.settings ? m_parts.settings->current()->accent : default_settings().accent;
}
QColor ShellDialogs::glowA() const { return rgb(update_glow_colours(accent()).first); }
QColor ShellDialogs::glowB() const { return rgb(update_glow_colours(accent()).second); }
QString ShellDialogs::logoPath() const { return qs(brand_logo_path(accent())); }

void ShellDialogs::close() { m_parts.host.close(); }
void ShellDialogs::submitPrompt() { m_parts.host.submit_prompt(); }
void ShellDialogs::confirm() { m_parts.host.confirm(); }

void ShellDialogs::openSignInAddress() { m_parts.device.open_address(); }
void ShellDialogs::copySignInCode() { m_parts.device.copy_code(); }
void ShellDialogs::copyCodeAndOpen() { m_parts.device.copy_code_and_open(); }
// A retry is a fresh start(), the same call the shell makes for "Sign in".
void ShellDialogs::retryDeviceSignIn() { m_parts.device.start(); }

void ShellDialogs::cancelBrowserSignIn() { m_parts.browser.cancel(); }
void ShellDialogs::retryBrowserSignIn() { m_parts.browser.start(); }

void ShellDialogs::useCookiesFile(const QUrl& file) {
  // A cancelled picker and an address that is no local file are both reported as no choice, so the
  // browser sign-in gets an answer in either case.
  if (file.isEmpty() || !file.isLocalFile()) {
    m_parts.browser.cookies_file_chosen(std::nullopt);
    return;
  }
  // The path is built from UTF-16 rather than a narrow string, which on Windows would be read in
  // the system code page and could garble non-ASCII file names.
  m_parts.browser.cookies_file_chosen(std::filesystem::path(file.toLocalFile().toStdU16String()));
}

void ShellDialogs::toggleLocalPlaylist(qlonglong id, const QString& name) {
  if (const VideoItem* video = saved_video()) {
    // saved_video() points into the host's dialog. The copy stays valid if the call closes or
    // replaces that dialog.
    const VideoItem copy = *video;
    m_parts.save.toggle_local(copy, id, name.toStdString());
  }
}

void ShellDialogs::saveToYouTubePlaylist(const QString& id, const QString& title) {
  if (const VideoItem* video = saved_video())
    m_parts.save.save_to_youtube(id.toStdString(), title.toStdString(), video->id);
}

void ShellDialogs::newPlaylist() {
  if (const VideoItem* video = saved_video()) {
    // Copied for the same reason as in toggleLocalPlaylist(): the new-playlist step may put
    // another dialog in the host.
    const VideoItem copy = *video;
    m_parts.save.new_playlist(copy);
  }
}

void ShellDialogs::skipUpdate() { skip_update_version(m_parts.updates, m_parts.store, m_parts.host); }
void ShellDialogs::startUpdate() { start_update_install(m_parts.updates, m_parts.host, m_parts.cx); }
void ShellDialogs::openLink(const QString& url) { (void)m_parts.cx.open_external_url(url.toStdString()); }

}  // namespace kelvarin::ui
