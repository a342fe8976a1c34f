/*
 * Draws the keys of a layout picture as SVG text and returns it as one string. Both public
 * functions take the same path: KeyBox turns a key's place in quarters into pixels, Keycap and
 * Text append elements to a body, FooterLine builds the explanations, and Document wraps it all in
 * a canvas of matching size. Later elements paint over earlier ones, so a keycap has to be
 * appended before its legends. Document and FooterTop both work from the row count, which keeps
 * the footer below the last row.
 */
#include "tools/layout/layout_svg.h"

#include <algorithm>
#include <cstdio>

namespace kblayout {
namespace {

// A letter key of 4 quarters takes 64 px across, 4 of them the gap, so its cap is 60 px wide and
// 64 high.
constexpr int kQuarterPx = 16;
constexpr int kGapPx = 4;
constexpr int kKeyPx = 64;
constexpr int kMarginPx = 16;
constexpr int kTitlePx = 40;
constexpr int kFooterPx = 72;
constexpr const char* kFont = "DejaVu Sans, Verdana, sans-serif";

// Indexed by Layer's value, so the order must follow the enum.
constexpr const char* kLayerColours[kLayerCount] = {"#111111", "#1f5fbf", "#c0561a", "#2e8b3e", "#8a2be2"};

struct Box {
  int x, y, w, h;
};

// The right edge of the widest row, in quarters; 0 without keys.
int WidthQuarters(const std::vector<DrawnKey>& keys) {
  int widest = 0;
  for (const DrawnKey& key : keys) widest = std::max(widest, key.xQuarters + key.quarters);
  return widest;
}

int RowCount(const std::vector<DrawnKey>& keys) {
  int rows = 0;
  for (const DrawnKey& key : keys) rows = std::max(rows, key.row + 1);
  return rows;
}

// The gap is taken off the key's right side. A key of 6 quarters at xQuarters 4 in row 1 gets x
// 80, y 108 and width 92; it ends at 172, and its neighbour at xQuarters 10 starts at 176.
Box KeyBox(const DrawnKey& key) {
  return {kMarginPx + key.xQuarters * kQuarterPx, kTitlePx + key.row * (kKeyPx + kGapPx),
          key.quarters * kQuarterPx - kGapPx, kKeyPx};
}

// Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character are all 0x80
// or above and match none of the cases.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Names get a smaller font than single characters and arrows.
bool IsName(const std::string& text) {
  // Counts the bytes that don't continue a UTF-8 character, so the three bytes of an arrow count
  // as one while "Up" counts as two.
  int codePoints = 0;
  for (char c : text) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return codePoints > 1;
}

// The legend gives only the style, and the text is passed apart from it so that the caller can
// choose the full or the short name. The anchor says whether x is the text's start, middle or end;
// y is its baseline.
std::string Text(int x, int y, const char* anchor, int size, const char* colour, const Legend& legend,
                 const std::string& text) {
  char head[256];
  std::snprintf(
      head, sizeof head, "<text x=\"%d\" y=\"%d\" text-anchor=\"%s\" font-size=\"%d\" fill=\"%s\"%s%s>", x, y,
      anchor, size, colour, legend.kind == LegendKind::Modifier ? " font-weight=\"bold\"" : "",
      legend.kind == LegendKind::Chord ? " font-style=\"italic\" text-decoration=\"underline\"" : "");
  // Added outside the fixed buffer, so the length of a legend doesn't matter to it.
  return std::string(head) + Escape(text) + "</text>\n";
}

std::string Keycap(const Box& box, bool modifier) {
  char rect[256];
  std::snprintf(
      rect, sizeof rect,
      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"7\" fill=\"%s\" stroke=\"#7a7a7a\"/>\n", box.x,
      box.y, box.w, box.h, modifier ? "#d9d9d9" : "#f7f7f7");
  return rect;
}

// Judged by the Plain legend, so Ctrl stays grey although its Fn legend is a chord.
bool IsModifierKey(const DrawnKey& key) {
  return key.legends[static_cast<int>(Layer::Plain)].kind == LegendKind::Modifier;
}

// Compares kind and text but not the table row, so different rows that read the same count as one
// legend. Ctrl fails, being "Ctrl" in Plain and the chord "Start" under Fn.
bool SameInEveryLayer(const DrawnKey& key) {
  for (const Legend& legend : key.legends) {
    if (legend.kind != key.legends[0].kind || legend.text != key.legends[0].text) return false;
  }
  return true;
}

std::string Document(const std::vector<DrawnKey>& keys, const std::string& title, const std::string& body,
                     const std::string& footer) {
  // The last key's gap isn't drawn, so it is taken off to leave equal margins: 40 quarters give 32
  // + 640 - 4 = 668, with the last cap ending at 652.
  const int width = 2 * kMarginPx + WidthQuarters(keys) * kQuarterPx - kGapPx;
  const int height = kTitlePx + RowCount(keys) * (kKeyPx + kGapPx) + kFooterPx;
  char head[512];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "font-family=\"%s\">\n<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n",
                width, height, width, height, kFont, width, height);
  char heading[256];
  std::snprintf(heading, sizeof heading,
                "<text x=\"%d\" y=\"26\" font-size=\"17\" font-weight=\"bold\" fill=\"#222\">", kMarginPx);
  // The title is escaped here, but body and footer go in as they are and must already be finished
  // markup.
  return std::string(head) + heading + Escape(title) + "</text>\n" + body + footer + "</svg>\n";
}

std::string FooterLine(int y, const std::string& text) {
  char head[128];
  std::snprintf(head, sizeof head, "<text x=\"%d\" y=\"%d\" font-size=\"12\" fill=\"#333\">", kMarginPx, y);
  return std::string(head) + Escape(text) + "</text>\n";
}

// The first footer baseline, 18 px below the grid. Lines down to 38 px further, at 56, still fit
// in the 72 px that Document reserves.
int FooterTop(const std::vector<DrawnKey>& keys) {
  return kTitlePx + RowCount(keys) * (kKeyPx + kGapPx) + 18;
}

}  // namespace

std::string AllLayersSvg(const std::vector<DrawnKey>& keys) {
  // Where each layer's legend sits on a key: Shift above plain on the left, Fn above Fn-lock on the right,
  // Ctrl in the middle.
  struct Place {
    Layer layer;
    bool right;
    // Baseline, measured down from the top of the 64 px cap.
    int dy;
    int size;
  };
  constexpr Place kPlaces[] = {{Layer::Plain, false, 56, 15},
                               {Layer::Shift, false, 19, 13},
                               {Layer::Fn, true, 19, 13},
                               {Layer::FnLock, true, 56, 13},
                               {Layer::Ctrl, false, 38, 11}};
  std::string body;
  for (const DrawnKey& key : keys) {
    const Box box = KeyBox(key);
    body += Keycap(box, IsModifierKey(key));
    // One centred legend with its full name stands for all five, in the Plain colour.
    if (SameInEveryLayer(key)) {
      const Legend& legend = key.legends[0];
      body += Text(box.x + box.w / 2, box.y + 38, "middle", 13, kLayerColours[0], legend, legend.text);
      continue;
    }
    for (const Place& place : kPlaces) {
      const Legend& legend = key.legends[static_cast<int>(place.layer)];
      if (legend.kind == LegendKind::Empty) continue;
      // Only ever shrinks: a name in the Plain corner drops from 15 to 11, and Ctrl's 11 stays.
      const int size = IsName(legend.shortText) ? std::min(place.size, 11) : place.size;
      const char* colour = kLayerColours[static_cast<int>(place.layer)];
      // Ctrl has to be tested before the side, since its false `right` would put it on the left.
      if (place.layer == Layer::Ctrl) {
        body += Text(box.x + box.w / 2, box.y + place.dy, "middle", size, colour, legend, legend.shortText);
      } else if (place.right) {
        // Anchored at its end, so a longer legend grows inwards from the right edge.
        body += Text(box.x + box.w - 6, box.y + place.dy, "end", size, colour, legend, legend.shortText);
      } else {
        body += Text(box.x + 6, box.y + place.dy, "start", size, colour, legend, legend.shortText);
      }
    }
  }

  std::string footer;
  int x = kMarginPx;
  const int y = FooterTop(keys);
  for (Layer layer : kLayers) {
    char swatch[384];
    std::snprintf(swatch, sizeof swatch,
                  "<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" fill=\"%s\"/>"
                  "<text x=\"%d\" y=\"%d\" font-size=\"12\" fill=\"#333\">%s</text>\n",
                  x, y - 10, kLayerColours[static_cast<int>(layer)], x + 16, y, LayerName(layer));
    footer += swatch;
    x += 100;
  }
  footer += FooterLine(y + 20,
                       "Plain bottom left, Shift top left, Fn top right, Fn-lock bottom right, Ctrl in the "
                       "middle; one legend: the same in every layer.");
  footer += FooterLine(y + 38,
                       "Grey keys are modifiers for the next key. Underlined: under one-shot Fn the key acts "
                       "itself (Del, Tab, a tap on Start).");
  return Document(keys, "Nimbra keyboard: what each key types in each layer", body, footer);
}

std::string OneLayerSvg(const std::vector<DrawnKey>& keys, Layer layer) {
  std::string body;
  const char* colour = kLayerColours[static_cast<int>(layer)];
  for (const DrawnKey& key : keys) {
    const Box box = KeyBox(key);
    const Legend& legend = key.legends[static_cast<int>(layer)];
    // Grey follows this layer's own legend here, so Ctrl is light in the Fn picture, where it acts
    // as a chord. The cap comes before the test for an empty legend, so unused keys still appear
    // as blank caps.
    body += Keycap(box, legend.kind == LegendKind::Modifier);
    if (legend.kind == LegendKind::Empty) continue;
    const int size = IsName(legend.text) ? 12 : 20;
    // The larger single characters sit 2 px lower than names to look centred.
    const int baseline = IsName(legend.text) ? 38 : 40;
    body += Text(box.x + box.w / 2, box.y + baseline, "middle", size, colour, legend, legend.text);
  }
  const std::string name = LayerName(layer);
  const int y = FooterTop(keys);
  const char* empty =
      layer == Layer::Ctrl
          ? "Empty keys have no Ctrl row: after Ctrl they type as in the layer before it. Grey keys "
            "are modifiers."
          : "Empty keys type nothing in this layer. Grey keys are modifiers for the next key.";
  std::string footer = FooterLine(y, empty);
  if (layer == Layer::Fn) {
    footer += FooterLine(y + 18, "Underlined: under one-shot Fn the key acts itself instead of typing.");
  }
  return Document(keys, "Nimbra keyboard: the " + name + " layer", body, footer);
}

}  // namespace kblayout
