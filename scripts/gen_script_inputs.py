#!/usr/bin/env python3
"""Writes the large scripts whose parse and run are measured (CPU time and
peak memory), each as a script text (NAME.txt) and as a page that carries
it in a script element (NAME.html):

  statements  420,000 statements "x := x + 1;" (4.8 MB)
  statements48  4,200,000 of them (48 MB)
  literal     one text literal of 50 MB
  identifier  one identifier of 50 MB
  terms       one expression of 1,000,000 terms
  empty       one statement (the baseline)

and the hostile pages whose scripts change their own document (pages
only, NAME.html; measure them with measure_input page DIR/NAME.html
beside DIR/empty.html):

  inserts_script   a script that sets inner HTML holding a script element
                   and goes on running
  body_rescript    a script that sets the body's HTML to itself plus a
                   paragraph (so it makes itself again, without end)
  sort_empties     a sort of 2,000 items whose comparison empties the list
  sort_replaces    the same, the comparison replacing the items
  async_worker     an asynchronous function setting an attribute 10^5 times
  doubling         a 150-byte script doubling the page's elements 40 times
  node_create      THtNode.Create in a loop of 10^7
  stringlist       a string list growing by 10^7 texts
  queries          3 x 10^6 queries $('#d')
  listeners        10^5 listeners added, then their elements removed

The small ones are also the seeds of the page-script fuzz target
(tests/fuzz/corpus/pagescript).

Usage: gen_script_inputs.py [DIR]  (default /tmp/script-mem);
gen_script_inputs.py --seeds DIR writes the small hostile pages as seeds
of the page-script fuzz target (a mode byte, then the page as UTF-8). Measure a
text with tests/tools/measure_input (measure_input script DIR/NAME.txt
under /usr/bin/time -v, beside DIR/empty.txt), or a page with, e.g.,
  /usr/bin/time -v env QT_QPA_PLATFORM=offscreen build/app/quillmark \\
      DIR/terms.html --screenshot /tmp/terms.png
beside DIR/empty.html opened the same way.
"""
import os
import sys

MB = 1024 * 1024


def hostile_pages(items_count=2000, work=100000, listeners=100000):
    def page(body, script):
        return "<html><body>" + body + "<script>" + script + "</script></body></html>"

    items = "".join("<li id=i%d>%d</li>" % (i, (i * 7919) % items_count) for i in range(items_count))
    compare = ("function Cmp(a, b: THtNode): integer; begin "
               "Result := CompareText(a.GetAttribute('id'), b.GetAttribute('id')); %s; end;\n")
    return {
        "inserts_script": page(
            "<div id=x></div><p id=m>m</p>",
            "$('#x').HTML := '<script>$(''#m'').attr[''title''] := ''2'';<' + '/script>'; "
            "$('#m').attr['title'] := '1';"),
        "body_rescript": page("<p>x</p>", "$('body').HTML := $('body').HTML + '<p>x</p>';"),
        "sort_empties": page("<ul id=u>" + items + "</ul>",
                             compare % "$('#u').HTML := ''" + "$('#u li').SortElements(@Cmp, true);"),
        "sort_replaces": page("<ul id=u>" + items + "</ul>",
                              compare % "$('#u').HTML := '<li id=a>a</li><li id=b>b</li>'" +
                              "$('#u li').SortElements(@Cmp, true);"),
        "async_worker": page(
            "<div id=b style='width:100px;height:20px'>b</div>",
            "function Work(n: integer): integer; var i: integer; begin "
            "for i := 1 to n do $('#b').attr['title'] := IntToStr(i); Result := n; end;\n"
            "procedure Done(n, r: integer); begin $('#b').attr['data-done'] := IntToStr(r); end;\n"
            "Async(@Work, @Done, %d);" % work),
        "doubling": page("<div id=d><p>x</p></div>",
                         "for i := 1 to 40 do $('#d').HTML := $('#d').HTML + $('#d').HTML;"),
        "node_create": page("", "for i := 1 to 10000000 do THtNode.Create();"),
        "stringlist": page("", "l := TStringList.Create(); for i := 1 to 10000000 do l.Add('0123456789');"),
        "queries": page("<div id=d>d</div>", "for i := 1 to 3000000 do $('#d');"),
        "listeners": page(
            "<div id=d>" + "<b>x</b>" * listeners + "</div>",
            "procedure Heard(Sender: THtNode); begin end;\n"
            "var n: THtNode;\n"
            "for n in $('#d b') do n.addEventListener('click', @Heard);\n"
            "$('#d').HTML := '';"),
    }


def seed_pages():
    """The hostile pages made small, and a few more ways for a page's
    script to change its page while it runs (handlers, timers)."""
    seeds = hostile_pages(items_count=12, work=50, listeners=20)
    for name in ("node_create", "stringlist", "queries"):
        seeds[name] = seeds[name].replace("10000000", "100000").replace("3000000", "100000")
    box = "<div id=b style='width:100px;height:20px' onclick=\"%s\">b</div>"
    seeds["handler_inserts_script"] = ("<html><body>" + box % (
        "$('#x').HTML := '<script>$(''#b'').attr[''title''] := ''s'';<' + '/script>'; "
        "$(this).attr['title'] := 'h'") + "<div id=x></div></body></html>")
    seeds["timer_rescript"] = (
        "<html><body><p>x</p><script>procedure Again; begin "
        "$('body').HTML := $('body').HTML + '<p>y</p>'; end;\nSetTimeout(@Again, 0);</script></body></html>")
    seeds["sort_by_name_frees"] = (
        "<html><body><ul id=u><li id=c>c</li><li id=a>a</li><li id=b>b</li></ul><script>"
        "function Cmp(a, b: THtNode): integer; begin $('#u').HTML := ''; Result := 1; end;\n"
        "$('#u li').SortElements('Cmp', true);</script></body></html>")
    return seeds


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--seeds":
        os.makedirs(sys.argv[2], exist_ok=True)
        for i, (name, text) in enumerate(sorted(seed_pages().items())):
            with open(os.path.join(sys.argv[2], name), "wb") as f:
                f.write(bytes([2 * (i % 2)]) + text.encode("utf-8"))
        return
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/script-mem"
    os.makedirs(folder, exist_ok=True)
    scripts = {
        "statements": "x := 0;\n" + "x := x + 1;\n" * 420000,
        "statements48": "x := 0;\n" + "x := x + 1;\n" * 4200000,
        "literal": "s := '" + "x" * (50 * MB) + "';\n",
        "identifier": "x" * (50 * MB) + " := 1;\n",
        "terms": "x := 1" + " + 1" * (1000000 - 1) + ";\n",
        "empty": "x := 1;\n",
    }
    for name, page in hostile_pages().items():
        with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
            f.write(page)
    for name, text in scripts.items():
        with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as f:
            f.write(text)
        with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
            f.write("<html><body><p>x</p><script>" + text + "</script></body></html>")


if __name__ == "__main__":
    main()
