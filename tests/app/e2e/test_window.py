"""The main window as a person uses it: typing with Shift and other
layouts, closing with unsaved edits, replacing, and the keyboard after
dialogs."""

import os

import qm

LETTER = """<html><head><title>Letter</title></head><body>
<p>Start</p>
</body></html>
"""

ANIMALS = """<html><head><title>Animals</title></head><body>
<p>cat cat dog</p>
</body></html>
"""


class Typing(qm.TestCase):
    def test_shift_dead_keys_and_other_layouts(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+End")
        app.type(" Hello World! (Test) aBc")
        app.window_image("typing")
        # An accent through a dead key, as on an international layout.
        qm.set_keyboard_layout("us", "intl")
        app.key("space", "dead_acute", "e", "dead_grave", "a")
        # On a French layout the digits of the number row need Shift.
        qm.set_keyboard_layout("fr")
        app.type(" 123")
        qm.set_keyboard_layout("us")
        text = self.body_text(app.save(path))
        self.assertIn("Start Hello World! (Test) aBc \u00e9\u00e0 123", text)


class Closing(qm.TestCase):
    def test_close_asks_for_unsaved_edits(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        app.key("ctrl+End")
        app.type(" kept")
        app.close()
        dialog = app.wait_dialog("Quillmark")
        # Cancel keeps the window and the edit.
        app.activate(dialog)
        app.key("Escape")
        app.wait_no_dialog()
        self.assertTrue(app.alive())
        # Yes saves, then the window closes.
        since = os.stat(path).st_mtime_ns
        app.close()
        app.activate(app.wait_dialog("Quillmark"))
        app.key("Return")
        self.assertIn("Start kept", self.body_text(app.wait_saved(path, since)))
        self.assertEqual(app.wait_exit(), 0)

    def test_close_without_edits_does_not_ask(self):
        app = self.start(self.fixture("letter.htm", LETTER))
        app.close()
        self.assertEqual(app.wait_exit(), 0)


class Replacing(qm.TestCase):
    def replace_all(self, app, text, replacement):
        app.click(*app.toolbar_button("ReplaceBtn"))
        dialog = app.wait_dialog("Replace")
        # The dialog has the keyboard: what is typed is the text to find.
        app.type(text)
        app.key("Tab")
        app.type(replacement)
        app.key("alt+a")
        app.key("Escape")
        app.wait_no_dialog()
        return dialog

    def test_replace_all_is_an_edit(self):
        path = self.fixture("animals.htm", ANIMALS)
        app = self.start(path)
        self.replace_all(app, "cat", "bird")
        # New asks, as after any edit; Yes saves the replacements.
        since = os.stat(path).st_mtime_ns
        app.key("ctrl+n")
        app.activate(app.wait_dialog("Quillmark"))
        app.key("Return")
        self.assertIn("bird bird dog", self.body_text(app.wait_saved(path, since)))

    def test_replace_all_is_one_undo_step(self):
        path = self.fixture("animals.htm", ANIMALS)
        app = self.start(path)
        app.key("ctrl+Home")
        app.type("X")
        self.replace_all(app, "cat", "bird")
        app.window_image("replace-all")
        self.assertIn("Xbird bird dog", self.body_text(app.save(path)))
        app.key("ctrl+z")
        self.assertIn("Xcat cat dog", self.body_text(app.save(path)))


class Keyboard(qm.TestCase):
    """Under a window manager, which gives new windows the keyboard."""

    def test_shortcuts_work_after_a_dialog(self):
        path = self.fixture("letter.htm", LETTER)
        app = self.start(path)
        for shortcut in ("ctrl+o", "ctrl+shift+s"):
            app.key(shortcut)
            app.activate(app.wait_dialog())
            app.key("Escape")
            app.wait_no_dialog()
            # Straight back to the document: typing and Ctrl+S work.
            app.key("ctrl+End")
            app.type(" " + shortcut.replace("+", ""))
            self.assertIn(shortcut.replace("+", ""), self.body_text(app.save(path)))

    def test_find_takes_the_keyboard(self):
        path = self.fixture("animals.htm", ANIMALS)
        app = self.start(path)
        app.click(*app.toolbar_button("FindBtn"))
        app.wait_dialog("Find")
        app.type("dog")
        app.key("Return")
        app.key("Escape")
        app.wait_no_dialog()
        # The typed text went to the dialog, and the match is selected:
        # typing replaces it.
        app.type("cow")
        text = self.body_text(app.save(path))
        self.assertIn("cat cat cow", text)
        self.assertNotIn("dog", text)


class KeyboardOnABareServer(Keyboard):
    """Without a window manager only the program moves the keyboard between
    its windows."""

    window_manager = False
