#!/usr/bin/python3
"""The tries of quantity-focus-check.sh (see there).

quantity-focus-check.py tries APP_FOLDER PRISTINE_DB RUN_FOLDER TRIES
    works through the cases and appends its counts to $RESULTS
quantity-focus-check.py --table RESULTS
    the table of every run whose counts are in that file

The window is driven and read as input-order-check.py does, with its helpers.
"""
import datetime
import importlib.util
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import desktop  # noqa: E402

_spec = importlib.util.spec_from_file_location(
    'input_order_check', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'input-order-check.py'))
order = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(order)

MAIN_TITLE = 'Вельмора 1.0'
DIALOG_TITLE = 'Количество'
ERROR_TITLE = 'Ошибка'
FIRST = 'РЭС-10'
STOCK = 12

# Places in the main window's client area (fixed size), as its AT-SPI tree gives them.
TAB_OTHERS = (449, 12)
BUTTON_PARTS = (807, 505)  # "Все элементы"
ROW_FIRST = (97, 61)       # РЭС-10, its name
# Places in the quantity dialog's client area.
TAKE_BUTTON = (147, 50)    # "Взять"
PUT_BUTTON = (152, 50)     # "Добавить"
TAKE_CANCEL = (217, 50)    # "Отмена" of the take dialog
PUT_CANCEL = (225, 50)     # "Отмена" of the put dialog

# The row menu's items from the keyboard: take is the first, put the second.
OPEN = {'take': ['shift+F10', 'Return'], 'put': ['shift+F10', 'Down', 'Return']}

# Each case: (what it does, take or put, its steps, the stock it leaves).
# A step is ('keys', [...]), ('click', place), ('close', None: Alt+F4 through
# openbox) or ('box', keys: the error box must be there, then the keys).
CASES = {
    '1': ('put, 1, Tab, Space', 'put', [('keys', ['1', 'Tab', 'space'])], STOCK + 1),
    '2': ('take, 1, Tab, Space', 'take', [('keys', ['1', 'Tab', 'space'])], STOCK - 1),
    '3': ('put, 1, Tab, Enter', 'put', [('keys', ['1', 'Tab', 'Return'])], STOCK + 1),
    '4': ('take, 1, a click on "Взять"', 'take', [('keys', ['1']), ('click', TAKE_BUTTON)], STOCK - 1),
    '5': ('take, Tab, Tab, Space (Отмена)', 'take', [('keys', ['Tab', 'Tab', 'space'])], STOCK),
    '6': ('put, Tab, Tab, Enter (Отмена)', 'put', [('keys', ['Tab', 'Tab', 'Return'])], STOCK),
    '7': ('put, a click on "Отмена"', 'put', [('click', PUT_CANCEL)], STOCK),
    '8': ('take, the close box (Alt+F4)', 'take', [('close', None)], STOCK),
    '9': ('take, 99: the error box, Enter; Escape, Tab, Tab, Space', 'take',
          [('keys', ['9', '9', 'Tab', 'space']), ('box', ['Return']), ('keys', ['Escape', 'Tab', 'Tab', 'space'])],
          STOCK),
    '10': ('put, -5, a click on "Добавить": the error box, Escape; the close box', 'put',
           [('keys', ['minus', '5']), ('click', PUT_BUTTON), ('box', ['Escape']), ('close', None)], STOCK),
    '11': ('put, typed at once: Shift+F10, Down, Enter, 1, Tab, Space', 'put', [], STOCK + 1),
}
# Keys typed without waiting for the dialog (40 ms apart).
AT_ONCE = ['shift+F10', 'Down', 'Return', '1', 'Tab', 'space']


# ---- the tries

class Screen(order.Screen):
    def __init__(self):
        super().__init__()
        self.type = self.d.intern_atom('_NET_WM_WINDOW_TYPE')
        self.tooltip = self.d.intern_atom('_NET_WM_WINDOW_TYPE_TOOLTIP')

    def menus(self, pid):
        """The program's popup menus that show: its windows that the window manager does not
        frame (override-redirect), tooltips left out."""
        X = self.X
        found = 0
        for w in self.root.query_tree().children:
            try:
                attributes = w.get_attributes()
                owner = w.get_full_property(self.pid, X.AnyPropertyType)
                kind = w.get_full_property(self.type, X.AnyPropertyType)
                if owner and owner.value[0] == pid and attributes.override_redirect and \
                        attributes.map_state == X.IsViewable and not (kind and self.tooltip in kind.value):
                    found += 1
            except Exception:
                pass
        return found


def keys(*names):
    order.xdotool('key', '--delay', '120', *names)


def stock(db):
    out = subprocess.run(['sqlite3', '-cmd', '.timeout 5000', db, "SELECT Val FROM Others WHERE Nam='%s'" % FIRST],
                         capture_output=True, text=True).stdout.strip()
    return out


class Speech:
    """What Orca said since the last look: the SPEECH OUTPUT lines its debug file gained, each
    with its time after `since`'s moment, without the keys Orca echoes as they are typed."""
    def __init__(self, run):
        self.path = os.path.join(run, 'orca-debug.out')
        self.at = self.size()

    def size(self):
        return os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def since(self, moment=None):
        end = self.size()
        said = []
        if end > self.at:
            with open(self.path, 'rb') as f:
                f.seek(self.at)
                for line in f.read(end - self.at).decode(errors='replace').splitlines():
                    if ' - SPEECH OUTPUT: ' not in line:
                        continue
                    stamp, text = line.split(' - SPEECH OUTPUT: ', 1)
                    text = text.split('{', 1)[0]
                    if text.endswith("' "):
                        continue  # a key echoed
                    text = text.strip().strip("'").strip()
                    if not text:
                        continue
                    if moment is not None:
                        h, m, sec = stamp.strip().split(':')
                        day = datetime.datetime.fromtimestamp(moment).replace(hour=0, minute=0, second=0,
                                                                               microsecond=0).timestamp()
                        text = '%+.1f s %s' % (day + int(h) * 3600 + int(m) * 60 + float(sec) - moment, text)
                    said.append(text)
        self.at = end
        return said


def tries(app, pristine, run, count):
    screen = Screen()
    a11y = bool(os.environ.get('A11Y'))
    build = os.environ.get('BUILD_NAME', '?')
    cases = os.environ.get('CASES', ' '.join(CASES)).split()
    db = os.path.join(app, 'Korvane.mdb')
    speech = Speech(run) if a11y else None
    results = {}
    for case in cases:
        title, kind, steps, left = CASES[case]
        held = done = setup_failed = 0
        for attempt in range(1, count + 1):
            subprocess.run(['cp', pristine, db], check=True)
            log = open(os.path.join(run, 'program-%s-%d.log' % (case, attempt)), 'w', buffering=1)
            p = subprocess.Popen(['./velmora'], cwd=app, stdout=log, stderr=subprocess.STDOUT)
            try:
                window = screen.wait_for(MAIN_TITLE, p.pid, 60)
                if not window:
                    setup_failed += 1
                    print('%s.%d no window' % (case, attempt), flush=True)
                    continue
                time.sleep(2)
                origin = screen.origin(window)
                order.click_at(origin, TAB_OTHERS)
                time.sleep(0.8)
                order.click_at(origin, BUTTON_PARTS)
                time.sleep(1.5)
                order.click_at(origin, ROW_FIRST)
                time.sleep(1)
                if case == '11':
                    order.xdotool('key', '--delay', '40', *AT_ONCE)
                    time.sleep(1)
                    dialog = True
                else:
                    keys(*OPEN[kind])
                    dialog = screen.wait_for(DIALOG_TITLE, p.pid, 10)
                if not dialog:
                    setup_failed += 1
                    print('%s.%d setup failed: no dialog' % (case, attempt), flush=True)
                    continue
                time.sleep(1)
                at = screen.origin(dialog) if steps else None
                if speech:
                    speech.since()
                problem = None
                for step, what in steps:
                    if step == 'keys':
                        keys(*what)
                    elif step == 'click':
                        order.click_at(at, what)
                    elif step == 'close':
                        keys('alt+F4')
                    elif step == 'box':
                        if not screen.wait_for(ERROR_TITLE, p.pid, 10):
                            problem = 'no error box'
                            break
                        time.sleep(0.5)
                        keys(*what)
                    time.sleep(0.8)
                if problem:
                    setup_failed += 1
                    print('%s.%d setup failed: %s' % (case, attempt, problem), flush=True)
                    continue
                closed = time.time()
                # The list of a change comes 1.3 s after it.
                time.sleep(3)
                # Orca reads the events a moment after they came.
                time.sleep(1 if speech else 0)
                closed_said = speech.since(closed) if speech else None
                shown = [t for t, _ in screen.windows(p.pid)]
                focus_window = subprocess.run(['xdotool', 'getwindowfocus'], capture_output=True,
                                              text=True).stdout.strip()
                pressed = time.time()
                keys('shift+F10')
                time.sleep(1.5)
                menus = screen.menus(p.pid)
                time.sleep(1 if speech else 0)
                said = speech.since(pressed) if speech else None
                if menus:
                    keys('Escape')
                    time.sleep(0.8)
                seen = order.read_over_bus(p.pid, run)
                value = stock(db)
                ok = menus == 1 and seen.get('selected') == [FIRST] and value == str(left)
                held += ok
                done += 1
                print('%s.%d %s: after the close windows %s, X focus on %s; Shift+F10: %s; then focus %s, '
                      'selected %s; %s stock %s%s%s'
                      % (case, attempt, 'HELD' if ok else 'FAILED', shown,
                         'the main window' if focus_window == str(window.id) else focus_window,
                         'a row menu' if menus == 1 else '%d menus' % menus, seen.get('focus'), seen.get('selected'),
                         FIRST, value,
                         '\n    Orca after the close: %s\n    after Shift+F10: %s' % (' | '.join(closed_said), ' | '.join(said))
                         if said is not None else '',
                         '; read: ' + seen['error'] if seen.get('error') else ''), flush=True)
            finally:
                if p.poll() is None:
                    p.kill()
                p.wait()
                log.close()
        desktop.case_counted(results, case, title, held, done, setup_failed)
    desktop.append_results(results, build, 'on (orca)' if a11y else 'off')


def table(path):
    desktop.results_table(path, {case: c[0] for case, c in CASES.items()}, 50)


if __name__ == '__main__':
    if sys.argv[1] == '--table':
        table(sys.argv[2])
    else:
        tries(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
