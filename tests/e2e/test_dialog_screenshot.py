"""The settings dialog as Wine draws it: scripts/screenshot-dialog takes its
picture through the real dialog code and resources, and the picture must show
a painted dialog: the caption bar, the dialog's face, and the same size as
the committed docs/settings-dialog.png.

The opening animation once played a second time inside itself (showing the
window sends WM_SHOWWINDOW again), and Wine then left the dialog without its
frame and with a black face, while every control still answered.
"""

import os
import subprocess
import tempfile
import unittest

import harness

MAGICK = next((p for p in ("/usr/bin/convert-im6.q16", "/usr/bin/convert") if os.path.exists(p)),
              "convert")


def pixel(path, x, y):
    out = subprocess.run([MAGICK, path, "-format", "%%[fx:int(255*p{%d,%d}.r)],"
                          "%%[fx:int(255*p{%d,%d}.g)],%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y),
                          "info:"], stdout=subprocess.PIPE, check=True)
    return tuple(int(v) for v in out.stdout.decode().split(","))


def size(path):
    out = subprocess.run([MAGICK, path, "-format", "%w %h", "info:"], stdout=subprocess.PIPE,
                         check=True)
    return tuple(int(v) for v in out.stdout.split())


class DialogPictureTest(unittest.TestCase):
    def test_dialog_is_painted(self):
        with tempfile.TemporaryDirectory(prefix="qv-shot-") as folder:
            picture = os.path.join(folder, "dialog.png")
            env = dict(os.environ, QUORVALE_BUILD=harness.build_dir(),
                       QUORVALE_WINEPREFIX=os.path.join(harness.pool_dir(), "wp-screenshot"))
            env.pop("DISPLAY", None)
            subprocess.run([os.path.join(harness.ROOT, "scripts", "screenshot-dialog"), picture],
                           env=env, check=True, stdout=subprocess.DEVNULL, timeout=300)
            committed = os.path.join(harness.ROOT, "docs", "settings-dialog.png")
            self.assertEqual(size(picture), size(committed))
            # The caption bar (left of its text) is coloured, the face light grey.
            caption = pixel(picture, 100, 8)
            self.assertGreater(max(caption), 100, "caption bar not painted: %s" % (caption,))
            for x, y in ((250, 250), (480, 380), (10, 200)):
                face = pixel(picture, x, y)
                self.assertGreater(min(face), 180, "face not painted at %d,%d: %s" % (x, y, face))


if __name__ == "__main__":
    unittest.main()
