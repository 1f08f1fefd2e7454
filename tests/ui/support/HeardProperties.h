#pragma once
// Hears the change signals of a few view objects and names the properties each signal said
// changed, as "<prefix><property>" ("hovered", "controls.bar", "device.code", ...): a property that
// shares its signal with others is heard with all of them.
//
//   HeardProperties heard({{&view, ""}, {view.controls(), "controls."}});
//   view.do_something();
//   EXPECT_EQ(heard.take(), (std::set<std::string>{"controls.bar"}));

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

class HeardProperties {
 public:
  explicit HeardProperties(const std::vector<std::pair<QObject*, std::string>>& objects) {
    for (const auto& [object, prefix] : objects) listen(*object, prefix);
  }

  // The properties signalled since the last call.
  std::set<std::string> take() {
    std::set<std::string> out;
    for (auto& [spy, names] : m_spies) {
      if (spy->isEmpty()) continue;
      out.insert(names.begin(), names.end());
      spy->clear();
    }
    return out;
  }

 private:
  void listen(QObject& object, const std::string& prefix) {
    const QMetaObject* meta = object.metaObject();
    std::map<int, std::vector<std::string>> by_signal;
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
      QMetaProperty property = meta->property(i);
      if (property.hasNotifySignal()) by_signal[property.notifySignalIndex()].push_back(prefix + property.name());
    }
    for (auto& [index, names] : by_signal)
      m_spies.emplace_back(std::make_unique<QSignalSpy>(&object, meta->method(index)), std::move(names));
  }

  std::vector<std::pair<std::unique_ptr<QSignalSpy>, std::vector<std::string>>> m_spies;
};

}  // namespace kelvarin::test
