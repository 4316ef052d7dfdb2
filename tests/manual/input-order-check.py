#!/usr/bin/python3
"""The tries of input-order-check.sh (see there).

input-order-check.py tries APP_FOLDER PRISTINE_DB RUN_FOLDER TRIES
    works through the cases and appends its counts to $RESULTS
input-order-check.py --read PID
    prints, as JSON, what the program with that process id shows over AT-SPI
input-order-check.py --listen
    an AT-SPI client that listens for focus changes and for every key, as a
    screen reader does, and takes none of the keys for itself but Insert, as a
    screen reader keeps its own modifier
input-order-check.py --table RESULTS
    the table of every run whose counts are in that file
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import desktop  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
SEARCH_TITLE = 'Поиск элемента'
FIRST, SECOND = 'РЭС-10', 'РЭС-12'
STOCK = 12
CHIP, CHIP_STOCK = 'К155ЛА3', 5

# Places in the main window (its client area, which has a fixed size), as its
# AT-SPI tree gives them: the page tabs, the Others page's buttons and the
# rows of its parts list (row 1 at y 53-69, row 2 at 70-86; the row menu
# opened from the keyboard covers x 13-219 below row 1, so row 2 is clicked
# on its comment, right of the menu).
TAB_OTHERS = (449, 12)
TAB_CHIPS = (374, 12)
BUTTON_PARTS = (807, 505)      # "Все элементы"
BUTTON_GROUPS = (679, 505)     # "Все группы"
BUTTON_SEARCH = (79, 512)      # "Выбрать элемент"
ROW_FIRST = (97, 61)           # РЭС-10, its name
ROW_SECOND = (519, 78)         # РЭС-12, its comment
GROUP_BLANK_FIRST = (380, 61)  # the group cell right of "Реле" in row 1 ...
GROUP_BLANK_SECOND = (380, 78)  # ... and in row 2

# The choice typed ahead: the row menu from the keyboard, its fourth item
# ("Обнулить кол-во"), Enter.
CHOICE_KEYS = ['shift+F10', 'Down', 'Down', 'Down', 'Return']

CASES = {
    '1': ('click on РЭС-12\'s row', ('click', ROW_SECOND)),
    '2': ('click on "Все группы"', ('click', BUTTON_GROUPS)),
    '3': ('click on "Все элементы"', ('click', BUTTON_PARTS)),
    '4': ('click on "Выбрать элемент"', ('click', BUTTON_SEARCH)),
    '5': ('click on the tab "Микросхемы"', ('click', TAB_CHIPS)),
    '6': ('the close box (WM_DELETE_WINDOW)', ('close', None)),
    '7': ('a wheel turn over the tabs', ('wheel', TAB_OTHERS)),
    '8': ('Insert kept by the reader, a click', ('kept', ROW_SECOND)),
}


# ---- reading the program over AT-SPI (in a process of its own: the first
# use of the library starts the accessibility bus when none runs)

def read_program(pid):
    import gi
    gi.require_version('Atspi', '2.0')
    from gi.repository import Atspi

    out = {'status': None, 'tab': None, 'focus': None, 'rows': None, 'selected': None}
    app = None
    end = time.time() + 15
    while app is None and time.time() < end:
        app = desktop.program_on_bus(Atspi, pid)
        if app is None or app.get_child_count() == 0:
            app = None
            time.sleep(0.2)
    if app is None:
        out['error'] = 'not on the bus'
        print(json.dumps(out, ensure_ascii=False))
        return

    def states(node):
        s = node.get_state_set()
        return s.contains(Atspi.StateType.SHOWING), s.contains(Atspi.StateType.FOCUSED), \
            s.contains(Atspi.StateType.SELECTED)

    def walk(node, depth=0):
        try:
            role = node.get_role()
            name = node.get_name()
            showing, focused, selected = states(node)
            # The current tab says it is focused whatever has the focus.
            if focused and showing and role not in (Atspi.Role.PAGE_TAB_LIST, Atspi.Role.PAGE_TAB,
                                                    Atspi.Role.FILLER, Atspi.Role.FRAME):
                out['focus'] = '%s "%s"' % (node.get_role_name(), name)
            if role == Atspi.Role.STATUS_BAR and showing:
                out['status'] = name
            if role == Atspi.Role.PAGE_TAB_LIST and showing:
                out['tab'] = name  # the tab in front
            if role == Atspi.Role.TABLE:
                if showing and name == 'Прочие':
                    rows, chosen = [], []
                    for r in range(Atspi.Table.get_n_rows(node)):
                        at = [Atspi.Table.get_accessible_at(node, r, c) for c in range(4)]
                        cells = [a.get_name() for a in at]
                        rows.append(cells)
                        if states(at[0])[2]:
                            chosen.append(cells[0])
                        if states(at[0])[1]:
                            out['focus'] = 'table cell "%s"' % cells[0]
                    out['rows'] = rows
                    out['selected'] = chosen
                return
            if depth > 14:
                return
            for i in range(node.get_child_count()):
                walk(node.get_child_at_index(i), depth + 1)
        except Exception as e:
            out.setdefault('errors', []).append(type(e).__name__ + ': ' + str(e))

    walk(app)
    print(json.dumps(out, ensure_ascii=False))


def listen():
    """Listens as a screen reader does: for focus changes and every key, synchronously, able to take a key."""
    import gi
    gi.require_version('Atspi', '2.0')
    from gi.repository import Atspi, GLib

    def on_event(event):
        pass

    def on_key(event):
        # Keeps its own modifier, as a screen reader does; wants no other key.
        keep = event.event_string == 'Insert' or event.id == 0xff63
        print('key %s %r %#x: %s' % (event.type, event.event_string, event.id, 'kept' if keep else 'passed'),
              flush=True)
        return keep

    focus = Atspi.EventListener.new(on_event)
    focus.register('object:state-changed:focused')
    keys = Atspi.DeviceListener.new(on_key)
    Atspi.register_keystroke_listener(
        keys, None, 0,
        (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT),
        Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME)
    # Every modifier combination: the listener hears Shift+F10 too.
    for mask in range(1, 256):
        Atspi.register_keystroke_listener(
            keys, None, mask,
            (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT),
            Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME)
    print('listening', flush=True)
    Atspi.event_main()


# ---- the tries

class Screen(desktop.Screen):
    def main_window(self, pid, seconds):
        return self.wait_for(MAIN_TITLE, pid, seconds)

    def origin(self, window):
        at = window.translate_coords(self.root, 0, 0)
        return -at.x, -at.y

    def pixel(self, x, y):
        data = self.root.get_image(x, y, 1, 1, self.X.ZPixmap, 0xffffffff).data
        return data[2], data[1], data[0]


def xdotool(*args):
    subprocess.run(['xdotool'] + [str(a) for a in args], check=True)


def click_at(origin, place):
    xdotool('mousemove', '--sync', origin[0] + place[0], origin[1] + place[1], 'click', '1')


def screenshot(path):
    if shutil.which('import'):
        subprocess.run(['import', '-window', 'root', path], stderr=subprocess.DEVNULL)


def stock(db):
    values = {}
    out = subprocess.run(['sqlite3', '-cmd', '.timeout 5000', db,
                          "SELECT Nam, Val FROM Others WHERE Nam IN ('%s', '%s') UNION ALL "
                          "SELECT Nam, Val FROM Chips WHERE Nam='%s'" % (FIRST, SECOND, CHIP)],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, _, value = line.partition('|')
        values[name] = value
    return values.get(FIRST), values.get(SECOND), values.get(CHIP)


def alive(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] not in ('Z', 'X')
    except OSError:
        return False


def read_over_bus(pid, run):
    """What the program shows over AT-SPI. With the bus off, the bus is started for the reading
    alone, once every event of the case has been handled, and stopped after it."""
    launcher = None
    if not os.environ.get('A11Y'):
        launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'],
                                    stdout=open(os.path.join(run, 'late-bus.log'), 'a'), stderr=subprocess.STDOUT)
        time.sleep(1)
    try:
        out = subprocess.run([sys.executable, __file__, '--read', str(pid)], capture_output=True, text=True,
                             timeout=60).stdout
        return json.loads(out) if out.strip() else {'error': 'no answer'}
    except (subprocess.TimeoutExpired, ValueError) as e:
        return {'error': type(e).__name__}
    finally:
        if launcher:
            stop_tree(launcher.pid)
            launcher.wait()
            # A bus address left on the display would turn the next program's bridge on.
            subprocess.run(['xprop', '-root', '-remove', 'AT_SPI_BUS'], stderr=subprocess.DEVNULL)


def stop_tree(pid):
    """Ends the process and what it started (the late bus: its daemon and the registry)."""
    def children(p):
        try:
            with open('/proc/%d/task/%d/children' % (p, p)) as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            kids = []
        return kids + [g for k in kids for g in children(k)]
    for p in [pid] + children(pid):
        try:
            os.kill(p, signal.SIGTERM)
        except OSError:
            pass


def bus_calls(run, start, end):
    """The key calls on the accessibility bus between two moments, from the monitor's log:
    NotifyListenersSync (the bridge asks about a key), NotifyEvent (the registry asks a listener)."""
    path = os.path.join(run, 'a11y-monitor.log')
    if not os.path.exists(path):
        return None
    counts = {'NotifyListenersSync': 0, 'NotifyEvent': 0}
    with open(path, errors='replace') as f:
        for line in f:
            if not line.startswith('method call'):
                continue
            member = line.rsplit('member=', 1)[-1].strip()
            if member in counts:
                try:
                    t = float(line.split('time=', 1)[1].split()[0])
                except (IndexError, ValueError):
                    continue
                if start <= t <= end:
                    counts[member] += 1
    return counts


def timeouts(program_log):
    """The key calls Qt's bridge gave up waiting for (it says so on stderr, and gives back every key it holds)."""
    with open(program_log, errors='replace') as f:
        return sum('QSpiApplication::keyEventError' in line for line in f)


def judge(case, first, second, chip, ended, shown, seen):
    """Whether the try held: the choice acted on РЭС-10 alone, and the click or close did what it does."""
    choice_kept = first == '0' and second == str(STOCK) and chip == str(CHIP_STOCK)
    others = [t for t in shown if t != MAIN_TITLE and not (case == '4' and t == SEARCH_TITLE)]
    if case == '6':
        return choice_kept and ended
    if ended or others or not choice_kept:
        return False
    rows = seen.get('rows') or []
    if case == '1':
        return True
    if case == '2':
        return bool(rows) and all(r[0] == '-' and r[1] == 'Реле' for r in rows)
    if case == '3':
        names = [r[0] for r in rows]
        return FIRST in names and SECOND in names and seen.get('focus') == 'push button "Все элементы"'
    if case == '4':
        return SEARCH_TITLE in shown
    if case in ('5', '7'):
        return seen.get('tab') == 'Микросхемы'
    return False


def chosen(screen, origin, place):
    """Whether the row at that place shows chosen: its blank group cell takes the selection's blue."""
    r, g, b = screen.pixel(origin[0] + place[0], origin[1] + place[1])
    return b > r + 60


def time_to_chosen(screen, origin, insert):
    """Seconds from a click on РЭС-12's row (right after the key Insert, if `insert`) to the row
    showing chosen, or None. The key and the click go through the X server's test extension from
    here, so the time runs from the moment the server has the click."""
    from Xlib import X, XK
    from Xlib.ext import xtest
    xdotool('mousemove', '--sync', origin[0] + ROW_SECOND[0], origin[1] + ROW_SECOND[1])
    time.sleep(0.5)
    d = screen.d
    if insert:
        code = d.keysym_to_keycode(XK.string_to_keysym('Insert'))
        xtest.fake_input(d, X.KeyPress, code)
        xtest.fake_input(d, X.KeyRelease, code)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    start = time.time()
    while time.time() - start < 3:
        if chosen(screen, origin, GROUP_BLANK_SECOND):
            return time.time() - start
        time.sleep(0.001)
    return None


def kept_key_try(screen, origin, db):
    """Case 8: the click's time to show, plain and behind Insert; the row back to РЭС-10 between."""
    plain = time_to_chosen(screen, origin, False)
    click_at(origin, ROW_FIRST)
    time.sleep(1.0)
    behind = time_to_chosen(screen, origin, True)
    time.sleep(0.5)
    first, second, chip = stock(db)
    ok = behind is not None and first == second == str(STOCK) and chosen(screen, origin, GROUP_BLANK_SECOND)
    return ok, plain, behind, (first, second, chip)


def tries(app, pristine, run, count):
    screen = Screen()
    a11y = bool(os.environ.get('A11Y'))
    settle = float(os.environ.get('SETTLE', '4'))
    build = os.environ.get('BUILD_NAME', '?')
    cases = os.environ.get('CASES', '1 2 3 4 5 6 7 8').split()
    db = os.path.join(app, 'Korvane.mdb')
    results = {}
    for case in cases:
        title, action = CASES[case]
        held = done = setup_failed = 0
        hold_times = []
        for attempt in range(1, count + 1):
            subprocess.run(['cp', pristine, db], check=True)
            log = open(os.path.join(run, 'program-%s-%d.log' % (case, attempt)), 'w', buffering=1)
            p = subprocess.Popen(['./velmora'], cwd=app, stdout=log, stderr=subprocess.STDOUT)
            note = ''
            try:
                window = screen.main_window(p.pid, 60)
                if not window:
                    setup_failed += 1
                    print('%s.%d no window' % (case, attempt), flush=True)
                    continue
                time.sleep(2)  # the start-up check's status comes a second after the window
                origin = screen.origin(window)
                if case == '7':
                    # The chip listed and chosen on its page.
                    click_at(origin, TAB_CHIPS)
                    time.sleep(0.8)
                    click_at(origin, BUTTON_PARTS)
                    time.sleep(1.5)
                    click_at(origin, ROW_FIRST)
                    time.sleep(1.0)
                click_at(origin, TAB_OTHERS)
                time.sleep(0.8)
                click_at(origin, BUTTON_PARTS)
                time.sleep(1.5)
                click_at(origin, ROW_FIRST)
                time.sleep(1.5)
                # РЭС-10's row chosen: its blank group cell takes the selection's blue, РЭС-12's does not.
                one = screen.pixel(origin[0] + GROUP_BLANK_FIRST[0], origin[1] + GROUP_BLANK_FIRST[1])
                two = screen.pixel(origin[0] + GROUP_BLANK_SECOND[0], origin[1] + GROUP_BLANK_SECOND[1])
                focus_window = subprocess.run(['xdotool', 'getwindowfocus'], capture_output=True,
                                              text=True).stdout.strip()
                if not (one[2] > one[0] + 60 and one != two) or focus_window != str(window.id):
                    setup_failed += 1
                    screenshot(os.path.join(run, 'setup-%s-%d.png' % (case, attempt)))
                    print('%s.%d setup failed: row 1 %s, row 2 %s, focus %s (window %d)'
                          % (case, attempt, one, two, focus_window, window.id), flush=True)
                    continue

                if case == '8':
                    ok, plain, behind, stocks = kept_key_try(screen, origin, db)
                    held += ok
                    done += 1
                    hold_times.append((plain, behind))
                    print('%s.%d %s: click shown %s s after it was made; behind Insert %s s: held %s s; stock %s'
                          % (case, attempt, 'HELD' if ok else 'FAILED',
                             '%.3f' % plain if plain is not None else 'never',
                             '%.3f' % behind if behind is not None else 'never',
                             '%.3f' % (behind - plain) if None not in (plain, behind) else '?', stocks),
                          flush=True)
                    continue

                # The program busy: everything below waits in the X server's queue.
                os.kill(p.pid, signal.SIGSTOP)
                time.sleep(0.3)
                xdotool('key', '--delay', '40', *CHOICE_KEYS)
                if action[0] == 'click':
                    click_at(origin, action[1])
                elif action[0] == 'wheel':
                    # Button 4: one notch of the wheel turned away from the user.
                    xdotool('mousemove', '--sync', origin[0] + action[1][0], origin[1] + action[1][1], 'click', '4')
                else:
                    screen.close(window)
                time.sleep(0.3)
                continued = time.time()
                os.kill(p.pid, signal.SIGCONT)
                end = time.time() + settle + (6 if case == '6' else 0)
                while time.time() < end and not (case == '6' and p.poll() is not None):
                    time.sleep(0.05)
                ended_at = time.time()
                if case == '6':
                    # A close that ended the program lets the DB go before it is read.
                    time.sleep(0.5)
                read_at = time.time()
                ended = p.poll() is not None or not alive(p.pid)
                first, second, chip = stock(db)
                shown = [t for t, _ in screen.windows(p.pid)] if not ended else []
                seen = {} if ended else read_over_bus(p.pid, run)
                calls = bus_calls(run, continued, read_at) if a11y else None
                screenshot(os.path.join(run, 'after-%s-%d.png' % (case, attempt)))
                ok = judge(case, first, second, chip, ended, shown, seen)
                held += ok
                done += 1
                rows = ', '.join('%s %s' % (r[0], r[2]) for r in (seen.get('rows') or []))
                if ended:
                    shows = 'ended %.1f s after it was continued, exit code %s' % (ended_at - continued, p.poll())
                else:
                    shows = 'runs; windows %s; tab %s; focus %s; rows [%s]; selected %s; status "%s"' % (
                        shown, seen.get('tab'), seen.get('focus'), rows, seen.get('selected'), seen.get('status'))
                note = ('%s.%d %s: %s=%s %s=%s %s=%s; %s%s%s'
                        % (case, attempt, 'HELD' if ok else 'FAILED', FIRST, first, SECOND, second, CHIP, chip, shows,
                           '; bus: %d key calls from the bridge, %d to listeners, %d of them not answered within '
                           'the bridge\'s 100 ms' % (calls['NotifyListenersSync'], calls['NotifyEvent'],
                                                  timeouts(log.name)) if calls else '',
                           '; read: ' + seen['error'] if seen.get('error') else ''))
                print(note, flush=True)
            finally:
                if p.poll() is None:
                    os.kill(p.pid, signal.SIGCONT)
                    p.kill()
                p.wait()
                log.close()
        desktop.case_counted(results, case, title, held, done, setup_failed)
        held_for = [b - a for a, b in hold_times if None not in (a, b)]
        if held_for:
            print('case %s: a plain click shown after %s s; behind Insert after %s s; held %.3f-%.3f s' % (
                case, '/'.join('%.3f' % a for a, _ in hold_times if a is not None),
                '/'.join('%.3f' % b for _, b in hold_times if b is not None), min(held_for), max(held_for)),
                flush=True)
    bus = 'on (%s)' % os.environ.get('READER', 'orca') if a11y else 'off'
    if int(os.environ.get('LOAD') or 0) > 0:
        bus += ', load %s' % os.environ['LOAD']
    desktop.append_results(results, build, bus)


def table(path):
    desktop.results_table(path, {case: title for case, (title, _) in CASES.items()})


if __name__ == '__main__':
    if sys.argv[1] == '--read':
        read_program(int(sys.argv[2]))
    elif sys.argv[1] == '--listen':
        listen()
    elif sys.argv[1] == '--table':
        table(sys.argv[2])
    else:
        tries(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
