import QtQuick
import Kelvarin

// icon: the icon of that name, 1.25 rem square, in the text colour unless `color` is set.
SvgIcon {
    implicitWidth: 1.25 * Ui.rem
    implicitHeight: 1.25 * Ui.rem
    color: Pal.text
}
