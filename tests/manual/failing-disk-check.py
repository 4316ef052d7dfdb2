#!/usr/bin/python3
"""The try of failing-disk-check.sh (see there):
failing-disk-check.py APP_FOLDER PID BACKING_FOLDER RUN_FOLDER."""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
from desktop import Screen  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
TAB_SETTINGS = (520, 12)
BUP_BOX = (29, 125)
SAVE_BUTTON = (694, 212)


def click(origin, place):
    subprocess.run(['xdotool', 'mousemove', '--sync', str(origin[0] + place[0]), str(origin[1] + place[1]), 'click', '1'],
                   check=True)


def main():
    app, pid, backing, run = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    ini = app + '/Settings.ini'
    screen = Screen()
    window = screen.wait_for(MAIN_TITLE, pid, 30)
    if not window:
        sys.exit('no window')
    at = window.translate_coords(screen.root, 0, 0)
    origin = (-at.x, -at.y)
    time.sleep(3)
    click(origin, TAB_SETTINGS)
    time.sleep(1)
    with open(ini, 'rb') as f:
        before = f.read()
    # Whatever waits to be written goes first, so that the first write that
    # meets the full medium is the save's own flush.
    os.sync()
    # The medium is full from now on: nothing more reaches it.
    with open(backing + '/filler', 'wb') as f:
        try:
            while True:
                f.write(b'\0' * (1 << 20))
        except OSError:
            pass
    click(origin, BUP_BOX)
    click(origin, SAVE_BUTTON)
    time.sleep(2)
    subprocess.run(['import', '-window', 'root', run + '/screen.png'])
    titles = [t for t, _ in screen.windows(pid)]
    with open(ini, 'rb') as f:
        after = f.read()
    print('windows: %s' % titles)
    print('Settings.ini %s' % ('as it was' if after == before else 'CHANGED: %r' % after))
    print('beside it: %s' % sorted(os.listdir(app)))


main()
