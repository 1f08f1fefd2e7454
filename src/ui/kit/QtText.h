#pragma once
// The interface's texts are UTF-8 std::strings below it and QStrings in it: one conversion each way.
//
//   m["title"] = qs(video.title);         // std::string, std::string_view or an optional
//   const std::string query = utf8(text);  // a QString from QML
//
// Thread safety: pure functions.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// The empty text for none.
inline QString qs(const std::optional<std::string>& text) { return text ? qs(std::string_view(*text)) : QString(); }
inline QString qs(const std::string& text) { return qs(std::string_view(text)); }
inline QString qs(const char* text) { return qs(std::string_view(text)); }

inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace kelvarin
