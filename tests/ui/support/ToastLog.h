#pragma once
// Every toast a Toasts model shows while the log is held, in the order shown, however soon each one
// disappears again (after its lifetime, or pushed out by newer ones). A test waits for the toast
// that ends what it drives and then checks the whole sequence, where the model's list at that moment
// would have lost the older ones on a slow machine.
//
//   test::ToastLog log(session->context().toasts());
//   ...
//   ASSERT_TRUE(h.run_until([&] { return log.has("2 of 2 files imported"); }));
//   EXPECT_EQ(log.shown(), (std::vector<std::string>{...}));

#include "ui/kit/Toasts.h"

#include <QObject>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::test {

class ToastLog {
 public:
  explicit ToastLog(ui::Toasts& toasts) {
    m_connection = QObject::connect(&toasts, &QAbstractItemModel::rowsInserted,
                                    [this, &toasts](const QModelIndex&, int first, int last) {
                                      const auto& list = toasts.list().list();
                                      for (int row = first; row <= last; ++row)
                                        m_shown.push_back(list.at(static_cast<size_t>(row)).message);
                                    });
  }
  ~ToastLog() { QObject::disconnect(m_connection); }
  ToastLog(const ToastLog&) = delete;
  ToastLog& operator=(const ToastLog&) = delete;

  const std::vector<std::string>& shown() const { return m_shown; }
  bool has(std::string_view message) const {
    return std::find(m_shown.begin(), m_shown.end(), message) != m_shown.end();
  }

 private:
  QMetaObject::Connection m_connection;
  std::vector<std::string> m_shown;
};

}  // namespace kelvarin::test
