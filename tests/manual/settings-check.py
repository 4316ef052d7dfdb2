#!/usr/bin/python3
"""The rounds of settings-check.sh (see there):
settings-check.py APP_FOLDER N PID_A PID_B."""
import os
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True
from desktop import Screen  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
# Places in the main window's client area (fixed size 883x600).
TAB_SETTINGS = (520, 12)
IND_BOX = (29, 95)
BUP_BOX = (29, 125)
BACKUP_BOX = (420, 155)
SAVE_BUTTON = (694, 212)
# Where each window is put: side by side on the display, apart.
PLACES = [(0, 0), (890, 0)]
# How long a round waits after the second press: IND is written half a second
# after it, the check comes a second after it and reads the boxes back over
# another second.
WAIT = float(os.environ.get('WAIT', '5'))


def xdotool(*args):
    subprocess.run(['xdotool'] + [str(a) for a in args], check=True)


def click(origin, place, count=1):
    xdotool('mousemove', '--sync', origin[0] + place[0], origin[1] + place[1], 'click', '--repeat', count, '1')


def showing_settings(screen, origin):
    # The save button's face is grey; the first page's table there is white.
    x, y = origin[0] + SAVE_BUTTON[0], origin[1] + SAVE_BUTTON[1] - 12
    data = screen.root.get_image(x, y, 1, 1, screen.X.ZPixmap, 0xffffffff).data
    return tuple(data[:3]) != (255, 255, 255)


def settings(path):
    keys = {}
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            key, eq, value = line.partition('=')
            if eq:
                keys[key.strip()] = value.strip()
    return keys


def main():
    app, n, pids = sys.argv[1], int(sys.argv[2]), [int(p) for p in sys.argv[3:5]]
    ini = app + '/Settings.ini'
    screen = Screen()
    origins = []
    for pid, place in zip(pids, PLACES):
        window = screen.wait_for(MAIN_TITLE, pid, 30)
        if not window:
            sys.exit('no window of process %d' % pid)
        window.configure(x=place[0], y=place[1])
        screen.d.sync()
        origins.append(place)
    time.sleep(3)  # the start-up check and the pages' reload
    kept = 0
    for r in range(1, n + 1):
        # The check after a save shows the first page: back to the settings,
        # once its visit of the pages is over (on a loaded machine it may
        # still run, and turn the page again).
        for origin in origins:
            for _ in range(50):
                click(origin, TAB_SETTINGS)
                time.sleep(0.3)
                if showing_settings(screen, origin):
                    break
            else:
                print('round %d: the settings page does not show' % r, flush=True)
        before = settings(ini)
        if r % 2:
            label = 'A ticks BUP, B ticks IND'
            click(origins[0], BUP_BOX)
            click(origins[1], IND_BOX)
            want = {'BUP': '0' if before.get('BUP') == '1' else '1',
                    'IND': '0' if before.get('IND') == '1' else '1'}
        else:
            # Latin letters: xdotool drops some Cyrillic ones it types.
            folder = '/kopii sklada %d' % r
            label = 'A types Backup_Path, B ticks BUP'
            click(origins[0], BACKUP_BOX, 3)
            xdotool('key', 'ctrl+a')
            xdotool('type', '--delay', '20', folder)
            click(origins[1], BUP_BOX)
            want = {'Backup_Path': folder, 'BUP': '0' if before.get('BUP') == '1' else '1'}
        first = r % 4 in (1, 2)
        order = [0, 1] if first else [1, 0]
        click(origins[order[0]], SAVE_BUTTON)
        time.sleep(random.uniform(0, 0.15))
        click(origins[order[1]], SAVE_BUTTON)
        time.sleep(WAIT)  # IND half a second later, the check and the read-back after it
        after = settings(ini)
        lost = {k: after.get(k) for k, v in want.items() if after.get(k) != v}
        kept += not lost
        if lost and len(sys.argv) > 5:
            subprocess.run(['import', '-window', 'root', '%s/round-%d.png' % (sys.argv[5], r)])
        print('round %d (%s, %s saves first): %s' % (
            r, label, 'A' if first else 'B',
            'both kept' if not lost else 'LOST %s; wanted %s; file %s' % (lost, want, after)), flush=True)
    print('%d of %d rounds kept both changes' % (kept, n))


main()
