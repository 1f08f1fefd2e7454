#pragma once
// The palette as the QML singleton `Pal`: one colour property per palette field (Pal.bg, Pal.text,
// Pal.chip_active_bg, ...) and `dark`. Every property shares the one change signal, so installing a
// new palette re-evaluates every binding that reads a colour.

#include "settings/Palette.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

QColor to_qcolor(const Hsla& c);
// Selected text: the accent at 0.35 alpha, in the light and the dark variant alike.
Hsla selection_colour(const Pal& pal);

class PalObject final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Pal)
  QML_SINGLETON
  Q_PROPERTY(QColor bg READ bg NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor elevated READ elevated NOTIFY changed)
  Q_PROPERTY(QColor hover READ hover NOTIFY changed)
  Q_PROPERTY(QColor border READ border NOTIFY changed)
  Q_PROPERTY(QColor text READ text NOTIFY changed)
  Q_PROPERTY(QColor text_secondary READ text_secondary NOTIFY changed)
  Q_PROPERTY(QColor text_muted READ text_muted NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(QColor selection READ selection NOTIFY changed)
  Q_PROPERTY(QColor link READ link NOTIFY changed)
  Q_PROPERTY(QColor chip_bg READ chip_bg NOTIFY changed)
  Q_PROPERTY(QColor chip_active_bg READ chip_active_bg NOTIFY changed)
  Q_PROPERTY(QColor chip_active_text READ chip_active_text NOTIFY changed)
  Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
  Q_PROPERTY(bool dark READ dark NOTIFY changed)

 public:
  // Not default-constructible: Qt 6.4 would then make its own instance instead of calling create().
  explicit PalObject(QObject* parent);
  static PalObject* create(QQmlEngine*, QJSEngine*);

  const Pal& palette() const { return m_pal; }
  // Installs a palette; emits changed() when it differs from the current one.
  void set_palette(const Pal& pal);

  QColor bg() const { return to_qcolor(m_pal.bg); }
  QColor surface() const { return to_qcolor(m_pal.surface); }
  QColor elevated() const { return to_qcolor(m_pal.elevated); }
  QColor hover() const { return to_qcolor(m_pal.hover); }
  QColor border() const { return to_qcolor(m_pal.border); }
  QColor text() const { return to_qcolor(m_pal.text); }
  QColor text_secondary() const { return to_qcolor(m_pal.text_secondary); }
  QColor text_muted() const { return to_qcolor(m_pal.text_muted); }
  QColor accent() const { return to_qcolor(m_pal.accent); }
  QColor selection() const { return to_qcolor(selection_colour(m_pal)); }
  QColor link() const { return to_qcolor(m_pal.link); }
  QColor chip_bg() const { return to_qcolor(m_pal.chip_bg); }
  QColor chip_active_bg() const { return to_qcolor(m_pal.chip_active_bg); }
  QColor chip_active_text() const { return to_qcolor(m_pal.chip_active_text); }
  QColor scrim() const { return to_qcolor(m_pal.scrim); }
  bool dark() const { return m_pal.dark; }

 Q_SIGNALS:
  void changed();

 private:
  Pal m_pal;
};

}  // namespace kelvarin::ui
