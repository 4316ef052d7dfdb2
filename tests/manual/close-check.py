#!/usr/bin/python3
"""The tries of close-check.sh (see there): close-check.py APP_FOLDER N RUN_FOLDER.

close-check.py --read-status PID reads the status line of the program with
that process id over AT-SPI every 50 ms and prints each new text with the
time it was read.
"""
import fcntl
import functools
import importlib.util
import os
import random
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
from desktop import Screen, program_on_bus  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN_TITLE = 'Вельмора 1.0'
QUESTION_TITLE = 'Копия БД'
STATUS = 'БД успешно подключена'
CLOSING = 'Программа закроется после выполнения начатых действий. Пожалуйста,подождите...'
PART_FORM = 'Правка параметров элемента'
GROUP_FORM = 'Правка группы элементов'
MEMBERS_BOX = 'Внимание'
FILE_DIALOG = 'Выбор базы данных'
BUSY_BOX = 'БД занята'
QUANTITY_DIALOG = 'Количество'
ERROR_BOX = 'Ошибка'
NOT_SAVED = 'Настройки программы не сохранены'

# Places in the main window's client area (it has a fixed size), and in the
# forms' (their controls stand where the program puts them).
TAB_OTHERS = (449, 12)
TAB_SETTINGS = (519, 12)
BUTTON_PARTS = (807, 505)        # "Все элементы"
BUTTON_GROUPS = (679, 505)       # "Все группы"
ROW_FIRST = (97, 61)             # parts: РЭС-10; groups: "Пустая"
ROW_SECOND = (97, 78)            # groups: "Реле"
BUTTON_IMPORT = (694, 260)       # "Восстановить базу данных"
PART_COMMENT = (205, 95)         # the part editing form's comment box
PART_SAVE = (137, 292)           # its "Внести изменения"
GROUP_APPLY = (665, 365)         # the group editing form's "Внести изменения"
BUP_BOX = (30, 125)              # the settings page's "Создавать резервную копию..."
BUTTON_SAVE = (694, 212)         # "Сохранить настройки"
PART_MARKING = (90, 45)          # the part editing form's marking box
DATABASE_PATH = (387, 55)        # the settings page's "Путь к БД" box
TAKE_BUTTON = (147, 50)          # the take dialog's "Взять"
TAKE_CANCEL = (217, 50)          # its "Отмена"

CASES = {
    'startup': 'the close in the first seconds after start (BUP=1): the backup question',
    'edit': 'part editing form, "Внести изменения", at once the close box',
    'edit-alt': 'part editing form, "Внести изменения", at once Alt+F4',
    'rename': 'group rename, "Да", the close box 50 ms later',
    'remove': '"Удалить группу" typed ahead on a group without parts, the close box',
    'locked': 'the database locked, "Обнулить кол-во" typed ahead, the close box; later a second close',
    'locked-late': 'the database locked, "Обнулить кол-во", the close box 0.3 s later; later a second close',
    'busy': 'the import\'s busy box, the close box behind it, "ОК"',
    'busy-cancel': 'the import\'s busy box, the close box behind it, "Отмена"',
    'refused': 'the take refused, its box answered, the dialog closed, the close box 0.2 s later: the end',
    'save-locked': 'another instance holds the settings\' lock, "Сохранить настройки", the close box 0.1 s later, '
                   'the failure\'s box answered: the program stays; later a second close',
    'idle-alt': 'nothing started (BUP=1), Alt+F4: the backup question, no closing text shown or said',
    'refused-25d': 'the take refused, its box answered, the dialog closed; the X server\'s clock moved 25 days on, '
                   'the close box: the end',
    'answered-25d': 'the take refused, its box answered after the X server\'s clock moved 25 days on, the dialog '
                    'closed, the close box: the end',
    'locked-untimed': 'the database locked, "Обнулить кол-во", a close without a time (CurrentTime) 0.3 s later: '
                      'the failure shown, the program stays; later a second close',
    'taken-name': 'the group renamed to a name another group holds, the close box behind the refusal box 0.5 s '
                  'after it appeared, the box answered: the end',
    'duplicate': 'the part\'s marking changed to another part\'s, the close box behind "Совпадение найдено" 0.5 s '
                 'after it appeared, the box answered: the end',
    'save-nodb': 'the settings saved with a folder that holds no database, the close box 0.2 s after the press: '
                 'the missing database\'s box, answered: the program stays; later a second close',
    'minimized': 'the database locked, "Обнулить кол-во", the main window minimized 0.3 s later, wmctrl -c 6 s '
                 'later: the failure never on the screen, so the program stays, its window back with the failure; '
                 'later a second close',
    'minimized-untimed': 'as "minimized", the close sent without a time (CurrentTime) instead of wmctrl -c',
    'workspace': 'as "minimized", the main window moved to another workspace (wmctrl -t 1) instead of minimized; '
                 'the program stays; the user goes to that workspace, and a second close ends it',
}


def read_status(pid):
    import gi
    gi.require_version('Atspi', '2.0')
    from gi.repository import Atspi

    def status_bar(node, depth=0):
        try:
            if node.get_role() == Atspi.Role.STATUS_BAR:
                return node
            if depth > 12 or node.get_role() == Atspi.Role.TABLE:
                return None
            for i in range(node.get_child_count()):
                found = status_bar(node.get_child_at_index(i), depth + 1)
                if found:
                    return found
        except Exception:
            pass
        return None

    line = None
    end = time.time() + 90
    while line is None and time.time() < end:
        app = program_on_bus(Atspi, pid)
        line = status_bar(app) if app else None
        if line is None:
            time.sleep(0.05)
    if line is None:
        print('%.3f -' % time.time(), flush=True)
        return
    last = None
    while True:
        try:
            line.clear_cache()  # read from the program every time
            text = line.get_name()
        except Exception as e:
            text = 'error ' + type(e).__name__
        if text != last:
            print('%.3f %s' % (time.time(), text), flush=True)
            last = text
        time.sleep(0.05)


@functools.cache
def input_order():
    """input-order-check.py, for its reading of what the program shows over AT-SPI and its look at a process."""
    found = importlib.util.spec_from_file_location('input_order', os.path.join(HERE, 'input-order-check.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def xdotool(*args):
    subprocess.run(['xdotool'] + [str(a) for a in args], check=True)


def sql(db, statement):
    return subprocess.run(['sqlite3', '-cmd', '.timeout 5000', db, statement], capture_output=True,
                          text=True).stdout.strip()


class Try:
    """One run of the program: its window, and clicks and keys in its client areas."""

    def __init__(self, screen, app, run, name):
        self.screen, self.app, self.run, self.name = screen, app, run, name
        self.db = os.path.join(app, 'Korvane.mdb')
        self.log = open(os.path.join(run, 'program-%s.log' % name), 'w', buffering=1)
        self.p = subprocess.Popen(['./velmora'], cwd=app, stdout=self.log, stderr=subprocess.STDOUT)
        self.main = screen.wait_for(MAIN_TITLE, self.p.pid, 60)
        if self.main:
            time.sleep(2)  # the start-up check's status comes a second after the window

    def origin(self, window):
        at = window.translate_coords(self.screen.root, 0, 0)
        return -at.x, -at.y

    def click(self, place, window=None):
        x, y = self.origin(window or self.main)
        xdotool('mousemove', '--sync', x + place[0], y + place[1], 'click', '1')

    def wait_for(self, title, seconds=10):
        return self.screen.wait_for(title, self.p.pid, seconds)

    def close(self, timed=True):
        """The close box: WM_DELETE_WINDOW, as the window system sends it (with CurrentTime where not
        `timed`)."""
        self.screen.close(self.main, timed)

    def close_button(self):
        """A click on the close button of openbox's frame: openbox sends WM_DELETE_WINDOW with the
        click's time, as for a user. It sits at the frame's top right, amid the title bar."""
        frame = self.main
        while frame.query_tree().parent.id != self.screen.root.id:
            frame = frame.query_tree().parent
        fx, fy = self.origin(frame)
        cx, cy = self.origin(self.main)
        width = frame.get_geometry().width
        xdotool('mousemove', '--sync', fx + width - 12, fy + (cy - fy) // 2, 'click', '1')

    def ends_within(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if self.p.poll() is not None or not input_order().alive(self.p.pid):
                return True
            time.sleep(0.05)
        return False

    def shown(self):
        return [t for t, _ in self.screen.windows(self.p.pid)]

    def evidence(self):
        if shutil.which('import'):
            subprocess.run(['import', '-window', 'root', os.path.join(self.run, 'after-%s.png' % self.name)],
                           stderr=subprocess.DEVNULL)
        if shutil.which('gdb') and self.p.poll() is None:
            with open(os.path.join(self.run, 'stacks-%s.txt' % self.name), 'w') as out:
                subprocess.run(['gdb', '-p', str(self.p.pid), '-batch', '-ex', 'thread apply all bt'],
                               stdout=out, stderr=subprocess.STDOUT)

    def end(self):
        if self.p.poll() is None:
            os.kill(self.p.pid, signal.SIGCONT)
            self.p.kill()
        self.p.wait()
        self.log.close()


def list_others(t, groups):
    t.click(TAB_OTHERS)
    time.sleep(0.8)
    t.click(BUTTON_GROUPS if groups else BUTTON_PARTS)
    time.sleep(1.5)


def from_row_menu(t, groups, row, items, title):
    """The window an item of a row's menu opens (None: it did not): the list, the row clicked,
    Shift+F10 and the item's keys."""
    list_others(t, groups)
    t.click(row)
    time.sleep(1)
    xdotool('key', '--delay', '60', 'shift+F10', *items)
    return t.wait_for(title)


def part_form_saved(t, how):
    """РЭС-10's editing form, a comment typed and saved, at once the close: stored, then the end."""
    comment = 'proverka %d' % random.randint(100, 999)
    form = from_row_menu(t, False, ROW_FIRST, ['Down', 'Down', 'Return'], PART_FORM)  # "Править параметры элемента"
    if not form:
        return None, 'no form'
    time.sleep(2.5)  # the form loads the part
    t.click(PART_COMMENT, form)
    xdotool('key', 'ctrl+a')
    xdotool('type', '--delay', '30', comment)
    t.click(PART_SAVE, form)
    if how == 'alt':
        xdotool('windowactivate', '--sync', t.main.id)
        xdotool('key', 'alt+F4')
    else:
        t.close()
    ended = t.ends_within(8)
    stored = sql(t.db, 'SELECT Comment FROM Others WHERE ID=2')
    return ended and stored == comment, 'ended %s, comment "%s" (typed "%s")' % (ended, stored, comment)


def group_renamed(t):
    name = 'Rele %d' % random.randint(100, 999)
    form = from_row_menu(t, True, ROW_SECOND, ['Return'], GROUP_FORM)  # "Реле", "Править группу"
    if not form:
        return None, 'no form'
    time.sleep(1)
    xdotool('key', 'ctrl+a')
    xdotool('type', '--delay', '30', name)
    t.click(GROUP_APPLY, form)
    if not t.wait_for(MEMBERS_BOX, 5):
        return None, 'no members question'
    xdotool('key', 'Return')  # "Да": the parts go with the name
    time.sleep(0.05)
    t.close()
    ended = t.ends_within(8)
    stored = sql(t.db, "SELECT Nam FROM GS WHERE ID=2") + ' / ' + sql(t.db, "SELECT group_concat(UGR) FROM Others WHERE ID IN (2, 3)")
    return ended and stored == '%s / %s,%s' % (name, name, name), 'ended %s, group / parts: %s' % (ended, stored)


def removal_typed_ahead(t):
    list_others(t, True)
    t.click(ROW_FIRST)  # "Пустая"
    time.sleep(1)
    os.kill(t.p.pid, signal.SIGSTOP)
    time.sleep(0.3)
    xdotool('key', '--delay', '40', 'shift+F10', 'Down', 'Return')  # "Удалить группу"
    t.close()
    time.sleep(0.3)
    os.kill(t.p.pid, signal.SIGCONT)
    ended = t.ends_within(8)
    left = sql(t.db, "SELECT count(*) FROM GS WHERE ID=3")
    return ended and left == '0', 'ended %s, "Пустая" rows left: %s' % (ended, left)


def first_other_part_on_a_held_database(t):
    """Lists the other parts, selects the first, and has another program hold the database
    (sqlite3, BEGIN EXCLUSIVE): that program, or None where it did not take the lock."""
    list_others(t, False)
    t.click(ROW_FIRST)
    time.sleep(1)
    holder = subprocess.Popen(['sqlite3', '-bail', t.db], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    holder.stdin.write("BEGIN EXCLUSIVE;\nSELECT 'lock-held';\n")
    holder.stdin.flush()
    if holder.stdout.readline().strip() != 'lock-held':
        holder.kill()
        return None
    return holder


def change_on_a_locked_database(t, typed_ahead, timed=True):
    holder = first_other_part_on_a_held_database(t)
    if holder is None:
        return None, 'the lock was not taken'
    try:
        # Typed ahead, the close reaches the program before the change's
        # statement; 0.3 s later, while the statement waits for the lock.
        if typed_ahead:
            os.kill(t.p.pid, signal.SIGSTOP)
            time.sleep(0.3)
        xdotool('key', '--delay', '40', 'shift+F10', 'Down', 'Down', 'Down', 'Return')  # "Обнулить кол-во"
        time.sleep(0.3)
        t.close(timed)
        if typed_ahead:
            time.sleep(0.3)
            os.kill(t.p.pid, signal.SIGCONT)
        ended = t.ends_within(7)  # the change waits 2 s for the lock, then fails
        seen = {} if ended else input_order().read_over_bus(t.p.pid, t.run)
        others = [w for w in t.shown() if w != MAIN_TITLE]
    finally:
        holder.stdin.write('ROLLBACK;\n.quit\n')
        holder.stdin.flush()
        holder.wait()
    stock = sql(t.db, 'SELECT Val FROM Others WHERE ID=2')
    status = seen.get('status') or ''
    t.close()
    ended_later = t.ends_within(8)
    held = not ended and status.startswith('Ошибка') and stock == '12' and not others and ended_later
    return held, 'stayed %s, status "%s", other windows %s, РЭС-10 %s; a second close ended it: %s' % (
        not ended, status, others, stock, ended_later)


def viewable(window):
    from Xlib import X
    return window.get_attributes().map_state == X.IsViewable


def minimized_then_closed(t, timed, away='minimize'):
    """РЭС-10's "Обнулить кол-во" on a locked database, the main window minimized 0.3 s later (while the
    change waits for the lock, then fails), the close from outside the window 6 s later: wmctrl -c, as a
    taskbar closes a window, or (not `timed`) WM_DELETE_WINDOW with CurrentTime. The failure's text was
    never on the screen: the program stays, its window back on the screen with the failure on the status
    line, РЭС-10 keeps its 12; a second close ends it."""
    holder = first_other_part_on_a_held_database(t)
    if holder is None:
        return None, 'the lock was not taken'
    try:
        xdotool('key', '--delay', '40', 'shift+F10', 'Down', 'Down', 'Down', 'Return')  # "Обнулить кол-во"
        time.sleep(0.3)
        if away == 'minimize':
            xdotool('windowminimize', '--sync', t.main.id)
        else:
            subprocess.run(['wmctrl', '-s', '0'], check=True)
            subprocess.run(['wmctrl', '-i', '-r', hex(t.main.id), '-t', '1'], check=True)
        hidden = False
        for _ in range(20):  # the window manager unmaps it; the program, busy, need not answer
            hidden = not viewable(t.main)
            if hidden:
                break
            time.sleep(0.1)
        time.sleep(6)
        if timed:
            subprocess.run(['wmctrl', '-i', '-c', hex(t.main.id)], check=True)
        else:
            t.close(False)
        ended = t.ends_within(3)
        back = not ended and viewable(t.main)
        seen = {} if ended else input_order().read_over_bus(t.p.pid, t.run)
    finally:
        holder.stdin.write('ROLLBACK;\n.quit\n')
        holder.stdin.flush()
        holder.wait()
    if not hidden:
        return None, 'the window stayed on the screen (%s)' % subprocess.run(
            ['xprop', '-id', str(t.main.id), 'WM_STATE', '_NET_WM_STATE'], capture_output=True, text=True).stdout
    stock = sql(t.db, 'SELECT Val FROM Others WHERE ID=2')
    status = seen.get('status') or ''
    ended_later = ended
    if not ended:
        if away != 'minimize':
            # A program cannot bring its window from another workspace (the window manager
            # marks it as wanting attention): the user goes there, and sees the failure.
            subprocess.run(['wmctrl', '-s', '1'], check=True)
            time.sleep(1)
            back = viewable(t.main)
        t.close()
        ended_later = t.ends_within(8)
    held = not ended and back and status.startswith('Ошибка') and stock == '12' and ended_later
    return held, 'stayed %s, window back on the screen %s, status "%s", РЭС-10 %s; a second close ended it: %s' % (
        not ended, back, status, stock, ended_later)


def held_elsewhere(path):
    """A lock of the whole file at `path`, as another instance holds it (the program's lock of the
    open file conflicts with it): its descriptor, to be closed to let go."""
    lock = os.open(path, os.O_RDWR | os.O_CREAT, 0o666)
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return lock


def close_behind_the_busy_box(t, answer):
    source = os.path.join(t.run, 'src', 'backup.mdb')
    os.makedirs(os.path.dirname(source), exist_ok=True)
    shutil.copy(t.db, source)
    mark = 'imported %d' % random.randint(100, 999)
    sql(source, "UPDATE Others SET Comment='%s' WHERE ID=2" % mark)
    # Another import of the folder holds its lock file.
    lock = held_elsewhere(os.path.join(t.app, '.Korvane.mdb.import'))
    try:
        t.click(TAB_SETTINGS)
        time.sleep(0.8)
        t.click(BUTTON_IMPORT)
        if not t.wait_for(FILE_DIALOG):
            return None, 'no file dialog'
        time.sleep(0.8)
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', '20', source)
        xdotool('key', 'Return')
        box = t.wait_for(BUSY_BOX)
        if not box:
            return None, 'no busy box'
        time.sleep(0.5)
        t.close()  # behind the box: Qt drops it before any event reaches the program
        time.sleep(1)
        still = t.p.poll() is None and BUSY_BOX in t.shown()
    finally:
        os.close(lock)
    xdotool('windowactivate', '--sync', box.id)
    xdotool('key', 'Return' if answer == 'ok' else 'Escape')
    ended = t.ends_within(8)
    stored = sql(t.db, 'SELECT Comment FROM Others WHERE ID=2')
    imported = stored == mark
    held = still and ended and imported == (answer == 'ok')
    return held, 'the box stayed with the program %s; ended %s after the answer; imported %s' % (still, ended, imported)


def move_x_clock_on(screen, days):
    """Moves the X server's clock (Xvfb runs under faketime) `days` further on; the program's own
    clocks go on as they were. How far it moved, in days, as the server tells its time."""
    path = os.environ['X_CLOCK_FILE']
    with open(path) as f:
        now = int(f.read().strip().lstrip('+').rstrip('d') or 0)
    before = screen.server_time()
    with open(path, 'w') as f:
        f.write('+%dd\n' % (now + days))
    # faketime reads the file again once a second, or later: until the
    # server's time has jumped, at most 10 s.
    moved = 0.0
    for _ in range(20):
        time.sleep(0.5)
        moved = ((screen.server_time() - before) % (1 << 32)) / 86400000.0
        if moved > 1:
            break
    return moved


def refused_then_closed(t, days_on=None):
    """The take refused and answered, the dialog closed, the close box 0.2 s later: the program ends.
    `days_on`: 'closed', the X server's clock moved 25 days on before the close; 'answered', before
    the box is answered."""
    dialog = from_row_menu(t, False, ROW_FIRST, ['Return'], QUANTITY_DIALOG)  # "Взять элемент"
    if not dialog:
        return None, 'no take dialog'
    time.sleep(1)
    xdotool('type', '--delay', '40', '13')  # 12 in stock
    t.click(TAKE_BUTTON, dialog)
    box = t.wait_for(ERROR_BOX, 5)
    if not box:
        return None, 'no refusal box'
    time.sleep(0.5)
    moved = None
    if days_on == 'answered':
        moved = move_x_clock_on(t.screen, 25)
        xdotool('windowactivate', '--sync', box.id)
    xdotool('key', 'Return')
    time.sleep(0.15)
    t.click(TAKE_CANCEL, dialog)
    if days_on == 'closed':
        moved = move_x_clock_on(t.screen, 25)
    time.sleep(0.2)
    t.close_button()
    ended = t.ends_within(8)
    stock = sql(t.db, 'SELECT Val FROM Others WHERE ID=2')
    note = 'ended %s, РЭС-10 %s' % (ended, stock)
    if moved is not None:
        note += ', the X server\'s clock moved %.2f days on (mod 2^32 ms)' % moved
    return ended and stock == '12' and (moved is None or moved > 24.9), note


def close_behind_a_failure_box(t, kind):
    """A failure told by its box, with a status text set after it: the close box behind the box,
    0.5 s after it appeared; the box answered: the program ends."""
    if kind == 'taken-name':
        form = from_row_menu(t, True, ROW_SECOND, ['Return'], GROUP_FORM)  # "Реле", "Править группу"
        if not form:
            return None, 'no form'
        time.sleep(1)
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', '60', 'Пустая')
        t.click(GROUP_APPLY, form)
        title = ERROR_BOX
    else:
        form = from_row_menu(t, False, ROW_FIRST, ['Down', 'Down', 'Return'], PART_FORM)  # РЭС-10, "Править..."
        if not form:
            return None, 'no form'
        time.sleep(2.5)
        t.click(PART_MARKING, form)
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', '60', 'РЭС-12')
        t.click(PART_SAVE, form)
        title = 'Совпадение найдено'
    box = t.wait_for(title, 6)
    if not box:
        return None, 'no box "%s"; windows shown: %s' % (title, t.shown())
    time.sleep(0.5)
    t.close_button()
    answer(box)
    ended = t.ends_within(8)
    names = sql(t.db, "SELECT Nam FROM GS WHERE ID=2") + ' / ' + sql(t.db, 'SELECT Nam FROM Others WHERE ID=2')
    return ended and names == 'Реле / РЭС-10', 'ended %s, group / part: %s' % (ended, names)


def save_without_a_database(t):
    """The settings saved with a folder that holds no database; the close box 0.2 s after the press:
    the start-up check's box comes after it, and after its ОК the program stays."""
    folder = os.path.join(t.run, 'pusto-%d' % random.randint(100, 999))
    os.makedirs(folder)
    t.click(TAB_SETTINGS)
    time.sleep(0.8)
    t.click(DATABASE_PATH)
    xdotool('key', 'ctrl+a')
    xdotool('type', '--delay', '20', folder + '/')
    t.click(BUTTON_SAVE)
    time.sleep(0.2)
    t.close_button()
    box = t.wait_for(ERROR_BOX, 6)
    if not box:
        return None, 'no missing database box'
    answer(box)
    return stayed(t, t.ends_within(3))


def answer(box):
    """Return on a box half a second after it came, as a user answers it."""
    time.sleep(0.5)
    xdotool('windowactivate', '--sync', box.id)
    xdotool('key', 'Return')


def stayed(t, ended, status_wanted=None):
    """Whether the program stayed after the failure's box was answered, with `status_wanted` (or
    anything but the closing text) on its status line, and a second close then ended it."""
    seen = {} if ended else input_order().read_over_bus(t.p.pid, t.run)
    status = seen.get('status') or ''
    ended_later = ended
    if not ended:
        t.close_button()
        ended_later = t.ends_within(8)
    shows = status == status_wanted if status_wanted else status != CLOSING
    return not ended and shows and ended_later, \
        'stayed %s, status "%s"; a second close ended it: %s' % (not ended, status, ended_later)


def save_on_a_locked_settings_file(t):
    """Another instance holds the lock of Settings.ini: the save waits for it, then fails with its
    box; the close box, clicked 0.1 s after the press, was made before the failure was shown."""
    lock = held_elsewhere(os.path.join(t.app, '.Settings.ini-lock'))
    try:
        t.click(TAB_SETTINGS)
        time.sleep(0.8)
        t.click(BUP_BOX)
        time.sleep(0.5)
        t.click(BUTTON_SAVE)
        time.sleep(0.1)
        t.close_button()
        box = t.wait_for(ERROR_BOX, 8)
        if not box:
            return None, 'no failure box'
        answer(box)
        ended = t.ends_within(3)
    finally:
        os.close(lock)
    return stayed(t, ended, NOT_SAVED)


def alt_f4_with_nothing_started(t):
    """Alt+F4 (openbox), nothing started, BUP=1: the backup question, and the status line never said
    the program would close after an action."""
    xdotool('windowactivate', '--sync', t.main.id)
    time.sleep(0.3)
    xdotool('key', 'alt+F4')
    question = t.wait_for(QUESTION_TITLE, 8)
    if not question:
        return False, 'no backup question'
    time.sleep(0.5)
    seen = input_order().read_over_bus(t.p.pid, t.run)
    status = seen.get('status') or ''
    return status != CLOSING, 'the backup question came; status while it is open "%s"' % status


def startup_close(t, reader):
    spread = float(os.environ.get('SPREAD', '1.4'))
    status_at = None
    if reader:
        for line in reader.stdout:
            if STATUS in line:
                status_at = time.time()
                break
            if line.split(' ', 1)[1].strip() == '-':
                break
    else:
        status_at = time.time() - 1  # due 1 s after the window, which came 2 s ago
    if not status_at:
        return None, 'no status read'
    delay = random.uniform(0, spread)
    time.sleep(max(0, status_at + delay - time.time()))
    sent = time.time()
    if os.environ.get('WM'):
        subprocess.run(['wmctrl', '-i', '-c', hex(t.main.id)])
    else:
        t.close()
    asked = t.wait_for(QUESTION_TITLE, 14)
    return bool(asked), '%.3f s after the status: %s' % (delay, 'asked after %.3f s' % (time.time() - sent)
                                                        if asked else 'LOST')


def one_try(case, t):
    if case == 'edit':
        return part_form_saved(t, 'box')
    if case == 'edit-alt':
        return part_form_saved(t, 'alt')
    if case == 'rename':
        return group_renamed(t)
    if case == 'remove':
        return removal_typed_ahead(t)
    if case in ('locked', 'locked-late'):
        return change_on_a_locked_database(t, case == 'locked')
    if case == 'busy':
        return close_behind_the_busy_box(t, 'ok')
    if case == 'busy-cancel':
        return close_behind_the_busy_box(t, 'cancel')
    if case == 'refused':
        return refused_then_closed(t)
    if case == 'refused-25d':
        return refused_then_closed(t, 'closed')
    if case == 'answered-25d':
        return refused_then_closed(t, 'answered')
    if case == 'locked-untimed':
        return change_on_a_locked_database(t, False, timed=False)
    if case in ('taken-name', 'duplicate'):
        return close_behind_a_failure_box(t, case)
    if case == 'save-nodb':
        return save_without_a_database(t)
    if case in ('minimized', 'minimized-untimed'):
        return minimized_then_closed(t, case == 'minimized')
    if case == 'workspace':
        return minimized_then_closed(t, True, 'workspace')
    if case == 'save-locked':
        return save_on_a_locked_settings_file(t)
    if case == 'idle-alt':
        return alt_f4_with_nothing_started(t)
    raise ValueError(case)


def spoken(run, text):
    """How many times Orca has said `text` (its debug output in the run folder), or None without Orca."""
    path = os.path.join(run, 'orca-debug.out')
    if not os.path.exists(path):
        return None
    with open(path, errors='replace') as f:
        return sum(1 for line in f if 'SPEECH OUTPUT' in line and text in line)


def settings(app, backup_question):
    with open(os.path.join(app, 'Settings.ini'), 'w') as f:
        f.write('[Main]\r\nBase_Path=%s/\r\nBackup_Path=%s/копии базы/\r\nBUP=%d\r\nIND=0\r\n'
                % (app, os.path.dirname(os.path.dirname(app)), 1 if backup_question else 0))


def tries(app, count, run):
    screen = Screen()
    a11y = bool(os.environ.get('A11Y'))
    pristine = os.path.join(run, 'Korvane.pristine.mdb')
    summary = []
    for case in os.environ.get('CASES', ' '.join(CASES)).split():
        held = done = setup = 0
        for attempt in range(1, count + 1):
            shutil.copy(pristine, os.path.join(app, 'Korvane.mdb'))
            for leftover in ('.Korvane.mdb.import', '.Settings.ini-lock'):
                if os.path.exists(os.path.join(app, leftover)):
                    os.remove(os.path.join(app, leftover))
            settings(app, case in ('startup', 'idle-alt'))
            said = spoken(run, CLOSING)
            t = Try(screen, app, run, '%s-%d' % (case, attempt))
            reader = None
            try:
                if not t.main:
                    ok, note = None, 'no window'
                else:
                    if case == 'startup' and a11y:
                        reader = subprocess.Popen([sys.executable, __file__, '--read-status', str(t.p.pid)],
                                                  stdout=subprocess.PIPE, text=True)
                    ok, note = startup_close(t, reader) if case == 'startup' else one_try(case, t)
                if said is not None and case != 'startup':
                    time.sleep(0.5)  # Orca writes what it says a moment later
                    times = spoken(run, CLOSING) - said
                    note += '; Orca said the close\'s text %d time(s)' % times
                    # A close the failure stops was never told to come.
                    if case in ('save-locked', 'locked-untimed', 'minimized', 'minimized-untimed', 'workspace') and times and ok:
                        ok = False
                if ok is None:
                    setup += 1
                else:
                    done += 1
                    held += bool(ok)
                if ok is False:
                    t.evidence()
                print('%s.%d %s: %s' % (case, attempt, {True: 'HELD', False: 'FAILED', None: 'SETUP'}[ok], note),
                      flush=True)
            finally:
                if reader:
                    reader.kill()
                    reader.wait()
                t.end()
        summary.append('case %s (%s): held %d of %d%s' % (case, CASES[case], held, done,
                                                          ', %d setup failed' % setup if setup else ''))
        print(summary[-1], flush=True)
    print('\n'.join(['', 'bus %s:' % ('on (Orca)' if a11y else 'off')] + summary), flush=True)


if __name__ == '__main__':
    if sys.argv[1] == '--read-status':
        read_status(int(sys.argv[2]))
    else:
        tries(sys.argv[1], int(sys.argv[2]), sys.argv[3])
