/*
 * Looks up interface texts in the current language and announces a change of language to QML.
 * Lookups convert to UTF-8 for the i18n functions and back; the formatted variant builds on the
 * plain one.
 */
#include "ui/kit/Lang.h"

#include "i18n/I18n.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

#include <QLocale>

#include <string>
#include <vector>

namespace kelvarin::ui {

Lang* Lang::create(QQmlEngine* engine, QJSEngine*) { return UiKit::expose(UiContext::of(engine).kit().lang()); }

QString Lang::code() const {
  const auto c = language_code(m_language);
  return QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
}

QString Lang::lookup(const QString& english) const {
  const QByteArray utf8 = english.toUtf8();
  const auto text = tr_in(m_language, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Lang::lookupFmt(const QString& english, const QVariantList& args) const {
  // Translate first, then fill: the English text with its placeholders is the lookup key.
  const QByteArray utf8 = lookup(english).toUtf8();
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(args.size()));
  for (const QVariant& a : args) texts.push_back(a.toString().toStdString());
  // The views point into `texts`, which must not change after this.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  const std::string out =
      fill_placeholders(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), views);
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

void Lang::set_language(AppLanguage language) {
  m_language = language;
  // code() reads m_language, so it is set first; the signal comes last so that bindings see the
  // new state.
  QLocale::setDefault(QLocale(code()));
  ++m_revision;
  Q_EMIT changed();
}

}  // namespace kelvarin::ui
