// Caption choice: language-code matching, the manual-before-automatic search, the spoken-language
// guess of "original" with its thresholds, links never counting as words, and the code stored
// when a track is picked.
#include "player/controller/Captions.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

CaptionTrack track(std::string lang, bool automatic = false) {
  CaptionTrack t;
  t.language = std::move(lang);
  t.name = t.language;
  t.url = "https://captions/" + t.language;
  t.is_auto = automatic;
  return t;
}

TEST(Captions, LanguageCodesMatch) {
  struct Case {
    const char* track;
    const char* wanted;
    bool match;
  } cases[] = {{"en", "en", true},       {"EN", "en", true},        {"en-GB", "en", true},    {"en", "en-US", true},
               {"en-GB", "en-US", true}, {"en-orig", "en", true},   {"de", "en", false},      {"", "en", false},
               {"en", "", false},        {"en", "-orig", false},    {"eng", "en", false},     {"pt-BR", "pt-PT", true},
               {"zh-Hant", "zh-Hans-CN", true}};
  for (const auto& c : cases) EXPECT_EQ(lang_codes_match(c.track, c.wanted), c.match) << c.track << " / " << c.wanted;
}

TEST(Captions, ManualTracksBeforeAutomaticOnes) {
  std::vector<CaptionTrack> tracks = {track("en-orig", true), track("en-GB"), track("de"), track("fr", true)};
  EXPECT_EQ(find_caption_track(tracks, "en"), 1u);  // a manual match by subtag beats an exact automatic one
  EXPECT_EQ(find_caption_track(tracks, "DE"), 2u);
  EXPECT_EQ(find_caption_track(tracks, "fr-CA"), 3u);
  EXPECT_EQ(find_caption_track(tracks, "ja"), std::nullopt);
  EXPECT_EQ(find_caption_track({track("en-US"), track("en")}, "en"), 1u);  // exact before matching
}

TEST(Captions, StoredLanguageOfAPickedTrack) {
  EXPECT_EQ(caption_language_to_store("en-orig"), "en");
  EXPECT_EQ(caption_language_to_store("zh-Hant"), "zh");
  EXPECT_EQ(caption_language_to_store("pt-BR"), "pt");
  EXPECT_EQ(caption_language_to_store("de"), "de");
}

TEST(Captions, LinksAndHandlesAreNoWords) {
  EXPECT_EQ(normalize_language_text("  The VIDEO https://x.org/the @the www.the.de the.com youtu.be/x And"),
            "the video and ");
  EXPECT_EQ(language_text_score(normalize_language_text("https://the.and @the"), "en"), 0);
  std::string many;
  for (int i = 0; i < 200; ++i) many += "the ";
  EXPECT_EQ(language_text_score(normalize_language_text(many), "en"), 180 * 3);
}

TEST(Captions, ScriptAndWordScores) {
  struct Case {
    const char* text;
    const char* code;
    int score;
  } cases[] = {{"こんにちは世界", "ja", 5 * 5 + 2}, {"世界", "zh", 6},        {"こん世界", "zh", 0},
               {"안녕", "ko", 8},                  {"привет", "ru", 18},     {"привіт", "uk", 6 + 6},
               {"привіт", "ru", 6},                {"straße", "de", 8},      {"für die", "de", 7},
               {"¿qué?", "es", 5 + 3},             {"the and a", "en", 6},   {"the", "eng", 0},
               {"əla", "az", 8},                   {"ğ", "az", 2},           {"the", "xx", 0}};
  for (const auto& c : cases) EXPECT_EQ(language_text_score(c.text, c.code), c.score) << c.text << " " << c.code;
}

StreamSet set_with(std::vector<CaptionTrack> tracks, std::string title, std::string description = "") {
  StreamSet s;
  s.caption_tracks = std::move(tracks);
  s.title = std::move(title);
  s.description = std::move(description);
  return s;
}

TEST(Captions, OriginalLanguageChoice) {
  struct Case {
    const char* name;
    StreamSet set;
    std::optional<size_t> want;
  } cases[] = {
      {"kana title picks ja", set_with({track("en"), track("ja")}, "ひらがなの動画"), 1},
      {"one English word (6) guesses en", set_with({track("de"), track("en")}, "the Zug"), 1},
      {"9 against 6 is no guess", set_with({track("en"), track("de"), track("fr")}, "x", "the and the der die"), 0},
      {"a single language makes no guess", set_with({track("ja", true), track("ja")}, "the and the and"), 1},
      {"-orig automatic track, manual of its language preferred",
       set_with({track("fr"), track("de-orig", true), track("de")}, ""), 2},
      {"first automatic track", set_with({track("fr"), track("it", true)}, ""), 1},
      {"nothing else: the first track", set_with({track("fr"), track("it")}, ""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_caption_for_language(c.set, "original"), c.want);
  }

  auto with_default = set_with({track("fr"), track("it")}, "");
  with_default.default_caption_index = 1;
  EXPECT_EQ(find_caption_for_language(with_default, "Original"), 1u);

  // The default audio language wins, unless its track is automatic and the guess says otherwise.
  auto audio_lang = set_with({track("en", true), track("ja"), track("en-GB")}, "ひらがな");
  audio_lang.original_audio_language = "en";
  EXPECT_EQ(find_caption_for_language(audio_lang, "original"), 2u);  // manual en-GB for "en"
  auto auto_only = set_with({track("en", true), track("ja")}, "ひらがな");
  auto_only.original_audio_language = "en";
  EXPECT_EQ(find_caption_for_language(auto_only, "original"), 1u);

  EXPECT_EQ(find_caption_for_language(set_with({}, "x"), "original"), std::nullopt);
  EXPECT_EQ(find_caption_for_language(set_with({track("de"), track("en")}, ""), "en"), 1u);
}

}  // namespace
}  // namespace kelvarin::player
