/*
 * Chooses a caption track for a wanted language, or for the word "original" works out which
 * language the video is in. A code is matched against the tracks, with manual tracks before
 * automatic ones. For "original", title and description are cleaned, scored for each language the
 * tracks offer by letters and common words, and turned into a guess only when one language leads
 * clearly. That guess is weighed against the language of the original audio, and fixed fallbacks
 * follow. The functions keep no state between calls apart from constant word lists.
 */
#include "player/controller/Captions.h"

#include "core/Text.h"
#include "model/Unicode.h"

#include <algorithm>
#include <array>
#include <set>

namespace kelvarin::player {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool equal_codes(std::string_view a, std::string_view b) {
  return ascii_lower(strip_orig(a)) == ascii_lower(strip_orig(b));
}

// Without a '-' the find gives npos and the whole code is returned.
std::string primary_subtag(std::string_view code) { return std::string(code.substr(0, code.find('-'))); }

// The counters overlap on purpose of the scoring: a Ukrainian letter also counts as Cyrillic, a
// Persian one also as Arabic. The german field holds points rather than letters.
struct ScriptCounts {
  int hangul = 0, kana = 0, han = 0, cyrillic = 0, ukrainian = 0, arabic = 0, persian = 0, urdu = 0, greek = 0,
      hebrew = 0, devanagari = 0, thai = 0, spanish = 0, portuguese = 0, german = 0, turkish_german = 0, french = 0,
      vietnamese = 0, polish = 0, turkish = 0, azerbaijani = 0;
};

bool in(char32_t c, std::initializer_list<char32_t> set) {
  for (char32_t x : set)
    if (c == x) return true;
  return false;
}

// One pass over the code points; next_code_point moves pos forward, so the loop has no step of its
// own.
ScriptCounts count_scripts(std::string_view text) {
  ScriptCounts n;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF)) ++n.hangul;
    if (c >= 0x3040 && c <= 0x30FF) ++n.kana;
    if (c >= 0x4E00 && c <= 0x9FFF) ++n.han;
    if (c >= 0x0400 && c <= 0x04FF) ++n.cyrillic;
    // Cyrillic letters that Russian does not use, which is what lets the scoring tell the two
    // apart.
    if (in(c, {0x0404, 0x0406, 0x0407, 0x0454, 0x0456, 0x0457, 0x0490, 0x0491})) ++n.ukrainian;
    if (c >= 0x0600 && c <= 0x06FF) ++n.arabic;
    if (in(c, {0x067E, 0x0686, 0x0698, 0x06A9, 0x06AF, 0x06CC})) ++n.persian;
    if (in(c, {0x0679, 0x0688, 0x0691, 0x06BA, 0x06D2})) ++n.urdu;
    if (c >= 0x0370 && c <= 0x03FF) ++n.greek;
    if (c >= 0x0590 && c <= 0x05FF) ++n.hebrew;
    if (c >= 0x0900 && c <= 0x097F) ++n.devanagari;
    if (c >= 0x0E00 && c <= 0x0E7F) ++n.thai;
    if (in(c, {0xA1, 0xBF, 0xD1, 0xF1})) ++n.spanish;
    if (in(c, {0xC3, 0xD5, 0xE3, 0xF5})) ++n.portuguese;
    if (in(c, {0xC4, 0xE4})) n.german += 1;
    // ß counts double, as it points to German more strongly than ä does.
    if (c == 0xDF) n.german += 2;
    // Ç, Ö and Ü occur in both Turkish and German, so they are counted apart and add just one
    // point each to either score.
    if (in(c, {0xC7, 0xD6, 0xDC, 0xE7, 0xF6, 0xFC})) ++n.turkish_german;
    if (in(c, {0xE0, 0xE8, 0xE9, 0xEA, 0xEB, 0xEE, 0xF4, 0xF9, 0x153})) ++n.french;
    if (in(c, {0x103, 0x111, 0x1A1, 0x1B0, 0x1EA3, 0x1EBB, 0x1EC7, 0x1ED5, 0x1ED9, 0x1EDB, 0x1EDD, 0x1EE9, 0x1EEB,
               0x1EEF}))
      ++n.vietnamese;
    if (in(c, {0x105, 0x106, 0x107, 0x119, 0x141, 0x142, 0x143, 0x144, 0x15A, 0x15B, 0x179, 0x17A, 0x17B, 0x17C}))
      ++n.polish;
    if (in(c, {0x11E, 0x11F, 0x130, 0x131, 0x15E, 0x15F})) ++n.turkish;
    if (in(c, {0x18F, 0x259})) ++n.azerbaijani;
  }
  return n;
}

using WordList = std::set<std::string, std::less<>>;

// Returns a list that lives as long as the program, or null for a language without one. Entries
// must be in lower case, because the text is lowered before the lookup. Several words also stand
// without their marks, as "için" and "icin", so text typed without them still scores.
const WordList* common_words(std::string_view code) {
  static const WordList tr{"ve",    "bir",   "bu",    "için",   "icin",   "ile",    "ama",    "değil", "degil",
                           "nasıl", "nasil", "nedir", "neden",  "gibi",   "daha",   "çok",    "cok",   "var",
                           "yok",   "ben",   "sen",   "biz",    "siz",    "olan",   "olarak", "çünkü", "cunku",
                           "kadar", "şimdi", "simdi", "yeni",   "bölüm",  "bolum",  "izle",   "kanal", "her",
                           "şey",   "sey",   "son",   "böyle",  "boyle",  "şu",     "su",     "benim", "senin",
                           "bizim", "oldu",  "olur",  "olacak", "yapmak", "yaptım", "yaptim"};
  static const WordList en{"the",  "and",  "you",  "that",  "this", "with", "for",   "are",   "was",    "have",
                           "from", "your", "what", "how",   "why",  "when", "where", "about", "into",   "just",
                           "like", "more", "will", "can",   "all",  "not",  "but",   "they",  "their",  "our",
                           "out",  "who",  "here", "there", "been", "were", "would", "could", "should", "every"};
  static const WordList es{"que",   "los",   "las",   "por", "para", "con",  "una",  "uno",    "del",    "como",
                           "pero",  "más",   "mas",   "muy", "este", "esta", "todo", "porque", "cuando", "sobre",
                           "desde", "hasta", "donde", "sin", "sus",  "ese",  "esa",  "esto",   "qué",    "cómo"};
  static const WordList fr{"les",   "des",   "une",  "pour",  "dans", "avec", "pas",   "que",     "qui",
                           "sur",   "est",   "sont", "plus",  "tout", "mais", "comme", "vous",    "nous",
                           "cette", "aussi", "bien", "faire", "aux",  "être", "avoir", "comment", "pourquoi"};
  static const WordList de{"der",  "die",   "das",  "und", "ist",  "ein",  "eine", "mit", "für",  "fur",
                           "auf",  "nicht", "von",  "den", "dem",  "sich", "des",  "wie", "auch", "aber",
                           "oder", "wenn",  "noch", "nur", "über", "uber", "nach", "wir", "ihr",  "warum"};
  static const WordList pt{"que", "não", "nao", "para",  "com",  "uma",  "por",  "mais",   "como",
                           "mas", "foi", "são", "sao",   "isso", "este", "esta", "você",   "voce",
                           "dos", "das", "tem", "muito", "tudo", "pelo", "pela", "porque", "quando"};
  static const WordList it{"che",   "non",    "per",    "con",   "una",    "sono",   "della", "delle",
                           "degli", "questo", "questa", "come",  "più",    "piu",    "anche", "tutto",
                           "nella", "essere", "stato",  "molto", "perché", "perche", "dove"};
  static const WordList pl{"nie",   "się",    "sie", "jest", "jak", "tak",      "ale",  "czy",  "dla",     "przez",
                           "tylko", "bardzo", "ten", "tego", "tej", "wszystko", "może", "moze", "dlaczego"};
  static const WordList nl{"het",  "een", "van", "voor", "met",  "niet",   "dat",  "zijn", "naar",  "ook",
                           "maar", "nog", "wel", "deze", "over", "worden", "mijn", "wat",  "waarom"};
  static const WordList id{"yang", "dan",  "ini", "untuk", "dengan", "tidak", "dari", "pada",   "akan",     "bisa",
                           "saya", "kamu", "ada", "juga",  "dalam",  "atau",  "tapi", "kenapa", "bagaimana"};
  if (code == "tr") return &tr;
  if (code == "en") return &en;
  if (code == "es") return &es;
  if (code == "fr") return &fr;
  if (code == "de") return &de;
  if (code == "pt") return &pt;
  if (code == "it") return &it;
  if (code == "pl") return &pl;
  if (code == "nl") return &nl;
  // Malay shares the Indonesian list, so the two get equal word points.
  if (code == "id" || code == "ms") return &id;
  return nullptr;
}

// Splits the text into runs of letters and gives 3 points for each occurrence of a listed word,
// repeats included: "the cat and the dog" scores 9 with the English list.
int common_word_points(std::string_view text, const WordList& words) {
  int points = 0;
  auto is_letter = [](char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c > 0xA9 && is_unicode_alphabetic(c));
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = next_code_point(text, pos);
    if (!is_letter(c)) continue;
    size_t end = pos;
    while (end < text.size()) {
      // Looks ahead with a copy, so end stays behind the last letter when the next character is
      // not one.
      size_t next = end;
      if (!is_letter(next_code_point(text, next))) break;
      end = next;
    }
    pos = end;
    if (end - start <= 1) continue;  // one-byte words
    if (words.count(unicode_lower(text.substr(start, end - start)))) points += 3;
  }
  return points;
}

}  // namespace

// "en-orig" becomes "en". The suffix is matched in lower case only, and the length check keeps
// size() - 5 from wrapping around. The result points into the caller's text and is valid only as
// long as that is.
std::string_view strip_orig(std::string_view code) {
  if (code.size() > 4 && code.substr(code.size() - 5) == "-orig") code.remove_suffix(5);
  return code;
}

// Loose match by primary language: wanted "en-GB" accepts "en", "en-GB" and "en-US". The '-' in
// the comparison keeps "en" from matching a longer code such as "enm". An empty wanted code
// matches nothing.
bool lang_codes_match(std::string_view track, std::string_view wanted) {
  std::string t = ascii_lower(strip_orig(track)), w = ascii_lower(strip_orig(wanted));
  if (w.empty()) return false;
  if (t == w || starts_with(t, w + "-")) return true;
  std::string primary = primary_subtag(w);
  return primary == t || starts_with(t, primary + "-");
}

// Four passes in order of preference: manual exact, manual loose, automatic exact, automatic
// loose. For wanted "en-US" a manual "en-GB" therefore wins over an automatic "en-US". Within a
// pass the first track in the list wins.
std::optional<size_t> find_caption_track(const std::vector<CaptionTrack>& tracks, std::string_view wanted) {
  for (bool automatic : {false, true}) {
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i].is_auto == automatic && !strip_orig(wanted).empty() && equal_codes(tracks[i].language, wanted))
        return i;
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i].is_auto == automatic && lang_codes_match(tracks[i].language, wanted)) return i;
  }
  return std::nullopt;
}

// Keeps the first 180 pieces between white space, in lower case and each followed by a space, and
// drops links and @names, whose letters say little about the language. Dropped pieces count toward
// the 180 as well. Text with nothing left gives an empty string.
std::string normalize_language_text(std::string_view text) {
  std::string out;
  size_t pieces = 0, pos = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (pos < text.size() && pieces < 180) {
    while (pos < text.size() && space(text[pos])) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && !space(text[end])) ++end;
    // Lowers ASCII only; other letters are lowered later, when words are looked up.
    std::string piece = ascii_lower(text.substr(pos, end - pos));
    pos = end;
    ++pieces;
    bool link = starts_with(piece, "http://") || starts_with(piece, "https://") || starts_with(piece, "www.") ||
                starts_with(piece, "@");
    for (const char* host : {".com", ".org", ".net", "youtu.be"}) link = link || piece.find(host) != std::string::npos;
    if (link) continue;
    out += piece;
    out += ' ';
  }
  return out;
}

// Points are meant only for comparing languages over the same text. Rarer, more telling letters
// weigh more than letters shared by several languages, and codes that are not two letters long
// score 0.
int language_text_score(std::string_view text, std::string_view code) {
  if (code.size() != 2) return 0;
  ScriptCounts n = count_scripts(text);
  int words = 0;
  if (const WordList* list = common_words(code)) words = common_word_points(text, *list);
  if (code == "ko") return 4 * n.hangul;
  // Han characters count for Japanese only beside kana, and for Chinese only without kana and
  // Hangul. "日本の" has two Han and one kana: Japanese gets 5 + 2 = 7, Chinese 0.
  if (code == "ja") return 5 * n.kana + (n.kana >= 1 ? n.han : 0);
  if (code == "zh") return n.kana == 0 && n.hangul == 0 ? 3 * n.han : 0;
  // One Ukrainian letter lowers Russian from 3 points per letter to 1. Ten Cyrillic letters with
  // two Ukrainian ones among them give Russian 10 and Ukrainian 12 + 10 = 22.
  if (code == "ru") return n.ukrainian > 0 ? n.cyrillic : 3 * n.cyrillic;
  if (code == "uk") return 6 * n.ukrainian + (n.ukrainian >= 1 ? n.cyrillic : 0);
  // These have no letters of their own in the counts; at 2 points per letter they stay below
  // Russian unless a Ukrainian letter occurs.
  for (const char* c : {"bg", "sr", "be", "mk", "kk", "ky", "mn"})
    if (code == c) return 2 * n.cyrillic;
  // Same scheme as for Russian: a Persian or Urdu letter cuts Arabic to a third, while those two
  // take the Arabic count on top of their own letters.
  if (code == "ar") return n.persian > 0 || n.urdu > 0 ? n.arabic : 3 * n.arabic;
  if (code == "fa") return 5 * n.persian + (n.persian >= 1 ? n.arabic : 0);
  if (code == "ur") return 5 * n.urdu + (n.urdu >= 1 ? n.arabic : 0);
  if (code == "el") return 4 * n.greek;
  if (code == "iw" || code == "he") return 4 * n.hebrew;
  if (code == "hi" || code == "mr" || code == "ne") return 4 * n.devanagari;
  if (code == "th") return 4 * n.thai;
  if (code == "az") return 8 * n.azerbaijani + 2 * n.turkish;
  if (code == "vi") return 5 * n.vietnamese;
  // "değil" gives 5 for the ğ and 3 as a listed word, 8 in all.
  if (code == "tr") return 5 * n.turkish + n.turkish_german + words;
  if (code == "es") return 5 * n.spanish + words;
  if (code == "de") return 4 * n.german + n.turkish_german + words;
  if (code == "pt") return 5 * n.portuguese + words;
  if (code == "fr") return 2 * n.french + words;
  if (code == "pl") return 5 * n.polish + words;
  return words;  // en, it, nl, id, ms; 0 for codes without a list
}

// Returns an index into the set's tracks, empty when there are none or when a specific language is
// not found. For "original" a set with tracks always yields one.
std::optional<size_t> find_caption_for_language(const StreamSet& set, std::string_view captions_lang) {
  const auto& tracks = set.caption_tracks;
  if (tracks.empty()) return std::nullopt;
  if (ascii_lower(captions_lang) != "original") return find_caption_track(tracks, captions_lang);

  std::string title = normalize_language_text(set.title), description = normalize_language_text(set.description);
  std::optional<std::string> guess;
  if (!title.empty() || !description.empty()) {
    std::vector<std::string> codes;
    for (const auto& t : tracks) {
      // Reduced to the primary language, so "en", "en-US" and "en-orig" compete as one candidate
      // and not against each other.
      std::string code = primary_subtag(ascii_lower(strip_orig(t.language)));
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    // With a single language there is nothing to choose between, so no guess is made.
    if (codes.size() >= 2) {
      std::vector<int> scores;
      // The title counts double.
      for (const auto& c : codes)
        scores.push_back(2 * language_text_score(title, c) + language_text_score(description, c));
      size_t best = 0;
      // The strict comparison lets the earlier track's language win a tie.
      for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[best]) best = i;
      int second = 0;
      for (size_t i = 0; i < scores.size(); ++i)
        if (i != best) second = std::max(second, scores[i]);
      int top = scores[best];
      // A guess needs at least 6 points and either twice the runner-up's score or a lead of 6. So
      // 10 against 5 passes by doubling, 20 against 14 by its lead, and 10 against 6 fails both.
      if (!(top < 6 || (top < 2 * second && top < second + 6))) guess = codes[best];
    }
  }

  if (const auto& audio = set.original_audio_language) {
    if (auto found = find_caption_track(tracks, *audio)) {
      // The lookup prefers manual tracks, so an automatic result means the audio language has no
      // manual one. If the text clearly points to another language that does have a manual track,
      // that track is taken instead.
      if (tracks[*found].is_auto && guess && !lang_codes_match(*guess, *audio)) {
        for (size_t i = 0; i < tracks.size(); ++i)
          if (!tracks[i].is_auto && lang_codes_match(tracks[i].language, *guess)) return i;
      }
      return found;
    }
  }
  if (guess)
    if (auto found = find_caption_track(tracks, *guess)) return found;
  // The index comes with the stream data, so it is used only if it lies within the list.
  if (set.default_caption_index && *set.default_caption_index < tracks.size()) return set.default_caption_index;
  // Finds the first automatic track, optionally only one marked "-orig", and looks its code up
  // again, so a manual track in the same language is returned in its place if there is one.
  auto first_auto = [&](bool orig_only) -> std::optional<size_t> {
    for (size_t i = 0; i < tracks.size(); ++i) {
      const auto& code = tracks[i].language;
      bool orig = code.size() >= 5 && code.substr(code.size() - 5) == "-orig";
      if (tracks[i].is_auto && (!orig_only || orig)) return find_caption_track(tracks, code).value_or(0);
    }
    return std::nullopt;
  };
  if (auto found = first_auto(true)) return found;
  if (auto found = first_auto(false)) return found;
  // The list is known not to be empty here, so index 0 is valid.
  return 0;
}

// Drops marker and region: "pt-BR-orig" is stored as "pt", which lang_codes_match later accepts
// for tracks of any region.
std::string caption_language_to_store(std::string_view track_code) { return primary_subtag(strip_orig(track_code)); }

}  // namespace kelvarin::player
