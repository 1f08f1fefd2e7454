/*
 * Turns player state into plain values that a view can draw: menu rows, statistics rows,
 * annotation boxes, prompts and window positions. The functions keep nothing between calls, so the
 * same input gives the same output as long as the callbacks answer the same. A menu row carries an
 * action together with its argument, and the number on a main-list row that opens a page is the
 * page to pass to menu_page next. Statistics are pulled by property name through callbacks, and a
 * missing reading either drops its row or counts as zero.
 */
#include "ui/player/PanelRules.h"

#include "api/streams/PlayerResponse.h"
#include "core/Text.h"
#include "i18n/I18n.h"
#include "ui/kit/ErrorText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui::view {

namespace {

std::string on_off(bool on) { return std::string(tr(on ? "On" : "Off")); }

// Written as !(v > 0) so that NaN also becomes 0. Both range checks must come before the cast,
// because converting a double outside the target's range is undefined behaviour. 1079.9 gives
// 1079.
uint32_t whole_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

// Fixed-point text with n decimals (0: no point).
std::string fixed(double v, int n) { return fmt::format("{:.{}f}", v, n); }

}  // namespace

// Rounds to two decimals, then strips from the end: 1.50 becomes 1.5. The decimal point stops the
// loop, so 10.00 is cut to "10." and then to "10", keeping its whole-number zero.
std::string shortest_number(double value) {
  std::string s = fmt::format("{:.2f}", value);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.001 is formatted as -0.00 and stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string speed_text(double speed) {
  // The tolerance catches a speed that floating-point steps have left a hair away from 1.
  if (std::abs(speed - 1) < 0.001) return std::string(tr("Normal"));
  return shortest_number(speed);
}

std::string quality_value_text(bool audio_only, double w, double h) {
  if (audio_only) return std::string(tr("Audio only"));
  // A height of zero or NaN means that no picture size is known yet. The audio-only test comes
  // first, so it wins even when a size is present.
  if (!(h > 0)) return std::string(tr("Auto"));
  return fmt::format("{}p", nearest_quality_tier(whole_u32(w), whole_u32(h)));
}

MenuPage menu_page(const MenuInputs& in, uint8_t page) {
  MenuPage out;
  // Returns the row just added so that the caller can set the action's argument in the same
  // statement. The reference lasts only until the next call, since push_back may move the rows.
  auto row = [&](std::string id, std::string icon, std::string label, std::string value, bool checked,
                 MenuAction action) -> MenuRow& {
    MenuRow r;
    r.id = std::move(id);
    r.icon = std::move(icon);
    r.label = std::move(label);
    r.value = std::move(value);
    r.checked = checked;
    r.action = action;
    out.rows.push_back(std::move(r));
    return out.rows.back();
  };
  // Page 0 is the main list and 1 to 4 are its sub-pages. An unknown number gives a page with no
  // header and no rows.
  switch (page) {
    case 0: {
      std::string captions = std::string(tr("Off"));
      // The track index and the caption list are separate inputs, so an index past the end shows
      // "Off" instead of reading outside the list.
      if (in.caption_track && *in.caption_track < in.captions.size()) captions = in.captions[*in.caption_track].name;
      row("m-q", "sliders-horizontal", std::string(tr("Quality")),
          quality_value_text(in.audio_only, in.video_width, in.video_height), false, MenuAction::OpenPage)
          .number = 1;
      row("m-s", "gauge", std::string(tr("Playback speed")), speed_text(in.speed), false, MenuAction::OpenPage).number =
          2;
      row("m-c", "captions", std::string(tr("Subtitles/CC")), captions, false, MenuAction::OpenPage).number = 3;
      // With fewer than two tracks there is nothing to choose between, so the row is left out.
      if (in.audio_track_labels.size() >= 2) {
        row("m-a", "languages", std::string(tr("Audio track")),
            in.audio_track ? *in.audio_track : std::string(tr("Default")), false, MenuAction::OpenPage)
            .number = 4;
      }
      // For the on/off rows the flag holds the state shown now, not the one a click should lead
      // to.
      row("m-ao", "headphones", std::string(tr("Audio only (background)")), on_off(in.audio_only), false,
          MenuAction::AudioOnly)
          .flag = in.audio_only;
      row("m-amb", "sun", std::string(tr("Ambient mode")), on_off(in.ambient_mode), false, MenuAction::Ambient).flag =
          in.ambient_mode;
      if (in.annotation_count > 0) {
        row("m-ann", "message-square", std::string(tr("Annotations")), on_off(in.annotations), false,
            MenuAction::Annotations)
            .flag = in.annotations;
      }
      row("m-l", "repeat", std::string(tr("Loop")), on_off(in.loop_video), false, MenuAction::Loop).flag =
          in.loop_video;
      row("m-stats", "activity", std::string(tr("Stats for nerds")), "", false, MenuAction::Stats);
      row("m-shot", "camera", std::string(tr("Screenshot")), "", false, MenuAction::Screenshot);
      row("m-ext", "external-link", std::string(tr("Open in external player")), "", false, MenuAction::ExternalPlayer);
      out.footer = tr_fmt("Source: {0}, libmpv", in.has_stream ? in.source : std::string());
      break;
    }
    case 1:
      out.header = std::string(tr("Quality"));
      for (uint32_t h : in.quality_heights) {
        // 2160 and up is marked 4K and 720 up to 2159 HD, so 1440 reads "1440p HD" and 480 plain
        // "480p". The check mark follows the chosen maximum height, while the main list shows the
        // tier being played.
        const char* suffix = h >= 2160 ? " 4K" : h >= 720 ? " HD" : "";
        row(fmt::format("q-{}", h), "", fmt::format("{}p{}", h, suffix), "", h == in.max_height, MenuAction::Quality)
            .number = h;
      }
      break;
    case 2: {
      out.header = std::string(tr("Playback speed"));
      static constexpr double kPresets[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4};
      for (double v : kPresets) {
        // A speed between the presets, such as 1.05, checks no row and is seen only in speed_text,
        // as "1.05x".
        row("s-" + shortest_number(v), "", speed_text(v), "", std::abs(in.speed - v) < 0.001, MenuAction::Speed).speed =
            v;
      }
      out.speed_steps = true;
      out.speed_text = fixed(in.speed, 2) + "x";
      break;
    }
    case 3:
      out.header = std::string(tr("Subtitles/CC"));
      row("cap-off", "", std::string(tr("Off")), "", !in.caption_track.has_value(), MenuAction::CaptionsOff);
      for (size_t i = 0; i < in.captions.size(); ++i) {
        const auto& c = in.captions[i];
        std::string label = c.name;
        // A name that already contains "auto" is left alone, so that it is not marked twice.
        if (c.is_auto && c.name.find("auto") == std::string::npos) label += tr(" (auto-generated)");
        // An empty optional equals no index, so with captions off only the "Off" row is checked.
        row(fmt::format("cap-{}", i), "", label, "", in.caption_track == i, MenuAction::Caption).number =
            static_cast<uint32_t>(i);
      }
      break;
    case 4:
      out.header = std::string(tr("Audio track"));
      for (size_t i = 0; i < in.audio_track_labels.size(); ++i) {
        const auto& name = in.audio_track_labels[i];
        // Audio tracks are matched by label, not by index, so the row hands the name itself on as
        // its argument.
        row(fmt::format("at-{}", i), "", name, "", in.audio_track && *in.audio_track == name, MenuAction::AudioTrack)
            .text = name;
      }
      break;
    default: break;
  }
  return out;
}

std::vector<StatRow> stats_rows(const StatsInputs& in) {
  std::vector<StatRow> rows;
  if (!in.has_engine) return rows;
  // Calling an empty std::function would throw, so a missing callback counts as a property without
  // a value.
  auto num = [&](std::string_view name) { return in.number ? in.number(name) : std::nullopt; };
  auto text = [&](std::string_view name) -> std::optional<std::string> {
    auto v = in.text ? in.text(name) : std::nullopt;
    // Empty text is treated as missing, which lets the fallbacks below try their second property.
    if (v && v->empty()) return std::nullopt;
    return v;
  };
  auto add = [&](std::string_view label, std::string value) {
    rows.push_back({std::string(tr(label)), std::move(value)});
  };

  if (in.video_id) {
    if (in.source && !in.source->empty()) {
      add("Video ID", tr_fmt("{0}, via {1}", *in.video_id, *in.source));
    } else {
      add("Video ID", *in.video_id);
    }
  }
  if (!in.audio_only) {
    double w = num("video-params/w").value_or(0), h = num("video-params/h").value_or(0);
    auto fps = num("container-fps");
    // The frame rate stated by the container is preferred, then the measured one. With neither,
    // the rate is shown as 0.
    if (!fps) fps = num("estimated-vf-fps");
    if (w > 0) add("Resolution", fixed(w, 0) + "x" + fixed(h, 0) + "@" + fixed(fps.value_or(0), 0));
    // Adds the frames dropped at output to those dropped by the decoder. A missing counter is 0,
    // so this row is present whenever video is on.
    double dropped = num("frame-drop-count").value_or(0) + num("decoder-frame-drop-count").value_or(0);
    double total = num("estimated-frame-number").value_or(0);
    add("Frames", tr_fmt("{0} dropped of {1}", fixed(dropped, 0), fixed(total, 0)));
    if (auto codec = text("video-codec")) {
      auto pix = text("video-params/hw-pixelformat");
      if (!pix) pix = text("video-params/pixelformat");
      add("Video codec", pix ? *codec + ", " + *pix : *codec);
    }
    auto hw = text("hwdec-current");
    // The property reads "no" for software decoding; a missing reading is shown the same way.
    add("Hardware decoding", hw && *hw != "no" ? *hw : std::string(tr("off (software)")));
    std::vector<std::string> colour;
    for (auto name : {"video-params/colormatrix", "video-params/primaries", "video-params/gamma"}) {
      if (auto v = text(name)) colour.push_back(*v);
    }
    if (!colour.empty()) add("Color", fmt::format("{}", fmt::join(colour, " / ")));
  }
  auto audio = text("audio-codec-name");
  if (!audio) audio = text("audio-codec");
  if (audio) {
    std::string value = *audio;
    if (auto rate = num("audio-params/samplerate")) value += tr_fmt(", {0} kHz", fixed(*rate / 1000, 1));
    if (auto ch = num("audio-params/channel-count")) value += tr_fmt(", {0} ch", fixed(*ch, 0));
    add("Audio codec", value);
  }
  std::vector<std::string> rates;
  // Rates are in bits per second, so 2500000 becomes 2500 kbps. Zero is skipped, and the row
  // disappears when neither rate is known.
  if (auto v = num("video-bitrate"); v && *v > 0)
    rates.push_back(tr_fmt("video {0}", tr_fmt("{0} kbps", fixed(*v / 1000, 0))));
  if (auto a = num("audio-bitrate"); a && *a > 0)
    rates.push_back(tr_fmt("audio {0}", tr_fmt("{0} kbps", fixed(*a / 1000, 0))));
  if (!rates.empty()) add("Bitrate", fmt::format("{}", fmt::join(rates, ", ")));
  if (auto v = num("demuxer-cache-duration")) add("Buffer health", tr_fmt("{0} s", fixed(*v, 2)));
  // The property is in bytes per second, hence the factor 8: 1250000 becomes 10000 Kbps.
  if (auto v = num("cache-speed")) add("Connection speed", tr_fmt("{0} Kbps", fixed(*v * 8 / 1000, 0)));
  if (auto v = num("demuxer-cache-state/fw-bytes")) add("Buffered data", tr_fmt("{0} MB", fixed(*v / 1048576, 1)));
  add("Volume", fixed(in.volume, 0) + "%" + (in.muted ? std::string(tr(" (muted)")) : std::string()));
  add("Speed", fixed(in.speed, 2) + "x");
  // Seconds become milliseconds with the sign always written, so 0.0123 reads +12.3 ms.
  if (auto v = num("avsync")) add("A/V sync", tr_fmt("{0} ms", fmt::format("{:+.1f}", *v * 1000)));
  add("Position", tr_fmt("{0} / {1} s", fixed(in.position, 1), fixed(in.duration, 1)));
  return rows;
}

std::vector<AnnotationBox> annotation_boxes(const std::vector<Annotation>& list, double video_w, double video_h,
                                            double layer_w, double layer_h, double shown,
                                            const std::optional<std::string>& hovered) {
  std::vector<AnnotationBox> out;
  double vw = 16, vh = 9;
  if (video_w > 0 && video_h > 0) {
    vw = video_w;
    vh = video_h;
  }
  // The smaller factor makes the whole picture fit. A 1920 × 1080 video in a 1000 × 1000 layer
  // gives a picture of 1000 × 562.5, which starts at y0 = 218.75 below an empty band.
  double s = std::min(layer_w / vw, layer_h / vh);
  double cw = vw * s, ch = vh * s;
  // A layer without area, or a NaN size, gives no boxes.
  if (!(cw > 0) || !(ch > 0)) return out;
  double x0 = (layer_w - cw) / 2, y0 = (layer_h - ch) / 2;
  for (size_t i = 0; i < list.size(); ++i) {
    const Annotation& a = list[i];
    const bool relative = a.relative_to.has_value();
    // A relative annotation ignores its times and shows only while the one it refers to is
    // hovered. The others use a half-open range: from 5 to 10 is visible at 5 and gone at 10.
    bool visible = relative ? (hovered && *hovered == *a.relative_to) : (a.start_secs <= shown && shown < a.end_secs);
    if (!visible) continue;
    const bool is_hovered = hovered && *hovered == a.id;
    AnnotationBox b;
    // Hidden annotations are skipped, so a box's place in the result can differ from its index in
    // the list.
    b.index = i;
    // Positions and sizes are percentages of the picture, not of the layer: in the example above,
    // y = 50 lands at 218.75 + 281.25 = 500.
    b.x = x0 + cw * a.x / 100;
    b.y = y0 + ch * a.y / 100;
    b.w = std::max(cw * a.w / 100, 1.0);
    b.h = std::max(ch * a.h / 100, 1.0);
    b.pad_x = 0.008 * cw;
    b.pad_y = 0.008 * ch;
    b.font_px = std::max(ch * a.text_size / 100, 8.0);
    b.fg = a.fg_color;
    b.text = a.text;
    b.highlight = a.kind == AnnotationKind::Highlight;
    if (b.highlight) {
      b.border = is_hovered ? a.bg_color : 0x857F85;
      // A highlight is only a border, so its opacity is kept at 0.25 or more to remain visible.
      b.border_alpha = is_hovered ? 0.9 : std::clamp(double(a.bg_alpha), 0.25, 1.0);
    } else if (!relative) {
      b.fill = a.bg_color;
      // Hovering makes the background stronger only where there is a link to click. A relative
      // annotation never gets here and keeps a fill opacity of 0.
      b.fill_alpha = std::clamp(is_hovered && a.link ? 0.9 : double(a.bg_alpha), 0.0, 1.0);
      if (a.style == "popup" || a.style == "speech") b.radius = 0.008 * ch;
    }
    // `hovered` holds a single id. If a relative annotation reported hovering, its own id would
    // replace the one it depends on and it would vanish.
    b.listens = !relative;
    b.clickable = !relative && a.link.has_value();
    out.push_back(std::move(b));
  }
  return out;
}

AnnotationClick annotation_click(const Annotation& a, const std::function<bool(std::string_view)>& is_route) {
  AnnotationClick c;
  if (!a.link) return c;
  switch (a.link->kind) {
    case AnnotationLink::Kind::Seek:
      c.kind = AnnotationClick::Kind::Seek;
      c.seconds = a.link->seconds;
      break;
    case AnnotationLink::Kind::Video:
      c.address = a.link->address;
      // The program's own pages come first, the browser second. If neither takes the address, the
      // kind stays Nothing although the address is filled in, so callers must go by the kind.
      if (is_route && is_route(c.address)) {
        c.kind = AnnotationClick::Kind::Navigate;
      } else if (external_url_allowed(c.address)) {
        c.kind = AnnotationClick::Kind::OpenExternal;
      }
      break;
    case AnnotationLink::Kind::External:
      c.address = a.link->address;
      if (external_url_allowed(c.address)) c.kind = AnnotationClick::Kind::PauseAndOpenExternal;
      break;
  }
  return c;
}

std::string playback_error_message(std::string_view error_text, bool has_browser_session) {
  std::string lower = ascii_lower(error_text);
  // Both parts are required: the sign-in phrase and one of the two reasons. Any other text falls
  // through to friendly_error_text.
  bool blocked = lower.find("sign in to confirm") != std::string::npos &&
                 (lower.find("not a bot") != std::string::npos || lower.find("your age") != std::string::npos);
  if (blocked && !has_browser_session) {
    return std::string(
        tr("YouTube blocked anonymous playback for this video. Connect “YouTube watch history” in Settings to play it "
           "with your account, or try another network."));
  }
  if (blocked) {
    return std::string(
        tr("YouTube blocked playback for this video, even with your account. Make sure yt-dlp is installed and up to "
           "date (Settings → Update yt-dlp), or try another network."));
  }
  return friendly_error_text(error_text);
}

namespace {

bool is_highlight(const SkipSegment& s) { return s.action_type == "poi" || s.category == "poi_highlight"; }

}  // namespace

std::optional<SbPrompt> sponsorblock_prompt(const std::vector<SkipSegment>& segments,
                                            const std::optional<SkipSegment>& pending, double position) {
  // A pending skip hides the highlight prompt for as long as it lasts.
  if (pending) return SbPrompt{true, *pending};
  for (const auto& s : segments) {
    if (is_highlight(s)) {
      // Only the first highlight in the list decides. With a start of 95 the prompt shows at 12
      // and is gone at 30; with a start of 10 it is gone at 10.
      if (position < 30 && position < s.start) return SbPrompt{false, s};
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool sponsorblock_prompt_follows_position(const std::vector<SkipSegment>& segments) {
  return std::any_of(segments.begin(), segments.end(), is_highlight);
}

std::pair<double, double> pip_origin(const std::optional<ScreenRect>& primary) {
  if (!primary) return {80, 80};
  // Adding the screen's own origin keeps this right for a screen that does not begin at 0. A 1920
  // × 1080 screen at (0, 0) gives (1416, 738).
  return {primary->x + primary->w - 480 - 24, primary->y + primary->h - 270 - 72};
}

SlotFrame slot_frame(bool placed, std::optional<std::pair<double, double>> built, double now_w, double now_h) {
  SlotFrame f;
  if (!placed) {
    f.another_frame = true;
    return f;
  }
  if (!built || built->first != now_w || built->second != now_h) f.another_frame = true;
  if (!built) return f;
  // A host built at another size is still drawn while its orientation matches: built at 640 × 360,
  // it is drawn in 800 × 450 but not in 300 × 500. A square counts as not landscape.
  f.draw = (built->second < built->first) == (now_h < now_w);
  return f;
}

}  // namespace kelvarin::ui::view
