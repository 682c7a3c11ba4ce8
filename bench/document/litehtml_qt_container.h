// litehtml's host over Qt's font metrics for the page layout and table
// benchmarks: fonts and text widths only.
#pragma once

#ifdef HT_HAVE_LITEHTML
#include <litehtml.h>

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>
#include <vector>

namespace htbench {

// Fonts and text widths only; the page is laid out, never painted, and no
// image or style sheet is fetched.
class TQtContainer : public litehtml::document_container {
 public:
  // The returned handle is the address of the QFontMetricsF that Metrics owns, which text_width
  // casts back. Growing the vector moves only the unique_ptrs, so handles given out earlier stay
  // valid.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* FaceName, int Size, int Weight,
                                 litehtml::font_style Italic, unsigned int, litehtml::font_metrics* Fm) override {
    // Only the first name of a font-family list counts, without its quotes: "'Open Sans', Arial"
    // gives Open Sans. An empty result falls back to the default font name.
    QString family = QString::fromUtf8(FaceName).section(',', 0, 0).trimmed();
    family.remove('"').remove('\'');
    auto font = std::make_unique<QFont>(family.isEmpty() ? QStringLiteral("Liberation Sans") : family);
    // setPixelSize needs a positive size, so zero or less becomes the default of 16.
    font->setPixelSize(Size > 0 ? Size : 16);
    font->setWeight(QFont::Weight(Weight));
    font->setItalic(Italic == litehtml::fontStyleItalic);
    QFontMetricsF m(*font);
    // Fm may be null. Each metric is rounded to the nearest pixel by itself, so height can differ
    // from ascent plus descent: 14.4, 3.4 and 17.8 become 14, 3 and 18.
    if (Fm) {
      Fm->ascent = int(m.ascent() + 0.5);
      Fm->descent = int(m.descent() + 0.5);
      Fm->height = int(m.height() + 0.5);
      Fm->x_height = int(m.xHeight() + 0.5);
      Fm->draw_spaces = false;
    }
    Metrics.push_back(std::make_unique<QFontMetricsF>(*font));
    Fonts.push_back(std::move(font));
    return litehtml::uint_ptr(Metrics.back().get());
  }
  // Nothing is freed here: the metrics live until the container is destroyed, so it must outlive
  // each document that still measures text with its handles.
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* Text, litehtml::uint_ptr Font) override {
    // The cast is valid only for handles from create_font. Widths are rounded to whole pixels,
    // 23.5 to 24.
    return int(reinterpret_cast<QFontMetricsF*>(Font)->horizontalAdvance(QString::fromUtf8(Text)) + 0.5);
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  // Multiplying before dividing keeps the integer ratio: 10 pt is 960 / 72 = 13 px, while 96 / 72
  // alone would truncate to 1.
  int pt_to_px(int Pt) const override { return Pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Liberation Sans"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& Size) override {
    Size.width = Size.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  // Text stays as written, so text-transform has no effect on the measured widths.
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  // The same 800 by 600 as in get_media_features; change both together, or media queries would be
  // answered for another size than the viewport.
  void get_client_rect(litehtml::position& Client) const override { Client = litehtml::position(0, 0, 800, 600); }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null leaves litehtml to create its own element for the tag.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& Media) const override {
    Media.type = litehtml::media_type_screen;
    Media.width = Media.device_width = 800;
    Media.height = Media.device_height = 600;
    Media.color = 8;
    Media.monochrome = 0;
    Media.color_index = 256;
    Media.resolution = 96;
  }
  void get_language(litehtml::tstring& Language, litehtml::tstring& Culture) const override {
    Language = "en";
    Culture.clear();
  }

 private:
  std::vector<std::unique_ptr<QFont>> Fonts;
  // Owns the objects behind the font handles; entries are only ever added.
  std::vector<std::unique_ptr<QFontMetricsF>> Metrics;
};

}  // namespace htbench

#endif
