#pragma once
// The settings page's fixed tables: its twelve sections, the option lists of its dropdowns and
// choices, the code tables of the region, YouTube language and caption language dropdowns, and the
// interface languages with their own names. Labels and names are English interface texts, translated
// where they are shown; the interface languages' names are shown as they stand, in every language.
//
// Thread safety: constant data.

#include "settings/AppLanguage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvarin::ui::prefs {

// One option of a value dropdown or a choice: the stored value and its English label.
template <typename T>
struct Option {
  T value;
  std::string_view label;
};

// One row of a code table: the code as stored and its English name.
struct CodeName {
  std::string_view code;
  std::string_view name;
};

// One interface language and its own name ("Deutsch").
struct LanguageName {
  AppLanguage language;
  std::string_view name;
};

// The sections, in the navigation's order; a section's index is its place here.
enum class Section : uint8_t {
  General,
  Player,
  Features,
  Tweaks,
  SponsorBlock,
  Filters,
  Feed,
  Privacy,
  Network,
  Downloads,
  Data,
  About,
};

struct SectionInfo {
  Section section;
  std::string_view label;  // English; "sec-<label>" is its navigation row's element id
  std::string_view icon;
};

inline constexpr std::array<SectionInfo, 12> kSections{{
    {Section::General, "General", "palette"},
    {Section::Player, "Player", "circle-play"},
    {Section::Features, "Premium features", "sparkles"},
    {Section::Tweaks, "Tweaks", "sliders-horizontal"},
    {Section::SponsorBlock, "SponsorBlock & DeArrow", "shield-check"},
    {Section::Filters, "Content filters", "funnel"},
    {Section::Feed, "Subscriptions", "tv"},
    {Section::Privacy, "Privacy", "lock"},
    {Section::Network, "Backend & network", "network"},
    {Section::Downloads, "Downloads", "download"},
    {Section::Data, "Import / export", "database"},
    {Section::About, "About", "info"},
}};

// General.
inline constexpr std::array<Option<std::string_view>, 3> kThemeChoice{
    {{"dark", "Dark"}, {"light", "Light"}, {"system", "System"}}};
inline constexpr std::array<Option<std::string_view>, 3> kStartPageChoice{
    {{"home", "Home"}, {"subscriptions", "Subscriptions"}, {"history", "History"}}};
inline constexpr std::array<Option<std::string_view>, 3> kDensityChoice{
    {{"compact", "Compact"}, {"default", "Default"}, {"comfortable", "Comfortable"}}};
inline constexpr std::array<Option<float>, 4> kUiScaleOptions{
    {{0.9f, "90%"}, {1.0f, "100%"}, {1.1f, "110%"}, {1.25f, "125%"}}};
inline constexpr std::array<Option<float>, 4> kThumbRadiusOptions{
    {{0.0f, "Square"}, {6.0f, "Small"}, {12.0f, "Rounded"}, {18.0f, "Large"}}};
inline constexpr std::array<Option<uint32_t>, 5> kGridColumnOptions{
    {{0, "Auto"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}}};

// Player.
inline constexpr std::array<Option<uint32_t>, 6> kQualityOptions{
    {{2160, "4K"}, {1440, "1440p"}, {1080, "1080p"}, {720, "720p"}, {480, "480p"}, {360, "360p"}}};
inline constexpr std::array<Option<std::string_view>, 3> kCodecChoice{
    {{"vp9", "VP9"}, {"av1", "AV1"}, {"h264", "H.264"}}};
inline constexpr std::array<Option<double>, 6> kSpeedOptions{
    {{0.75, "0.75x"}, {1.0, "1x"}, {1.25, "1.25x"}, {1.5, "1.5x"}, {1.75, "1.75x"}, {2.0, "2x"}}};
inline constexpr std::array<Option<uint32_t>, 4> kCaptionSizes{
    {{30, "Small"}, {40, "Medium"}, {52, "Large"}, {64, "Extra large"}}};
inline constexpr std::array<Option<std::string_view>, 4> kCaptionFontChoice{
    {{"sans", "Sans-serif"}, {"serif", "Serif"}, {"mono", "Monospace"}, {"casual", "Casual"}}};
// For the caption text and its background.
inline constexpr std::array<Option<uint32_t>, 8> kCaptionColors{{{0xFFFFFF, "White"},
                                                                 {0xFFFF00, "Yellow"},
                                                                 {0x00FF00, "Green"},
                                                                 {0x00FFFF, "Cyan"},
                                                                 {0x0000FF, "Blue"},
                                                                 {0xFF00FF, "Magenta"},
                                                                 {0xFF0000, "Red"},
                                                                 {0x000000, "Black"}}};
inline constexpr std::array<Option<uint32_t>, 4> kCaptionOpacities{
    {{25, "25%"}, {50, "50%"}, {75, "75%"}, {100, "100%"}}};
inline constexpr std::array<Option<std::string_view>, 4> kCaptionEdgeChoice{
    {{"outline-shadow", "Outline and shadow"}, {"outline", "Outline"}, {"shadow", "Drop shadow"}, {"none", "None"}}};
inline constexpr std::array<Option<uint64_t>, 4> kControlsHideDelays{
    {{1500, "1.5s"}, {2500, "2.5s"}, {4000, "4s"}, {8000, "8s"}}};
inline constexpr std::array<Option<double>, 4> kSeekSteps{{{5, "5s"}, {10, "10s"}, {15, "15s"}, {30, "30s"}}};

// Tweaks.
inline constexpr std::array<Option<std::string_view>, 3> kControlsShadeChoice{
    {{"light", "Subtle"}, {"default", "Default"}, {"strong", "Strong"}}};

// The region dropdown's countries (56), by code.
std::span<const CodeName> regions();
// The languages of YouTube's own text (81).
std::span<const CodeName> youtube_languages();
// The caption language dropdown's rows (82): "original" first, then the languages of YouTube's text.
std::span<const CodeName> caption_languages();

// The interface languages in the order the App language dropdown lists them.
inline constexpr std::array<LanguageName, kAppLanguageCount> kAppLanguageNames{{
    {AppLanguage::En, "English"},
    {AppLanguage::Az, "Azərbaycanca"},
    {AppLanguage::De, "Deutsch"},
    {AppLanguage::Fr, "Français"},
    {AppLanguage::Tr, "Türkçe"},
    {AppLanguage::Ru, "Русский"},
    {AppLanguage::Uk, "Українська"},
    {AppLanguage::Kk, "Қазақша"},
    {AppLanguage::Ja, "日本語"},
    {AppLanguage::ZhCN, "简体中文"},
    {AppLanguage::ZhTW, "繁體中文"},
}};

}  // namespace kelvarin::ui::prefs
