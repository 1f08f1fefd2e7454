/*
 * Connects DataImage items to the image workers through ImageCacheCore, which decides whether an
 * address needs a fetch. load() asks the core and starts the fetch; the worker's reply is posted
 * back to the UI thread, recorded in the core, and passed to the waiting items, which call load()
 * again to get the image. Each navigation raises the core's epoch, lets visible items stamp their
 * entries, and trims later.
 */
#include "ui/image_cache/ImageCache.h"

#include "core/Url.h"

#include "ui/image_cache/DataImage.h"
#include "ui/image_cache/ImageWorkers.h"

#include <QFile>
#include <QQmlEngine>
#include <QVariant>

#include <cstdlib>

namespace kelvarin::ui {

namespace {
constexpr std::chrono::milliseconds kTrimDelay{1500};
constexpr std::chrono::milliseconds kStatsInterval{4000};

uint64_t image_key(const QString& url) { return static_cast<uint64_t>(qHash(url, 0)); }
}  // namespace

bool is_fetchable_image_url(std::string_view url) { return http_scheme_length(url) != 0; }

ImageCache::ImageCache(Executor& executor, Timer& timer, ImageWorkers& workers, QObject* parent)
    : QObject(parent),
      m_executor(executor),
      m_timer(timer),
      m_workers(workers),
      m_core([](const void* image) { return static_cast<const RenderImage*>(image)->bytes(); }),
      m_alive(std::make_shared<const char>(0)) {
  // An empty variable counts as unset.
  if (const char* path = std::getenv("KELVARIN_IMAGE_STATS"); path && *path)
    schedule_stats(QString::fromLocal8Bit(path));
}

ImageCache::~ImageCache() = default;

ImageCache::Loaded ImageCache::load(const QString& url, DataImage* item) {
  const uint64_t key = image_key(url);
  const QByteArray utf8 = url.toUtf8();
  std::optional<Error> refusal;
  if (!is_fetchable_image_url(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))))
    refusal = Error("only web images are loaded: " + utf8.toStdString());
  // View ids start at 1, so 0 marks a load without an item: it may wait in the core, but no item
  // is found for it when the fetch ends.
  const uint64_t view = item ? item->view_id() : 0;
  if (item) m_views.insert(view, item);
  auto answer = m_core.load(key, view, std::move(refusal));
  if (answer.start_fetch) start_fetch(url, key, answer.ticket);
  Loaded out;
  out.state = answer.state;
  out.image = std::static_pointer_cast<const RenderImage>(answer.image);
  out.error = answer.error;
  return out;
}

void ImageCache::start_fetch(const QString& url, uint64_t key, uint64_t ticket) {
  auto token = std::make_shared<const char>(0);
  m_fetches[key] = token;
  std::weak_ptr<const char> alive = m_alive;
  QPointer<ImageCache> self(this);
  Executor& executor = m_executor;
  ImageRequest request;
  request.url = url.toStdString();
  request.alive = token;
  // Called from an image worker, so it only posts; the core and the items are touched in the
  // posted task. The executor is captured by itself because the cache may be gone by the time of
  // the reply.
  request.reply = [&executor, self, alive, key, ticket](Result<RenderImagePtr> result) {
    executor.post([self, alive, key, ticket, result = std::move(result)]() mutable {
      if (alive.expired() || !self) return;
      Result<std::shared_ptr<const void>> outcome =
          result.ok() ? Result<std::shared_ptr<const void>>(std::static_pointer_cast<const void>(*result))
                      : Result<std::shared_ptr<const void>>(std::move(result).error());
      const auto views = self->m_core.complete(key, ticket, std::move(outcome));
      self->m_fetches.erase(key);
      for (uint64_t v : views) {
        // Looked up afresh for each view: image_arrived() emits signals, and their handlers may
        // destroy an item that is still to be told.
        QPointer<DataImage> item = self->m_views.value(v);
        if (item) item->image_arrived();
      }
    });
  };
  if (auto submitted = m_workers.submit(std::move(request)); !submitted.ok()) {
    const auto views = m_core.complete(key, ticket, submitted.error());
    m_fetches.erase(key);
    for (uint64_t v : views)
      if (QPointer<DataImage> item = m_views.value(v)) item->image_arrived();
  }
}

void ImageCache::forget(DataImage* item) {
  // Only the lookup goes. A fetch under way continues and its image still enters the cache; the id
  // left waiting in the core then finds no item.
  if (item) m_views.remove(item->view_id());
}

void ImageCache::release(const std::vector<uint64_t>& keys) {
  for (uint64_t key : keys) m_fetches.erase(key);  // a queued fetch of a removed entry is skipped
}

void ImageCache::schedule_trim() {
  // The epoch must rise before the signal, so that visible items reload and stamp their entries
  // with the new one before the trim. Every navigation posts its own trim: with two of them 1 s
  // apart, the first trim runs 0.5 s after the second navigation and already judges by the newer
  // epoch.
  m_core.next_epoch();
  Q_EMIT epochChanged();
  QPointer<ImageCache> self(this);
  m_timer.post_after(kTrimDelay, [self] {
    if (!self) return;
    const auto removed = self->m_core.trim();
    self->release(removed);
    if (!removed.empty()) Q_EMIT self->trimmed();
  });
}

void ImageCache::write_stats(const QString& path) {
  std::vector<ImageStat> stats;
  for (const auto& held : m_core.held_images()) {
    const auto* image = static_cast<const RenderImage*>(held.image);
    stats.push_back({image->bytes(), image->width(), image->height()});
  }
  const std::string line = image_stats_line(std::move(stats));
  QFile f(path);
  if (!f.open(QIODevice::Append | QIODevice::WriteOnly)) return;
  f.write(line.data(), static_cast<qint64>(line.size()));
}

void ImageCache::schedule_stats(const QString& path) {
  QPointer<ImageCache> self(this);
  m_timer.post_after(kStatsInterval, [self, path] {
    if (!self) return;
    self->write_stats(path);
    self->schedule_stats(path);
  });
}

namespace {
// The engine's dynamic property that holds its cache.
constexpr const char* kCacheProperty = "kelvarinImageCache";
}  // namespace

void ImageCache::attach(QQmlEngine& engine) {
  // Stored as a QPointer, so once the cache is destroyed of() returns null instead of a dangling
  // pointer.
  engine.setProperty(kCacheProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

ImageCache* ImageCache::of(QQmlEngine* engine) {
  if (!engine) return nullptr;
  return qobject_cast<ImageCache*>(engine->property(kCacheProperty).value<QPointer<QObject>>().data());
}

}  // namespace kelvarin::ui
