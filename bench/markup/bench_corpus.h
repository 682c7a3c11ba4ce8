// The HTML inputs the markup benchmarks share.
#pragma once

#include <string>

namespace htbench {

// The sample page (about 80 KB of UTF-8).
const std::string& PageBytes();

// A few MB of HTML: the head of the sample page once, then its body content
// repeated with renumbered section ids, then the page's end.
const std::string& CorpusBytes();

// Real pages (bench/data/pages/, with the sample page first): documentation,
// wiki, news and mail pages, relative to the benchmark data folder.
inline constexpr const char* kRealPages[] = {
    "page.html",                          // the engine's own sample page
    "pages/rustdoc_string.html",          // API reference, many attributes
    "pages/rustdoc_path_source.html",     // a long highlighted source listing
    "pages/mdbook_strings.html",          // a book chapter
    "pages/nodejs_http.html",             // API reference of another generator
    "pages/gtkdoc_xslt_internals.html",   // gtk-doc reference, tables
    "pages/asciidoc_ninja_manual.html",   // a manual
    "pages/expat_reference.html",         // hand-written reference
    "pages/ikiwiki_plugins_write.html",   // wiki page, contents, long code blocks
    "pages/ikiwiki_setup_byhand.html",    // small wiki page, contents
    "pages/ikiwiki_news.html",            // news: the latest posts inlined
    "pages/gitannex_downloading_podcasts.html",  // blog post and its comments
    "pages/roundcube_mail.html",          // webmail: the message list view
    "pages/roundcube_compose.html",       // webmail: the compose form
};
inline constexpr int kRealPageCount = int(sizeof(kRealPages) / sizeof(kRealPages[0]));

// The bytes of kRealPages[Index], read once.
const std::string& RealPageBytes(int Index);

}  // namespace htbench
