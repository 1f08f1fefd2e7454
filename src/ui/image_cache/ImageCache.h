#pragma once
// The image cache of the interface (`LruImageCache`): every data image (thumbnails, avatars, emoji,
// the builders' and cards' images) is loaded through it, by DataImage items. Only http and https
// addresses (scheme compared without regard to case) are fetched, by the image workers; any other
// address fails at once and its item shows its fallback (local files, UNC paths and other schemes are
// never opened for data), and only raster formats are decoded (ImageDecode.h): an SVG answer fails
// the same way. The bookkeeping and trim rules are those of ImageCacheCore.h.
//
// The interface kit makes the cache and attaches it to each of its engines; a DataImage made by an
// engine loads through that engine's cache (ImageCache::of). schedule_trim() starts a navigation:
// the trim runs 1.5 s later, and `trimmed` is
// emitted when it removed anything (the shell refreshes its pages then). With KELVARIN_IMAGE_STATS
// naming a file, a statistics line is appended to it every 4 seconds.
//
// Thread safety: UI thread only.

#include "core/Executor.h"
#include "core/Worker.h"
#include "ui/image_cache/ImageCacheCore.h"
#include "ui/image_cache/ImageDecode.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <unordered_map>

class QQmlEngine;

namespace kelvarin::ui {

class DataImage;
class ImageWorkers;

// Whether an address may be fetched as a data image: "http://" or "https://" in any letter case.
bool is_fetchable_image_url(std::string_view url);

class ImageCache final : public QObject {
  Q_OBJECT

 public:
  // Fetched images are handed back through `executor` (posted from the image workers) and the
  // trim and statistics wait on `timer`; both run their tasks on the UI thread.
  ImageCache(Executor& executor, Timer& timer, ImageWorkers& workers, QObject* parent = nullptr);
  ~ImageCache() override;

  struct Loaded {
    ImageCacheCore::State state = ImageCacheCore::State::Pending;
    RenderImagePtr image;
    std::shared_ptr<const Error> error;
  };
  // Loads (or stamps) the image for `item`, which is told through image_arrived() once a pending
  // image is ready or failed.
  Loaded load(const QString& url, DataImage* item);

  // An item that goes away.
  void forget(DataImage* item);

  void schedule_trim();
  ImageCacheCore& core() { return m_core; }

  // Makes this the cache of the items `engine` makes while it lives.
  void attach(QQmlEngine& engine);
  // The cache attached to `engine`, or null.
  static ImageCache* of(QQmlEngine* engine);
  // Appends the statistics line to the file now (the 4 s task calls it).
  void write_stats(const QString& path);

 Q_SIGNALS:
  void trimmed();
  void epochChanged();

 private:
  void start_fetch(const QString& url, uint64_t key, uint64_t ticket);
  void release(const std::vector<uint64_t>& keys);
  void schedule_stats(const QString& path);

  Executor& m_executor;
  Timer& m_timer;
  ImageWorkers& m_workers;
  ImageCacheCore m_core;
  std::unordered_map<uint64_t, std::shared_ptr<const char>> m_fetches;  // key -> token of its fetch
  QHash<quint64, QPointer<DataImage>> m_views;
  std::shared_ptr<const char> m_alive;
};

}  // namespace kelvarin::ui
