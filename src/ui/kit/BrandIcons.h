#pragma once
// The program's icon images, drawn from the logo: square renderings for the windows' icons, and the
// icon files of the Windows program (resources/windows/kelvarin.rc: group 1, the program's own,
// then groups 101 to 107, one per accent preset), which the brand test keeps in step with the logo.
//
// Thread safety: any thread (Qt's SVG renderer and images, no window).

#include <QIcon>
#include <QImage>

#include <array>
#include <span>
#include <string>

namespace kelvarin::ui {

// The image sizes of the program's own icon and of each preset's, in pixels.
inline constexpr std::array<int, 7> kProgramIconSizes = {16, 24, 32, 48, 64, 128, 256};
inline constexpr std::array<int, 9> kAccentIconSizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// The SVG document drawn into a transparent square of `size` pixels.
QImage render_logo(const std::string& svg, int size);

// A window icon with the document drawn at every preset icon size.
QIcon logo_icon(const std::string& svg);

// The bytes of a Windows icon file holding the document drawn at each size, 32-bit colour with
// transparency, each image stored as PNG.
std::string logo_icon_file(const std::string& svg, std::span<const int> sizes);

}  // namespace kelvarin::ui
