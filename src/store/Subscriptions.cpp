// Followed channels, profiles and remembered channel speeds.
#include "store/Store.h"
#include "store/Subscriptions.h"

namespace kelvarin {

// ---------------------------------------------------------------------------------------------
// Statements under the lock

Result<std::vector<SubscriptionRecord>> StoreBatch::list_subscriptions() {
  KEL_TRY(auto st, m_db.prepare("SELECT channel_id, name, avatar FROM subscriptions ORDER BY name COLLATE NOCASE")
                       .context("list subscriptions"));
  std::vector<SubscriptionRecord> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    SubscriptionRecord r;
    if (st.read_row(r.channel_id, r.name, r.avatar)) out.push_back(std::move(r));
  }
  return out;
}

bool StoreBatch::is_subscribed(std::string_view channel_id) {
  auto st = m_db.prepare("SELECT 1 FROM subscriptions WHERE channel_id=?1");
  if (!st || !st->bind(1, channel_id)) return false;
  auto row = st->step();
  return row && *row;
}

void StoreBatch::upsert_subscription(std::string_view channel_id, std::string_view name,
                                     const std::optional<std::string>& avatar) {
  const int64_t now = m_clock.unix_seconds();
  auto st = m_db.prepare(
      "INSERT INTO subscriptions(channel_id, name, avatar, added_at) VALUES (?1, ?2, ?3, ?4)\n"
      "         ON CONFLICT(channel_id) DO UPDATE SET name=excluded.name, avatar=COALESCE(excluded.avatar, avatar)");
  if (st && st->bind_all(channel_id, name, avatar, now)) (void)st->run();
}

namespace {

void run_with_text(sqlite::Connection& db, std::string_view sql, std::string_view value) {
  auto st = db.prepare(sql);
  if (st && st->bind(1, value)) (void)st->run();
}

void run_with_id(sqlite::Connection& db, std::string_view sql, int64_t value) {
  auto st = db.prepare(sql);
  if (st && st->bind(1, value)) (void)st->run();
}

}  // namespace

void StoreBatch::unsubscribe_channel(std::string_view channel_id) {
  run_with_text(m_db, "DELETE FROM subscriptions WHERE channel_id=?1", channel_id);
  run_with_text(m_db, "DELETE FROM profile_channels WHERE channel_id=?1", channel_id);
  run_with_text(m_db, "DELETE FROM feed_cache WHERE channel_id=?1", channel_id);
}

Result<std::vector<Profile>> StoreBatch::list_profiles() {
  std::vector<Profile> out;
  {
    KEL_TRY(auto st, m_db.prepare("SELECT id, name, color FROM profiles ORDER BY id").context("list profiles"));
    for (;;) {
      auto row = st.step();
      if (!row || !*row) break;
      Profile p;
      int64_t color = 0;
      if (!st.read_row(p.id, p.name, color)) continue;
      p.color = static_cast<uint32_t>(static_cast<uint64_t>(color) & 0xffffffffu);
      out.push_back(std::move(p));
    }
  }
  for (auto& p : out) {
    KEL_TRY(auto st, m_db.prepare("SELECT channel_id FROM profile_channels WHERE profile_id=?1")
                         .context("list profile channels"));
    KEL_TRY_STATUS(st.bind(1, p.id).context("list profile channels"));
    for (;;) {
      auto row = st.step();
      if (!row || !*row) break;
      std::string channel;
      if (st.read(0, channel)) p.channels.push_back(std::move(channel));
    }
  }
  return out;
}

std::optional<int64_t> StoreBatch::create_profile(std::string_view name, uint32_t color) {
  auto st = m_db.prepare("INSERT INTO profiles(name, color) VALUES (?1, ?2)");
  if (!st || !st->bind_all(name, static_cast<int64_t>(color))) return std::nullopt;
  // The connection's last insert id would name an older row when this insert failed.
  if (!st->run()) return std::nullopt;
  return m_db.last_insert_rowid();
}

void StoreBatch::delete_profile(int64_t profile_id) {
  run_with_id(m_db, "DELETE FROM profiles WHERE id=?1", profile_id);
  run_with_id(m_db, "DELETE FROM profile_channels WHERE profile_id=?1", profile_id);
}

void StoreBatch::set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member) {
  auto st = member ? m_db.prepare("INSERT OR IGNORE INTO profile_channels VALUES (?1, ?2)")
                   : m_db.prepare("DELETE FROM profile_channels WHERE profile_id=?1 AND channel_id=?2");
  if (st && st->bind_all(profile_id, channel_id)) (void)st->run();
}

std::optional<double> StoreBatch::get_channel_speed(std::string_view channel_id) {
  auto st = m_db.prepare("SELECT speed FROM channel_speed WHERE channel_id=?1");
  if (!st || !st->bind(1, channel_id)) return std::nullopt;
  auto row = st->step();
  double speed = 0;
  if (!row || !*row || !st->read(0, speed)) return std::nullopt;
  return speed;
}

void StoreBatch::set_channel_speed(std::string_view channel_id, double speed) {
  auto st = m_db.prepare(
      "INSERT INTO channel_speed VALUES (?1, ?2) ON CONFLICT(channel_id) DO UPDATE SET speed=excluded.speed");
  if (st && st->bind_all(channel_id, speed)) (void)st->run();
}

void StoreBatch::clear_channel_speed(std::string_view channel_id) {
  run_with_text(m_db, "DELETE FROM channel_speed WHERE channel_id=?1", channel_id);
}

// ---------------------------------------------------------------------------------------------
// Store operations

Result<std::vector<SubscriptionRecord>> Store::list_subscriptions() {
  return locked([](StoreBatch& b) { return b.list_subscriptions(); });
}
bool Store::is_subscribed(std::string_view channel_id) {
  return locked([&](StoreBatch& b) { return b.is_subscribed(channel_id); });
}
void Store::upsert_subscription(std::string_view channel_id, std::string_view name,
                                const std::optional<std::string>& avatar) {
  locked([&](StoreBatch& b) { b.upsert_subscription(channel_id, name, avatar); });
}
void Store::unsubscribe_channel(std::string_view channel_id) {
  locked([&](StoreBatch& b) { b.unsubscribe_channel(channel_id); });
}
Result<std::vector<Profile>> Store::list_profiles() {
  return locked([](StoreBatch& b) { return b.list_profiles(); });
}
std::optional<int64_t> Store::create_profile(std::string_view name, uint32_t color) {
  return locked([&](StoreBatch& b) { return b.create_profile(name, color); });
}
void Store::delete_profile(int64_t profile_id) {
  locked([&](StoreBatch& b) { b.delete_profile(profile_id); });
}
void Store::set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member) {
  locked([&](StoreBatch& b) { b.set_profile_channel(profile_id, channel_id, member); });
}
std::optional<double> Store::get_channel_speed(std::string_view channel_id) {
  return locked([&](StoreBatch& b) { return b.get_channel_speed(channel_id); });
}
void Store::set_channel_speed(std::string_view channel_id, double speed) {
  locked([&](StoreBatch& b) { b.set_channel_speed(channel_id, speed); });
}
void Store::clear_channel_speed(std::string_view channel_id) {
  locked([&](StoreBatch& b) { b.clear_channel_speed(channel_id); });
}

// ---------------------------------------------------------------------------------------------
// The process-wide store

std::vector<SubscriptionRecord> list_subscriptions() {
  return list_or_report("list_subscriptions", store().list_subscriptions());
}
bool is_subscribed(std::string_view channel_id) { return store().is_subscribed(channel_id); }
void upsert_subscription(std::string_view channel_id, std::string_view name,
                         const std::optional<std::string>& avatar) {
  store().upsert_subscription(channel_id, name, avatar);
}
void unsubscribe_channel(std::string_view channel_id) { store().unsubscribe_channel(channel_id); }
std::vector<Profile> list_profiles() { return list_or_report("list_profiles", store().list_profiles()); }
std::optional<int64_t> create_profile(std::string_view name, uint32_t color) {
  return store().create_profile(name, color);
}
void delete_profile(int64_t profile_id) { store().delete_profile(profile_id); }
void set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member) {
  store().set_profile_channel(profile_id, channel_id, member);
}
std::optional<double> get_channel_speed(std::string_view channel_id) {
  return store().get_channel_speed(channel_id);
}
void set_channel_speed(std::string_view channel_id, double speed) { store().set_channel_speed(channel_id, speed); }
void clear_channel_speed(std::string_view channel_id) { store().clear_channel_speed(channel_id); }

}  // namespace kelvarin
