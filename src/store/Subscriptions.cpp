// Followed channels, profiles and remembered channel speeds.
#include "store/Store.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace kelvarin {

// ---------------------------------------------------------------------------------------------
// Statements under the lock

namespace {

// Shared by the list and look-up members below. The statement must already be bound and must
// select channel_id, name and avatar in that order, because the columns are read by position. A
// failing step ends the loop just as the end of the rows does, so the caller gets the rows read so
// far and no error.
std::vector<SubscriptionRecord> read_subscription_rows(sqlite::Statement& st) {
  std::vector<SubscriptionRecord> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    SubscriptionRecord r;
    // A row whose columns do not read is skipped and the loop goes on, so one bad row does not
    // hide those after it.
    if (st.read_row(r.channel_id, r.name, r.avatar)) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

Result<std::vector<SubscriptionRecord>> StoreBatch::list_subscriptions() {
  KEL_TRY(auto st, m_db.prepare("SELECT channel_id, name, avatar FROM subscriptions ORDER BY name COLLATE NOCASE")
                       .context("list subscriptions"));
  return read_subscription_rows(st);
}

Result<std::vector<SubscriptionRecord>> StoreBatch::list_subscriptions(uint64_t limit) {
  KEL_TRY(auto st,
          m_db.prepare("SELECT channel_id, name, avatar FROM subscriptions ORDER BY name COLLATE NOCASE LIMIT ?1")
              .context("list subscriptions"));
  // SQLite's LIMIT is a signed 64-bit number and a negative one means no limit. The clamp keeps a
  // large limit positive: UINT64_MAX becomes INT64_MAX instead of wrapping to -1. A limit of 0
  // gives an empty list.
  KEL_TRY_STATUS(st.bind(1, static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX))).context("list subscriptions"));
  return read_subscription_rows(st);
}

Result<uint64_t> StoreBatch::count_subscriptions() {
  KEL_TRY(auto st, m_db.prepare("SELECT COUNT(*) FROM subscriptions").context("count subscriptions"));
  auto row = st.step();
  int64_t count = 0;
  // COUNT(*) yields one row even for an empty table, so a missing row means the read failed. That
  // is returned as an error rather than as a count of 0.
  if (!row || !*row || !st.read(0, count)) return Error("count subscriptions: no answer");
  return static_cast<uint64_t>(count);
}

Result<std::vector<SubscriptionRecord>> StoreBatch::subscriptions_among(const std::vector<std::string>& channel_ids) {
  KEL_TRY(auto st, m_db.prepare("SELECT channel_id, name, avatar FROM subscriptions WHERE channel_id=?1")
                       .context("look up subscriptions"));
  std::vector<SubscriptionRecord> out;
  // The views point into the strings of `channel_ids`, which stay unchanged for the whole call.
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : channel_ids) {
    // For the ids a, b, a the second a stops here, so a is queried once and keeps its first place.
    if (!seen.insert(id).second) continue;
    // One prepared statement serves every id. SQLite refuses new bindings on a statement that has
    // been stepped and not reset, so the reset must come before the bind.
    st.reset();
    KEL_TRY_STATUS(st.bind(1, id).context("look up subscriptions"));
    for (auto& r : read_subscription_rows(st)) out.push_back(std::move(r));
  }
  return out;
}

bool StoreBatch::is_subscribed(std::string_view channel_id) {
  auto st = m_db.prepare("SELECT 1 FROM subscriptions WHERE channel_id=?1");
  if (!st || !st->bind(1, channel_id)) return false;
  auto row = st->step();
  return row && *row;
}

bool StoreBatch::has_subscriptions() {
  auto st = m_db.prepare("SELECT 1 FROM subscriptions LIMIT 1");
  if (!st) return false;
  auto row = st->step();
  return row && *row;
}

Status StoreBatch::upsert_subscription(std::string_view channel_id, std::string_view name,
                                       const std::optional<std::string>& avatar) {
  const int64_t now = m_clock.unix_seconds();
  // IS NOT also compares NULLs, so a first avatar counts as a change. With name A and avatar x
  // stored, a call with A and no avatar makes COALESCE give x; both comparisons are false and the
  // row is left alone. With name B the row is updated and x stays.
  return m_db
      .run(
          "INSERT INTO subscriptions(channel_id, name, avatar, added_at) VALUES (?1, ?2, ?3, ?4)\n"
          "         ON CONFLICT(channel_id) DO UPDATE SET name=excluded.name,\n"
          "         avatar=COALESCE(excluded.avatar, avatar)\n"
          "         WHERE name IS NOT excluded.name OR avatar IS NOT COALESCE(excluded.avatar, avatar)",
          channel_id, name, avatar, now)
      .context("follow channel");
}

Status StoreBatch::unsubscribe_channel(std::string_view channel_id) {
  // The inner errors leave without a context of their own; the one added after the savepoint
  // covers all three deletes.
  return in_savepoint([&]() -> Status {
           KEL_TRY_STATUS(m_db.run("DELETE FROM subscriptions WHERE channel_id=?1", channel_id));
           KEL_TRY_STATUS(m_db.run("DELETE FROM profile_channels WHERE channel_id=?1", channel_id));
           return m_db.run("DELETE FROM feed_cache WHERE channel_id=?1", channel_id);
         })
      .context("unfollow channel");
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
      // The colour is stored as a signed 64-bit number, so 0xFF112233 is kept as 4279312947.
      // Masking the low 32 bits gives it back, and a stored -1 reads as 0xFFFFFFFF.
      p.color = static_cast<uint32_t>(static_cast<uint64_t>(color) & 0xffffffffu);
      out.push_back(std::move(p));
    }
  }
  // One query for each profile read above. A failing prepare or bind fails the whole list, while a
  // failing step only cuts that profile's channels short. The query names no order, so callers
  // cannot rely on one.
  for (auto& p : out) {
    KEL_TRY(
        auto st,
        m_db.prepare("SELECT channel_id FROM profile_channels WHERE profile_id=?1").context("list profile channels"));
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

Result<int64_t> StoreBatch::create_profile(std::string_view name, uint32_t color) {
  // The connection's last insert id would name an older row when this insert failed.
  KEL_TRY_STATUS(m_db.run("INSERT INTO profiles(name, color) VALUES (?1, ?2)", name, static_cast<int64_t>(color))
                     .context("create profile"));
  // The id belongs to the insert above because the lock is held, so no other operation can insert
  // on this connection in between.
  return m_db.last_insert_rowid();
}

Status StoreBatch::delete_profile(int64_t profile_id) {
  return in_savepoint([&]() -> Status {
           KEL_TRY_STATUS(m_db.run("DELETE FROM profiles WHERE id=?1", profile_id));
           return m_db.run("DELETE FROM profile_channels WHERE profile_id=?1", profile_id);
         })
      .context("delete profile");
}

Status StoreBatch::set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member) {
  // Both statements take the profile as ?1 and the channel as ?2, so one call serves either.
  // Removing a membership that does not exist succeeds and changes nothing.
  return m_db
      .run(member ? "INSERT OR IGNORE INTO profile_channels VALUES (?1, ?2)"
                  : "DELETE FROM profile_channels WHERE profile_id=?1 AND channel_id=?2",
           profile_id, channel_id)
      .context("change profile");
}

std::optional<double> StoreBatch::get_channel_speed(std::string_view channel_id) {
  auto st = m_db.prepare("SELECT speed FROM channel_speed WHERE channel_id=?1");
  if (!st || !st->bind(1, channel_id)) return std::nullopt;
  auto row = st->step();
  double speed = 0;
  // A missing row and a failed read both give none, so a caller cannot tell them apart here.
  if (!row || !*row || !st->read(0, speed)) return std::nullopt;
  return speed;
}

Status StoreBatch::set_channel_speed(std::string_view channel_id, double speed) {
  return m_db
      .run("INSERT INTO channel_speed VALUES (?1, ?2) ON CONFLICT(channel_id) DO UPDATE SET speed=excluded.speed",
           channel_id, speed)
      .context("save channel speed");
}

Status StoreBatch::clear_channel_speed(std::string_view channel_id) {
  return m_db.run("DELETE FROM channel_speed WHERE channel_id=?1", channel_id).context("clear channel speed");
}

}  // namespace kelvarin
