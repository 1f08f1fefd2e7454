import QtQuick
import Kelvarin

// brand_logo: the logo in the accent colour (or the nearest preset), size × size px.
SvgIcon {
    property real size: 32
    width: size
    height: size
    path: Kit.brandLogoPath(AppSettings.accent)
}
